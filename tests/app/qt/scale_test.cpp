// The render dialog's image at the environment's scale factor (the CTest
// entries run this with QT_SCALE_FACTOR 1.25, 1.5 and 2): the square laid
// out and sampled in device pixels, with the margins scaled, so that it is
// as crisp as at 1 and, at 2, has room for every one of the 512 rows;
// the About box's icon drawn from a picture with as many device pixels;
// and the accessible picture over the square.
#include <QAccessible>
#include <QDialog>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QTest>
#include <QWindow>
#include <cmath>
#include <gtest/gtest.h>
#include <qpa/qplatformwindow.h>

#include "draw_image.h"
#include "expected_square.h"
#include "frame_buffer.h"
#include "qt_dialog_template.h"
#include "qt_icon.h"
#include "resource.h"
#include "resources.h"
#include "modal_script.h"
#include "picture.h"
#include "render_dlg.h"
#include "scene.h"

namespace {

TEST(Scale, SquareIsLaidOutAndSampledInDevicePixels) {
  InitScene();
  CRenderDlg dlg;
  const int code = RunModal(dlg, QStringLiteral("Pelora"), [&](QDialog& w) {
    const double ratio = w.devicePixelRatioF();
    SCOPED_TRACE(ratio);
    const int dpi = dlg.GetDpi();
    EXPECT_EQ(dpi, std::lround(ratio * kDefaultDpi));
    // The client area is the platform window's, in its device pixels.
    const Rect client = dlg.GetClientRect();
    const QPlatformWindow* platform = w.windowHandle()->handle();
    EXPECT_EQ(client.Width(), std::lround(platform->geometry().width() * platform->devicePixelRatio()));
    EXPECT_EQ(client.Height(), std::lround(platform->geometry().height() * platform->devicePixelRatio()));
    const ExpectedSquare area(client.Width(), client.Height(), ratio);
    ASSERT_GT(area.side, 0);
    if (ratio >= 2) {
      EXPECT_GE(area.side, IMAGE_SIZE) << "room for every source row";
    }

    // The buttons end left of the square.
    for (QPushButton* button : w.findChildren<QPushButton*>()) {
      EXPECT_LT((button->geometry().right() + 1) * ratio, area.left) << button->text().toStdString();
    }

    const QRgb background = w.palette().color(QPalette::Window).rgb() | 0xFF000000u;
    for (const char* picture : {"test pattern", "triangle"}) {
      SCOPED_TRACE(picture);
      const QImage shown = Grabbed(w);
      ASSERT_EQ(shown.width(), client.Width());
      ASSERT_EQ(shown.height(), client.Height());
      int mismatches = 0;
      for (int y = 0; y < area.side; ++y) {
        for (int x = 0; x < area.side; ++x) {
          mismatches += (shown.pixel(area.left + x, area.top + y) | 0xFF000000u) != SourceColor(x, y, area.side);
        }
      }
      EXPECT_EQ(mismatches, 0) << "every device pixel is its own source pixel";
      const int mid = area.top + area.side / 2;
      EXPECT_EQ(shown.pixel(area.left - 1, mid), background);
      EXPECT_EQ(shown.pixel(area.left + area.side, mid), background);
      EXPECT_EQ(shown.pixel(area.left + area.side / 2, area.top - 1), background);
      EXPECT_EQ(shown.pixel(area.left + area.side / 2, area.top + area.side), background);

      QTest::mouseClick(FindButton(w, QStringLiteral("Render")), Qt::LeftButton);
    }
    QTest::mouseClick(FindButton(w, QStringLiteral("OK")), Qt::LeftButton);
  });
  EXPECT_EQ(code, kIdOk);
}

// The About box's icon control at the environment's scale: 32 x 32 dialog
// pixels; at 1 icon 128's own 32 x 32 picture, above 1 the picture that
// rsvg-convert drew from the design at that many device pixels (the build's
// theme icon of that size), not the 32 pixel one scaled up.
TEST(Scale, AboutIconIsThePictureOfItsDeviceSize) {
  const DialogTemplate* about = FindDialogTemplate(IDD_ABOUTBOX);
  ASSERT_NE(about, nullptr);
  const ControlTemplate& ctl = about->controls[0];
  ASSERT_EQ(ctl.kind, ControlKind::Icon);
  QWidget parent;
  const qreal ratio = parent.devicePixelRatioF();
  SCOPED_TRACE(ratio);
  const DialogUnits units = MeasureDialogUnits(DialogFont(*about), parent.logicalDpiY());
  auto* label = qobject_cast<QLabel*>(CreateControl(ctl, units, &parent));
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->size(), QSize(32, 32));

  const QPixmap shown = label->pixmap();
  const int side = static_cast<int>(std::lround(32 * ratio));
  ASSERT_EQ(shown.size(), QSize(side, side));
  EXPECT_DOUBLE_EQ(shown.devicePixelRatio(), ratio);
  const QImage expected = side == 32 ? FindIconResource(IDR_APPICON)->big
                                     : QImage(QStringLiteral(PELORA_ICON_DIR "/pelora-%1.png").arg(side));
  ASSERT_EQ(expected.size(), QSize(side, side)) << "no picture of " << side << " pixels";
  const QImage got = shown.toImage().convertToFormat(QImage::Format_ARGB32);
  const QImage want = expected.convertToFormat(QImage::Format_ARGB32);
  int mismatches = 0;
  for (int y = 0; y < side; ++y) {
    for (int x = 0; x < side; ++x) mismatches += got.pixel(x, y) != want.pixel(x, y);
  }
  EXPECT_EQ(mismatches, 0);
}

TEST(Scale, ThePictureCoversTheSquareOnTheScreenAfterEveryResize) {
  InitScene();
  CRenderDlg dlg;
  RunModal(dlg, QStringLiteral("Pelora"), [&](QDialog& w) {
    const double ratio = w.devicePixelRatioF();
    SCOPED_TRACE(ratio);
    QAccessibleInterface* dialog = QAccessible::queryAccessibleInterface(&w);
    ASSERT_NE(dialog, nullptr);
    QAccessibleInterface* picture = dialog->child(dialog->childCount() - 1);
    ASSERT_EQ(picture->role(), QAccessible::Graphic);
    for (const QSize size : {w.size(), QSize(650, 400), QSize(300, 700), QSize(1000, 1000)}) {
      SCOPED_TRACE(size.width());
      w.resize(size);
      ASSERT_TRUE(QTest::qWaitFor([&] { return w.size() == size; }, 2000));
      const ImageArea area = ImageAreaIn(dlg.GetClientRect(), dlg.GetDpi());
      // The square's device pixels in Qt's coordinates, on the screen: the
      // picture covers them and overhangs by less than a pixel each way.
      const QPointF origin = w.mapToGlobal(QPointF(0, 0));
      const QRectF square(origin.x() + area.left / ratio, origin.y() + area.top / ratio, area.side / ratio,
                          area.side / ratio);
      const QRectF r(picture->rect().x(), picture->rect().y(), picture->rect().width(), picture->rect().height());
      EXPECT_TRUE(r.contains(square)) << r.x() << "," << r.y() << " " << r.width() << " x " << r.height();
      EXPECT_LT(r.width() - square.width(), 2.0);
      EXPECT_LT(r.height() - square.height(), 2.0);
      const QPoint centre = square.center().toPoint();
      EXPECT_EQ(dialog->childAt(centre.x(), centre.y()), picture);
    }
    w.accept();
  });
}

}  // namespace
