#include "frame_buffer.h"

std::uint8_t g_image[IMAGE_BYTES];

namespace {

ImageContent g_imageContent = ImageContent::kBlank;

}  // namespace

std::uint8_t* GetImage() { return g_image; }

ImageContent GetImageContent() { return g_imageContent; }

void SetImageContent(ImageContent content) { g_imageContent = content; }

void FillTestPattern() {
  for (int row = 0; row < IMAGE_SIZE; ++row) {
    for (int col = 0; col < IMAGE_SIZE; ++col) {
      std::uint8_t* pixel = &g_image[(row * IMAGE_SIZE + col) * PIXEL_BYTES];
      pixel[0] = 255;
      pixel[1] = static_cast<std::uint8_t>(col * 256 / IMAGE_SIZE);
      pixel[2] = static_cast<std::uint8_t>(row * 256 / IMAGE_SIZE);
    }
  }
  SetImageContent(ImageContent::kTestPattern);
}

void ColorToBytes(std::uint8_t* pixel, const Vector3& col) {
  // The product is formed in double; only the low 8 bits of the truncated
  // value are kept, as the components are not clamped.
  pixel[0] = static_cast<std::uint8_t>(static_cast<int>(col.x * 255.9));
  pixel[1] = static_cast<std::uint8_t>(static_cast<int>(col.y * 255.9));
  pixel[2] = static_cast<std::uint8_t>(static_cast<int>(col.z * 255.9));
}
