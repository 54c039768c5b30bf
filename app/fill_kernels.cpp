#include "fill_kernels.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <initializer_list>

#include "frame_buffer.h"
#include "platform/platform.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define PELORA_FILL_X86 1
#define PELORA_SSE2 __attribute__((target("sse2")))
#define PELORA_AVX2 __attribute__((target("avx2")))
#endif
#if defined(__wasm_simd128__)
#include <wasm_simd128.h>
#define PELORA_FILL_WASM 1
#endif

namespace {

// --- Portable ----------------------------------------------------------------

// A pixel's colour as BytesToColor() gives it, with the unused fourth byte
// in the top eight bits, which CSurface::Word() drops. On a little-endian
// machine that is one 32-bit load, which the compiler widens to several
// pixels at a time, where byte by byte it cannot.
inline std::uint32_t PixelColor(const std::uint8_t* pixel) {
  if constexpr (std::endian::native == std::endian::little) {
    std::uint32_t word;
    std::memcpy(&word, pixel, sizeof word);
    return word;
  } else {
    return BytesToColor(pixel);
  }
}

inline std::uint32_t PixelWord(const std::uint8_t* pixel) { return CSurface::Word(PixelColor(pixel)); }

// The pointers never overlap (the frame buffer is not a surface); saying so
// lets the compiler convert several pixels per instruction.
void ConvertPortable(const std::uint8_t* __restrict src, std::uint32_t* __restrict out, int n) {
  for (int i = 0; i < n; ++i) out[i] = PixelWord(src + i * PIXEL_BYTES);
}

void GatherPortable(const std::uint8_t* __restrict src, const int* __restrict col, std::uint32_t* __restrict out,
                    int n) {
  for (int i = 0; i < n; ++i) out[i] = PixelWord(src + col[i] * PIXEL_BYTES);
}

void HalvePortable(const std::uint8_t* __restrict src, std::uint32_t* __restrict out, int n) {
  for (int i = 0; i < n; ++i) out[i] = PixelWord(src + 2 * i * PIXEL_BYTES);
}

void RepeatPortable(const std::uint32_t* __restrict words, const int* __restrict col,
                    std::uint32_t* __restrict out, int n) {
  for (int i = 0; i < n; ++i) out[i] = words[col[i]];
}

void TwicePortable(const std::uint8_t* __restrict src, std::uint32_t* __restrict out, int n) {
  for (int i = 0; i < n; ++i) out[i] = PixelWord(src + i / 2 * PIXEL_BYTES);
}

constexpr FillKernels kPortable = {ConvertPortable, GatherPortable, HalvePortable, RepeatPortable, TwicePortable};

#if defined(PELORA_FILL_X86)

// Each kernel runs whole groups of lanes and leaves the last n % lanes
// pixels to the portable one.

// --- SSE2: 4 pixels, shifts and masks ---------------------------------------

// Four source pixels (R, G, B, X bytes, little-endian words X:B:G:R) as
// surface words A:R:G:B with A = 0xFF: green stays, red and blue trade.
PELORA_SSE2 inline __m128i WordsSse2(__m128i w) {
  const __m128i green = _mm_and_si128(w, _mm_set1_epi32(0x0000FF00));
  const __m128i red = _mm_and_si128(_mm_slli_epi32(w, 16), _mm_set1_epi32(0x00FF0000));
  const __m128i blue = _mm_and_si128(_mm_srli_epi32(w, 16), _mm_set1_epi32(0x000000FF));
  return _mm_or_si128(_mm_or_si128(green, red), _mm_or_si128(blue, _mm_set1_epi32(static_cast<int>(0xFF000000u))));
}

PELORA_SSE2 inline int LoadWord(const std::uint8_t* p) {
  int word;
  std::memcpy(&word, p, sizeof word);
  return word;
}

PELORA_SSE2 void ConvertSse2(const std::uint8_t* src, std::uint32_t* out, int n) {
  int i = 0;
  for (; i + 4 <= n; i += 4) {
    const __m128i w = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i * PIXEL_BYTES));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), WordsSse2(w));
  }
  ConvertPortable(src + i * PIXEL_BYTES, out + i, n - i);
}

PELORA_SSE2 void GatherSse2(const std::uint8_t* src, const int* col, std::uint32_t* out, int n) {
  int i = 0;
  for (; i + 4 <= n; i += 4) {
    const __m128i w = _mm_setr_epi32(LoadWord(src + col[i] * PIXEL_BYTES), LoadWord(src + col[i + 1] * PIXEL_BYTES),
                                     LoadWord(src + col[i + 2] * PIXEL_BYTES), LoadWord(src + col[i + 3] * PIXEL_BYTES));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), WordsSse2(w));
  }
  GatherPortable(src, col + i, out + i, n - i);
}

