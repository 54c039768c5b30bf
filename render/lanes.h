// Lanes: the per-pixel code runs on one pixel or on several side by side.
//
// A lane type is `float` (one pixel) or a GCC vector of 4 or 8 floats. The
// per-pixel code is written once, as templates over the lane type, with the
// operators that both kinds have (+, -, *, / and the comparisons) and the
// few helpers below where they differ. Vector arithmetic is IEEE single
// precision lane by lane, rounded exactly as the scalar operations are, so
// each lane computes the bits that the one-lane form computes.
//
// Rules that keep it so on every target and instruction set:
//  - The templates are always inlined: they take the instruction set of the
//    function that uses them (see render_pass.cpp), and no vector crosses a
//    call.
//  - Vectors travel by reference or through output pointers, never by
//    value: a 32-byte vector passed by value has another calling convention
//    in code built without AVX, and GCC warns about it (-Wpsabi).
//  - A comparison yields a mask: bool for one lane, a vector of 0 / -1 ints
//    otherwise. Combine masks with the helpers below, never with ! or ~,
//    which mean different things for the two kinds.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <utility>

#include "vecmath.h"

#define PELORA_LANES inline __attribute__((always_inline))

typedef float Lanes4 __attribute__((vector_size(16)));
typedef float Lanes8 __attribute__((vector_size(32)));
typedef std::uint32_t Words4 __attribute__((vector_size(16)));
typedef std::uint32_t Words8 __attribute__((vector_size(32)));

// Per lane type: how many pixels, the mask type, and the matching lanes of
// 32-bit words (one frame-buffer pixel each).
template <class F>
struct LaneTraits;
template <>
struct LaneTraits<float> {
  static constexpr int kCount = 1;
  using Mask = bool;
  using Words = std::uint32_t;
};
template <>
struct LaneTraits<Lanes4> {
  static constexpr int kCount = 4;
  using Mask = decltype(Lanes4{} < Lanes4{});
  using Words = Words4;
};
template <>
struct LaneTraits<Lanes8> {
  static constexpr int kCount = 8;
  using Mask = decltype(Lanes8{} < Lanes8{});
  using Words = Words8;
};

template <class F>
constexpr int kLaneCount = LaneTraits<F>::kCount;
template <class F>
using LaneMask = typename LaneTraits<F>::Mask;
template <class F>
using LaneWords = typename LaneTraits<F>::Words;

// Every lane of *out set to s.
template <class V, class S, std::size_t... kLane>
PELORA_LANES void SplatLanes(V* out, S s, std::index_sequence<kLane...>) {
  *out = V{((void)kLane, s)...};
}
template <class V, class S>
PELORA_LANES void Splat(V* out, S s) {
  if constexpr (std::is_arithmetic_v<V>) {
    *out = s;
  } else {
    SplatLanes(out, s, std::make_index_sequence<sizeof(V) / sizeof(S)>());
  }
}

// Lanes from consecutive values in memory and back; no alignment needed.
// The built-in copy is one unaligned move; the library's memcpy, in its
// checked form (_FORTIFY_SOURCE), becomes a call per pixel row where the
// destination's size is known only at run time.
template <class V>
PELORA_LANES void Load(V* out, const void* from) {
  __builtin_memcpy(out, from, sizeof(V));
}
template <class V>
PELORA_LANES void Store(void* to, const V& v) {
  __builtin_memcpy(to, &v, sizeof(V));
}

// Masks of live lanes: every lane live, then lanes dropped where a
// condition holds or kept only where it holds; All tells whether every
// lane is set.
//
// Stop(mask) tells whether the work for these lanes ends here. With one
// lane it ends once the lane has dropped out, as the plain code returns
// early. Several lanes run to the end whatever the mask: a branch per run
// costs more than the arithmetic it could save, and the slowest image (every
// ray meets the plane) would not gain from it.
PELORA_LANES void SetAll(bool* mask) { *mask = true; }
PELORA_LANES void Drop(bool* mask, bool where) { *mask = *mask && !where; }
PELORA_LANES void Keep(bool* mask, bool where) { *mask = *mask && where; }
PELORA_LANES bool All(bool mask) { return mask; }
PELORA_LANES bool Stop(bool mask) { return !mask; }

