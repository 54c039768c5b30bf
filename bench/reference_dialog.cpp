// pelora_reference_dialog: the like-for-like reference for the program's
// click to pixels. A plain Qt dialog, captioned "Pelora reference dialog",
// with the program's push buttons (its render dialog's template, font and
// places) and a QLabel in the square where the program shows its image (its
// margins at 96 dpi, draw_image.h). The label shows the start-up test pattern; each click on
// "Render" gives it the rendered triangle, a picture of its own each time
// (two prepared copies taken in turn), so that every click repaints the
// label as every click repaints the program's square. The pictures are
// made before the window is shown and scaled to the square whenever the
// window changes size, so a click renders and scales nothing: what it costs
// is Qt's own road from the button to the screen.
//
// Starts with a client area whose square is 512 x 512; takes no arguments.
#include <QApplication>
#include <QDialog>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <utility>

#include "platform/platform.h"
#include "qt_dialog_template.h"
#include "reference_pictures.h"
#include "resource.h"
#include "resources.h"

namespace {

class CReferenceDialog : public QDialog {
 public:
  CReferenceDialog(QImage testPattern, QImage rendered)
      : QDialog(nullptr, DialogWindowFlags(FindDialogTemplate(IDD_RENDER_DIALOG)->style, false)),
        m_testPattern(std::move(testPattern)),
        m_rendered(std::move(rendered)),
        m_label(this) {
    setWindowTitle(QStringLiteral("Pelora reference dialog"));
    const DialogTemplate& tpl = *FindDialogTemplate(IDD_RENDER_DIALOG);
    setFont(DialogFont(tpl));
    const DialogUnits units = MeasureDialogUnits(font(), logicalDpiY());
    for (const ControlTemplate& ctl : tpl.controls) {
      auto* button = qobject_cast<QPushButton*>(CreateControl(ctl, units, this));
      if (button && ctl.id == IDC_RENDER) connect(button, &QPushButton::clicked, this, [this] { ShowRendered(); });
      if (button && (ctl.id == kIdOk || ctl.id == kIdCancel)) connect(button, &QPushButton::clicked, this, &QDialog::accept);
    }
  }

 protected:
  void resizeEvent(QResizeEvent* e) override {
    const int side = SquareSide(width(), height());
    m_label.setGeometry(kImageMarginLeft, kImageMarginTop, side, side);
    if (side > 0) {
      const QImage triangle = NearestView(m_rendered, side);
      m_views[0] = QPixmap::fromImage(NearestView(m_testPattern, side));
      m_views[1] = QPixmap::fromImage(triangle);
      m_views[2] = QPixmap::fromImage(triangle);
      m_label.setPixmap(m_views[m_shown]);
    }
    QDialog::resizeEvent(e);
  }

 private:
  // The rendered picture, the other copy from the last click's.
  void ShowRendered() {
    m_shown = m_shown == 1 ? 2 : 1;
    m_label.setPixmap(m_views[m_shown]);
  }

  QImage m_testPattern;  // 512 x 512
  QImage m_rendered;
  QPixmap m_views[3];  // the test pattern and two copies of the triangle, at the square's side
  int m_shown = 0;
  QLabel m_label;
};

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);

  ReferencePictures pictures = MakePictures();
  CReferenceDialog dialog(std::move(pictures.testPattern), std::move(pictures.rendered));
  dialog.resize(OneToOneClient());
  dialog.show();
  return app.exec();
}
