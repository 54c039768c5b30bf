// pelora_plain_dialog: the anchor of the start-up benchmark. The plainest
// Qt dialog that shows what the program shows at start: its caption, its
// three push buttons with their texts in a column at the left, and a
// 512 x 512 picture beside them in a client area of the program's size,
// all with Qt's defaults (its font, no icon, no settings read). It links
// nothing of the program's own.
//
// Takes no arguments; runs until it is closed or ended.
#include <QApplication>
#include <QDialog>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QDialog dialog;
  dialog.setWindowTitle(QStringLiteral("Pelora plain dialog"));
  // The program's client area at a square of 512: margins of 120 at the
  // left and 10 elsewhere.
  dialog.resize(642, 532);
  const char* texts[] = {"OK", "ｷｬﾝｾﾙ", "Render"};
  for (int i = 0; i < 3; ++i) {
    auto* button = new QPushButton(QString::fromUtf8(texts[i]), &dialog);
    button->setGeometry(10, 10 + i * 32, 100, 24);
  }
  QImage picture(512, 512, QImage::Format_RGB32);
  picture.fill(qRgb(255, 0, 0));
  auto* label = new QLabel(&dialog);
  label->setGeometry(120, 10, 512, 512);
  label->setPixmap(QPixmap::fromImage(picture));
  dialog.show();
  return app.exec();
}
