// The application icon's pictures above 32 x 32, drawn at build time from
// the icon's design (res/pelora.svg) and compiled into the Qt backend: the
// window icon offers them to task switchers, and the About box shows the one
// of its size when the screen scales. Icon 128 itself keeps its 32 and 16
// pixel pictures.
#pragma once

#include <cstddef>
#include <span>

struct IconPicture {
  int side;                       // width and height in pixels
  std::span<const std::byte> png;  // the picture as a PNG file
};

// Smallest first.
std::span<const IconPicture> AppIconPictures();
