#include "triangle.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

namespace {

// The triangle's vertices are (0, 0.866), (0.866, -0.5) and (-0.866, -0.5)
// in the plane z = 0; it faces +z.

const float kNaN = std::numeric_limits<float>::quiet_NaN();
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

bool LaneValue(bool mask, int) { return mask; }
template <class M>
bool LaneValue(const M& mask, int lane) {
  return mask[lane] != 0;
}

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

const RayCase kRays[] = {
    {"FrontFromNearPlane", {0, 0, 2.99f, 1}, {0, 0, -1, 0}, true},
    {"AwayFromPlane", {0, 0, 2.99f, 1}, {0, 0, 1, 0}, false},
    {"FromBehind", {0, 0, -1, 1}, {0, 0, 1, 0}, false},
    {"PlaneBehindStart", {0, 0, -2, 1}, {0, 0, -1, 0}, false},
    {"ParallelToPlane", {0, 0, 2.99f, 1}, {1, 0, 0, 0}, false},
    {"PastTheCorner", {2, 2, 3, 1}, {0, 0, -1, 0}, false},
    {"StartsOnTheTriangle", {0, 0, 0, 1}, {0, 0, -1, 0}, true},
    {"OnTheApex", {0, 0.866f, 3, 1}, {0, 0, -1, 0}, true},
    {"JustAboveTheApex", {0, 0.867f, 3, 1}, {0, 0, -1, 0}, false},
    {"OnTheLowerLeftVertex", {-0.866f, -0.5f, 3, 1}, {0, 0, -1, 0}, true},
    {"OnTheBottomEdge", {0.3f, -0.5f, 3, 1}, {0, 0, -1, 0}, true},
    {"JustBelowTheBottomEdge", {0.3f, -0.501f, 3, 1}, {0, 0, -1, 0}, false},
    {"JustOutsideTheLeftEdge", {-0.5f, 0.3f, 3, 1}, {0, 0, -1, 0}, false},
    {"JustInsideTheLeftEdge", {-0.3f, 0.3f, 3, 1}, {0, 0, -1, 0}, true},
    // From (0, -1.5, 2) along (0, 0.6, -0.8) the plane is met at (0, 0).
    {"ObliqueHit", {0, -1.5f, 2, 1}, Unit(0, 0.6f, -0.8f), true},
    // The same direction from farther down meets the plane at (0, -1).
    {"ObliqueMiss", {0, -2.5f, 2, 1}, Unit(0, 0.6f, -0.8f), false},
    // A NaN direction passes every test ("den >= limit" is false, and so
    // are the others), as in the plain test.
    {"NaNDirection", {0, 0, 3, 1}, {kNaN, kNaN, kNaN, kNaN}, true},
};

INSTANTIATE_TEST_SUITE_P(
    Rays, HitTriangleTest, ::testing::ValuesIn(kRays),
    [](const ::testing::TestParamInfo<RayCase>& info) { return std::string(info.param.name); });

// The rays rays[first], rays[first + 1], ... side by side, one a lane,
// wrapping round the end of the table.
template <class F>
void LoadRays(LaneVector4<F>* start, LaneVector4<F>* dir, const RayCase* rays, int count, int first) {
  constexpr int n = kLaneCount<F>;
  float components[8][n];  // start x, y, z, w, then dir
  for (int lane = 0; lane < n; ++lane) {
    const RayCase& c = rays[(first + lane) % count];
    const float values[8] = {c.start.x, c.start.y, c.start.z, c.start.w, c.dir.x, c.dir.y, c.dir.z, c.dir.w};
    for (int k = 0; k < 8; ++k) components[k][lane] = values[k];
  }
  Load(&start->x, components[0]);
  Load(&start->y, components[1]);
  Load(&start->z, components[2]);
  Load(&start->w, components[3]);
  Load(&dir->x, components[4]);
  Load(&dir->y, components[5]);
  Load(&dir->z, components[6]);
  Load(&dir->w, components[7]);
}

// The lane form gives each lane the answer of the one-ray test, whatever
// the other lanes hold: the rays of the table side by side, every lane
// position taking every ray in turn.
template <class F>
void ExpectLanesMatchOneRayTest() {
  constexpr int n = kLaneCount<F>;
  constexpr int rays = sizeof kRays / sizeof kRays[0];
  TriangleSetUp set_up;
  SetUpTriangle(&set_up);
  TriangleLanes<F> tri;
  SplatTriangle(&tri, set_up);
  for (int first = 0; first < rays; ++first) {
    LaneVector4<F> start;
    LaneVector4<F> dir;
    LoadRays(&start, &dir, kRays, rays, first);
    LaneMask<F> hit;
    HitTriangleLanes(&hit, tri, start, dir);
    for (int lane = 0; lane < n; ++lane) {
      const RayCase& c = kRays[(first + lane) % rays];
      EXPECT_EQ(c.hits ? -1 : 0, hit[lane]) << c.name << " in lane " << lane;
    }
  }
}

TEST(HitTriangleLanes, EachLaneGetsTheOneRayAnswer) {
  {
    SCOPED_TRACE("4 lanes");
    ExpectLanesMatchOneRayTest<Lanes4>();
  }
  {
    SCOPED_TRACE("8 lanes");
    ExpectLanesMatchOneRayTest<Lanes8>();
  }
}

// HitTriangleFlatLanes answers as HitTriangleLanes for every ray that
// KeepFlatRays keeps: the table's rays (all but the NaN one), and rays
// down onto the vertices and edges and just beside them, from near and from
// far, straight and oblique.
template <class F>
void ExpectFlatTestMatchesFullTest(const std::vector<RayCase>& rays) {
  constexpr int n = kLaneCount<F>;
  TriangleSetUp set_up;
  SetUpTriangle(&set_up);
  ASSERT_TRUE(IsFlat(set_up));
  TriangleLanes<F> tri;
  SplatTriangle(&tri, set_up);
  const int count = static_cast<int>(rays.size());
  for (int first = 0; first < count; first += n) {
    LaneVector4<F> start;
    LaneVector4<F> dir;
    LoadRays(&start, &dir, rays.data(), count, first);
    LaneMask<F> kept;
    SetAll(&kept);
    KeepFlatRays(&kept, start, dir);
    LaneMask<F> full;
    HitTriangleLanes(&full, tri, start, dir);
    LaneMask<F> flat;
    HitTriangleFlatLanes(&flat, tri, start, dir);
    for (int lane = 0; lane < n; ++lane) {
      const RayCase& c = rays[(first + lane) % count];
      SCOPED_TRACE(::testing::Message() << c.name << " in lane " << lane);
      ASSERT_TRUE(LaneValue(kept, lane));
      EXPECT_EQ(c.hits, LaneValue(full, lane));
      EXPECT_EQ(LaneValue(full, lane), LaneValue(flat, lane));
    }
  }
}

TEST(HitTriangleFlatLanes, AnswersAsTheFullTestForKeptRays) {
  std::vector<RayCase> rays;
  for (const RayCase& c : kRays) {
    if (std::string(c.name) != "NaNDirection") rays.push_back(c);
  }
  struct Point {
    const char* name;
    float x, y;
    bool inside;
  };
  const Point points[] = {
      {"centre", 0, 0, true},
      {"apex", 0, 0.866f, true},
      {"just below the apex", 0, std::nextafter(0.866f, 0.0f), true},
      {"just above the apex", 0, std::nextafter(0.866f, 1.0f), false},
      {"lower left vertex", -0.866f, -0.5f, true},
      {"on the bottom edge", 0.3f, -0.5f, true},
      {"just below the bottom edge", 0.3f, std::nextafter(-0.5f, -1.0f), false},
      {"outside the left edge", -0.5f, 0.3f, false},
  };
  const float heights[] = {3.0f, 0.0f, 0.5e20f};
  for (const Point& point : points) {
    for (float z : heights) {
      rays.push_back({point.name, {point.x, point.y, z, 1}, {0, 0, -1, 0}, point.inside});
    }
  }
  // From far off, nearly along the plane: the farthest a kept ray can meet
  // it, just inside the parallel limit.
  rays.push_back({"far and grazing", {0.99e20f, 0.99e20f, 0.99e20f, 1}, {1, 0, -1.01e-5f, 0},
                  false});
  {
    SCOPED_TRACE("1 lane");
    ExpectFlatTestMatchesFullTest<float>(rays);
  }
  {
    SCOPED_TRACE("8 lanes");
    ExpectFlatTestMatchesFullTest<Lanes8>(rays);
  }
}

TEST(HitTriangleFlatLanes, OnlyForFlatTriangles) {
  TriangleSetUp set_up;
  SetUpTriangle(&set_up);
  set_up.normal.x = 1e-7f;
  EXPECT_FALSE(IsFlat(set_up)) << "normal not along z";
  SetUpTriangle(&set_up);
  set_up.edge[1].z = -0.5f;
  EXPECT_FALSE(IsFlat(set_up)) << "an edge leaves the plane";
}

TEST(KeepFlatRays, DropsRaysBeyondTheBounds) {
  struct Row {
    const char* name;
    LaneVector4<float> start;
    LaneVector4<float> dir;
  };
  const float inf = std::numeric_limits<float>::infinity();
  const Row rows[] = {
      {"start beyond the bound", {0, 0, 2e20f, 1}, {0, 0, -1, 0}},
      {"start below the bound", {-2e20f, 0, 3, 1}, {0, 0, -1, 0}},
      {"infinite start", {0, inf, 3, 1}, {0, 0, -1, 0}},
      {"NaN direction", {0, 0, 3, 1}, {kNaN, kNaN, kNaN, kNaN}},
      {"direction not a unit vector", {0, 0, 3, 1}, {0, 0, -2, 0}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    bool flat = true;
    KeepFlatRays(&flat, row.start, row.dir);
    EXPECT_FALSE(flat);
  }
}

}  // namespace
