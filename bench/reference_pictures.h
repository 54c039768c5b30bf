// The prepared pictures of the click benchmarks' plain Qt windows
// (pelora_picture_swap, pelora_reference_dialog): the frame buffer copied
// into a QImage, and the nearest-neighbour view of it that the program's
// display shows, placed where the program draws its square.
#pragma once

#include <QImage>
#include <QSize>

// The program's own margins (kImageMarginLeft and the others), at 96 dpi.
#include "draw_image.h"

// The side of the program's square in a client area of width x height.
int SquareSide(int width, int height);

// The client area in which the square shows the frame buffer one to one.
QSize OneToOneClient();

// The start-up test pattern and the rendered triangle, each copied from the
// frame buffer as InitScene() and RenderImage() leave it.
struct ReferencePictures {
  QImage testPattern;
  QImage rendered;
};
ReferencePictures MakePictures();

// The frame buffer as it is now, one QImage pixel per frame buffer pixel.
QImage CopyFrameBuffer();

// The side x side view of source that the program's display shows:
// destination (x, y) shows source (x * 512 / side, y * 512 / side).
QImage NearestView(const QImage& source, int side);
