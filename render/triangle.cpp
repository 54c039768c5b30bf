#include "triangle.h"

constinit const Vector3 g_bgColor(0.25f, 0.4f, 0.5f);

namespace {

constexpr Vector3 kTriangleColor(1.0f, 0.9f, 0.5f);

// Rays with a smaller |ray_dir . normal| are taken as parallel to the plane.
constexpr float kParallelLimit = -0.00001f;

}  // namespace

Vector3* HitTriangle(Vector3* col, const Vector4* ray_start, const Vector4* ray_dir) {
  *col = g_bgColor;

  // The literal 0.866 rather than sqrt(3)/2 is part of the picture: it fixes
  // which edge pixels the triangle covers. Seen with x right and y up the
  // vertices run clockwise: apex, lower right, lower left.
  const Vector4 pos[3] = {
      Vector4(0.0f, 0.866f, 0.0f, 1.0f),
      Vector4(0.866f, -0.5f, 0.0f, 1.0f),
      Vector4(-0.866f, -0.5f, 0.0f, 1.0f),
  };

  const Vector4 t0 = pos[1] - pos[0];
  const Vector4 t1 = pos[2] - pos[0];
  Vector4 normal(0.0f, 0.0f, 0.0f, 0.0f);  // only x, y, z are used
  Normalize3(&normal, *Cross3(&normal, t1, t0));  // (0, 0, 1)

  // Solve (ray_start + t * ray_dir - pos[0]) . normal = 0 for t.
  const Vector4 xp = pos[0] - *ray_start;
  const float num = Dot3(xp, normal);
  const float den = Dot3(*ray_dir, normal);
  // Parallel rays, and rays that meet the plane from behind.
  if (den >= kParallelLimit) return col;
  const float t = num / den;
  if (t < 0.0f) return col;  // the plane lies behind the ray's start

  const Vector4 p = *ray_start + t * *ray_dir;

  // p is inside when it lies on the inner side of all three edges; an edge
  // pointing from a to b has the inside on its right, seen from +z.
  for (int e = 0; e < 3; ++e) {
    const Vector4& a = pos[e];
    const Vector4& b = pos[(e + 1) % 3];
    const Vector4 d0 = p - a;
    const Vector4 d1 = b - a;
    Vector4 c(0.0f, 0.0f, 0.0f, 0.0f);
    Cross3(&c, d1, d0);
    if (Dot3(c, normal) > 0.0f) return col;
  }

  *col = kTriangleColor;
  return col;
}
