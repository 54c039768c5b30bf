#include "pass_bound.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "camera.h"
#include "camera_table.h"
#include "frame_buffer.h"
#include "render_pass.h"
#include "saved_scene.h"
#include "scene.h"
#include "scene_colours.h"
#include "triangle.h"

namespace {

bool IsTriangle(int i, int j) {
  return std::memcmp(&g_image[(static_cast<std::size_t>(i) * IMAGE_SIZE + j) * PIXEL_BYTES],
                     kTriangleBytes, 3) == 0;
}

bool MatrixIsFinite(const Matrix& m) {
  for (const auto& row : m.m) {
    for (float e : row) {
      if (!std::isfinite(e)) return false;
    }
  }
  return true;
}

bool BoundFor(PassBound* bound, const Matrix& m) {
  TriangleSetUp tri;
  SetUpTriangle(&tri);
  return SetUpBound(bound, m, tri);
}

void ExpectEveryPixel(const PassBound& bound) {
  for (int i = 0; i < IMAGE_SIZE; ++i) {
    ASSERT_EQ(0, bound.begin[i]) << "row " << i;
    ASSERT_EQ(IMAGE_SIZE, bound.end[i]) << "row " << i;
  }
}

// The cameras whose bound hugs the triangle: each row's columns reach at
// most kSlack beyond the plain pass's triangle pixels, and its rows at most
// kSlack beyond the triangle's. (Elsewhere the bound may be wider: where
// the plane lies before the near plane, or nearly edge-on.)
const char* const kHugging[] = {
    "Scene",   "Closer",  "MirroredAndMoved", "FromBehind",      "Rolled",
    "Oblique", "Grazing", "ApexOnTopRow",     "PartlyOffScreen", "Tiny",
    "EdgeOn",  "BehindCamera", "BetweenPixelCentres", "VertexBehindEye"};
constexpr int kSlack = 2;

bool Hugs(const char* name) {
  for (const char* hugging : kHugging) {
    if (std::strcmp(hugging, name) == 0) return true;
  }
  return false;
}

class PassBoundTest : public ::testing::TestWithParam<CameraCase> {
  SavedScene m_saved;
};

TEST_P(PassBoundTest, HoldsEveryTrianglePixelOfThePlainPass) {
  InitScene();
  SetCamera(GetParam());
  PassBound bound;
  const bool made = BoundFor(&bound, *g_camera.GetViewProjInv());
  // Of the table's cameras, only one whose matrix is not finite is beyond
  // the bound's reasoning.
  ASSERT_EQ(MatrixIsFinite(*g_camera.GetViewProjInv()), made);
  if (!made) {
    ExpectEveryPixel(bound);
    return;
  }

  RenderImageReference();
  // Each row's triangle pixels, from first to last (last < 0: none), and
  // the rows that hold any.
  int first[IMAGE_SIZE];
  int last[IMAGE_SIZE];
  int top = IMAGE_SIZE;
  int bottom = -1;
  for (int i = 0; i < IMAGE_SIZE; ++i) {
    first[i] = IMAGE_SIZE;
    last[i] = -1;
    for (int j = 0; j < IMAGE_SIZE; ++j) {
      if (!IsTriangle(i, j)) continue;
      first[i] = std::min(first[i], j);
      last[i] = j;
      top = std::min(top, i);
      bottom = i;
    }
  }

  const bool hugs = Hugs(GetParam().name);
  for (int i = 0; i < IMAGE_SIZE; ++i) {
    SCOPED_TRACE("row " + std::to_string(i));
    ASSERT_LE(0, bound.begin[i]);
    ASSERT_LE(bound.begin[i], bound.end[i]);
    ASSERT_LE(bound.end[i], IMAGE_SIZE);
    if (last[i] >= 0) {
      ASSERT_LE(bound.begin[i], first[i]);
      ASSERT_GT(bound.end[i], last[i]);
    }
    if (!hugs || bound.begin[i] == bound.end[i]) continue;
    ASSERT_LE(top - kSlack, i) << "a row of the bound above the triangle's";
    ASSERT_LE(i, bottom + kSlack) << "a row of the bound below the triangle's";
    // A row next to the triangle's is held to its neighbour's pixels.
    const int near = last[i] >= 0 ? i : i < top ? top : bottom;
    ASSERT_LE(first[near] - bound.begin[i], kSlack);
    ASSERT_LE(bound.end[i] - 1 - last[near], kSlack);
  }
}

// The cameras of kHugging whose rays all meet the triangle's plane from
// the front, at or beyond the near plane: their inner part hugs the
// triangle from within, each row missing at most 2 kSlack of its triangle
// pixels. (For the others it may be empty: the inner part is made only
// where every ray of the image passes the plane test for certain.)
const char* const kInnerHugging[] = {"Scene",        "Closer",         "MirroredAndMoved", "Rolled",
                                     "Oblique",      "ApexOnTopRow",   "PartlyOffScreen",  "Tiny"};

bool InnerHugs(const char* name) {
  for (const char* hugging : kInnerHugging) {
    if (std::strcmp(hugging, name) == 0) return true;
  }
  return false;
}

// Every pixel of the inner part shows the triangle in the plain pass.
TEST_P(PassBoundTest, InnerPartShowsTheTriangleInThePlainPass) {
  InitScene();
  SetCamera(GetParam());
  PassBound bound;
  if (!BoundFor(&bound, *g_camera.GetViewProjInv())) {
    ExpectEveryPixel(bound);
    return;
  }
  RenderImageReference();
  const bool hugs = InnerHugs(GetParam().name);
  int inner = 0;
  for (int i = 0; i < IMAGE_SIZE; ++i) {
    SCOPED_TRACE("row " + std::to_string(i));
    const int begin = bound.inner_begin[i];
    const int end = bound.inner_end[i];
    ASSERT_LE(begin, end);
    if (begin < end) {
      ASSERT_LE(bound.begin[i], begin);
      ASSERT_LE(end, bound.end[i]);
    }
    inner += end - begin;
    for (int j = begin; j < end; ++j) {
      ASSERT_TRUE(IsTriangle(i, j)) << "column " << j;
    }
    if (!hugs) continue;
    int missed = 0;
    for (int j = 0; j < IMAGE_SIZE; ++j) missed += IsTriangle(i, j) && (j < begin || j >= end);
    ASSERT_LE(missed, 2 * kSlack) << "triangle pixels outside the inner part";
  }
  if (hugs && GetParam().shows != CameraCase::Shows::kBackgroundOnly) {
    EXPECT_GT(inner, 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Cameras, PassBoundTest, ::testing::ValuesIn(kCameraCases),
                         [](const ::testing::TestParamInfo<CameraCase>& info) {
                           return std::string(info.param.name);
                         });

// Matrices no camera of the table gives, for which the bound cannot be
// made: every pixel is traced.
TEST(PassBoundDeclines, WhereTheReasoningDoesNotReach) {
  struct Case {
    const char* name;
    Matrix m;
  };
  const Case cases[] = {
      {"near point's w changes sign over the image (w = x)",
       {{{1, 0, 0, 1}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 3, 0}}}},
      {"far point's w zero everywhere",
       {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, -1, -1}, {0, 0, 3, 1}}}},
      {"an infinite element", {{{INFINITY, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 3, 1}}}},
      {"near and far points the same", {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 0, 0}, {0, 0, 3, 1}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PassBound bound;
    EXPECT_FALSE(BoundFor(&bound, c.m));
    ExpectEveryPixel(bound);
  }
}

// Seeded cameras all around the triangle, near its plane, far from it,
// wide and narrow, mirrored, with near and far planes far apart: the
// bound holds every pixel that shows the triangle, its inner part none
// that shows the background, and the bounded pass writes what tracing
// every pixel writes. Edge pixels are where a bound
// drawn without its floating-point margin fails.
using PassBoundRandomCameras = SceneChangingTest;

// Renders camera c, number k of a series, by tracing every pixel and
// within the bound, and fails where they differ, where a triangle pixel
// lies outside the bound or a background pixel in its inner part. Returns
// whether it failed, and adds the inner part's pixels to *inner.
bool TracesAsEveryPixelDoes(const CameraCase& c, int k, long* inner) {
  SetCamera(c);
  // The bound itself holds every triangle pixel (the pass rounds it out
  // to whole runs of lanes, which could hide a pixel it missed), and the
  // image is the same.
  const LaneSet lane_set = HasLaneSet(LaneSet::kWide) ? LaneSet::kWide : LaneSet::kBaseline;
  RenderImageLanes(lane_set, RaySetUp::kGeneral, Tracing::kEveryPixel);
  const std::vector<std::uint8_t> every_pixel(g_image, g_image + IMAGE_BYTES);
  PassBound bound;
  BoundFor(&bound, *g_camera.GetViewProjInv());
  int outside = 0;
  int inside = 0;  // background pixels in the inner part
  for (int i = 0; i < IMAGE_SIZE; ++i) {
    *inner += bound.inner_end[i] - bound.inner_begin[i];
    for (int j = 0; j < IMAGE_SIZE; ++j) {
      if (IsTriangle(i, j) && (j < bound.begin[i] || j >= bound.end[i])) ++outside;
      if (!IsTriangle(i, j) && j >= bound.inner_begin[i] && j < bound.inner_end[i]) ++inside;
    }
  }
  RenderImageLanes(lane_set, RaySetUp::kGeneral, Tracing::kBounded);
  const bool same = std::memcmp(every_pixel.data(), g_image, IMAGE_BYTES) == 0;
  if (outside == 0 && inside == 0 && same) return false;
  ADD_FAILURE() << outside << " triangle pixels outside the bound, " << inside
                << " background pixels in its inner part, "
                << (same ? "the same image" : "another image") << "; camera " << k << ": from ("
                << c.from.x << ", " << c.from.y << ", " << c.from.z << ") at (" << c.look_at.x
                << ", " << c.look_at.y << ", " << c.look_at.z << ") up (" << c.up.x << ", "
                << c.up.y << ", " << c.up.z << "), fov " << c.fov_y << ", aspect " << c.aspect
                << ", near " << c.z_near << ", far " << c.z_far;
  return true;
}

TEST_F(PassBoundRandomCameras, TraceAsEveryPixelDoes) {
  std::mt19937 random(17);
  const auto uniform = [&](float low, float high) {
    return std::uniform_real_distribution<float>(low, high)(random);
  };
  int failures = 0;
  long inner = 0;
  for (int k = 0; k < 500 && failures < 5; ++k) {
    CameraCase c{"random",
                 {uniform(-4, 4), uniform(-4, 4), uniform(-4, 4)},
                 {uniform(-1, 1), uniform(-1, 1), uniform(-0.3f, 0.3f)},
                 {uniform(-1, 1), uniform(-1, 1), uniform(-1, 1)},
                 uniform(0.05f, 2.8f),
                 uniform(0.3f, 3.0f) * (k % 5 == 0 ? -1 : 1),
                 uniform(0.001f, 1.0f),
                 0,
                 false,
                 CameraCase::Shows::kEdges};
    if (k % 4 == 1) c.from = {uniform(-1, 1), uniform(-1, 1), uniform(0.001f, 0.5f)};
    if (k % 4 == 3) c.from.z = uniform(-0.2f, 0.2f);
    c.z_far = c.z_near * uniform(2, 1e5f);
    failures += TracesAsEveryPixelDoes(c, k, &inner);
  }
  InitScene();
}

// Seeded cameras in front of the triangle, its plane beyond their near
// plane, looking at it from near and far, square on and obliquely, rolled
// and mirrored: the cameras whose bound has an inner part, which the
// series above seldom meets.
TEST_F(PassBoundRandomCameras, FromTheFrontTraceAsEveryPixelDoes) {
  std::mt19937 random(29);
  const auto uniform = [&](float low, float high) {
    return std::uniform_real_distribution<float>(low, high)(random);
  };
  int failures = 0;
  long inner = 0;
  for (int k = 0; k < 300 && failures < 5; ++k) {
    CameraCase c{"random from the front",
                 {uniform(-2, 2), uniform(-2, 2), uniform(0.5f, 8)},
                 {uniform(-0.6f, 0.6f), uniform(-0.6f, 0.6f), 0},
                 {uniform(-1, 1), uniform(-1, 1), uniform(-0.2f, 0.2f)},
                 uniform(0.1f, 1.8f),
                 uniform(0.5f, 2.0f) * (k % 5 == 0 ? -1 : 1),
                 uniform(0.001f, 0.3f),
                 0,
                 false,
                 CameraCase::Shows::kEdges};
    c.z_far = c.z_near * uniform(10, 1e5f);
    failures += TracesAsEveryPixelDoes(c, k, &inner);
  }
  // The series meets the inner part: a bound without one would pass it.
  EXPECT_GT(inner, 300L * IMAGE_SIZE);
  InitScene();
}

}  // namespace
