/*
 * Configures the camera and fills the image either in lanes or pixel by pixel through
 * TracePixel(). Both ways read g_camera's inverse matrix, so InitScene() comes first.
 */
#include "scene.h"

#include "camera.h"
#include "frame_buffer.h"
#include "pixel_ray.h"
#include "render_pass.h"
#include "triangle.h"

void InitScene() {
  FillTestPattern();

  g_camera.SetFrom(Vector3(0.0f, 0.0f, 3.0f));
  g_camera.SetLookAt(Vector3(0.0f, 0.0f, 0.0f));
  g_camera.SetUp(Vector3(0.0f, 1.0f, 0.0f));
  g_camera.SetFovY(1.0471976f);  // pi / 3
  g_camera.SetAspect(1.0f);      // the image is square
  g_camera.SetNear(0.01f);
  g_camera.SetFar(100.0f);
  // Has to follow the setters: the matrix is as of the last Update().
  g_camera.Update();
}

void RenderImage() {
  const RaySetUp ray_set_up = CameraIsAxisAligned() ? RaySetUp::kAxisAligned : RaySetUp::kGeneral;
  // The returned bool can be dropped: the lane set and the ray set-up were both just chosen as
  // allowed.
  RenderImageLanes(PreferredLaneSet(), ray_set_up);
}

void RenderImageReference() {
  for (int i = 0; i < IMAGE_SIZE; ++i) {
    for (int j = 0; j < IMAGE_SIZE; ++j) {
      Vector3 col;
      TracePixel(&col, PixelCentre(j), PixelCentre(i));
      ColorToBytes(&g_image[(i * IMAGE_SIZE + j) * PIXEL_BYTES], col);
    }
  }
  SetImageContent(ImageContent::kScene);
}

Vector3* TracePixel(Vector3* col, float u, float v) {
  Vector4 ray_start;
  Vector4 ray_dir;
  PixelRay(&ray_start, &ray_dir, u, v);
  return HitTriangle(col, &ray_start, &ray_dir);
}
