// Icons as the Qt backend holds them: what an IconHandle points to.
#pragma once

#include <QIcon>
#include <QImage>

#include "platform/platform.h"

// One icon resource, decoded once and kept for the whole run.
struct IconResource {
  QImage big;    // 32 x 32: the caption's large icon, the About box, DrawIcon
  QImage small;  // 16 x 16: the title bar and the task list
  QIcon icon;    // both images, for whoever picks a size itself
};

// The icon's images at the sizes that `big` and `small` name, from the bytes
// of an .ico file: the image of exactly that size where the file has one,
// otherwise the nearest larger one scaled down. Null images when the bytes
// hold no icon.
IconResource DecodeIcon(const QByteArray& ico);

// The icon resource with that number, decoded on first use and kept until
// the process ends; nullptr when there is no such icon.
const IconResource* FindIconResource(int id);
