#include "draw_image.h"

#include <algorithm>
#include <cstdint>

#include "frame_buffer.h"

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
  if (dc == nullptr) return;
  CSurface surface = *dc;
  const int s = ImageSide(wnd->GetClientRect());
  const std::uint8_t* buf = GetImage();

  // The source pixel of column x is x * IMAGE_SIZE / s; it advances by
  // IMAGE_SIZE / s pixels per column, plus one whenever the remainder, which
  // grows by IMAGE_SIZE % s, reaches s: the same pixels as the division,
  // without one per pixel.
  const int step = s > 0 ? IMAGE_SIZE / s * PIXEL_BYTES : 0;
  const int rest = s > 0 ? IMAGE_SIZE % s : 0;
  for (int y = 0; y < s; ++y) {
    const std::uint8_t* src = buf + (y * IMAGE_SIZE / s) * IMAGE_SIZE * PIXEL_BYTES;
    const int dy = y + kImageMarginTop;
    int rem = 0;
    for (int dx = kImageMarginLeft; dx < kImageMarginLeft + s; ++dx) {
      surface.SetPixel(dx, dy, BytesToColor(src));
      src += step;
      rem += rest;
      if (rem >= s) {
        rem -= s;
        src += PIXEL_BYTES;
      }
    }
  }

  wnd->ReleaseDC(dc);
}
