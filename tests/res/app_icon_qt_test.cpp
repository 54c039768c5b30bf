// The application icon as a toolkit reads it: both images, and the picture.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QImageReader>
#include <cstddef>
#include <span>
#include <string>
#include <vector>

#include "resource.h"
#include "resources.h"
#include "scene_colours.h"

namespace {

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

const QColor kBackground(kBackgroundBytes[0], kBackgroundBytes[1], kBackgroundBytes[2]);
const QColor kTriangle(kTriangleBytes[0], kTriangleBytes[1], kTriangleBytes[2]);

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

}  // namespace
