// The primary ray through a pixel: from the pixel's point on the near plane
// towards its point on the far plane, carried into the world by the camera's
// inverse view-projection matrix.
#pragma once

#include "frame_buffer.h"
#include "lanes.h"
#include "vecmath.h"

// The centre of pixel column or row `index` as a fraction of the image
// width or height, in (0, 1).
inline float PixelCentre(int index) {
  return (static_cast<float>(index) + 0.5f) / static_cast<float>(IMAGE_SIZE);
}

// Projection-space x from u, or y from v: +x at the left and +y at the top
// of the image. The camera looks down -z, so its own x axis is world -x,
// and x = 1 - 2u puts world -x at the left edge: the triangle shows upright
// and unmirrored.
inline float ToProjection(float fraction) { return -2.0f * fraction + 1.0f; }

// Writes the ray through image point (u, v) for g_camera: ray_start is the
// point on the near plane (w = 1), ray_dir the unit direction towards the
// far plane over four components (w about 0).
void PixelRay(Vector4* ray_start, Vector4* ray_dir, float u, float v);

// Carrying (x, y, z, w) through M (Transform4) is, with the rows of M as
// 4-vectors, ((x * row 0 + y * row 1) + z * row 2) + w * row 3, summed in
// that order. A pixel's near point has z = 0 and its far point z = 1, both
// w = 1, so the last two terms are the same for every pixel, the first
// depends on the column alone and the second on the row alone. A render
// pass forms each of them once; RayEnds adds them in the order above.
struct RayTerms {
  Vector4 near_z;  // 0 * row 2
  Vector4 far_z;   // 1 * row 2
  Vector4 w;       // 1 * row 3
};
void SetUpRayTerms(RayTerms* terms, const Matrix& m);

// s * row `row` of m: a column's x terms (row 0) or a row's y terms (row 1).
inline Vector4 RowTerms(float s, const Matrix& m, int row) {
  const float* r = m.m[row];
  return s * Vector4(r[0], r[1], r[2], r[3]);
}

template <class F>
struct RayTermLanes {
  LaneVector4<F> near_z;
  LaneVector4<F> far_z;
  LaneVector4<F> w;
};
template <class F>
PELORA_LANES void SplatRayTerms(RayTermLanes<F>* out, const RayTerms& terms) {
  Splat4(&out->near_z, terms.near_z);
  Splat4(&out->far_z, terms.far_z);
  Splat4(&out->w, terms.w);
}

// The near and far points of lanes of pixels from their x terms and y
// terms, each point divided by its own w through the reciprocal, as
// Scale4(v, v, 1 / v.w) does.
template <class F>
PELORA_LANES void RayEnds(LaneVector4<F>* ray_start, LaneVector4<F>* ray_to,
                          const LaneVector4<F>& x_terms, const LaneVector4<F>& y_terms,
                          const RayTermLanes<F>& terms) {
  LaneVector4<F> xy;
  Add4(&xy, x_terms, y_terms);
  Add4(ray_start, xy, terms.near_z);
  Add4(ray_start, *ray_start, terms.w);
  Add4(ray_to, xy, terms.far_z);
  Add4(ray_to, *ray_to, terms.w);
  const F near_scale = 1.0f / ray_start->w;
  const F far_scale = 1.0f / ray_to->w;
  Scale4(ray_start, *ray_start, near_scale);
  Scale4(ray_to, *ray_to, far_scale);
}

// The unit direction from ray_start to ray_to, over four components. After
// RayEnds both w are 1, so the w of the difference is 0 or a rounding
// residue; it counts in the length all the same.
template <class F>
PELORA_LANES void RayDirection(LaneVector4<F>* ray_dir, const LaneVector4<F>& ray_start,
                               const LaneVector4<F>& ray_to) {
  Sub4(ray_dir, ray_to, ray_start);
  Normalize4(ray_dir, *ray_dir);
}
