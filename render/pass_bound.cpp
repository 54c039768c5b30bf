#include "pass_bound.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "pixel_ray.h"

// Why a pixel outside the bound shows the background.
//
// Pixel (i, j) has the projection-space point (x, y), exact floats in
// [-1, 1]. With M0..M3 the rows of m, the pass forms the homogeneous near
// point Sh = (x M0 + y M1) + 0 M2 + M3 and far point Th = Sh + M2, the
// points S = Sh / Sh.w and T = Th / Th.w, the direction d = normalise(T - S)
// and the flat triangle test (triangle.h: for the rays of a camera admitted
// here it keeps the pixels the plain pass's test keeps). A hat marks what
// the pass computes; u = 2^-24, g_k = k u / (1 - k u); |X| is the largest
// of |X.x|, |X.y| and |X.z|.
//
// 1. The ray. Each component of Ŝh is Sh's within the rounding of two
//    products and two sums (of the last sum alone where M0 and M1 are zero
//    there, as every other term is then exact). Ŝ = Ŝh (1 / Ŝh.w) is
//    Ŝh* / Ŝh.w with Ŝh* within g2 of Ŝh in x, y and z, so Ŝh* = Sh + α,
//    α bounded over the image; T̂ likewise, with Th + β. d̂ is
//    (T̂ - Ŝ)(1 + g2) / len per component, so the pass's ray is the line
//    through Ŝ and T̂' = Ŝ + len d̂ = T̂h' / T̂h.w, where T̂h' = Th + β' and β'
//    adds g2 |T̂h.w (T̂ - Ŝ)| to β.
// 2. Its point on the plane. Where the ray passes the plane test,
//    d̂.z n.z < -0.00001 with n.z > 0, so Δ = Ŝ.z - T̂'.z > 0, and the line
//    meets z = 0 at q = Ŝ + λ (T̂' - Ŝ), λ = Ŝ.z / Δ. The pass's p̂ is q
//    within g5 (|q| + |q - Ŝ|) per component (t, its product and the sum).
// 3. An edge. With a the edge's start and e its vector, the side of X is
//    the affine c(X) = e.x (X.y - a.y) - e.y (X.x - a.x). The pass keeps
//    the ray where ĉ n.z is not above 0, ĉ being c(p̂) within
//    g3 |e|1 (|p̂| + |a|); so there
//    c(q) <= |e|1 g5 (3 |q| + 2 |q - Ŝ| + |a|) + 2^-149. As c is affine,
//    c(q) Δ = Ŝ.z c(T̂') - T̂'.z c(Ŝ) = Nh(Ŝh*, T̂h') / (Ŝh.w T̂h.w) with the
//    bilinear Nh(A, B) = A.z c~(B) - B.z c~(A) of homogeneous points,
//    c~(X) = e.x (X.y - a.y X.w) - e.y (X.x - a.x X.w). With σ the sign of
//    Sh.w Th.w, and |q - Ŝ| Δ = |Ŝ.z| |T̂' - Ŝ|, that gives
//    σ Nh(Ŝh*, T̂h') <= |e|1 g5 (8 P1 + |a| P2) + 2^-149 P2, where
//    P1 = |Ŝh*| (|T̂h'| + |Ŝ| |T̂h.w|) and P2 = (|Ŝ| |T̂h.w| + |T̂h'|) |Ŝh.w|
//    (their largest values). From (Ŝh*, T̂h') to (Sh, Th), Nh moves by at
//    most what its expansion in α and β' gives, with |c~(X)| at most
//    |e|1 (|X| + |a| |X.w|).
// 4. In the image. Nh(Sh, Th) = Sh.z c~(M2) - M2.z c~(Sh) = g(x, y) is
//    affine in x and y. A pixel that the pass can show the triangle
//    through has σ g(x, y) <= B for each of the three edges, B being the
//    sum of the two bounds of 3.
// 5. The bounds over the image. Each component of Sh and Th is affine in
//    (x, y), and of S and T a fraction of affine functions; over the
//    square [-1, 1]^2 that holds every pixel centre their extremes lie at
//    its corners while w keeps its sign there, which is checked, with α.w
//    and β.w below a quarter of |w|. That gives α, β, β', P1, P2 and B, all
//    doubled for the terms of second order. (T - S) Sh.w Th.w =
//    M2 Sh.w - M2.w Sh is affine too: along its direction at the image's
//    centre it stays apart from zero by more than twice the errors of Ŝ
//    and T̂, so no ray has a direction of length 0 (that ray would be NaN,
//    pass every test and show the triangle).
// 6. The arithmetic here. Everything is formed in double, and the bounds
//    rounded up as said; g's coefficients and their evaluation carry a
//    relative error below 1e-14 of their terms' magnitudes, which the
//    limit adds, as it adds 1e-30 (1 + P1 + P2) for results that
//    underflow. Along a row the evaluated σ g is monotonic in the column
//    (rounding is), so each edge keeps a run of columns at the start or
//    the end of the row, found exactly by stepping from an estimate; the
//    bound is the columns all three keep.
//
// 7. The inner bound. Where the ray passes the plane test, 3 and 4 hold
//    both ways: |ĉ - c(q)| is at most the bound of 3, so σ g(x, y) <= -B
//    gives ĉ <= 0 for that edge, and the pass keeps the ray there. So a
//    pixel whose ray passes the plane test for certain, with σ g <= -B for
//    all three edges, shows the triangle. The plane test drops a ray where
//    t < 0 or d̂.z n.z >= -0.00001 (n.x = n.y = 0: the flat test). With the
//    triangle in z = 0, the numerator of t is -Ŝ.z n.z, so t is not below
//    0 (a zero of either sign divided by den < 0 is not) where Ŝ.z >= 0:
//    S.z, a fraction of affine functions, is least at a corner, and Ŝ.z is
//    within δs of it. T.z - S.z is (M2.z Sh.w - M2.w Sh.z) / (Sh.w Th.w),
//    an affine numerator over w of one sign, so |T.z - S.z| is at least its
//    numerator's least magnitude at the corners over the largest |w|; less
//    δs + δt, and rounded, that bounds |v̂.z| of v̂ = T̂ - Ŝ from below. Each
//    of v̂'s x, y and z is below V = the largest |S| and |T| with δs and δt,
//    and its w (1 - 1 up to the roundings of the two scales) below 1e-6,
//    so the length is below sqrt(3 V^2 + 1e-12), and d̂.z = v̂.z / len, all
//    within a few roundings that a factor 0.999 covers. Where that gives
//    d̂.z n.z below -2e-5, every ray passes the plane test. Otherwise, or
//    where some Ŝ.z may be below 0, the inner bound is empty.
//
// A camera outside these conditions (a matrix that is not finite, a w that
// changes sign over the image or comes within four times its rounding of
// zero, points beyond 1e15, the ends of a ray too close together) gets
// every pixel traced.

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

