#include "pass_bound.h"

#include <algorithm>
#include <cmath>

#include "pixel_ray.h"

// Why a pixel outside the bound shows the background.
//
// Pixel (i, j) has the projection-space point (x, y), both exact floats in
// [-1, 1]. With M0..M3 the rows of m, the pass forms the near point
// Sh = (x M0 + y M1) + 0 M2 + M3 and the far point Th = Sh + M2, both
// homogeneous, then S = Sh / Sh.w and T = Th / Th.w, the direction
// d = normalise(T - S), and the flat triangle test (triangle.h; for the rays
// of a camera admitted here the plain pass's test sets the same pixels).
// Hatted names are the computed floats; u = 2^-24, g_k = k u / (1 - k u).
//
// 1. The ray and its point on the plane. Ŝh is Sh within g3 A_s per
//    component (A_s: |M0| + |M1| + |M3| there), Ŝ is Ŝh / Ŝh.w within g2,
//    so Ŝ is S within δs (below, over all pixels); T̂ is T within δt
//    likewise. d̂ = (T̂ - Ŝ)(1 + g2) / len per component, so the computed
//    ray is the line through Ŝ and T̂' = Ŝ + len d̂, which is T within
//    δT' = δt + g2 |T̂ - Ŝ|. Where the ray passes the plane test,
//    d̂.z n.z < -0.00001 with n.z > 0, so Δ = Ŝ.z - T̂'.z > 0. The line
//    meets z = 0 at q = Ŝ + λ (T̂' - Ŝ), λ = Ŝ.z / Δ; the pass's t and p
//    are q within g5 (|q| + |q - Ŝ|) per component.
// 2. An edge. With the edge's start a and its vector e, the side is the
//    affine c(X) = e.x (X.y - a.y) - e.y (X.x - a.x); the pass keeps the
//    ray where its ĉ = c(p̂) within g3 |e|1 (|p̂| + |a|), times n.z, is not
//    above 0, so c(q) <= |e|1 g5 (3 |q| + 2 |q - Ŝ| + |a|) + 2^-149. As c
//    is affine, c(q) Δ = N(Ŝ, T̂') with N(S, T) = S.z c(T) - T.z c(S), and
//    |q - Ŝ| Δ = |Ŝ.z| |T̂' - Ŝ|, |q| Δ <= 4 R'^2, Δ <= 2 R', where R'
//    bounds every component of Ŝ and T̂'. N is bilinear, so from Ŝ, T̂' to
//    S, T it moves by at most |e|1 (δs + δT') (2 R' + |a|). A kept ray thus
//    has N(S, T) <= B, B = |e|1 (g5 (16 R'^2 + 2 |a| R') +
//    (δs + δT') (2 R' + |a|)) + 2^-149 2 R'.
// 3. In the image. N(S, T) = g(x, y) / (Sh.w Th.w), where
//    g(x, y) = Sh.z c~(M2) - M2.z c~(Sh), c~ being c made homogeneous
//    (c~(X) = e.x (X.y - a.y X.w) - e.y (X.x - a.x X.w)): g is affine in
//    x and y. With σ the sign of Sh.w Th.w (one sign over the image), a
//    pixel that any ray of the pass can meet the triangle through has
//    σ g(x, y) <= B W for each of the three edges, W bounding |Sh.w Th.w|.
// 4. The bounds over the image. Sh.w, Th.w and each T.k - S.k (which is
//    (M2.k Sh.w - M2.w Sh.k) / (Sh.w Th.w)) are affine or fractions of
//    affine functions of (x, y), so over the square [-1, 1]^2 that holds
//    every pixel centre their extremes lie at its corners, as long as the
//    denominator keeps its sign there. That gives δs, δt, R' and W, doubled
//    for the terms of second order (each relative error here is below
//    1e-3). One component of T - S stays apart from zero by more than
//    δs + δt, so no ray has a direction of length 0 (a NaN ray would pass
//    every test and show the triangle).
// 5. Arithmetic here. Everything is formed in double, the bounds rounded
//    up by a factor 2 or more; g's coefficients and their evaluation
//    carry a relative error below 1e-14 of their terms' magnitudes, which
//    the limit adds. Along a row the evaluated σ g is monotonic in the
//    column (rounding is), so each edge keeps a run of columns that starts
//    or ends the row, found exactly by stepping from an estimate; rows and
//    columns of the bound are those the three edges keep together.
//
// A camera outside these conditions (not finite, a w of either point that
// changes sign over the image or lies within 1e3 of its rounding, points
// beyond 1e15, both ends of some ray too close) gets every pixel traced.

