// The scene's one object: a flat-coloured triangle in the plane z = 0,
// visible from +z only.
#pragma once

#include "lanes.h"
#include "vecmath.h"

// Colour of every ray that misses the triangle.
extern const Vector3 g_bgColor;

// Colour of every ray that meets it.
constexpr Vector3 kTriangleColor(1.0f, 0.9f, 0.5f);

// Writes the triangle's colour to *col when the ray from ray_start (a world
// point, w = 1) along ray_dir (a unit direction) meets the triangle's front
// side at or beyond its start, and g_bgColor otherwise. Points on an edge or
// a vertex count as inside. Returns col.
Vector3* HitTriangle(Vector3* col, const Vector4* ray_start, const Vector4* ray_dir);

// The triangle's vertices and what the test derives from them alone: the
// same for every ray, so a render pass makes them once.
struct TriangleSetUp {
  Vector4 pos[3];
  Vector4 edge[3];  // pos[(e + 1) % 3] - pos[e]: edge e runs from pos[e]
  Vector4 normal;   // (0, 0, 1) up to the rounding of the normalisation
};

// Inline, so that the compiler folds it where HitTriangle() makes it for
// each ray: every input is a constant.
inline void SetUpTriangle(TriangleSetUp* tri) {
  // The literal 0.866 rather than sqrt(3)/2 is part of the picture: it fixes
  // which edge pixels the triangle covers. Seen with x right and y up the
  // vertices run clockwise: apex, lower right, lower left.
  tri->pos[0] = Vector4(0.0f, 0.866f, 0.0f, 1.0f);
  tri->pos[1] = Vector4(0.866f, -0.5f, 0.0f, 1.0f);
  tri->pos[2] = Vector4(-0.866f, -0.5f, 0.0f, 1.0f);
  for (int e = 0; e < 3; ++e) tri->edge[e] = tri->pos[(e + 1) % 3] - tri->pos[e];

  const Vector4 t0 = tri->pos[1] - tri->pos[0];
  const Vector4 t1 = tri->pos[2] - tri->pos[0];
  tri->normal = Vector4(0.0f, 0.0f, 0.0f, 0.0f);  // only x, y, z are used
  Normalize3(&tri->normal, *Cross3(&tri->normal, t1, t0));
}

// The same values in every lane: made once, before a run of rays, so that
// the test itself does no more than arithmetic.
template <class F>
struct TriangleLanes {
  LaneVector4<F> pos[3];
  LaneVector4<F> edge[3];
  LaneVector4<F> normal;
};
template <class F>
PELORA_LANES void SplatTriangle(TriangleLanes<F>* out, const TriangleSetUp& tri) {
  for (int e = 0; e < 3; ++e) {
    Splat4(&out->pos[e], tri.pos[e]);
    Splat4(&out->edge[e], tri.edge[e]);
  }
  Splat4(&out->normal, tri.normal);
}

// The miss threshold of ray_dir . normal: a ray at or above it misses. That
// takes rays parallel to the plane or nearly so, and rays that meet it from
// the side the normal points away from, so only the front face shows.
constexpr float kParallelLimit = -0.00001f;

// HitTriangle's test for lanes of rays, in its two steps. Where the one-ray
// test returns early, a lane drops out of the mask `inside`; with one lane
// the work ends there, as in the plain test (Stop in lanes.h). Only x, y
// and z of ray_start and ray_dir are read.
//
// The first step: where the ray meets the triangle's plane from the front,
// at or beyond its start. *inside is set in those lanes, and *p is the
// point met (in the others it is left unset, or is meaningless).
template <class F>
PELORA_LANES void HitPlaneLanes(LaneMask<F>* inside, LaneVector4<F>* p,
                                const TriangleLanes<F>& tri, const LaneVector4<F>& ray_start,
                                const LaneVector4<F>& ray_dir) {
  // Solve (ray_start + t * ray_dir - pos[0]) . normal = 0 for t.
  LaneVector4<F> xp;
  Sub4(&xp, tri.pos[0], ray_start);
  F num;
  F den;
  Dot3(&num, xp, tri.normal);
  Dot3(&den, ray_dir, tri.normal);
  // Parallel rays, and rays that meet the plane from behind. The test is
  // "den >= limit", not "den < limit": a NaN goes on, as in the one-ray
  // form.
  SetAll(inside);
  Drop(inside, den >= kParallelLimit);
  if (Stop(*inside)) return;
  const F t = num / den;
  Drop(inside, t < 0.0f);  // the plane lies behind the ray's start
  if (Stop(*inside)) return;

  Scale4(p, ray_dir, t);
  Add4(p, ray_start, *p);
}

