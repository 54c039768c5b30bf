// The application icon's pictures as pixels, made at build time
// (embed_pictures.py) from res/pelora.ico, whose 32 and 16 pixel pictures
// icon 128 keeps, and from the design res/pelora.svg for the larger ones,
// which the window icon offers to task switchers and the About box shows
// when the screen scales. Being pixels already, they reach Qt with no image
// decoder and none of its image plugins.
#pragma once

#include <cstdint>
#include <span>

struct IconPicture {
  int side;                      // width and height in pixels
  const std::uint32_t* pixels;   // side x side premultiplied 0xAARRGGBB words, rows top to bottom
};

// Smallest first: 16, 32, then the larger ones.
std::span<const IconPicture> AppIconPictures();
