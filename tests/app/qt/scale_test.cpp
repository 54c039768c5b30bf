// The render dialog's image at the environment's scale factor (the CTest
// entries run this with QT_SCALE_FACTOR 1.25, 1.5 and 2): in the same logical
// place and size as at 1, and every device pixel one of the source colours.
#include <QDialog>
#include <QPushButton>
#include <QTest>
#include <cmath>
#include <gtest/gtest.h>

#include "draw_image.h"
#include "modal_script.h"
#include "picture.h"
#include "render_dlg.h"
#include "scene.h"

namespace {

// Device pixel d covers the logical pixels from d / ratio to (d + 1) / ratio.
int FirstLogical(int d, double ratio) { return static_cast<int>(std::floor(d / ratio)); }
int LastLogical(int d, double ratio) { return static_cast<int>(std::ceil((d + 1) / ratio)) - 1; }

// Mismatching device pixels of the square: colours that are none of the
// source colours of the logical pixels the device pixel covers.
int CountBlended(const QImage& picture, QRect square, double ratio) {
  const int s = square.width();
  int count = 0;
  const int x0 = static_cast<int>(std::lround(square.left() * ratio));
  const int y0 = static_cast<int>(std::lround(square.top() * ratio));
  const int x1 = static_cast<int>(std::lround((square.right() + 1) * ratio));
  const int y1 = static_cast<int>(std::lround((square.bottom() + 1) * ratio));
  for (int dy = y0; dy < y1; ++dy) {
    for (int dx = x0; dx < x1; ++dx) {
      const QRgb got = picture.pixel(dx, dy) | 0xFF000000u;
      bool found = false;
      for (int y = FirstLogical(dy, ratio); y <= LastLogical(dy, ratio) && !found; ++y) {
        for (int x = FirstLogical(dx, ratio); x <= LastLogical(dx, ratio) && !found; ++x) {
          const int sx = std::clamp(x - square.left(), 0, s - 1);
          const int sy = std::clamp(y - square.top(), 0, s - 1);
          found = SourceColor(sx, sy, s) == got;
        }
      }
      count += !found;
    }
  }
  return count;
}

TEST(Scale, SquareKeepsItsLogicalPlaceAndShowsOnlySourceColours) {
  InitScene();
  CRenderDlg dlg;
  const int code = RunModal(dlg, QStringLiteral("Pelora"), [](QDialog& w) {
    const double ratio = w.devicePixelRatioF();
    SCOPED_TRACE(ratio);
    const QRect square = ImageSquare(w.size());
    const QRgb background = w.palette().color(QPalette::Window).rgb() | 0xFF000000u;
    for (const char* picture : {"test pattern", "triangle"}) {
      SCOPED_TRACE(picture);
      const QImage shown = Grabbed(w);
      ASSERT_EQ(shown.width(), static_cast<int>(std::lround(w.width() * ratio)));
      EXPECT_EQ(CountBlended(shown, square, ratio), 0);

      // The square's device edges: the first pixels inside hold the image,
      // the last pixels outside the background.
      const int left = static_cast<int>(std::lround(square.left() * ratio));
      const int top = static_cast<int>(std::lround(square.top() * ratio));
      const int right = static_cast<int>(std::lround((square.right() + 1) * ratio));
      const int bottom = static_cast<int>(std::lround((square.bottom() + 1) * ratio));
      const int midX = (left + right) / 2;
      const int midY = (top + bottom) / 2;
      EXPECT_EQ(shown.pixel(left - 1, midY), background);
      EXPECT_EQ(shown.pixel(right, midY), background);
      EXPECT_EQ(shown.pixel(midX, top - 1), background);
      EXPECT_EQ(shown.pixel(midX, bottom), background);
      EXPECT_EQ(shown.pixel(left, top), SourceColor(0, 0, square.width()));
      EXPECT_EQ(shown.pixel(right - 1, bottom - 1), SourceColor(square.width() - 1, square.width() - 1, square.width()));

      QTest::mouseClick(FindButton(w, QStringLiteral("Render")), Qt::LeftButton);
    }
    QTest::mouseClick(FindButton(w, QStringLiteral("OK")), Qt::LeftButton);
  });
  EXPECT_EQ(code, kIdOk);
}

}  // namespace
