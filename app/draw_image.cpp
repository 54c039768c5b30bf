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
  CSurface* dc = wnd->GetDC();
  const int s = ImageSide(wnd->GetClientRect());
  const std::uint8_t* buf = GetImage();

  for (int y = 0; y < s; ++y) {
    const std::uint8_t* row = buf + (y * IMAGE_SIZE / s) * IMAGE_SIZE * PIXEL_BYTES;
    for (int x = 0; x < s; ++x) {
      const std::uint8_t* pixel = row + (x * IMAGE_SIZE / s) * PIXEL_BYTES;
      dc->SetPixel(x + kImageMarginLeft, y + kImageMarginTop, BytesToColor(pixel));
    }
  }

  wnd->ReleaseDC(dc);
}
