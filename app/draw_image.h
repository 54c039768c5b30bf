// Draws the frame buffer into a window.
#pragma once

#include "platform/platform.h"

// Pixels of the client area kept clear around the image at 96 dpi: the
// button column lies within the left margin. At other resolutions each
// margin is scaled by dpi / 96 and rounded, so the image still clears the
// buttons.
constexpr int kImageMarginTop = 10;
constexpr int kImageMarginLeft = 120;
constexpr int kImageMarginRight = kImageMarginTop;
constexpr int kImageMarginBottom = kImageMarginTop;

// The square the image fills in a client area: its top-left corner and its
// side, in the client area's pixels; side 0 when nothing fits.
struct ImageArea {
  int left, top, side;
};
ImageArea ImageAreaIn(const Rect& client, int dpi = kDefaultDpi);

// The side of the largest square that fits in a client area of that size
// within the margins; 0 when none does.
int ImageSide(const Rect& client, int dpi = kDefaultDpi);

// Draws the frame buffer into the largest square that fits in the window's
// client area right of the buttons, in the window's own pixels. Each
// destination pixel shows the source pixel under its top-left corner
// (nearest neighbour, no filtering): destination column x of the square
// shows source column x * IMAGE_SIZE / side, and likewise for rows. Nothing
// outside the square is drawn; the pixels reach the screen in one step.
void DrawImage(CDialogBase* wnd);

// The same pixels, one set-pixel call and two divisions each: the plain
// form of DrawImage, kept as the reference the fast one is held to.
void DrawImagePerPixel(CDialogBase* wnd);

// What the two draw into the window's surface, without presenting it: the
// square `area` filled from the frame buffer, clipped to the surface, and
// marked as drawn. The fast one fills a row at a time with the row kernels
// of fill_kernels.h.
void FillImageArea(CSurface& dc, const ImageArea& area);
void FillImageAreaPerPixel(CSurface& dc, const ImageArea& area);
