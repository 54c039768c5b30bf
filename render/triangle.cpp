/*
 * Holds the one-ray triangle test, which is the lane test run on a single float, and the check
 * that lets a pass take the shorter flat test.
 */
#include "triangle.h"

#include <cmath>

constinit const Vector3 g_bgColor(0.25f, 0.4f, 0.5f);

bool IsFlat(const TriangleSetUp& tri) {
  // A zero of either sign passes; a NaN does not, since != holds for it.
  if (tri.normal.x != 0.0f || tri.normal.y != 0.0f) return false;
  // Negating <= makes a NaN fail as well, as it does in the bounds below.
  if (!(std::fabs(tri.normal.z) <= 1.0f)) return false;  // the bound on num
  for (int e = 0; e < 3; ++e) {
    if (tri.pos[e].z != 0.0f || tri.edge[e].z != 0.0f) return false;
    // The bound on c.x and c.y.
    if (!(std::fabs(tri.edge[e].x) < 2.0f && std::fabs(tri.edge[e].y) < 2.0f)) return false;
    if (!(std::fabs(tri.pos[e].x) < 2.0f && std::fabs(tri.pos[e].y) < 2.0f)) return false;
  }
  return true;
}

Vector3* HitTriangle(Vector3* col, const Vector4* ray_start, const Vector4* ray_dir) {
  TriangleSetUp set_up;
  SetUpTriangle(&set_up);
  TriangleLanes<float> tri;
  SplatTriangle(&tri, set_up);
  const LaneVector4<float> start{ray_start->x, ray_start->y, ray_start->z, ray_start->w};
  const LaneVector4<float> dir{ray_dir->x, ray_dir->y, ray_dir->z, ray_dir->w};
  bool hit;
  HitTriangleLanes(&hit, tri, start, dir);
  *col = hit ? kTriangleColor : g_bgColor;
  return col;
}
