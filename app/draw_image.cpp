#include "draw_image.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "fill_kernels.h"
#include "frame_buffer.h"

namespace {

// A margin at that resolution: scaled by dpi / 96, halves rounded up.
int Scaled(int margin, int dpi) { return (margin * dpi + kDefaultDpi / 2) / kDefaultDpi; }

// The source row or column d * IMAGE_SIZE / side of destination offsets d,
// d + 1, ... in turn, stepped without a division each.
struct SourceStep {
  SourceStep(int d, int side)
      : side(side), whole(IMAGE_SIZE / side), part(IMAGE_SIZE % side), value(d * IMAGE_SIZE / side),
        rest(d * IMAGE_SIZE % side) {}

  void Next() {
    value += whole;
    rest += part;
    if (rest >= side) {
      rest -= side;
      ++value;
    }
  }

  int side, whole, part;
  int value;  // the source index of the current offset
  int rest;   // value * side + rest = d * IMAGE_SIZE
};

}  // namespace

ImageArea ImageAreaIn(const Rect& client, int dpi) {
  const int top = Scaled(kImageMarginTop, dpi);
  const int left = Scaled(kImageMarginLeft, dpi);
  const int h = std::max(client.Height() - top - Scaled(kImageMarginBottom, dpi), 0);
  const int w = std::max(client.Width() - Scaled(kImageMarginRight, dpi) - left, 0);
  return {left, top, std::min(h, w)};
}

int ImageSide(const Rect& client, int dpi) { return ImageAreaIn(client, dpi).side; }

void DrawImage(CDialogBase* wnd) {
  CSurface* dc = wnd->GetDC();
  if (dc == nullptr) return;
  FillImageArea(*dc, ImageAreaIn(wnd->GetClientRect(), wnd->GetDpi()));
  wnd->ReleaseDC(dc);
}

void DrawImagePerPixel(CDialogBase* wnd) {
  CSurface* dc = wnd->GetDC();
  if (dc == nullptr) return;
  FillImageAreaPerPixel(*dc, ImageAreaIn(wnd->GetClientRect(), wnd->GetDpi()));
  wnd->ReleaseDC(dc);
}

void FillImageArea(CSurface& surface, const ImageArea& sq) {
  // A copy over the same pixels: a local object's fields stay in registers,
  // where the stores could alias those of the window's own.
  const CSurface dc = surface;
  const int s = sq.side;
  const std::uint8_t* buf = GetImage();

  // The part of the square the surface holds (all of it, unless the surface
  // is smaller than the client area).
  const int x0 = std::max(sq.left, 0);
  const int x1 = std::min(sq.left + s, dc.Width());
  const int y0 = std::max(sq.top, 0);
  const int y1 = std::min(sq.top + s, dc.Height());
  if (x1 <= x0 || y1 <= y0) return;

  // Worked out once per call where a kernel needs it: the source column of
  // each destination column. A source row is converted once and copied for
  // the rows that repeat it.
  const int n = x1 - x0;
  const bool whole_rows = s == IMAGE_SIZE && n == IMAGE_SIZE;
  const bool halved = 2 * s == IMAGE_SIZE;  // source column 2 x: every second one
  const bool doubled = s == 2 * IMAGE_SIZE;  // source column x / 2: each one twice
  const int first_col = SourceStep(x0 - sq.left, s).value;
  static std::vector<int> source_col;
  if (!whole_rows && !halved && !doubled) {
    source_col.resize(static_cast<std::size_t>(n));
    for (SourceStep col(x0 - sq.left, s); int& each : source_col) {
      each = col.value;
      col.Next();
    }
  }
  const FillKernels& kernels = CurrentFillKernels();
  std::uint32_t row_words[IMAGE_SIZE];

  const std::uint32_t* previous = nullptr;  // the last row written
  int previous_src = -1;
  SourceStep row(y0 - sq.top, s);
  for (int y = y0; y < y1; ++y, row.Next()) {
    std::uint32_t* dst = dc.Row(y) + x0;
    const int src_row = row.value;
    const std::uint8_t* src = buf + src_row * IMAGE_SIZE * PIXEL_BYTES;
    if (src_row == previous_src) {
      std::memcpy(dst, previous, static_cast<std::size_t>(n) * sizeof *dst);
    } else if (whole_rows) {
      kernels.convert(src, dst, IMAGE_SIZE);
    } else if (halved) {
      kernels.halve(src + first_col * PIXEL_BYTES, dst, n);
    } else if (doubled) {
      // From the first column's source pixel; an odd first column (the
      // square cut at the surface's left) shows it once, then the pairs.
      const std::uint8_t* from = src + first_col * PIXEL_BYTES;
      const int odd = (x0 - sq.left) & 1;
      if (odd) dst[0] = CSurface::Word(BytesToColor(from));
      kernels.twice(from + odd * PIXEL_BYTES, dst + odd, n - odd);
    } else if (s < IMAGE_SIZE) {
      kernels.gather(src, source_col.data(), dst, n);  // fewer columns than the source has
    } else {
      kernels.convert(src, row_words, IMAGE_SIZE);
      kernels.repeat(row_words, source_col.data(), dst, n);
    }
    previous_src = src_row;
    previous = dst;
  }
  surface.MarkDrawn({x0, y0, x1, y1});
}

void FillImageAreaPerPixel(CSurface& dc, const ImageArea& sq) {
  const int s = sq.side;
  const std::uint8_t* buf = GetImage();
  for (int y = 0; y < s; ++y) {
    for (int x = 0; x < s; ++x) {
      const int index = (y * IMAGE_SIZE / s) * IMAGE_SIZE + (x * IMAGE_SIZE / s);
      dc.SetPixel(x + sq.left, y + sq.top, BytesToColor(buf + index * PIXEL_BYTES));
    }
  }
}
