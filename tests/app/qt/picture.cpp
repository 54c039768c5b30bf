#include "picture.h"

#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include "expected_square.h"
#include "frame_buffer.h"

QRect ImageSquare(QSize client) {
  const ExpectedSquare square(client.width(), client.height());
  return QRect(square.left, square.top, square.side, square.side);
}

QRgb SourceColor(int x, int y, int s) {
  // Integer division picks the nearest source pixel at or before the position: with s = 380, x =
  // 379 reads column 379 * 512 / 380 = 510. s must not be 0.
  const std::uint8_t* pixel =
      GetImage() + ((y * IMAGE_SIZE / s) * IMAGE_SIZE + x * IMAGE_SIZE / s) * PIXEL_BYTES;
  return qRgb(pixel[0], pixel[1], pixel[2]);
}

QImage OnScreen(QWidget& window) {
  QScreen* screen = window.screen();
  return screen->grabWindow(window.winId()).toImage().convertToFormat(QImage::Format_RGB32);
}

QImage Grabbed(QWidget& window) {
  return window.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

int CountImageMismatches(const QImage& picture, QRect square, QString* where) {
  int count = 0;
  for (int y = 0; y < square.height(); ++y) {
    for (int x = 0; x < square.width(); ++x) {
      const QRgb want = SourceColor(x, y, square.width());
      const QRgb got = picture.pixel(square.left() + x, square.top() + y) | 0xFF000000u;
      if (got == want) continue;
      // The count goes on past three; only the descriptions stop there.
      if (++count <= 3 && where) {
        *where += QStringLiteral("(%1,%2): %3 instead of %4; ")
                      .arg(square.left() + x).arg(square.top() + y)
                      .arg(got, 8, 16).arg(want, 8, 16);
      }
    }
  }
  return count;
}

int CountForeignOutside(const QImage& picture, QRect square, int left, QRgb background) {
  int count = 0;
  for (int y = 0; y < picture.height(); ++y) {
    for (int x = left; x < picture.width(); ++x) {
      if (!square.contains(x, y) && (picture.pixel(x, y) | 0xFF000000u) != (background | 0xFF000000u))
        ++count;
    }
  }
  return count;
}

QPushButton* FindButton(QWidget& window, const QString& text) {
  for (QPushButton* button : window.findChildren<QPushButton*>()) {
    if (button->text() == text) return button;
  }
  return nullptr;
}
