// NetWmIconValue() against Qt's own way to _NET_WM_ICON: for each picture
// the pixmap a QIcon keeps of it, that pixmap's image made plain ARGB32,
// its width, height and pixels in turn (QXcbWindow::setWindowIcon()).
#include <gtest/gtest.h>

#include <QImage>
#include <QPixmap>
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "qt_icon.h"
#include "qt_x11_icon.h"
#include "resource.h"

namespace {

// Builds the expected words for the comparison. A 40 x 24 picture adds 2 + 960 = 962 words, and an
// empty list gives an empty vector. The trip through QPixmap matters because the pixmap may hold
// the picture in another format, and that conversion can change pixel values.
std::vector<std::uint32_t> QtsValue(const std::vector<QImage>& pictures) {
  std::vector<std::uint32_t> value;
  for (const QImage& picture : pictures) {
    const QImage plain = QPixmap::fromImage(picture).toImage().convertToFormat(QImage::Format_ARGB32);
    value.push_back(static_cast<std::uint32_t>(plain.width()));
    value.push_back(static_cast<std::uint32_t>(plain.height()));
    for (int y = 0; y < plain.height(); ++y) {
      const auto* row = reinterpret_cast<const std::uint32_t*>(plain.constScanLine(y));
      value.insert(value.end(), row, row + plain.width());
    }
  }
  return value;
}

// Every alpha (down the rows) with colour values from 0 to the alpha
// (across): each premultiplied value there is.
QImage EveryPremultipliedValue() {
  QImage image(256, 256, QImage::Format_ARGB32_Premultiplied);
  for (int a = 0; a < 256; ++a) {
    auto* row = reinterpret_cast<QRgb*>(image.scanLine(a));
    // The clamp to a keeps each colour no greater than its alpha, as the premultiplied format
    // requires: at a = 100, c = 200 the pixel is red 100, green 55, blue 100.
    for (int c = 0; c < 256; ++c) row[c] = qRgba(std::min(c, a), std::min(255 - c, a), std::min(c / 2, a), a);
  }
  return image;
}

QImage Opaque(int width, int height) {
  QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
  for (int y = 0; y < height; ++y) {
    // Red and green step differently along x and y, so swapped axes would show: pixel (39, 23) is
    // red 17, green 43, blue 62.
    for (int x = 0; x < width; ++x) image.setPixel(x, y, qRgba(x * 7 % 256, y * 13 % 256, (x + y) % 256, 255));
  }
  return image;
}

std::vector<QImage> AppIconPictures() {
  const IconResource* icon = FindIconResource(IDR_APPICON);
  std::vector<QImage> pictures;
  // An icon that isn't found gives an empty list, which would match trivially in the comparison;
  // the count at the end of the test catches that.
  if (!icon) return pictures;
  pictures.push_back(icon->small);
  pictures.push_back(icon->big);
  pictures.insert(pictures.end(), icon->larger.begin(), icon->larger.end());
  return pictures;
}

struct IconCase {
  std::string name;
  std::vector<QImage> pictures;
};

TEST(X11Icon, ValueIsTheOneQtMakes) {
  const std::vector<IconCase> cases = {
      {"no picture", {}},
      {"every premultiplied value", {EveryPremultipliedValue()}},
      {"an opaque picture, which Qt's pixmap holds without alpha", {Opaque(40, 24)}},
      {"a plain ARGB32 picture", {EveryPremultipliedValue().convertToFormat(QImage::Format_ARGB32)}},
      {"the program's icon, all its pictures in order", AppIconPictures()},
  };
  for (const IconCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<std::uint32_t> expected = QtsValue(c.pictures);
    const std::vector<std::uint32_t> value = NetWmIconValue(c.pictures);
    // Has to stop the test on a difference: std::mismatch below walks expected for as many words
    // as value has.
    ASSERT_EQ(value.size(), expected.size());
    const auto mismatch = std::mismatch(value.begin(), value.end(), expected.begin());
    // Evaluated only on failure, so the end iterators of a full match are not dereferenced.
    EXPECT_TRUE(mismatch.first == value.end())
        << "word " << (mismatch.first - value.begin()) << ": " << std::hex << *mismatch.first << " where Qt has "
        << *mismatch.second;
  }
  // The small and the big picture, then five larger ones.
  EXPECT_EQ(AppIconPictures().size(), 7u) << "the program's icon has its seven pictures";
}

}  // namespace
