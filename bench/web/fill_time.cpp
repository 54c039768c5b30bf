// Times the module's part of a click on Render in the page, for one client
// area: the render pass (RenderImage()), then the square filled from the
// frame buffer into a surface of the client area's size (FillImageArea,
// with the row kernels this target chooses), each the median of many runs.
// Beside them, in the same run and in turns, the anchor: the square's words
// copied row by row from a prepared picture of the square into the same
// surface, the least a fill of it could do. Prints the three and the ratio
// fill / copy; then the same with the caches cold, as a click in the page
// finds them (64 MiB written over before each): the pass and the fill one
// after the other, against the copy.
//
//   pelora_fill_time WIDTH HEIGHT DPI
//
// with the Render dialog's client area in device pixels and its dots per
// inch (at device pixel ratio 2: twice the width and height, 192 dpi).
// Built natively and for WebAssembly (run under node --no-experimental-fetch),
// like render_pass_time.cpp.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "draw_image.h"
#include "fill_kernels.h"
#include "frame_buffer.h"
#include "render_pass.h"
#include "scene.h"

namespace {

double Milliseconds(void (*work)()) {
  const auto start = std::chrono::steady_clock::now();
  work();
  const auto end = std::chrono::steady_clock::now();
  return std::chrono::duration<double, std::milli>(end - start).count();
}

double Median(std::vector<double> times) {
  std::nth_element(times.begin(), times.begin() + static_cast<std::ptrdiff_t>(times.size() / 2), times.end());
  return times[times.size() / 2];
}

std::vector<std::uint32_t> g_bits;
CSurface g_surface(nullptr, 0, 0, 0);
ImageArea g_area;
std::vector<std::uint32_t> g_square;  // the anchor's prepared picture

void Render() { RenderImage(); }

void Fill() {
  CSurface dc = g_surface;
  FillImageArea(dc, g_area);
}

// Writes over more memory than the caches hold.
std::vector<unsigned char> g_other(std::size_t{64} << 20);
void Evict() {
  for (std::size_t i = 0; i < g_other.size(); i += 64) ++g_other[i];
}

void RenderAndFill() {
  Render();
  Fill();
}

void Copy() {
  const int s = g_area.side;
  for (int y = 0; y < s; ++y) {
    std::memcpy(g_surface.Row(g_area.top + y) + g_area.left, &g_square[static_cast<std::size_t>(y) * s],
                static_cast<std::size_t>(s) * sizeof(std::uint32_t));
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: pelora_fill_time WIDTH HEIGHT DPI\n");
    return 2;
  }
  const int width = std::atoi(argv[1]);
  const int height = std::atoi(argv[2]);
  const int dpi = std::atoi(argv[3]);
  g_area = ImageAreaIn({0, 0, width, height}, dpi);
  if (width <= 0 || height <= 0 || g_area.side <= 0) {
    std::fprintf(stderr, "pelora_fill_time: no square fits in %d x %d\n", width, height);
    return 2;
  }
  g_bits.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0);
  g_surface = CSurface(g_bits.data(), width, height, width);
  g_square.assign(static_cast<std::size_t>(g_area.side) * static_cast<std::size_t>(g_area.side), 0xFF336699u);

  InitScene();
  RenderImage();
  for (int i = 0; i < 20; ++i) {  // warm: the code compiled, the caches full
    Fill();
    Copy();
  }
  std::vector<double> render, fill, copy;
  for (int i = 0; i < 301; ++i) {
    render.push_back(Milliseconds(Render));
    fill.push_back(Milliseconds(Fill));
    copy.push_back(Milliseconds(Copy));
  }
  const double f = Median(fill);
  const double c = Median(copy);
  std::printf("square %d in %d x %d: render pass %.4f ms, fill %.4f ms (%s kernels), copy %.4f ms; fill / copy %.2fx\n",
              g_area.side, width, height, Median(render), f, FillKernelSetName(CurrentFillKernelSet()), c, f / c);
  std::vector<double> cold_both, cold_copy;
  for (int i = 0; i < 101; ++i) {
    Evict();
    cold_both.push_back(Milliseconds(RenderAndFill));
    Evict();
    cold_copy.push_back(Milliseconds(Copy));
  }
  const double b = Median(cold_both);
  const double cc = Median(cold_copy);
  std::printf("  caches cold: render pass and fill %.4f ms, copy %.4f ms; both / copy %.2fx\n", b, cc, b / cc);
  return std::fflush(stdout) == 0 ? 0 : 1;
}
