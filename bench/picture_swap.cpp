// pelora_picture_swap: the toolkit's own road from a click to the screen,
// the reference for the program's. A plain Qt Widgets window, captioned
// "Pelora picture swap", shows the start-up test pattern in the square where
// the program shows its image (left 120, top 10, side min(height - 20,
// width - 130), at 96 dpi); a mouse press anywhere in it swaps to the
// rendered triangle and asks for a repaint of the window, as a dialog of the
// toolkit would. Both pictures are made before the window is shown, and
// scaled to the square whenever the window changes size, so a click does no
// rendering and no scaling: it only chooses which prepared picture is drawn.
//
// Starts with a client area of 642 x 532 (side 512); takes no arguments.
#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QWidget>
#include <algorithm>
#include <cstdint>
#include <utility>

#include "frame_buffer.h"
#include "scene.h"

namespace {

// Where the program draws its square, in the client area's pixels.
constexpr int kLeft = 120;
constexpr int kTop = 10;
constexpr int kMarginRight = 10;
constexpr int kMarginBottom = 10;

// The frame buffer as it is now, one QImage pixel per frame buffer pixel.
QImage CopyFrameBuffer() {
  QImage image(IMAGE_SIZE, IMAGE_SIZE, QImage::Format_RGB32);
  const std::uint8_t* buf = GetImage();
  for (int row = 0; row < IMAGE_SIZE; ++row) {
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(row));
    for (int col = 0; col < IMAGE_SIZE; ++col) {
      const std::uint8_t* pixel = buf + (row * IMAGE_SIZE + col) * PIXEL_BYTES;
      line[col] = qRgb(pixel[0], pixel[1], pixel[2]);
    }
  }
  return image;
}

// The side x side view of source that the program's display shows:
// destination (x, y) shows source (x * 512 / side, y * 512 / side).
QImage NearestView(const QImage& source, int side) {
  QImage view(side, side, QImage::Format_RGB32);
  for (int y = 0; y < side; ++y) {
    const auto* from = reinterpret_cast<const QRgb*>(source.constScanLine(y * IMAGE_SIZE / side));
    auto* to = reinterpret_cast<QRgb*>(view.scanLine(y));
    for (int x = 0; x < side; ++x) to[x] = from[x * IMAGE_SIZE / side];
  }
  return view;
}

class CSwapWindow : public QWidget {
 public:
  CSwapWindow(QImage testPattern, QImage rendered)
      : m_sources{std::move(testPattern), std::move(rendered)} {
    setWindowTitle(QStringLiteral("Pelora picture swap"));
  }

 protected:
  void resizeEvent(QResizeEvent* e) override {
    const int side = std::max(std::min(height() - kTop - kMarginBottom, width() - kLeft - kMarginRight), 0);
    for (int i = 0; i < 2; ++i) m_views[i] = side > 0 ? NearestView(m_sources[i], side) : QImage();
    QWidget::resizeEvent(e);
  }

  void mousePressEvent(QMouseEvent* e) override {
    if (e->button() == Qt::LeftButton && m_shown == 0) {
      m_shown = 1;
      update();
    }
    QWidget::mousePressEvent(e);
  }

  void paintEvent(QPaintEvent*) override {
    if (m_views[m_shown].isNull()) return;
    QPainter painter(this);
    painter.drawImage(kLeft, kTop, m_views[m_shown]);
  }

 private:
  QImage m_sources[2];  // the test pattern, then the rendered triangle, 512 x 512
  QImage m_views[2];    // the same, scaled to the square of the current size
  int m_shown = 0;
};

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);

  InitScene();
  QImage testPattern = CopyFrameBuffer();
  RenderImage();
  QImage rendered = CopyFrameBuffer();

  CSwapWindow window(std::move(testPattern), std::move(rendered));
  window.resize(IMAGE_SIZE + kLeft + kMarginRight, IMAGE_SIZE + kTop + kMarginBottom);
  window.show();
  return app.exec();
}