// Eight source pixels, the even four kept.
PELORA_SSE2 void HalveSse2(const std::uint8_t* src, std::uint32_t* out, int n) {
  int i = 0;
  for (; i + 4 <= n; i += 4) {
    const float* p = reinterpret_cast<const float*>(src + 2 * i * PIXEL_BYTES);
    const __m128 even = _mm_shuffle_ps(_mm_loadu_ps(p), _mm_loadu_ps(p + 4), _MM_SHUFFLE(2, 0, 2, 0));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), WordsSse2(_mm_castps_si128(even)));
  }
  HalvePortable(src + 2 * i * PIXEL_BYTES, out + i, n - i);
}

// SSE2 has no variable word shuffle: each source word of a run of one or
// two is stored across both, four words at a time where the run pattern is
// an exact doubling, one by one elsewhere.
PELORA_SSE2 void RepeatSse2(const std::uint32_t* words, const int* col, std::uint32_t* out, int n) {
  int i = 0;
  for (; i + 4 <= n; i += 4) {
    const int c = col[i];
    __m128i w;
    if (col[i + 1] == c && col[i + 2] == c + 1 && col[i + 3] == c + 1) {
      const __m128i two = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(words + c));
      w = _mm_unpacklo_epi32(two, two);  // a a b b
    } else {
      w = _mm_setr_epi32(static_cast<int>(words[c]), static_cast<int>(words[col[i + 1]]),
                         static_cast<int>(words[col[i + 2]]), static_cast<int>(words[col[i + 3]]));
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), w);
  }
  RepeatPortable(words, col + i, out + i, n - i);
}

// Four source pixels converted, each word stored twice.
PELORA_SSE2 void TwiceSse2(const std::uint8_t* src, std::uint32_t* out, int n) {
  int i = 0;
  for (; i + 8 <= n; i += 8) {
    const __m128i w = WordsSse2(_mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i / 2 * PIXEL_BYTES)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_unpacklo_epi32(w, w));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i + 4), _mm_unpackhi_epi32(w, w));
  }
  TwicePortable(src + i / 2 * PIXEL_BYTES, out + i, n - i);
}

// --- AVX2: 8 pixels, one byte shuffle --------------------------------------

PELORA_AVX2 inline __m256i WordsAvx2(__m256i w) {
  // Per pixel: bytes B, G, R from source bytes 2, 1, 0; the fourth set.
  const __m256i order = _mm256_setr_epi8(2, 1, 0, -128, 6, 5, 4, -128, 10, 9, 8, -128, 14, 13, 12, -128,  //
                                         2, 1, 0, -128, 6, 5, 4, -128, 10, 9, 8, -128, 14, 13, 12, -128);
  return _mm256_or_si256(_mm256_shuffle_epi8(w, order), _mm256_set1_epi32(static_cast<int>(0xFF000000u)));
}

PELORA_AVX2 inline __m256i Load8(const void* p) { return _mm256_loadu_si256(static_cast<const __m256i*>(p)); }

PELORA_AVX2 void ConvertAvx2(const std::uint8_t* src, std::uint32_t* out, int n) {
  int i = 0;
  for (; i + 8 <= n; i += 8) _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), WordsAvx2(Load8(src + i * PIXEL_BYTES)));
  ConvertPortable(src + i * PIXEL_BYTES, out + i, n - i);
}

// Eight destination pixels of a shrink to half size or less lie within 16
// source pixels: two loads from the row and a word permute of each, the
// lanes blended by which half holds their pixel. A shrink by more than half
// gathers. The window starts at most 16 pixels before the row's end, so no
// load leaves the row.
PELORA_AVX2 void GatherAvx2(const std::uint8_t* src, const int* col, std::uint32_t* out, int n) {
  int i = 0;
  for (; i + 8 <= n; i += 8) {
    const int base = std::min(col[i], IMAGE_SIZE - 16);
    const __m256i cols = Load8(col + i);
    __m256i w;
    if (col[i + 7] - base < 16) {
      const __m256i at = _mm256_sub_epi32(cols, _mm256_set1_epi32(base));
      const std::uint8_t* window = src + base * PIXEL_BYTES;
      const __m256i low = _mm256_permutevar8x32_epi32(Load8(window), at);  // index bits 0-2
      const __m256i high = _mm256_permutevar8x32_epi32(Load8(window + 8 * PIXEL_BYTES), at);
      w = _mm256_blendv_epi8(low, high, _mm256_cmpgt_epi32(at, _mm256_set1_epi32(7)));
    } else {
      w = _mm256_i32gather_epi32(reinterpret_cast<const int*>(src), cols, PIXEL_BYTES);
    }
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), WordsAvx2(w));
  }
  GatherPortable(src, col + i, out + i, n - i);
}

