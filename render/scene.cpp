#include "scene.h"

#include "camera.h"
#include "frame_buffer.h"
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
  g_camera.Update();
}

void RenderImage() {
  for (int i = 0; i < IMAGE_SIZE; ++i) {
    for (int j = 0; j < IMAGE_SIZE; ++j) {
      const float u = (static_cast<float>(j) + 0.5f) / static_cast<float>(IMAGE_SIZE);
      const float v = (static_cast<float>(i) + 0.5f) / static_cast<float>(IMAGE_SIZE);
      Vector3 col;
      TracePixel(&col, u, v);
      ColorToBytes(&g_image[(i * IMAGE_SIZE + j) * PIXEL_BYTES], col);
    }
  }
}

Vector3* TracePixel(Vector3* col, float u, float v) {
  // Projection space has +x at the left and +y at the top of the image: the
  // camera looks down -z, so its own x axis is world -x, and x = 1 - 2u puts
  // world -x at the left edge. The triangle shows upright and unmirrored.
  const float x = -2.0f * u + 1.0f;
  const float y = -2.0f * v + 1.0f;
  const Vector4 ray_start_proj(x, y, 0.0f, 1.0f);  // on the near plane
  const Vector4 ray_start_far(x, y, 1.0f, 1.0f);   // on the far plane

  const Matrix& m = *g_camera.GetViewProjInv();
  Vector4 ray_start;
  Vector4 ray_to;
  Transform4(&ray_start, ray_start_proj, m);
  Transform4(&ray_to, ray_start_far, m);
  // Back from homogeneous coordinates; w becomes 1.
  Scale4(&ray_start, ray_start, 1.0f / ray_start.w);
  Scale4(&ray_to, ray_to, 1.0f / ray_to.w);

  Vector4 ray_dir = ray_to - ray_start;
  Normalize4(&ray_dir, ray_dir);
  return HitTriangle(col, &ray_start, &ray_dir);
}
