#include "saved_scene.h"
#include "scene.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "counting_new.h"
#include "frame_buffer.h"
#include "scene_colours.h"

namespace {

// One of the two colours of scene_colours.h.
using Rgb = const std::uint8_t*;

constexpr Rgb kTriangle = kTriangleBytes;
constexpr Rgb kBackground = kBackgroundBytes;

const std::uint8_t* PixelAt(int row, int col) {
  return &g_image[(static_cast<std::size_t>(row) * IMAGE_SIZE + col) * PIXEL_BYTES];
}

bool Is(const std::uint8_t* p, Rgb c) { return std::memcmp(p, c, 3) == 0; }

bool IsTriangle(int row, int col) { return Is(PixelAt(row, col), kTriangle); }

// The triangle's columns in one row: first and last (-1 when none) and how
// many there are, to tell a gap from a solid run.
struct Span {
  int first = -1;
  int last = -1;
  int count = 0;
};

Span RowSpan(int row) {
  Span s;
  for (int col = 0; col < IMAGE_SIZE; ++col) {
    if (!IsTriangle(row, col)) continue;
    if (s.first < 0) s.first = col;
    s.last = col;
    ++s.count;
  }
  return s;
}

// Every test starts from a freshly rendered image and puts back the
// g_camera and g_image it found.
class SceneTest : public SceneChangingTest {
 protected:
  void SetUp() override {
    InitScene();
    RenderImage();
  }
};

TEST_F(SceneTest, NamedPixels) {
  struct Row {
    const char* name;
    int row;
    int col;
    Rgb colour;
  };
  const Row rows[] = {
      {"centre", 256, 256, kTriangle},
      {"top left", 0, 0, kBackground},
      {"top right", 0, 511, kBackground},
      {"bottom left", 511, 0, kBackground},
      {"bottom right", 511, 511, kBackground},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const std::uint8_t* p = PixelAt(row.row, row.col);
    EXPECT_EQ(row.colour[0], p[0]);
    EXPECT_EQ(row.colour[1], p[1]);
    EXPECT_EQ(row.colour[2], p[2]);
  }
}

TEST_F(SceneTest, EveryPixelIsTriangleOrBackground) {
  for (int row = 0; row < IMAGE_SIZE; ++row) {
    for (int col = 0; col < IMAGE_SIZE; ++col) {
      const std::uint8_t* p = PixelAt(row, col);
      ASSERT_TRUE(Is(p, kTriangle) || Is(p, kBackground))
          << "pixel (" << row << ", " << col << ") is " << int{p[0]} << ", " << int{p[1]} << ", "
          << int{p[2]};
    }
  }
}

TEST_F(SceneTest, TriangleCoversRows129To329AsOneRunPerRow) {
  for (int row = 0; row < IMAGE_SIZE; ++row) {
    SCOPED_TRACE(::testing::Message() << "row " << row);
    const Span s = RowSpan(row);
    if (row < 129 || row > 329) {
      EXPECT_EQ(0, s.count);
    } else {
      ASSERT_GT(s.count, 0);
      EXPECT_EQ(s.last - s.first + 1, s.count) << "the run has a gap";
    }
  }
}

TEST_F(SceneTest, EdgeRows) {
  struct Row {
    const char* name;
    int row;
    int first;
    int last;
  };
  const Row rows[] = {
      {"apex row", 129, 255, 256},
      {"base row", 329, 128, 383},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const Span s = RowSpan(row.row);
    EXPECT_EQ(row.first, s.first);
    EXPECT_EQ(row.last, s.last);
  }
}

// The triangle is symmetric about x = 0, and so are the pixel centres about
// the image's middle: a sampling offset shows as a lopsided image.
TEST_F(SceneTest, LeftAndRightHalvesMirrorEachOther) {
  for (int row = 0; row < IMAGE_SIZE; ++row) {
    for (int col = 0; col < IMAGE_SIZE / 2; ++col) {
      ASSERT_EQ(IsTriangle(row, col), IsTriangle(row, IMAGE_SIZE - 1 - col))
          << "row " << row << ", column " << col;
    }
  }
}

TEST_F(SceneTest, ApexIsAtTheTop) {
  EXPECT_LT(RowSpan(130).count, RowSpan(329).count);
  EXPECT_LT(RowSpan(200).count, RowSpan(300).count);
}

// The image is fixed to the bit: with contraction off, IEEE single
// precision gives every build the same pixels from the same camera matrix
// (Debug, Release and sanitizer builds alike). The matrix comes from the C
// library's sin and cos, so a library that rounds them otherwise may move
// a few pixels on the slanted edges; then this test, not the rest, fails.
TEST_F(SceneTest, TrianglePixelCountAndImageBytesArePinned) {
  int count = 0;
  for (int row = 0; row < IMAGE_SIZE; ++row) count += RowSpan(row).count;
  EXPECT_EQ(25868, count);

  // FNV-1a over bytes 0..2 of every pixel, row by row.
  std::uint64_t hash = 14695981039346656037u;
  for (std::size_t i = 0; i < IMAGE_BYTES; i += PIXEL_BYTES) {
    for (int k = 0; k < 3; ++k) {
      hash ^= g_image[i + k];
      hash *= 1099511628211u;
    }
  }
  EXPECT_EQ(0x89f3831c1c2d7125u, hash);
}

TEST_F(SceneTest, ByteThreeIsNotWritten) {
  for (std::size_t i = 3; i < IMAGE_BYTES; i += PIXEL_BYTES) g_image[i] = 0xC3;
  RenderImage();

  std::size_t changed = 0;
  for (std::size_t i = 3; i < IMAGE_BYTES; i += PIXEL_BYTES) {
    if (g_image[i] != 0xC3) ++changed;
    g_image[i] = 0;  // as the program keeps it
  }
  EXPECT_EQ(0u, changed);
}

TEST_F(SceneTest, RenderIsRepeatableAndWritesEveryPixel) {
  const std::vector<std::uint8_t> first(g_image, g_image + IMAGE_BYTES);

  // Scribble over the colours so that a pixel the pass skips shows.
  for (std::size_t i = 0; i < IMAGE_BYTES; i += PIXEL_BYTES) std::memset(&g_image[i], 0x11, 3);
  RenderImage();

  EXPECT_EQ(0, std::memcmp(first.data(), g_image, IMAGE_BYTES));
}

TEST_F(SceneTest, TracePixel) {
  struct Row {
    const char* name;
    float u;
    float v;
    Vector3 colour;
  };
  const Row rows[] = {
      {"centre", 256.5f / IMAGE_SIZE, 256.5f / IMAGE_SIZE, {1.0f, 0.9f, 0.5f}},
      {"top left", 0.5f / IMAGE_SIZE, 0.5f / IMAGE_SIZE, {0.25f, 0.4f, 0.5f}},
      // Just below the apex, and just above it.
      {"below apex", 0.5f, 0.27f, {1.0f, 0.9f, 0.5f}},
      {"above apex", 0.5f, 0.24f, {0.25f, 0.4f, 0.5f}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Vector3 col(-7, -7, -7);
    EXPECT_EQ(&col, TracePixel(&col, row.u, row.v));
    EXPECT_EQ(row.colour.x, col.x);
    EXPECT_EQ(row.colour.y, col.y);
    EXPECT_EQ(row.colour.z, col.z);
  }
}

TEST_F(SceneTest, RenderAllocatesNothing) {
  const std::size_t start = AllocationCount();
  int* volatile probe = new int(1);  // volatile: the pair may not be elided
  delete probe;
  ASSERT_EQ(start + 1, AllocationCount()) << "operator new is not being counted";

  const std::size_t before = AllocationCount();
  RenderImage();
  RenderImageReference();
  EXPECT_EQ(before, AllocationCount());
}

}  // namespace