// The second step: keeps in *inside the lanes whose p lies on the inner
// side of all three edges; an edge pointing from a to b has the inside on
// its right, seen from +z. A point on an edge or a vertex stays inside.
template <class F>
PELORA_LANES void InsideEdgesLanes(LaneMask<F>* inside, const TriangleLanes<F>& tri,
                                   const LaneVector4<F>& p) {
  if (Stop(*inside)) return;
  for (int e = 0; e < 3; ++e) {
    LaneVector4<F> d0;
    Sub4(&d0, p, tri.pos[e]);
    LaneVector4<F> c;
    Splat4(&c, Vector4(0.0f, 0.0f, 0.0f, 0.0f));
    Cross3(&c, tri.edge[e], d0);
    F side;
    Dot3(&side, c, tri.normal);
    Drop(inside, side > 0.0f);
    if (Stop(*inside)) return;
  }
}

// The test for a flat triangle, one in the plane z = 0 (its vertices' and
// edges' z are zero) with its normal along z (the normal's x and y are zero)
// and its vertices and edges within +-2; IsFlat() tells. For the rays that
// KeepFlatRays keeps, HitTriangleFlatLanes sets the lanes HitTriangleLanes
// sets, with half the arithmetic: it leaves out the products with the
// normal's zero x and y, and the z of the point met.
//
// Why the answers agree. A kept ray starts within +-kFlatRayStart, and its
// direction is finite and below 2 in each component (a unit direction's
// are at most 1). So xp = pos[0] - ray_start is finite, the products
// xp.x * n.x and xp.y * n.y are zeros, and num = (xp.x * n.x + xp.y * n.y)
// + xp.z * n.z is xp.z * n.z but for the sign of a zero; den likewise is
// ray_dir.z * n.z. Where the plane test keeps a ray, |den| > 0.00001 and
// |num| < 3 * (kFlatRayStart + 2), so |t| < 3.1e25 and each component of p
// is below 1e26. In the edge test, c = d1 x d0 with d0 = p - a; as a.z and
// d1.z are zero, c.z is d1.x * d0.y - d1.y * d0.x, and c.x and c.y are
// finite, so the side (c.x * n.x + c.y * n.y) + c.z * n.z is c.z * n.z but
// for the sign of a zero. No comparison here sees that sign, and neither
// does the one division: den is not zero where the ray is kept.
bool IsFlat(const TriangleSetUp& tri);
constexpr float kFlatRayStart = 1e20f;

// Keeps in *flat the lanes whose ray is within those bounds (NaN is not).
template <class F>
PELORA_LANES void KeepFlatRays(LaneMask<F>* flat, const LaneVector4<F>& ray_start,
                               const LaneVector4<F>& ray_dir) {
  Keep(flat, ray_start.x < kFlatRayStart);
  Keep(flat, ray_start.x > -kFlatRayStart);
  Keep(flat, ray_start.y < kFlatRayStart);
  Keep(flat, ray_start.y > -kFlatRayStart);
  Keep(flat, ray_start.z < kFlatRayStart);
  Keep(flat, ray_start.z > -kFlatRayStart);
  Keep(flat, ray_dir.x < 2.0f);
  Keep(flat, ray_dir.x > -2.0f);
  Keep(flat, ray_dir.y < 2.0f);
  Keep(flat, ray_dir.y > -2.0f);
  Keep(flat, ray_dir.z < 2.0f);
  Keep(flat, ray_dir.z > -2.0f);
}

// The operations left are those of HitPlaneLanes and InsideEdgesLanes, with
// the same operands in the same order.
template <class F>
PELORA_LANES void HitTriangleFlatLanes(LaneMask<F>* hit, const TriangleLanes<F>& tri,
                                       const LaneVector4<F>& ray_start,
                                       const LaneVector4<F>& ray_dir) {
  const F& n_z = tri.normal.z;
  const F num = (tri.pos[0].z - ray_start.z) * n_z;
  const F den = ray_dir.z * n_z;
  SetAll(hit);
  Drop(hit, den >= kParallelLimit);
  if (Stop(*hit)) return;
  const F t = num / den;
  Drop(hit, t < 0.0f);
  if (Stop(*hit)) return;
  const F p_x = ray_start.x + t * ray_dir.x;
  const F p_y = ray_start.y + t * ray_dir.y;
  for (int e = 0; e < 3; ++e) {
    const LaneVector4<F>& a = tri.pos[e];
    const LaneVector4<F>& d1 = tri.edge[e];
    const F d0_x = p_x - a.x;
    const F d0_y = p_y - a.y;
    const F c_z = d1.x * d0_y - d1.y * d0_x;
    Drop(hit, c_z * n_z > 0.0f);
    if (Stop(*hit)) return;
  }
}

// Both steps: *hit is set in the lanes whose ray meets the triangle.
template <class F>
PELORA_LANES void HitTriangleLanes(LaneMask<F>* hit, const TriangleLanes<F>& tri,
                                   const LaneVector4<F>& ray_start,
                                   const LaneVector4<F>& ray_dir) {
  LaneVector4<F> p;
  HitPlaneLanes(hit, &p, tri, ray_start, ray_dir);
  InsideEdgesLanes(hit, tri, p);
}