namespace {

constexpr double kRoundoff = 0x1p-24;  // u
constexpr double Gamma(int k) { return k * kRoundoff / (1 - k * kRoundoff); }

struct Point4 {
  double x, y, z, w;
};

Point4 Row(const Matrix& m, int r) { return {m.m[r][0], m.m[r][1], m.m[r][2], m.m[r][3]}; }

Point4 Combine(double x, const Point4& a, double y, const Point4& b, const Point4& c) {
  return {x * a.x + y * b.x + c.x, x * a.y + y * b.y + c.y, x * a.z + y * b.z + c.z,
          x * a.w + y * b.w + c.w};
}

double MaxXyz(const Point4& p) { return std::max({std::fabs(p.x), std::fabs(p.y), std::fabs(p.z)}); }

constexpr double kCorners[4][2] = {{-1, -1}, {-1, 1}, {1, -1}, {1, 1}};

// The point x M0 + y M1 + c over the four corners: the extremes of |w| and
// of its x, y and z over w, and the sign of w (0 when w is zero at a
// corner or changes sign).
struct Extremes {
  double w_min = INFINITY;
  double w_max = 0;
  double xyz_max = 0;
  double sign = 0;
};
Extremes CornerExtremes(const Point4& m0, const Point4& m1, const Point4& c) {
  Extremes e;
  double signs = 0;
  for (const auto& [x, y] : kCorners) {
    const Point4 p = Combine(x, m0, y, m1, c);
    e.w_min = std::min(e.w_min, std::fabs(p.w));
    e.w_max = std::max(e.w_max, std::fabs(p.w));
    e.xyz_max = std::max(e.xyz_max, MaxXyz(p) / std::fabs(p.w));
    signs += p.w > 0 ? 1 : p.w < 0 ? -1 : 0;
  }
  e.sign = signs == 4 ? 1 : signs == -4 ? -1 : 0;
  return e;
}

// min over the corners of |k(x, y)| for an affine k, 0 if it has a zero
// there.
template <class K>
double AffineMinimum(K k) {
  double minimum = INFINITY;
  double signs = 0;
  for (const auto& [x, y] : kCorners) {
    const double v = k(x, y);
    minimum = std::min(minimum, std::fabs(v));
    signs += v > 0 ? 1 : v < 0 ? -1 : 0;
  }
  return std::fabs(signs) == 4 ? minimum : 0;
}

// One edge's condition in the image: a pixel can be inside only where
// a x + b y + c <= limit.
struct EdgeLine {
  double a, b, c, limit;
};

double ProjectionX(int j) { return ToProjection(PixelCentre(j)); }

// The first column in [0, IMAGE_SIZE] from which `holds` is true to the
// end of the row, for a `holds` that is false and then true along it,
// searched from `guess` outwards.
template <class Holds>
int FirstHolding(double guess, Holds holds) {
  int j = guess >= IMAGE_SIZE ? IMAGE_SIZE : guess > 0 ? static_cast<int>(guess) : 0;
  while (j > 0 && holds(j - 1)) --j;
  while (j < IMAGE_SIZE && !holds(j)) ++j;
  return j;
}

// Row y's columns [*begin, *end) that edge line keeps, narrowing the range.
void KeepColumns(int* begin, int* end, const EdgeLine& line, double y) {
  const double offset = line.b * y + line.c;
  const auto holds = [&](int j) { return line.a * ProjectionX(j) + offset <= line.limit; };
  if (line.a == 0) {
    if (!(offset <= line.limit)) *end = *begin;
    return;
  }
  // Where a x + offset = limit, as a column: x = 1 - (2 j + 1) / IMAGE_SIZE.
  const double x = std::clamp((line.limit - offset) / line.a, -2.0, 2.0);
  const double column = ((1 - x) * IMAGE_SIZE - 1) / 2;
  if (line.a > 0) {  // x falls along the row: the edge keeps the row's end
    *begin = std::max(*begin, FirstHolding(column, holds));
  } else {
    *end = std::min(*end, FirstHolding(column, [&](int j) { return !holds(j); }));
  }
}

}  // namespace

void BoundEveryPixel(PassBound* bound) {
  for (int i = 0; i < IMAGE_SIZE; ++i) {
    bound->begin[i] = 0;
    bound->end[i] = IMAGE_SIZE;
  }
}

