// ico2png: writes chosen sizes of a Windows icon file as PNG files, so that
// the installed theme icons come from the program's own icon.
//
//   ico2png ICON.ico SIZE OUT.png [SIZE OUT.png ...]
//
// Each SIZE names a square image that the icon file must hold; it is written
// as it is, never scaled. Exit status 0 when every file was written, 1 when
// the icon cannot be read, lacks a size or a file cannot be written.
#include <QCoreApplication>
#include <QImage>
#include <QImageReader>
#include <QString>
#include <cstdio>
#include <map>

namespace {

// Every image of the icon file, by edge length; non-square images are left out.
std::map<int, QImage> ReadIconImages(const QString& path) {
  std::map<int, QImage> images;
  QImageReader reader(path, "ico");
  const int count = reader.imageCount();
  for (int i = 0; i < count; ++i) {
    if (!reader.jumpToImage(i)) break;
    const QImage img = reader.read();
    if (!img.isNull() && img.width() == img.height()) images.emplace(img.width(), img);
  }
  return images;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4 || argc % 2 != 0) {
    std::fprintf(stderr, "usage: ico2png ICON.ico SIZE OUT.png [SIZE OUT.png ...]\n");
    return 1;
  }
  // The image format plug-ins are found through the application object.
  QCoreApplication app(argc, argv);

  const QString icoPath = QString::fromLocal8Bit(argv[1]);
  const std::map<int, QImage> images = ReadIconImages(icoPath);
  if (images.empty()) {
    std::fprintf(stderr, "ico2png: cannot read an icon from %s\n", argv[1]);
    return 1;
  }

  for (int i = 2; i < argc; i += 2) {
    bool ok = false;
    const int size = QString::fromLocal8Bit(argv[i]).toInt(&ok);
    const auto found = ok ? images.find(size) : images.end();
    if (found == images.end()) {
      std::fprintf(stderr, "ico2png: %s has no %sx%s image\n", argv[1], argv[i], argv[i]);
      return 1;
    }
    if (!found->second.save(QString::fromLocal8Bit(argv[i + 1]), "PNG")) {
      std::fprintf(stderr, "ico2png: cannot write %s\n", argv[i + 1]);
      return 1;
    }
  }
  return 0;
}
