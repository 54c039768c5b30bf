#include "camera.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "saved_scene.h"
#include "scene.h"

namespace {

// g_camera is shared by every test in the binary: each test starts from the
// scene's configuration and puts back what it found.
class CameraTest : public SceneChangingTest {
 protected:
  void SetUp() override { InitScene(); }

  // A projection-space point carried into the world and divided by w.
  static Vector3 Unproject(const Vector4& projected) {
    Vector4 world;
    Transform4(&world, projected, *g_camera.GetViewProjInv());
    return {world.x / world.w, world.y / world.w, world.z / world.w};
  }

  static bool SameMatrix(const Matrix& a, const Matrix& b) {
    return std::memcmp(&a, &b, sizeof(Matrix)) == 0;
  }
};

TEST_F(CameraTest, ViewProjInvCarriesProjectionSpaceIntoTheWorld) {
  // The near plane is 0.01 in front of the eye at z = 3; its half-height and
  // half-width are 0.01 * tan(30 degrees) = 0.0057735, those of the far plane
  // 100 * tan(30 degrees) = 57.735.
  struct Row {
    const char* name;
    Vector4 projected;
    Vector3 world;
    float tolerance;
  };
  const Row rows[] = {
      {"near centre", {0, 0, 0, 1}, {0, 0, 2.99f}, 1e-5f},
      {"far centre", {0, 0, 1, 1}, {0, 0, -97}, 0.1f},
      {"near, projection +x is world -x", {1, 0, 0, 1}, {-0.0057735f, 0, 2.99f}, 1e-5f},
      {"near, projection +y is world +y", {0, 1, 0, 1}, {0, 0.0057735f, 2.99f}, 1e-5f},
      {"far corner", {1, 1, 1, 1}, {-57.735f, 57.735f, -97}, 0.1f},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const Vector3 world = Unproject(row.projected);
    EXPECT_NEAR(row.world.x, world.x, row.tolerance);
    EXPECT_NEAR(row.world.y, world.y, row.tolerance);
    EXPECT_NEAR(row.world.z, world.z, row.tolerance);
  }
}

TEST_F(CameraTest, ViewProjInvIsAlwaysTheSameMatrix) {
  const Matrix* const first = g_camera.GetViewProjInv();
  EXPECT_EQ(first, g_camera.GetViewProjInv());

  g_camera.SetFrom(Vector3(1, 2, 3));
  g_camera.Update();
  EXPECT_EQ(first, g_camera.GetViewProjInv());
}

// Each setter stores only: the matrix changes at the next Update() and not
// before, and every parameter takes part in it.
TEST_F(CameraTest, SettersTakeEffectAtUpdate) {
  struct Row {
    const char* name;
    std::function<void()> set;
  };
  const Row rows[] = {
      {"From", [] { g_camera.SetFrom(Vector3(1, 0.5f, 3)); }},
      {"LookAt", [] { g_camera.SetLookAt(Vector3(0.5f, 0, 0)); }},
      {"Up", [] { g_camera.SetUp(Vector3(1, 1, 0)); }},
      {"FovY", [] { g_camera.SetFovY(0.5f); }},
      {"Aspect", [] { g_camera.SetAspect(2.0f); }},
      {"Near", [] { g_camera.SetNear(0.1f); }},
      {"Far", [] { g_camera.SetFar(50.0f); }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    InitScene();
    const Matrix before = *g_camera.GetViewProjInv();

    row.set();
    EXPECT_TRUE(SameMatrix(before, *g_camera.GetViewProjInv())) << "changed before Update()";

    g_camera.Update();
    EXPECT_FALSE(SameMatrix(before, *g_camera.GetViewProjInv())) << "unchanged by Update()";
  }
}

TEST_F(CameraTest, MovedEyeMovesTheNearPoint) {
  g_camera.SetFrom(Vector3(1, 2, 5));
  g_camera.SetLookAt(Vector3(1, 2, 0));
  g_camera.Update();

  const Vector3 world = Unproject(Vector4(0, 0, 0, 1));
  EXPECT_NEAR(1.0f, world.x, 1e-5f);
  EXPECT_NEAR(2.0f, world.y, 1e-5f);
  EXPECT_NEAR(4.99f, world.z, 1e-5f);
}

}  // namespace
