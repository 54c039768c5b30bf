/*
 * Turns the program's frame buffer into Qt images, copied out after each drawing stage, and
 * resamples them to the square that the margins leave.
 */
#include "reference_pictures.h"

#include <algorithm>
#include <cstdint>

#include "frame_buffer.h"
#include "scene.h"

// The tighter direction decides; a client smaller than its margins gives 0, not a negative side.
int SquareSide(int width, int height) {
  return std::max(std::min(height - kImageMarginTop - kImageMarginBottom,
                           width - kImageMarginLeft - kImageMarginRight),
                  0);
}

QSize OneToOneClient() {
  return {IMAGE_SIZE + kImageMarginLeft + kImageMarginRight, IMAGE_SIZE + kImageMarginTop + kImageMarginBottom};
}

QImage CopyFrameBuffer() {
  QImage image(IMAGE_SIZE, IMAGE_SIZE, QImage::Format_RGB32);
  const std::uint8_t* buf = GetImage();
  for (int row = 0; row < IMAGE_SIZE; ++row) {
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(row));
    for (int col = 0; col < IMAGE_SIZE; ++col) {
      // Buffer rows follow each other without padding, red byte first.
      const std::uint8_t* pixel = buf + (row * IMAGE_SIZE + col) * PIXEL_BYTES;
      line[col] = qRgb(pixel[0], pixel[1], pixel[2]);
    }
  }
  return image;
}

QImage NearestView(const QImage& source, int side) {
  QImage view(side, side, QImage::Format_RGB32);
  for (int y = 0; y < side; ++y) {
    // Rounding down keeps the index below IMAGE_SIZE: at side 1024, rows 0 and 1 both read source
    // row 0.
    const auto* from = reinterpret_cast<const QRgb*>(source.constScanLine(y * IMAGE_SIZE / side));
    auto* to = reinterpret_cast<QRgb*>(view.scanLine(y));
    for (int x = 0; x < side; ++x) to[x] = from[x * IMAGE_SIZE / side];
  }
  return view;
}

ReferencePictures MakePictures() {
  ReferencePictures pictures;
  InitScene();
  // Must precede RenderImage(), which draws into the same buffer.
  pictures.testPattern = CopyFrameBuffer();
  RenderImage();
  pictures.rendered = CopyFrameBuffer();
  return pictures;
}
