// pelora_image_ppm.exe [--test-pattern] OUTPUT.ppm: the frame buffer as the
// Windows build makes it, as a binary PPM, for the end-to-end tests'
// expected pictures (until the portable pelora-render.exe takes its place).
#include <cstdio>
#include <cstring>

#include "frame_buffer.h"
#include "scene.h"

int main(int argc, char** argv) {
  const bool pattern = argc == 3 && std::strcmp(argv[1], "--test-pattern") == 0;
  if (argc != 2 && !pattern) {
    std::fputs("usage: pelora_image_ppm [--test-pattern] OUTPUT.ppm\n", stderr);
    return 2;
  }
  InitScene();
  if (!pattern) RenderImage();
  std::FILE* out = std::fopen(argv[argc - 1], "wb");
  if (!out) return 1;
  std::fprintf(out, "P6\n%d %d\n255\n", IMAGE_SIZE, IMAGE_SIZE);
  const std::uint8_t* p = GetImage();
  for (int i = 0; i < IMAGE_SIZE * IMAGE_SIZE; ++i, p += PIXEL_BYTES) std::fwrite(p, 1, 3, out);
  return std::fclose(out) == 0 ? 0 : 1;
}
