#include "triangle.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace {

// The triangle's vertices are (0, 0.866), (0.866, -0.5) and (-0.866, -0.5)
// in the plane z = 0; it faces +z.

const Vector3 kTriangle(1.0f, 0.9f, 0.5f);
const Vector3 kBackground(0.25f, 0.4f, 0.5f);

Vector4 Unit(float x, float y, float z) {
  Vector4 d(x, y, z, 0);
  Normalize4(&d, d);
  return d;
}

struct RayCase {
  const char* name;
  Vector4 start;
  Vector4 dir;
  bool hits;
};

void PrintTo(const RayCase& c, std::ostream* os) { *os << c.name; }

class HitTriangleTest : public ::testing::TestWithParam<RayCase> {};

TEST_P(HitTriangleTest, WritesTriangleOrBackgroundColour) {
  const RayCase& c = GetParam();
  Vector3 col(-7, -7, -7);  // anything but the two colours

  EXPECT_EQ(&col, HitTriangle(&col, &c.start, &c.dir));

  const Vector3& expected = c.hits ? kTriangle : kBackground;
  EXPECT_EQ(expected.x, col.x);
  EXPECT_EQ(expected.y, col.y);
  EXPECT_EQ(expected.z, col.z);
}

INSTANTIATE_TEST_SUITE_P(
    Rays, HitTriangleTest,
    ::testing::Values(
        RayCase{"FrontFromNearPlane", {0, 0, 2.99f, 1}, {0, 0, -1, 0}, true},
        RayCase{"AwayFromPlane", {0, 0, 2.99f, 1}, {0, 0, 1, 0}, false},
        RayCase{"FromBehind", {0, 0, -1, 1}, {0, 0, 1, 0}, false},
        RayCase{"PlaneBehindStart", {0, 0, -2, 1}, {0, 0, -1, 0}, false},
        RayCase{"ParallelToPlane", {0, 0, 2.99f, 1}, {1, 0, 0, 0}, false},
        RayCase{"PastTheCorner", {2, 2, 3, 1}, {0, 0, -1, 0}, false},
        RayCase{"StartsOnTheTriangle", {0, 0, 0, 1}, {0, 0, -1, 0}, true},
        RayCase{"OnTheApex", {0, 0.866f, 3, 1}, {0, 0, -1, 0}, true},
        RayCase{"JustAboveTheApex", {0, 0.867f, 3, 1}, {0, 0, -1, 0}, false},
        RayCase{"OnTheLowerLeftVertex", {-0.866f, -0.5f, 3, 1}, {0, 0, -1, 0}, true},
        RayCase{"OnTheBottomEdge", {0.3f, -0.5f, 3, 1}, {0, 0, -1, 0}, true},
        RayCase{"JustBelowTheBottomEdge", {0.3f, -0.501f, 3, 1}, {0, 0, -1, 0}, false},
        RayCase{"JustOutsideTheLeftEdge", {-0.5f, 0.3f, 3, 1}, {0, 0, -1, 0}, false},
        RayCase{"JustInsideTheLeftEdge", {-0.3f, 0.3f, 3, 1}, {0, 0, -1, 0}, true},
        // From (0, -1.5, 2) along (0, 0.6, -0.8) the plane is met at (0, 0).
        RayCase{"ObliqueHit", {0, -1.5f, 2, 1}, Unit(0, 0.6f, -0.8f), true},
        // The same direction from farther down meets the plane at (0, -1).
        RayCase{"ObliqueMiss", {0, -2.5f, 2, 1}, Unit(0, 0.6f, -0.8f), false}),
    [](const ::testing::TestParamInfo<RayCase>& info) { return std::string(info.param.name); });

}  // namespace
