// Icons as the Qt backend holds them: what an IconHandle points to.
#pragma once

#include <QImage>
#include <vector>

#include "platform/platform.h"

// One icon resource, made once and kept for the whole run.
struct IconResource {
  QImage big;    // 32 x 32: the caption's large icon, the About box, DrawIcon
  QImage small;  // 16 x 16: the title bar and the task list
  // Larger pictures of the same design, smallest first.
  std::vector<QImage> larger;
};

// The application icon (icon 128) from the pixels compiled into the
// backend (qt_icon_pictures.h): its 32 and 16 pixel pictures as `big` and
// `small`, the larger ones smallest first.
IconResource AppIcon();

// The picture of the icon at side x side pixels: `big` at 32, `small` at 16,
// else the one of `larger` of that side, else the smallest larger picture
// (or `big` when none is larger) scaled to it.
QImage PictureOfSide(const IconResource& icon, int side);

// The icon resource with that number, made on first use and kept until
// the process ends; nullptr when there is no such icon.
const IconResource* FindIconResource(int id);
