#include "pixel_ray.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "camera.h"
#include "camera_table.h"
#include "frame_buffer.h"
#include "saved_scene.h"
#include "scene.h"

namespace {

// g_camera is shared: every test starts from InitScene() and puts back what
// it found.
class PixelRayTest : public SceneChangingTest {
 protected:
  void SetUp() override { InitScene(); }
};

TEST_F(PixelRayTest, ThroughTheCentreAndTheTopLeftPixel) {
  struct Row {
    const char* name;
    float u, v;
    Vector4 start;
    Vector4 dir;
  };
  const Row rows[] = {
      {"centre", 256.5f / IMAGE_SIZE, 256.5f / IMAGE_SIZE, {0.0000113f, -0.0000113f, 2.99f, 1},
       {0.00113f, -0.00113f, -1, 0}},
      // Projection-space +x is world -x: the left column looks towards -x.
      // The far corner is about (-57.6, 57.6, -97), 100 beyond the start.
      {"top left", 0.5f / IMAGE_SIZE, 0.5f / IMAGE_SIZE, {-0.00576f, 0.00576f, 2.99f, 1},
       {-0.4467f, 0.4467f, -0.7754f, 0}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Vector4 start;
    Vector4 dir;
    PixelRay(&start, &dir, row.u, row.v);
    EXPECT_NEAR(row.start.x, start.x, 0.01f * std::fabs(row.start.x));
    EXPECT_NEAR(row.start.y, start.y, 0.01f * std::fabs(row.start.y));
    EXPECT_NEAR(row.start.z, start.z, 1e-5f);
    EXPECT_NEAR(row.start.w, start.w, 1e-6f);
    EXPECT_NEAR(row.dir.x, dir.x, 0.01f * std::fabs(row.dir.x));
    EXPECT_NEAR(row.dir.y, dir.y, 0.01f * std::fabs(row.dir.y));
    EXPECT_NEAR(row.dir.z, dir.z, 1e-3f);
    EXPECT_NEAR(1.0f, Dot3(dir, dir) + dir.w * dir.w, 1e-6f);
  }
}

// Equal bits, or NaN both.
bool Same(float a, float b) {
  return std::memcmp(&a, &b, sizeof a) == 0 || (std::isnan(a) && std::isnan(b));
}

// PixelRay runs the lane forms of the vector operations (lanes.h); written
// with vecmath.h's own operations, step by step, the ray must have the
// same bits. A change of operand order in one module and not the other
// shows here.
TEST_F(PixelRayTest, SameBitsAsTheVectorModulesOperations) {
  for (const CameraCase& camera : kCameraCases) {
    SetCamera(camera);
    const Matrix& m = *g_camera.GetViewProjInv();
    // Every 15th pixel centre both ways, from the first.
    for (int j = 0; j < IMAGE_SIZE; j += 15) {
      for (int i = 0; i < IMAGE_SIZE; i += 15) {
        const float u = (static_cast<float>(j) + 0.5f) / IMAGE_SIZE;
        const float v = (static_cast<float>(i) + 0.5f) / IMAGE_SIZE;
        SCOPED_TRACE(::testing::Message() << camera.name << ", pixel " << i << ", " << j);
        const float x = -2.0f * u + 1.0f;
        const float y = -2.0f * v + 1.0f;
        Vector4 kit_start;
        Vector4 kit_to;
        Transform4(&kit_start, Vector4(x, y, 0.0f, 1.0f), m);
        Transform4(&kit_to, Vector4(x, y, 1.0f, 1.0f), m);
        Scale4(&kit_start, kit_start, 1.0f / kit_start.w);
        Scale4(&kit_to, kit_to, 1.0f / kit_to.w);
        Vector4 kit_dir = kit_to - kit_start;
        Normalize4(&kit_dir, kit_dir);

        Vector4 start;
        Vector4 dir;
        PixelRay(&start, &dir, u, v);
        ASSERT_TRUE(Same(kit_start.x, start.x) && Same(kit_start.y, start.y) &&
                    Same(kit_start.z, start.z) && Same(kit_start.w, start.w));
        ASSERT_TRUE(Same(kit_dir.x, dir.x) && Same(kit_dir.y, dir.y) && Same(kit_dir.z, dir.z) &&
                    Same(kit_dir.w, dir.w));
      }
    }
  }
}

}  // namespace
