#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "resource.h"
#include "resources.h"

namespace {

unsigned Le16(std::span<const std::byte> b, std::size_t at) {
  return std::to_integer<unsigned>(b[at]) | std::to_integer<unsigned>(b[at + 1]) << 8;
}

std::uint32_t Le32(std::span<const std::byte> b, std::size_t at) {
  return Le16(b, at) | static_cast<std::uint32_t>(Le16(b, at + 2)) << 16;
}

// Bytes of one bitmap row, padded to whole 32-bit words.
std::size_t RowBytes(std::size_t bits) { return (bits + 31) / 32 * 4; }

// The directory and each image's bitmap header, as a Windows icon loader
// reads them: classic 16-colour bitmaps with an XOR bitmap and an AND mask,
// not PNG.
TEST(AppIcon, IsAnIcoOf32And16Pixel16ColourBitmaps) {
  const std::span<const std::byte> ico = FindIcon(IDR_APPICON);
  ASSERT_GE(ico.size(), 6u + 2 * 16);
  EXPECT_EQ(Le16(ico, 0), 0u);  // reserved
  EXPECT_EQ(Le16(ico, 2), 1u);  // an icon, not a cursor
  ASSERT_EQ(Le16(ico, 4), 2u);  // images

  const unsigned sizes[] = {32, 16};
  for (std::size_t i = 0; i < 2; ++i) {
    const unsigned side = sizes[i];
    SCOPED_TRACE(std::to_string(side) + " x " + std::to_string(side));
    const std::size_t entry = 6 + 16 * i;
    EXPECT_EQ(std::to_integer<unsigned>(ico[entry]), side);
    EXPECT_EQ(std::to_integer<unsigned>(ico[entry + 1]), side);
    EXPECT_EQ(std::to_integer<unsigned>(ico[entry + 2]), 16u);  // colours
    EXPECT_EQ(Le16(ico, entry + 4), 1u);                        // planes
    EXPECT_EQ(Le16(ico, entry + 6), 4u);                        // bits per pixel
    const std::uint32_t length = Le32(ico, entry + 8);
    const std::uint32_t offset = Le32(ico, entry + 12);
    ASSERT_LE(std::size_t{offset} + length, ico.size());

    const std::span<const std::byte> dib = ico.subspan(offset, length);
    const std::size_t palette = 16 * 4;
    const std::size_t bitmaps = (RowBytes(side * 4) + RowBytes(side)) * side;
    ASSERT_EQ(dib.size(), 40 + palette + bitmaps);
    EXPECT_EQ(Le32(dib, 0), 40u);  // BITMAPINFOHEADER, which also rules out PNG
    EXPECT_EQ(Le32(dib, 4), side);
    EXPECT_EQ(Le32(dib, 8), 2 * side);  // the XOR bitmap and the AND mask
    EXPECT_EQ(Le16(dib, 12), 1u);
    EXPECT_EQ(Le16(dib, 14), 4u);
    EXPECT_EQ(Le32(dib, 16), 0u);  // uncompressed
  }
}

TEST(AppIcon, UnknownNumbersHaveNoIcon) {
  for (int id : {0, -1, IDD_ABOUTBOX, IDS_ABOUTBOX}) {
    EXPECT_TRUE(FindIcon(id).empty()) << id;
  }
}

}  // namespace
