// Where the render dialog's square belongs, worked out by the tests from
// the layout's margins alone: each margin scaled by the device pixel ratio
// and rounded to the nearest pixel, the side the largest that fits right
// of the buttons and within the margins (0 when none does).
#pragma once

#include <algorithm>
#include <cmath>

#include "draw_image.h"

struct ExpectedSquare {
  int left, top, side;

  ExpectedSquare(int width, int height, double ratio = 1) {
    const auto scaled = [ratio](int margin) { return static_cast<int>(std::floor(margin * ratio + 0.5)); };
    left = scaled(kImageMarginLeft);
    top = scaled(kImageMarginTop);
    side = std::max(std::min(width - left - scaled(kImageMarginRight), height - top - scaled(kImageMarginBottom)), 0);
  }
};
