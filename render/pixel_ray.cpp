/*
 * Runs the lane templates of the render pass with a single float as the lane, so that one ray goes
 * through the same operations in the same order as a general pass gives it.
 */
#include "pixel_ray.h"

#include "camera.h"

void SetUpRayTerms(RayTerms* terms, const Matrix& m) {
  // The product with 0 is formed all the same: it is NaN where row 2 is not finite.
  terms->near_z = RowTerms(0.0f, m, 2);
  terms->far_z = RowTerms(1.0f, m, 2);
  terms->w = RowTerms(1.0f, m, 3);
}

void PixelRay(Vector4* ray_start, Vector4* ray_dir, float u, float v) {
  const Matrix& m = *g_camera.GetViewProjInv();
  RayTerms terms;
  SetUpRayTerms(&terms, m);
  RayTermLanes<float> term_lanes;
  SplatRayTerms(&term_lanes, terms);
  LaneVector4<float> x_terms;
  LaneVector4<float> y_terms;
  Splat4(&x_terms, RowTerms(ToProjection(u), m, 0));
  Splat4(&y_terms, RowTerms(ToProjection(v), m, 1));

  LaneVector4<float> start;
  LaneVector4<float> to;
  LaneVector4<float> dir;
  RayEnds(&start, &to, x_terms, y_terms, term_lanes);
  RayDirection(&dir, start, to);
  *ray_start = Vector4(start.x, start.y, start.z, start.w);
  *ray_dir = Vector4(dir.x, dir.y, dir.z, dir.w);
}
