/*
 * Gathers what a render pass needs before its pixel loops: a copy of the camera's inverse matrix,
 * then the terms, bound and colour words derived from it and the scene. CCamera::Update() must
 * have run first. Unless the set-up is kGeneral, ray ends are also tabulated per column and per
 * row; these fit every pixel only if AllowsAxisAligned() accepts the matrix, which SetUpPass()
 * does not check.
 */
#include "pass_set_up.h"

#include <cmath>
#include <cstring>

#include "camera.h"

bool AllowsAxisAligned(const Matrix& m) {
  for (const auto& row : m.m) {
    for (float e : row) {
      if (!std::isfinite(e)) return false;
    }
  }
  if (m.m[1][0] != 0.0f || m.m[0][1] != 0.0f) return false;  // x and y apart
  if (m.m[0][2] != 0.0f || m.m[1][2] != 0.0f) return false;  // z the same
  if (m.m[0][3] != 0.0f || m.m[1][3] != 0.0f) return false;  // w the same
  // The near point's w is m[3][3] and the far point's is m[2][3] + m[3][3]; 1 and -1 + 1 = 0 would
  // be refused, as both are divisors.
  return m.m[3][3] != 0.0f && m.m[2][3] + m.m[3][3] != 0.0f;
}

namespace {

// Byte 3 stays 0, so OR-ing the word into a pixel masked with `keep` preserves that pixel's fourth
// byte.
std::uint32_t ColourWord(const Vector3& col) {
  std::uint8_t bytes[PIXEL_BYTES] = {0, 0, 0, 0};
  ColorToBytes(bytes, col);
  std::uint32_t word;
  std::memcpy(&word, bytes, sizeof word);
  return word;
}

// The near and far point of pixel (i, j), one lane, from the pass's terms.
void PixelEnds(LaneVector4<float>* start, LaneVector4<float>* to, const PassSetUp& pass, int i,
               int j) {
  RayTermLanes<float> terms;
  SplatRayTerms(&terms, pass.terms);
  LaneVector4<float> x_terms;
  LoadColumns(&x_terms, pass.x_terms, j);
  LaneVector4<float> y_terms;
  Splat4(&y_terms, RowTerms(ToProjection(PixelCentre(i)), pass.m, 1));
  RayEnds(start, to, x_terms, y_terms, terms);
}

}  // namespace

void SetUpPass(PassSetUp* pass, RaySetUp ray_set_up, Tracing tracing) {
  pass->m = *g_camera.GetViewProjInv();
  SetUpRayTerms(&pass->terms, pass->m);
  SetUpTriangle(&pass->tri);
  pass->flat = IsFlat(pass->tri);
  if (tracing == Tracing::kBounded) {
    // The result can be ignored: on false the bound already holds every pixel.
    SetUpBound(&pass->bound, pass->m, pass->tri);
  } else {
    BoundEveryPixel(&pass->bound);
  }
  pass->background = ColourWord(g_bgColor);
  pass->triangle = ColourWord(kTriangleColor);
  // Built from bytes, so the mask covers byte 3 in memory under either byte order.
  const std::uint8_t keep[PIXEL_BYTES] = {0, 0, 0, 0xFF};
  std::memcpy(&pass->keep, keep, sizeof pass->keep);

  // Must precede the PixelEnds() calls below, which load these columns.
  for (int j = 0; j < IMAGE_SIZE; ++j) {
    const Vector4 terms = RowTerms(ToProjection(PixelCentre(j)), pass->m, 0);
    LaneVector4<float> lanes;
    Splat4(&lanes, terms);
    StoreColumns(&pass->x_terms, j, lanes);
  }
  if (ray_set_up == RaySetUp::kGeneral) return;

  LaneVector4<float> start;
  LaneVector4<float> to;
  // Row 0 serves for all rows, since x does not depend on i here.
  for (int j = 0; j < IMAGE_SIZE; ++j) {
    PixelEnds(&start, &to, *pass, 0, j);
    pass->start_x[j] = start.x;
    pass->to_x[j] = to.x;
  }
  for (int i = 0; i < IMAGE_SIZE; ++i) {
    PixelEnds(&start, &to, *pass, i, 0);
    pass->start_y[i] = start.y;
    pass->to_y[i] = to.y;
  }
  PixelEnds(&start, &to, *pass, 0, 0);
  pass->start_z = start.z;
  pass->start_w = start.w;
  pass->to_z = to.z;
  pass->to_w = to.w;
}