// Sixteen source pixels, the even eight kept: a shuffle of the two halves
// gives them in the order 0 2 8 10 4 6 12 14 of pairs, a permute of
// quarters puts them in order.
PELORA_AVX2 inline __m256i EvenAvx2(const float* p) {
  const __m256 pairs = _mm256_shuffle_ps(_mm256_loadu_ps(p), _mm256_loadu_ps(p + 8), _MM_SHUFFLE(2, 0, 2, 0));
  return _mm256_permute4x64_epi64(_mm256_castps_si256(pairs), _MM_SHUFFLE(3, 1, 2, 0));
}

PELORA_AVX2 void HalveAvx2(const std::uint8_t* src, std::uint32_t* out, int n) {
  const float* p = reinterpret_cast<const float*>(src);
  int i = 0;
  for (; i + 16 <= n; i += 16) {  // two groups a step: the loads of one overlap the other's work
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), WordsAvx2(EvenAvx2(p + 2 * i)));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i + 8), WordsAvx2(EvenAvx2(p + 2 * i + 16)));
  }
  for (; i + 8 <= n; i += 8) _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), WordsAvx2(EvenAvx2(p + 2 * i)));
  HalvePortable(src + 2 * i * PIXEL_BYTES, out + i, n - i);
}

// Eight destination pixels of a stretch show at most 8 consecutive source
// words: one load and one permute repeat each across its run.
PELORA_AVX2 void RepeatAvx2(const std::uint32_t* words, const int* col, std::uint32_t* out, int n) {
  int i = 0;
  for (; i + 8 <= n; i += 8) {
    const int base = std::min(col[i], IMAGE_SIZE - 8);
    const __m256i at = _mm256_sub_epi32(Load8(col + i), _mm256_set1_epi32(base));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), _mm256_permutevar8x32_epi32(Load8(words + base), at));
  }
  RepeatPortable(words, col + i, out + i, n - i);
}

// Eight source pixels converted, then each word twice by two permutes.
PELORA_AVX2 void TwiceAvx2(const std::uint8_t* src, std::uint32_t* out, int n) {
  const __m256i low = _mm256_setr_epi32(0, 0, 1, 1, 2, 2, 3, 3);
  const __m256i high = _mm256_setr_epi32(4, 4, 5, 5, 6, 6, 7, 7);
  int i = 0;
  for (; i + 16 <= n; i += 16) {
    const __m256i w = WordsAvx2(Load8(src + i / 2 * PIXEL_BYTES));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), _mm256_permutevar8x32_epi32(w, low));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i + 8), _mm256_permutevar8x32_epi32(w, high));
  }
  TwicePortable(src + i / 2 * PIXEL_BYTES, out + i, n - i);
}

constexpr FillKernels kSse2 = {ConvertSse2, GatherSse2, HalveSse2, RepeatSse2, TwiceSse2};
constexpr FillKernels kAvx2 = {ConvertAvx2, GatherAvx2, HalveAvx2, RepeatAvx2, TwiceAvx2};

#endif  // PELORA_FILL_X86

#if defined(PELORA_FILL_WASM)

// --- WebAssembly SIMD: 4 pixels, shuffles and a byte swizzle --------------

// In the browser's byte order a surface word is the source pixel's word
// with its fourth byte set: one or.
static_assert(CSurface::Word(0xA5123456u) == 0xFF123456u, "the surface word is not the pixel's word, opaque");
inline v128_t WordsWasm(v128_t w) { return wasm_v128_or(w, wasm_i32x4_const_splat(static_cast<int>(0xFF000000u))); }

void ConvertWasm(const std::uint8_t* src, std::uint32_t* out, int n) {
  int i = 0;
  for (; i + 4 <= n; i += 4) wasm_v128_store(out + i, WordsWasm(wasm_v128_load(src + i * PIXEL_BYTES)));
  ConvertPortable(src + i * PIXEL_BYTES, out + i, n - i);
}

// The byte indices that take words (col[0..3] - base) of a window: each
// word's byte offset spread over its four bytes, plus 0, 1, 2, 3.
inline v128_t WindowBytes(const int* col, int base) {
  const v128_t at = wasm_i32x4_shl(wasm_i32x4_sub(wasm_v128_load(col), wasm_i32x4_splat(base)), 2);
  const v128_t spread = wasm_i8x16_swizzle(at, wasm_i8x16_const(0, 0, 0, 0, 4, 4, 4, 4, 8, 8, 8, 8, 12, 12, 12, 12));
  return wasm_i8x16_add(spread, wasm_i8x16_const(0, 1, 2, 3, 0, 1, 2, 3, 0, 1, 2, 3, 0, 1, 2, 3));
}

