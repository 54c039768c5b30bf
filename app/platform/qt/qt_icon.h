// Icons as the Qt backend holds them: what an IconHandle points to.
#pragma once

#include <QIcon>
#include <QImage>
#include <vector>

#include "platform/platform.h"

// One icon resource, decoded once and kept for the whole run.
struct IconResource {
  QImage big;    // 32 x 32: the caption's large icon, the About box, DrawIcon
  QImage small;  // 16 x 16: the title bar and the task list
  QIcon icon;    // both images, for whoever picks a size itself
  // Larger pictures of the same design, smallest first: the application
  // icon's from qt_icon_pictures.h, none for an icon decoded from bytes.
  std::vector<QImage> larger;
};

// The icon's images at the sizes that `big` and `small` name, from the bytes
// of an .ico file: the image of exactly that size where the file has one,
// otherwise the nearest larger one scaled down. Null images when the bytes
// hold no icon.
IconResource DecodeIcon(const QByteArray& ico);

// The picture of the icon at side x side pixels: `big` at 32, `small` at 16,
// else the one of `larger` of that side, else the smallest larger picture
// (or `big` when none is larger) scaled to it.
QImage PictureOfSide(const IconResource& icon, int side);

// The icon resource with that number, decoded on first use and kept until
// the process ends; nullptr when there is no such icon.
const IconResource* FindIconResource(int id);
