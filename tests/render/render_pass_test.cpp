#include "render_pass.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "camera_table.h"
#include "frame_buffer.h"
#include "saved_scene.h"
#include "scene.h"
#include "scene_colours.h"

namespace {

struct PathCase {
  const char* name;
  LaneSet lane_set;
  RaySetUp ray_set_up;
  Tracing tracing;
};

void PrintTo(const PathCase& c, std::ostream* os) { *os << c.name; }

const PathCase kPaths[] = {
    {"BaselineGeneral", LaneSet::kBaseline, RaySetUp::kGeneral, Tracing::kBounded},
    {"BaselineAxisAligned", LaneSet::kBaseline, RaySetUp::kAxisAligned, Tracing::kBounded},
    {"WideGeneral", LaneSet::kWide, RaySetUp::kGeneral, Tracing::kBounded},
    {"WideAxisAligned", LaneSet::kWide, RaySetUp::kAxisAligned, Tracing::kBounded},
    {"BaselineGeneralEveryPixel", LaneSet::kBaseline, RaySetUp::kGeneral, Tracing::kEveryPixel},
    {"BaselineAxisAlignedEveryPixel", LaneSet::kBaseline, RaySetUp::kAxisAligned,
     Tracing::kEveryPixel},
    {"WideGeneralEveryPixel", LaneSet::kWide, RaySetUp::kGeneral, Tracing::kEveryPixel},
    {"WideAxisAlignedEveryPixel", LaneSet::kWide, RaySetUp::kAxisAligned, Tracing::kEveryPixel},
};

// Byte 3 as a test leaves it before a pass, and the colour bytes: a pass
// must overwrite the one and keep the other.
constexpr std::uint8_t kScribble = 0x5A;
constexpr std::uint8_t kByteThree = 0xC3;

void Scribble() {
  for (std::size_t i = 0; i < IMAGE_BYTES; i += PIXEL_BYTES) {
    std::memset(&g_image[i], kScribble, 3);
    g_image[i + 3] = kByteThree;
  }
}

std::vector<std::uint8_t> ImageCopy() { return {g_image, g_image + IMAGE_BYTES}; }

// Where g_image's colour bytes differ from `expected`, or byte 3 is not
// kByteThree: how many pixels, and the first of them.
std::string Differences(const std::vector<std::uint8_t>& expected) {
  int count = 0;
  std::string first;
  for (std::size_t i = 0; i < IMAGE_BYTES; i += PIXEL_BYTES) {
    const bool same = std::memcmp(&expected[i], &g_image[i], 3) == 0 && g_image[i + 3] == kByteThree;
    if (same) continue;
    if (count++ == 0) {
      const std::size_t pixel = i / PIXEL_BYTES;
      first = "pixel (" + std::to_string(pixel / IMAGE_SIZE) + ", " +
              std::to_string(pixel % IMAGE_SIZE) + ") is " + std::to_string(g_image[i]) + ", " +
              std::to_string(g_image[i + 1]) + ", " + std::to_string(g_image[i + 2]) + ", " +
              std::to_string(g_image[i + 3]) + " instead of " + std::to_string(expected[i]) +
              ", " + std::to_string(expected[i + 1]) + ", " + std::to_string(expected[i + 2]) +
              ", " + std::to_string(kByteThree);
    }
  }
  return count == 0 ? std::string() : std::to_string(count) + " pixels differ; " + first;
}

// The plain pass's image for the camera, checked to show what the table
// says it shows; g_image is left scribbled over.
std::vector<std::uint8_t> ReferenceImage(const CameraCase& camera) {
  RenderImageReference();
  int triangle = 0;
  int background = 0;
  for (std::size_t i = 0; i < IMAGE_BYTES; i += PIXEL_BYTES) {
    if (std::memcmp(&g_image[i], kTriangleBytes, 3) == 0) ++triangle;
    if (std::memcmp(&g_image[i], kBackgroundBytes, 3) == 0) ++background;
  }
  EXPECT_EQ(IMAGE_SIZE * IMAGE_SIZE, triangle + background) << "a third colour";
  switch (camera.shows) {
    case CameraCase::Shows::kEdges:
      EXPECT_GT(triangle, 0);
      EXPECT_GT(background, 0);
      break;
    case CameraCase::Shows::kBackgroundOnly:
      EXPECT_EQ(0, triangle);
      break;
    case CameraCase::Shows::kTriangleOnly:
      EXPECT_EQ(0, background);
      break;
  }
  std::vector<std::uint8_t> image = ImageCopy();
  Scribble();
  return image;
}

// g_camera and g_image are shared: every test puts back what it found.
class RenderPathTest : public ::testing::TestWithParam<std::tuple<CameraCase, PathCase>> {
  SavedScene m_saved;
};

TEST_P(RenderPathTest, WritesThePlainPassBytes) {
  const auto& [camera, path] = GetParam();
  if (!HasLaneSet(path.lane_set)) GTEST_SKIP() << "this processor lacks the lane set";
  InitScene();
  SetCamera(camera);
  const std::vector<std::uint8_t> expected = ReferenceImage(camera);
  const std::vector<std::uint8_t> scribbled = ImageCopy();

  const bool ran = RenderImageLanes(path.lane_set, path.ray_set_up, path.tracing);

  if (path.ray_set_up == RaySetUp::kAxisAligned) {
    ASSERT_EQ(camera.axis_aligned, CameraIsAxisAligned());
    if (!camera.axis_aligned) {
      EXPECT_FALSE(ran);
      EXPECT_EQ(scribbled, ImageCopy()) << "a pass that did not run wrote the image";
      return;
    }
  }
  ASSERT_TRUE(ran);
  EXPECT_EQ("", Differences(expected));
}

INSTANTIATE_TEST_SUITE_P(
    Cameras, RenderPathTest,
    ::testing::Combine(::testing::ValuesIn(kCameraCases), ::testing::ValuesIn(kPaths)),
    [](const ::testing::TestParamInfo<RenderPathTest::ParamType>& info) {
      return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
    });

// The set RenderImage() takes runs here; so does every set on AArch64, where
// NEON is always there, and the table above skips none of them.
TEST(LaneSetTest, EachSetThatMustRunRunsHere) {
  EXPECT_TRUE(HasLaneSet(PreferredLaneSet()));
  EXPECT_TRUE(HasLaneSet(LaneSet::kBaseline));
#if defined(__aarch64__)
  EXPECT_TRUE(HasLaneSet(LaneSet::kWide));
#endif
}

// Where 8 lanes take two registers (NEON, WebAssembly's SIMD) the 4-lane
// set is the faster one and RenderImage() takes it; on x86-64 the wide set
// wherever AVX2 is there.
TEST(LaneSetTest, PreferredSetIsTheFasterOneOfThisTarget) {
#if defined(__aarch64__) || defined(__wasm__)
  EXPECT_EQ(PreferredLaneSet(), LaneSet::kBaseline);
#else
  EXPECT_EQ(PreferredLaneSet(), HasLaneSet(LaneSet::kWide) ? LaneSet::kWide : LaneSet::kBaseline);
#endif
}

// RenderImage() picks its path by itself; whichever it is, the bytes are
// the plain pass's.
class RenderImageTest : public ::testing::TestWithParam<CameraCase> {
  SavedScene m_saved;
};

TEST_P(RenderImageTest, WritesThePlainPassBytes) {
  InitScene();
  SetCamera(GetParam());
  const std::vector<std::uint8_t> expected = ReferenceImage(GetParam());

  RenderImage();

  EXPECT_EQ("", Differences(expected));
}

INSTANTIATE_TEST_SUITE_P(Cameras, RenderImageTest, ::testing::ValuesIn(kCameraCases),
                         [](const ::testing::TestParamInfo<CameraCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
