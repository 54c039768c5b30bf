// The prepared pictures of the click benchmarks' plain Qt windows
// (pelora_picture_swap, pelora_reference_dialog): the frame buffer copied
// into a QImage, and the nearest-neighbour view of it that the program's
// display shows, placed where the program draws its square.
#pragma once

#include <QImage>

// Where the program draws its square, in the client area's pixels.
constexpr int kLeft = 120;
constexpr int kTop = 10;
constexpr int kMarginRight = 10;
constexpr int kMarginBottom = 10;

// The side of the program's square in a client area of width x height.
int SquareSide(int width, int height);

// The frame buffer as it is now, one QImage pixel per frame buffer pixel.
QImage CopyFrameBuffer();

// The side x side view of source that the program's display shows:
// destination (x, y) shows source (x * 512 / side, y * 512 / side).
QImage NearestView(const QImage& source, int side);
