#include "qt_icon.h"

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

}  // namespace

QImage PictureOfSide(const IconResource& icon, int side) {
  if (side == kBigSide) return icon.big;
  if (side == kSmallSide) return icon.small;
  // The 32 pixel picture joins the candidates, so an icon with no larger ones still gets a scaled
  // result.
  std::vector<QImage> all = icon.larger;
  all.push_back(icon.big);
  return PickImage(all, side);
}

IconResource AppIcon() {
  IconResource res;
  for (const IconPicture& picture : AppIconPictures()) {
    // The image keeps pointing at the program's own pixels: they are read
    // only, and live as long as the process.
    const QImage image(reinterpret_cast<const uchar*>(picture.pixels), picture.side, picture.side,
                       QImage::Format_ARGB32_Premultiplied);
    if (picture.side == kBigSide) {
      res.big = image;
    } else if (picture.side == kSmallSide) {
      res.small = image;
    } else if (picture.side > kBigSide) {
      res.larger.push_back(image);
    }
  }
  return res;
}

const IconResource* FindIconResource(int id) {
  // Handles stay valid for the whole run. The program's one icon is the
  // application's, made on first use.
  if (id != IDR_APPICON || FindIcon(id).empty()) return nullptr;
  static const IconResource icon = AppIcon();
  return &icon;
}

IconHandle native::LoadIcon(int id) { return FindIconResource(id); }

int native::IconSide() { return kBigSide; }
