/*
 * Checks the test pattern in g_image and the conversions between colours and pixel bytes. The
 * pattern tests scribble over the image, fill it and read it back, first at a few named pixels,
 * then at every one. The conversion tests work on local pixels and leave the shared image alone.
 */
#include "frame_buffer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "saved_scene.h"

namespace {

const std::uint8_t* PixelAt(int row, int col) {
  return &g_image[(static_cast<std::size_t>(row) * IMAGE_SIZE + col) * PIXEL_BYTES];
}

// Overwrites bytes 0..2 of every pixel, so that a fill that skips a pixel or
// a channel shows. Byte 3 is left alone: nothing in the program writes it.
void ScribbleColours() {
  // 0x5A is 90: never a right red, and a right green or blue only in columns or rows 180 and 181,
  // so a skipped channel shows nearly everywhere.
  for (std::size_t i = 0; i < IMAGE_BYTES; i += PIXEL_BYTES) std::memset(&g_image[i], 0x5A, 3);
}

using FillTestPatternTest = SceneChangingTest;

TEST_F(FillTestPatternTest, NamedPixels) {
  ScribbleColours();
  FillTestPattern();

  struct Row {
    const char* name;
    int row;
    int col;
    std::uint8_t r, g, b;
  };
  // Halving drops the remainder: 511 gives 255 and 1 gives 0.
  const Row rows[] = {
      {"top left", 0, 0, 255, 0, 0},
      {"top right", 0, 511, 255, 255, 0},
      {"bottom left", 511, 0, 255, 0, 255},
      {"bottom right", 511, 511, 255, 255, 255},
      {"one in from top left", 1, 1, 255, 0, 0},
      {"green follows the column, blue the row", 10, 100, 255, 50, 5},
      {"centre", 256, 256, 255, 128, 128},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const std::uint8_t* p = PixelAt(row.row, row.col);
    EXPECT_EQ(row.r, p[0]);
    EXPECT_EQ(row.g, p[1]);
    EXPECT_EQ(row.b, p[2]);
  }
}

TEST_F(FillTestPatternTest, EveryPixelIsRedColumnHalfRowHalfAndByteThreeZero) {
  ScribbleColours();
  FillTestPattern();

  for (int row = 0; row < IMAGE_SIZE; ++row) {
    for (int col = 0; col < IMAGE_SIZE; ++col) {
      const std::uint8_t* p = PixelAt(row, col);
      // Byte 3 must be zero before the test begins, since the scribble keeps it; a test that
      // writes it has to put it back.
      const bool ok = p[0] == 255 && p[1] == col / 2 && p[2] == row / 2 && p[3] == 0;
      // ASSERT stops at the first wrong pixel, and int{} prints the bytes as numbers, not
      // characters.
      ASSERT_TRUE(ok) << "pixel (" << row << ", " << col << ") is " << int{p[0]} << ", "
                      << int{p[1]} << ", " << int{p[2]} << ", " << int{p[3]};
    }
  }
}

TEST(ColorToBytes, ScalesBy255Point9AndTruncates) {
  struct Row {
    const char* name;
    Vector3 colour;
    std::uint8_t r, g, b;
  };
  // For example, 0.9 * 255.9 = 230.31 gives 230, and 0.5 * 255.9 = 127.95 gives 127.
  const Row rows[] = {
      {"background colour", {0.25f, 0.4f, 0.5f}, 63, 102, 127},
      {"triangle colour", {1.0f, 0.9f, 0.5f}, 255, 230, 127},
      {"zero", {0.0f, 0.0f, 0.0f}, 0, 0, 0},
      // A factor of 256 would give 256, which wraps to 0.
      {"one is 255", {1.0f, 1.0f, 1.0f}, 255, 255, 255},
      // A factor of 255 would give 254.
      {"0.999 is 255", {0.999f, 0.999f, 0.999f}, 255, 255, 255},
      // A factor of 256 would give 1 and 128.
      {"1/256 is 0 and 0.5 is 127", {0.00390625f, 0.5f, 0.00390625f}, 0, 127, 0},
      {"channels kept apart", {0.0f, 1.0f, 0.5f}, 0, 255, 127},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // No row expects 0xA5 (165), so a channel left unwritten fails.
    std::uint8_t pixel[PIXEL_BYTES] = {0xA5, 0xA5, 0xA5, 0xA5};
    ColorToBytes(pixel, row.colour);
    EXPECT_EQ(row.r, pixel[0]);
    EXPECT_EQ(row.g, pixel[1]);
    EXPECT_EQ(row.b, pixel[2]);
    EXPECT_EQ(0xA5, pixel[3]) << "byte 3 was written";
  }
}

TEST(BytesToColor, RedInLowByteAndByteThreeIgnored) {
  // Four different bytes, so that swapped channels or a leaked byte 3 change the result.
  const std::uint8_t pixel[PIXEL_BYTES] = {0x11, 0x22, 0x33, 0x44};
  EXPECT_EQ(0x00332211u, BytesToColor(pixel));
}

}  // namespace
