// Draws the frame buffer into a window.
#pragma once

#include "platform/platform.h"

// Pixels of the client area kept clear around the image: the button column
// lies within the left margin.
constexpr int kImageMarginTop = 10;
constexpr int kImageMarginLeft = 120;
constexpr int kImageMarginRight = kImageMarginTop;
constexpr int kImageMarginBottom = kImageMarginTop;

// The side of the largest square that fits in a client area of that size
// within the margins; 0 when none does.
int ImageSide(const Rect& client);

// Draws the frame buffer into the largest square that fits in the window's
// client area right of the buttons, with its top-left corner at
// (kImageMarginLeft, kImageMarginTop). Each destination pixel shows the
// source pixel under its top-left corner (nearest neighbour, no filtering).
// Nothing outside the square is drawn.
void DrawImage(CDialogBase* wnd);