// Eight source pixels, the even four kept.
void HalveWasm(const std::uint8_t* src, std::uint32_t* out, int n) {
  int i = 0;
  for (; i + 4 <= n; i += 4) {
    const std::uint8_t* p = src + 2 * i * PIXEL_BYTES;
    const v128_t even = wasm_i32x4_shuffle(wasm_v128_load(p), wasm_v128_load(p + 4 * PIXEL_BYTES), 0, 2, 4, 6);
    wasm_v128_store(out + i, WordsWasm(even));
  }
  HalvePortable(src + 2 * i * PIXEL_BYTES, out + i, n - i);
}

// Four destination pixels of a stretch show at most 4 consecutive source
// words: one load, swizzled by the window's byte indices.
void RepeatWasm(const std::uint32_t* words, const int* col, std::uint32_t* out, int n) {
  int i = 0;
  for (; i + 4 <= n; i += 4) {
    const int base = std::min(col[i], IMAGE_SIZE - 4);
    wasm_v128_store(out + i, wasm_i8x16_swizzle(wasm_v128_load(words + base), WindowBytes(col + i, base)));
  }
  RepeatPortable(words, col + i, out + i, n - i);
}

// Four source pixels converted, each word stored twice.
void TwiceWasm(const std::uint8_t* src, std::uint32_t* out, int n) {
  int i = 0;
  for (; i + 8 <= n; i += 8) {
    const v128_t w = WordsWasm(wasm_v128_load(src + i / 2 * PIXEL_BYTES));
    wasm_v128_store(out + i, wasm_i32x4_shuffle(w, w, 0, 0, 1, 1));
    wasm_v128_store(out + i + 4, wasm_i32x4_shuffle(w, w, 2, 2, 3, 3));
  }
  TwicePortable(src + i / 2 * PIXEL_BYTES, out + i, n - i);
}

// The shrink gathers as the portable kernel does, which the compiler makes
// four lane loads: two windows swizzled by the byte indices of each run
// came out slower in V8 (the variable swizzle is three instructions).
constexpr FillKernels kWasmSimd = {ConvertWasm, GatherPortable, HalveWasm, RepeatWasm, TwiceWasm};

#endif  // PELORA_FILL_WASM

const FillKernels& KernelsOf(FillKernelSet set) {
#if defined(PELORA_FILL_X86)
  if (set == FillKernelSet::kAvx2) return kAvx2;
  if (set == FillKernelSet::kSse2) return kSse2;
#endif
#if defined(PELORA_FILL_WASM)
  if (set == FillKernelSet::kWasmSimd) return kWasmSimd;
#endif
  (void)set;
  return kPortable;
}

FillKernelSet BestSet() {
  for (FillKernelSet set : {FillKernelSet::kAvx2, FillKernelSet::kSse2, FillKernelSet::kWasmSimd}) {
    if (HasFillKernelSet(set)) return set;
  }
  return FillKernelSet::kPortable;
}

// Chosen once, before main() (the fill runs on the UI thread only).
FillKernelSet g_fillKernelSet = BestSet();
const FillKernels* g_pFillKernels = &KernelsOf(g_fillKernelSet);

}  // namespace

bool HasFillKernelSet(FillKernelSet set) {
  switch (set) {
    case FillKernelSet::kPortable:
      return true;
#if defined(PELORA_FILL_X86)
    case FillKernelSet::kSse2:
      __builtin_cpu_init();
      return __builtin_cpu_supports("sse2");
    case FillKernelSet::kAvx2:
      __builtin_cpu_init();
      return __builtin_cpu_supports("avx2");
#endif
#if defined(PELORA_FILL_WASM)
    case FillKernelSet::kWasmSimd:
      return true;  // a module built with SIMD runs only where it is
#endif
    default:
      return false;
  }
}

FillKernelSet CurrentFillKernelSet() { return g_fillKernelSet; }

const FillKernels& CurrentFillKernels() { return *g_pFillKernels; }

bool UseFillKernelSet(FillKernelSet set) {
  if (!HasFillKernelSet(set)) return false;
  g_fillKernelSet = set;
  g_pFillKernels = &KernelsOf(set);
  return true;
}

const char* FillKernelSetName(FillKernelSet set) {
  switch (set) {
    case FillKernelSet::kSse2:
      return "SSE2";
    case FillKernelSet::kAvx2:
      return "AVX2";
    case FillKernelSet::kWasmSimd:
      return "wasm SIMD";
    default:
      return "portable";
  }
}
