// pelora_picture_swap: the toolkit's own road from a click to the screen,
// the reference for the program's. A plain Qt Widgets window, captioned
// "Pelora picture swap", shows the start-up test pattern in the square where
// the program shows its image (its margins at 96 dpi, draw_image.h); a
// mouse press anywhere in it swaps to the
// rendered triangle and asks for a repaint of the window, as a dialog of the
// toolkit would. Both pictures are made before the window is shown, and
// scaled to the square whenever the window changes size, so a click does no
// rendering and no scaling: it only chooses which prepared picture is drawn.
//
// Starts with a client area whose square is 512 x 512; takes no arguments.
#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QWidget>
#include <utility>

#include "reference_pictures.h"

namespace {

class CSwapWindow : public QWidget {
 public:
  CSwapWindow(QImage testPattern, QImage rendered)
      : m_sources{std::move(testPattern), std::move(rendered)} {
    setWindowTitle(QStringLiteral("Pelora picture swap"));
  }

 protected:
  void resizeEvent(QResizeEvent* e) override {
    const int side = SquareSide(width(), height());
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
    painter.drawImage(kImageMarginLeft, kImageMarginTop, m_views[m_shown]);
  }

 private:
  QImage m_sources[2];  // the test pattern, then the rendered triangle, 512 x 512
  QImage m_views[2];    // the same, scaled to the square of the current size
  int m_shown = 0;
};

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);

  ReferencePictures pictures = MakePictures();
  CSwapWindow window(std::move(pictures.testPattern), std::move(pictures.rendered));
  window.resize(OneToOneClient());
  window.show();
  return app.exec();
}
