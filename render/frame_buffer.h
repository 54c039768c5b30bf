// The frame buffer: the one 512 x 512 image the program owns.
//
// Layout: rows one after another, row 0 at the top, column 0 at the left.
// Pixel (row, col) starts at byte (row * IMAGE_SIZE + col) * 4 and holds
// red, green, blue, then a fourth byte that nothing writes (it stays 0).
#pragma once

#include <cstddef>
#include <cstdint>

#include "vecmath.h"

// Edge length of the image in pixels. The array, the fill and render loops,
// the pixel-centre divisor and the display's source scale all use it.
constexpr int IMAGE_SIZE = 512;
constexpr int PIXEL_BYTES = 4;
constexpr std::size_t IMAGE_BYTES = std::size_t{IMAGE_SIZE} * IMAGE_SIZE * PIXEL_BYTES;

// Static storage: zero from program load to the first fill.
extern std::uint8_t g_image[IMAGE_BYTES];

// Byte 0 of g_image; the display reads the buffer only through it.
std::uint8_t* GetImage();

// What g_image holds as a whole: zero bytes until the first fill, the test
// pattern after FillTestPattern(), the scene once a render pass has written
// every pixel. What the program tells a screen reader rests on it.
enum class ImageContent { kBlank, kTestPattern, kScene };
ImageContent GetImageContent();
// Said by whatever writes the whole image: the fill and the render passes.
void SetImageContent(ImageContent content);

// The start-up picture: red 255, green rising from 0 at the left to 255 at
// the right (col / 2), blue rising from 0 at the top to 255 at the bottom
// (row / 2). Byte 3 is not written.
void FillTestPattern();

// Stores a colour with components in [0, 1] into bytes 0..2 of a pixel.
// Each component is scaled by 255.9 and truncated, so 1.0 gives 255 while
// the 256 levels share [0, 1] almost evenly; a factor
// of 256 would overflow at 1.0 and 255 would give 255 to 1.0 alone.
void ColorToBytes(std::uint8_t* pixel, const Vector3& col);

// The 24-bit colour of a pixel as red | green << 8 | blue << 16 (red in the
// lowest byte, the Windows COLORREF layout). Inline: the display calls it
// for every pixel it draws.
inline std::uint32_t BytesToColor(const std::uint8_t* pixel) {
  return std::uint32_t{pixel[0]} | std::uint32_t{pixel[1]} << 8 | std::uint32_t{pixel[2]} << 16;
}