double MaxXyz(const Point4& p) {
  return std::max({std::fabs(p.x), std::fabs(p.y), std::fabs(p.z)});
}

constexpr double kCorners[4][2] = {{-1, -1}, {-1, 1}, {1, -1}, {1, 1}};

// The point x M0 + y M1 + c over the four corners: the extremes of |w| and
// of its x, y and z over w, and the sign of w (0 when w is zero at a
// corner or changes sign).
struct Extremes {
  Point4 max = {0, 0, 0, 0};  // of each |component|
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
    e.max = {std::max(e.max.x, std::fabs(p.x)), std::max(e.max.y, std::fabs(p.y)),
             std::max(e.max.z, std::fabs(p.z)), std::max(e.max.w, std::fabs(p.w))};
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
// a x + b y + c <= limit, and is inside for certain (as far as this edge
// goes) where a x + b y + c <= -limit.
struct EdgeLine {
  double a, b, c, limit;
  double inverse_a;  // 1 / a where a is not zero, for the estimates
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

// Row y's columns [*begin, *end) where a x + b y + c <= threshold for edge
// line, narrowing the range.
void KeepColumns(int* begin, int* end, const EdgeLine& line, double y, double threshold) {
  const double offset = line.b * y + line.c;
  const auto holds = [&](int j) { return line.a * ProjectionX(j) + offset <= threshold; };
  if (line.a == 0) {
    if (!(offset <= threshold)) *end = *begin;
    return;
  }
  // The boundary as a column: x = 1 - (2 j + 1) / IMAGE_SIZE.
  const double x = std::clamp((threshold - offset) * line.inverse_a, -2.0, 2.0);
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
    bound->inner_begin[i] = 0;
    bound->inner_end[i] = 0;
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

  // The rounding of Ŝh and T̂h per component over the image: products and
  // sums, the sum with M2 exact where M0 and M1 have zeros there.
  const auto sum_error = [&](bool far, double Point4::*k) {
    const double products = std::fabs(m0.*k) + std::fabs(m1.*k);
    const double with_m2 = products == 0 ? 0 : std::fabs(m2.*k);
    return far ? Gamma(2) * (t.max.*k + 3 * products + with_m2)
               : Gamma(2) * (s.max.*k + 2 * products);
  };
  // α and β: how far Ŝh* and T̂h* lie from Sh and Th, in x, y, z (the
  // largest) and in w; doubled, for the terms of second order.
  double alpha = 0;
  double beta = 0;
  for (auto k : {&Point4::x, &Point4::y, &Point4::z}) {
    const double near = sum_error(false, k);
    const double far = sum_error(true, k);
    alpha = std::max(alpha, 2 * (near + Gamma(2) * (s.max.*k + near)));
    beta = std::max(beta, 2 * (far + Gamma(2) * (t.max.*k + far)));
  }
  const double alpha_w = 2 * sum_error(false, &Point4::w);
  const double beta_w = 2 * sum_error(true, &Point4::w);
  if (!(alpha_w <= 0.25 * s.w_min && beta_w <= 0.25 * t.w_min)) return false;

  // Ŝ and T̂ within δs and δt of S and T; both far from infinity.
  const double delta_s = (alpha + s.xyz_max * alpha_w) / (s.w_min - alpha_w);
  const double delta_t = (beta + t.xyz_max * beta_w) / (t.w_min - beta_w);
  const double r_s = s.xyz_max + delta_s;
  if (!(r_s <= 1e15 && t.xyz_max + delta_t <= 1e15)) return false;

  // T - S apart from zero over the whole image along v, its direction at
  // the image's centre: (T - S) (Sh.w Th.w) = M2 Sh.w - M2.w Sh is affine.
  const auto apart = [&](double x, double y) {
    const Point4 p = Combine(x, m0, y, m1, m3);
    return Point4{m2.x * p.w - m2.w * p.x, m2.y * p.w - m2.w * p.y, m2.z * p.w - m2.w * p.z, 0};
  };
  const Point4 v = apart(0, 0);
  const double v_1 = std::fabs(v.x) + std::fabs(v.y) + std::fabs(v.z);
  const double gap = AffineMinimum([&](double x, double y) {
                       const Point4 d = apart(x, y);
                       return v.x * d.x + v.y * d.y + v.z * d.z;
                     }) /
                     (s.w_max * t.w_max * v_1);
  if (!(gap > 2 * (delta_s + delta_t) && gap > 1e-15)) return false;

  // The line's far point T̂h' adds the rounding of the direction to T̂h*.
  const double h_s = std::max({s.max.x, s.max.y, s.max.z}) + alpha;
  const double h_s_w = s.w_max + alpha_w;
  const double h_t_w = t.w_max + beta_w;
  const double w_ratio = h_t_w / (s.w_min - alpha_w);
  const double beta_line =
      beta + 2 * Gamma(2) * (std::max({t.max.x, t.max.y, t.max.z}) + beta + w_ratio * h_s);
  const double h_t = std::max({t.max.x, t.max.y, t.max.z}) + beta_line;
  const double p1 = h_s * h_t + r_s * h_s * h_t_w;
  const double p2 = (r_s * h_t_w + h_t) * h_s_w;

  EdgeLine lines[3];
  const double sign = s.sign * t.sign;
  for (int e = 0; e < 3; ++e) {
    const double ex = tri.edge[e].x;
    const double ey = tri.edge[e].y;
    const double ax = tri.pos[e].x;
    const double ay = tri.pos[e].y;
    const auto side = [&](const Point4& p) {
      return ex * (p.y - ay * p.w) - ey * (p.x - ax * p.w);
    };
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
    const double a = std::max(std::fabs(ax), std::fabs(ay));
    const double h_t_bare = h_t - beta_line;
    const double h_s_bare = h_s - alpha;
    const double moved = e_1 * (alpha * (h_t_bare + a * t.w_max + beta_line + a * beta_w) +
                                h_s_bare * (beta_line + a * beta_w) +
                                beta_line * (h_s_bare + a * s.w_max + alpha + a * alpha_w) +
                                h_t_bare * (alpha + a * alpha_w));
    const double b = e_1 * Gamma(5) * (8 * p1 + a * p2) + moved + 1e-30 * (1 + p1 + p2);
    EdgeLine& line = lines[e];
    line.a = sign * coefficient(m0);
    line.b = sign * coefficient(m1);
    line.c = sign * coefficient(m3);
    line.limit = 2 * b + 1e-14 * (terms(m0) + terms(m1) + terms(m3));
    if (!std::isfinite(line.limit) || !std::isfinite(line.a) || !std::isfinite(line.b) ||
        !std::isfinite(line.c)) {
      return false;
    }
    line.inverse_a = line.a == 0 ? 0 : 1 / line.a;
  }
  // The edges that keep whole rows or none first: a row they empty needs
  // no more.
  std::sort(std::begin(lines), std::end(lines),
            [](const EdgeLine& l, const EdgeLine& r) { return std::fabs(l.a) < std::fabs(r.a); });

  // Whether every ray passes the plane test (7): Ŝ.z >= 0 and d̂.z n.z
  // below -2e-5 everywhere. The corners' values in double carry a relative
  // error below 1e-14 of their terms, which the margins take off.
  double s_z_min = INFINITY;
  double apart_z_min = INFINITY;  // of (S.z - T.z) (Sh.w Th.w) σ
  for (const auto& [x, y] : kCorners) {
    const Point4 p = Combine(x, m0, y, m1, m3);
    s_z_min = std::min(s_z_min, p.z / p.w);
    apart_z_min = std::min(apart_z_min, -sign * (m2.z * p.w - m2.w * p.z));
  }
  const double apart_z_error = 1e-14 * (std::fabs(m2.z) * s.w_max + std::fabs(m2.w) * s.max.z);
  const double v_z = (apart_z_min - apart_z_error) / (s.w_max * t.w_max) - delta_s - delta_t;
  const double v_max = s.xyz_max + delta_s + t.xyz_max + delta_t;
  const double dir_z = 0.999 * v_z / std::sqrt(3 * v_max * v_max + 1e-12);
  const bool inner = s_z_min - 1e-14 * s.xyz_max > delta_s && v_z > 0 &&
                     dir_z * tri.normal.z > 2e-5 && std::isfinite(dir_z);

  for (int i = 0; i < IMAGE_SIZE; ++i) {
    const double y = ToProjection(PixelCentre(i));
    int begin = 0;
    int end = IMAGE_SIZE;
    for (const EdgeLine& line : lines) {
      KeepColumns(&begin, &end, line, y, line.limit);
      if (begin >= end) break;
    }
    if (begin >= end) begin = end = 0;
    int inner_begin = begin;
    int inner_end = inner ? end : begin;
    for (const EdgeLine& line : lines) {
      if (inner_begin >= inner_end) break;
      KeepColumns(&inner_begin, &inner_end, line, y, -line.limit);
    }
    if (inner_begin >= inner_end) inner_begin = inner_end = 0;
    bound->begin[i] = static_cast<std::int16_t>(begin);
    bound->end[i] = static_cast<std::int16_t>(end);
    bound->inner_begin[i] = static_cast<std::int16_t>(inner_begin);
    bound->inner_end[i] = static_cast<std::int16_t>(inner_end);
  }
  return true;
}
