#include <gtest/gtest.h>

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QImageReader>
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

std::vector<QImage> ReadWithQt(std::span<const std::byte> ico) {
  QByteArray data(reinterpret_cast<const char*>(ico.data()), static_cast<qsizetype>(ico.size()));
  QBuffer buffer(&data);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer, "ico");
  std::vector<QImage> images;
  for (int i = 0; i < reader.imageCount(); ++i) {
    if (i > 0 && !reader.jumpToNextImage()) break;
    images.push_back(reader.read());
  }
  return images;
}

const QColor kBackground(63, 102, 127);
const QColor kTriangle(255, 230, 127);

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

TEST(AppIcon, QtReadsBothImages) {
  const std::vector<QImage> images = ReadWithQt(FindIcon(IDR_APPICON));
  ASSERT_EQ(images.size(), 2u);
  EXPECT_EQ(images[0].size(), QSize(32, 32));
  EXPECT_EQ(images[1].size(), QSize(16, 16));
}

// Both sizes show the same picture: an opaque, upright yellow triangle on
// blue-grey, in those two colours only, each row of it one centred run that
// is at least as wide as the row above. Rows stored the wrong way up, pixels
// swapped within a byte or a wrong palette entry all break this.
TEST(AppIcon, ShowsAnUprightTriangleAtBothSizes) {
  const std::vector<QImage> images = ReadWithQt(FindIcon(IDR_APPICON));
  ASSERT_EQ(images.size(), 2u);
  for (const QImage& image : images) {
    const int side = image.width();
    SCOPED_TRACE(std::to_string(side) + " x " + std::to_string(side));
    int rows = 0;
    int above = 0;  // width of the triangle in the row above
    for (int y = 0; y < side; ++y) {
      int first = -1;
      int last = -1;
      for (int x = 0; x < side; ++x) {
        const QColor c = image.pixelColor(x, y);
        ASSERT_EQ(c.alpha(), 255) << x << ", " << y;
        ASSERT_TRUE(c.rgb() == kBackground.rgb() || c.rgb() == kTriangle.rgb())
            << x << ", " << y << ": " << c.name().toStdString();
        if (c.rgb() == kTriangle.rgb()) {
          if (first < 0) first = x;
          ASSERT_TRUE(last < 0 || last == x - 1) << "row " << y << " is not one run";
          last = x;
        }
      }
      if (first < 0) continue;
      ++rows;
      EXPECT_EQ(first + last, side - 1) << "row " << y << " is off centre";
      EXPECT_GE(last - first + 1, above) << "row " << y << " is narrower than the one above";
      above = last - first + 1;
    }
    // A triangle of some size, with a background margin all round.
    EXPECT_GE(rows, side / 2);
    EXPECT_GE(above, side / 2);
    EXPECT_LT(above, side);
    EXPECT_EQ(image.pixelColor(0, 0).rgb(), kBackground.rgb());
    EXPECT_EQ(image.pixelColor(side - 1, side - 1).rgb(), kBackground.rgb());
  }
}

TEST(AppIcon, UnknownNumbersHaveNoIcon) {
  for (int id : {0, -1, IDD_ABOUTBOX, IDS_ABOUTBOX}) {
    EXPECT_TRUE(FindIcon(id).empty()) << id;
  }
}

}  // namespace
