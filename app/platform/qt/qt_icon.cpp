/*
 * Turns icon resources into images and hands them out as shared handles. The first request for an
 * id decodes its ICO bytes, picks a 32 and a 16 pixel picture, and for the application icon adds
 * the larger PNG pictures; the result stays in a static map that later requests read. Other sizes
 * are chosen or scaled from those stored pictures on demand.
 */
#include "qt_icon.h"

#include <QBuffer>
#include <QImageReader>
#include <QPixmap>
#include <map>
#include <memory>
#include <vector>

#include "platform/native_window.h"
#include "qt_icon_pictures.h"
#include "resource.h"
#include "resources.h"

namespace {

constexpr int kBigSide = 32;
constexpr int kSmallSide = 16;

// The image of that side if there is one, else the smallest larger one
// (else the largest) scaled to it.
QImage PickImage(const std::vector<QImage>& images, int side) {
  const QImage* larger = nullptr;
  const QImage* largest = nullptr;
  for (const QImage& image : images) {
    const int w = image.width();
    // Both dimensions must match here, while the fallbacks below compare widths only.
    if (w == side && image.height() == side) return image;
    if (w > side && (!larger || w < larger->width())) larger = &image;
    if (!largest || w > largest->width()) largest = &image;
  }
  // With widths 16, 32 and 64, a side of 48 scales the 64 down; a side of 128 scales the 64 up.
  const QImage* best = larger ? larger : largest;
  if (!best) return {};
  return best->scaled(side, side, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

// The application icon's larger pictures, decoded from their PNG files, in
// its list and its QIcon.
void AddAppIconPictures(IconResource& res) {
  for (const IconPicture& picture : AppIconPictures()) {
    QImage image;
    image.loadFromData(reinterpret_cast<const uchar*>(picture.png.data()), static_cast<int>(picture.png.size()),
                       "PNG");
    // A failed decode leaves a null image of width 0, so it is skipped here too.
    if (image.width() != picture.side || image.height() != picture.side) continue;
    image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    res.larger.push_back(image);
    res.icon.addPixmap(QPixmap::fromImage(image));
  }
}

}  // namespace

IconResource DecodeIcon(const QByteArray& ico) {
  QBuffer buffer;
  buffer.setData(ico);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer, "ico");

  std::vector<QImage> images;
  for (int i = 0, n = reader.imageCount(); i < n; ++i) {
    // A failed jump ends the loop but keeps the images already read.
    if (!reader.jumpToImage(i)) break;
    QImage image = reader.read();
    if (!image.isNull()) images.push_back(image.convertToFormat(QImage::Format_ARGB32_Premultiplied));
  }

  IconResource res;
  res.big = PickImage(images, kBigSide);
  res.small = PickImage(images, kSmallSide);
  if (!res.big.isNull()) res.icon.addPixmap(QPixmap::fromImage(res.big));
  if (!res.small.isNull()) res.icon.addPixmap(QPixmap::fromImage(res.small));
  return res;
}

QImage PictureOfSide(const IconResource& icon, int side) {
  if (side == kBigSide) return icon.big;
  if (side == kSmallSide) return icon.small;
  // The 32 pixel picture joins the candidates, so an icon with no larger ones still gets a scaled
  // result.
  std::vector<QImage> all = icon.larger;
  all.push_back(icon.big);
  return PickImage(all, side);
}

const IconResource* FindIconResource(int id) {
  // Handles stay valid for the whole run, so entries are never removed.
  static std::map<int, std::unique_ptr<IconResource>> icons;
  auto it = icons.find(id);
  if (it == icons.end()) {
    const std::span<const std::byte> bytes = FindIcon(id);
    std::unique_ptr<IconResource> res;
    if (!bytes.empty()) {
      IconResource decoded = DecodeIcon(QByteArray(reinterpret_cast<const char*>(bytes.data()),
                                                   static_cast<qsizetype>(bytes.size())));
      if (!decoded.big.isNull()) res = std::make_unique<IconResource>(std::move(decoded));
      if (res && id == IDR_APPICON) AddAppIconPictures(*res);
    }
    // A null entry is stored as well, so an id that is missing or does not decode is tried once
    // and gives nullptr from then on.
    it = icons.emplace(id, std::move(res)).first;
  }
  return it->second.get();
}

IconHandle native::LoadIcon(int id) { return FindIconResource(id); }

int native::IconSide() { return kBigSide; }