template <class M>
PELORA_LANES void SetAll(M* mask) {
  *mask = ~M{};
}
template <class M>
PELORA_LANES void Drop(M* mask, const M& where) {
  *mask &= ~where;
}
template <class M>
PELORA_LANES void Keep(M* mask, const M& where) {
  *mask &= where;
}
template <class M>
PELORA_LANES bool All(const M& mask) {
  int all = -1;
  for (unsigned i = 0; i < sizeof(M) / sizeof(mask[0]); ++i) all &= mask[i];
  return all == -1;
}
template <class M>
PELORA_LANES bool Stop(const M&) {
  return false;
}

// The square root of every lane. The loop becomes one vector instruction:
// the renderer is built with -fno-math-errno, so sqrt has no side effect to
// keep per lane (the values are the same either way).
PELORA_LANES void Sqrt(float* out, const float& v) { *out = std::sqrt(v); }
template <class F>
PELORA_LANES void Sqrt(F* out, const F& v) {
#if defined(__wasm_simd128__)
  // Clang keeps the loop over the lanes, through memory; WebAssembly's
  // vector square root is correctly rounded, as the scalar one is.
  if constexpr (std::is_same_v<F, Lanes4>) {
    *out = __builtin_wasm_sqrt_f32x4(v);
    return;
  } else if constexpr (std::is_same_v<F, Lanes8>) {
    const Lanes4 low = __builtin_wasm_sqrt_f32x4(__builtin_shufflevector(v, v, 0, 1, 2, 3));
    const Lanes4 high = __builtin_wasm_sqrt_f32x4(__builtin_shufflevector(v, v, 4, 5, 6, 7));
    *out = __builtin_shufflevector(low, high, 0, 1, 2, 3, 4, 5, 6, 7);
    return;
  }
#endif
  for (int i = 0; i < kLaneCount<F>; ++i) (*out)[i] = std::sqrt(v[i]);
}

// A Vector4 per lane: x holds the x components of all lanes, and so on.
template <class F>
struct LaneVector4 {
  F x, y, z, w;
};

template <class F>
PELORA_LANES void Splat4(LaneVector4<F>* out, const Vector4& v) {
  Splat(&out->x, v.x);
  Splat(&out->y, v.y);
  Splat(&out->z, v.z);
  Splat(&out->w, v.w);
}

// The Vector4 operations of vecmath.h, lane by lane, with the same
// operands in the same order. As there, the output may be an input, and the
// "3" operations leave w alone.
template <class F>
PELORA_LANES void Add4(LaneVector4<F>* out, const LaneVector4<F>& a, const LaneVector4<F>& b) {
  *out = {a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w};
}
template <class F>
PELORA_LANES void Sub4(LaneVector4<F>* out, const LaneVector4<F>& a, const LaneVector4<F>& b) {
  *out = {a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w};
}
// s * v, as Scale4 and operator*(float, Vector4) form it.
template <class F>
PELORA_LANES void Scale4(LaneVector4<F>* out, const LaneVector4<F>& v, const F& s) {
  *out = {s * v.x, s * v.y, s * v.z, s * v.w};
}
template <class F>
PELORA_LANES void Dot3(F* out, const LaneVector4<F>& a, const LaneVector4<F>& b) {
  *out = a.x * b.x + a.y * b.y + a.z * b.z;
}
template <class F>
PELORA_LANES void Cross3(LaneVector4<F>* out, const LaneVector4<F>& a, const LaneVector4<F>& b) {
  const F x = a.y * b.z - a.z * b.y;
  const F y = a.z * b.x - a.x * b.z;
  const F z = a.x * b.y - a.y * b.x;
  out->x = x;
  out->y = y;
  out->z = z;
}
template <class F>
PELORA_LANES void Normalize4(LaneVector4<F>* out, const LaneVector4<F>& v) {
  F len;
  Sqrt(&len, v.x * v.x + v.y * v.y + v.z * v.z + v.w * v.w);
  *out = {v.x / len, v.y / len, v.z / len, v.w / len};
}