bool SetUpBound(PassBound* bound, const Matrix& m, const TriangleSetUp& tri) {
  BoundEveryPixel(bound);
  for (const auto& row : m.m) {
    for (float e : row) {
      if (!std::isfinite(e)) return false;
    }
  }
  if (!IsFlat(tri) || !(tri.normal.z >= 0.5f)) return false;

  const Point4 m0 = Row(m, 0);
  const Point4 m1 = Row(m, 1);
  const Point4 m2 = Row(m, 2);
  const Point4 m3 = Row(m, 3);
  const Point4 far_c = {m2.x + m3.x, m2.y + m3.y, m2.z + m3.z, m2.w + m3.w};
  const Extremes s = CornerExtremes(m0, m1, m3);
  const Extremes t = CornerExtremes(m0, m1, far_c);
  if (s.sign == 0 || t.sign == 0) return false;

  // The spread of each sum's terms: the rounding of Ŝh and T̂h scales with it.
  const auto spread = [&](bool far, auto k) {
    return std::fabs(m0.*k) + std::fabs(m1.*k) + (far ? std::fabs(m2.*k) : 0) + std::fabs(m3.*k);
  };
  const double s_spread =
      std::max({spread(false, &Point4::x), spread(false, &Point4::y), spread(false, &Point4::z)});
  const double t_spread =
      std::max({spread(true, &Point4::x), spread(true, &Point4::y), spread(true, &Point4::z)});
  const double s_w = Gamma(3) * spread(false, &Point4::w) / s.w_min;  // relative error of Ŝh.w
  const double t_w = Gamma(4) * spread(true, &Point4::w) / t.w_min;
  if (!(s_w <= 1e-3 && t_w <= 1e-3)) return false;

  const double delta_s = 2 * (Gamma(3) * s_spread / s.w_min + s.xyz_max * s_w + Gamma(2) * s.xyz_max);
  const double delta_t = 2 * (Gamma(4) * t_spread / t.w_min + t.xyz_max * t_w + Gamma(2) * t.xyz_max);
  const double delta_t_line =
      delta_t + 2 * Gamma(2) * (s.xyz_max + t.xyz_max + delta_s + delta_t);
  const double r = std::max(s.xyz_max, t.xyz_max) + delta_s + delta_t_line;
  if (!(r <= 1e15)) return false;

  // T - S apart from zero in one component over the whole image.
  const double w_bound = s.w_max * t.w_max;
  double gap = 0;
  for (auto k : {&Point4::x, &Point4::y, &Point4::z}) {
    gap = std::max(gap, AffineMinimum([&](double x, double y) {
                     const Point4 p = Combine(x, m0, y, m1, m3);
                     return m2.*k * p.w - m2.w * p.*k;
                   }) / w_bound);
  }
  if (!(gap > 2 * (delta_s + delta_t) && gap > 1e-15)) return false;

  EdgeLine lines[3];
  for (int e = 0; e < 3; ++e) {
    const double ex = tri.edge[e].x;
    const double ey = tri.edge[e].y;
    const double ax = tri.pos[e].x;
    const double ay = tri.pos[e].y;
    const auto side = [&](const Point4& p) { return ex * (p.y - ay * p.w) - ey * (p.x - ax * p.w); };
    const auto side_terms = [&](const Point4& p) {
      return std::fabs(ex) * (std::fabs(p.y) + std::fabs(ay * p.w)) +
             std::fabs(ey) * (std::fabs(p.x) + std::fabs(ax * p.w));
    };
    // g = Sh.z c~(M2) - M2.z c~(Sh) = a x + b y + c, and the magnitude of
    // each coefficient's terms.
    const double c2 = side(m2);
    const double c2_terms = side_terms(m2);
    const auto coefficient = [&](const Point4& row) { return c2 * row.z - m2.z * side(row); };
    const auto terms = [&](const Point4& row) {
      return c2_terms * std::fabs(row.z) + std::fabs(m2.z) * side_terms(row);
    };
    const double e_1 = std::fabs(ex) + std::fabs(ey);
    const double a_max = std::max(std::fabs(ax), std::fabs(ay));
    const double b = e_1 * (Gamma(5) * (16 * r * r + 2 * a_max * r) +
                            (delta_s + delta_t_line) * (2 * r + a_max)) +
                     0x1p-149 * 2 * r;
    EdgeLine& line = lines[e];
    line.a = s.sign * t.sign * coefficient(m0);
    line.b = s.sign * t.sign * coefficient(m1);
    line.c = s.sign * t.sign * coefficient(m3);
    line.limit = 2 * b * w_bound + 1e-30 * (1 + r) + 1e-14 * (terms(m0) + terms(m1) + terms(m3));
    if (!std::isfinite(line.limit) || !std::isfinite(line.a) || !std::isfinite(line.b) ||
        !std::isfinite(line.c)) {
      return false;
    }
  }

  for (int i = 0; i < IMAGE_SIZE; ++i) {
    const double y = ToProjection(PixelCentre(i));
    int begin = 0;
    int end = IMAGE_SIZE;
    for (const EdgeLine& line : lines) KeepColumns(&begin, &end, line, y);
    if (begin >= end) begin = end = 0;
    bound->begin[i] = static_cast<std::int16_t>(begin);
    bound->end[i] = static_cast<std::int16_t>(end);
  }
  return true;
}
