#include "draw_image.h"

#include <algorithm>
#include <cstdint>

#include "frame_buffer.h"

namespace {

// BytesToColor() in a form the compiler can inline: a call per pixel took
// more time than the drawing itself.
inline ColorRef PixelColor(const std::uint8_t* pixel) {
  return std::uint32_t{pixel[0]} | std::uint32_t{pixel[1]} << 8 | std::uint32_t{pixel[2]} << 16;
}

}  // namespace

int ImageSide(const Rect& client) {
  const int h = std::max(client.Height() - kImageMarginTop - kImageMarginBottom, 0);
  const int w = std::max(client.Width() - kImageMarginRight - kImageMarginLeft, 0);
  return std::min(h, w);
}

void DrawImage(CDialogBase* wnd) {
  // A copy of the window's CSurface, over the same pixels: a local object's
  // fields stay in registers, while the pixel stores could alias those of
  // the window's own and force a reload per pixel.
  CSurface* dc = wnd->GetDC();
  CSurface surface = dc ? *dc : CSurface(nullptr, 0, 0, 0);
  const int s = ImageSide(wnd->GetClientRect());
  const std::uint8_t* buf = GetImage();

  // The source column x * IMAGE_SIZE / s as a quotient and remainder that
  // grow by IMAGE_SIZE / s and IMAGE_SIZE % s per destination column: the
  // same columns as the division, without one per pixel.
  const int step = s > 0 ? IMAGE_SIZE / s : 0;
  const int rest = s > 0 ? IMAGE_SIZE % s : 0;
  for (int y = 0; y < s; ++y) {
    const std::uint8_t* row = buf + (y * IMAGE_SIZE / s) * IMAGE_SIZE * PIXEL_BYTES;
    int col = 0;
    int rem = 0;
    for (int x = 0; x < s; ++x) {
      surface.SetPixel(x + kImageMarginLeft, y + kImageMarginTop, PixelColor(row + col * PIXEL_BYTES));
      col += step;
      rem += rest;
      if (rem >= s) {
        rem -= s;
        ++col;
      }
    }
  }

  wnd->ReleaseDC(dc);
}
