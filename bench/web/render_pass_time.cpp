// Times one render pass of the scene as the program makes it (RenderImage(),
// on the lane set this target prefers) and the plain per-pixel pass beside
// it, and prints both in milliseconds, the median of many passes. Built
// natively and for WebAssembly (run under node), so that web_bench.py sets
// the two side by side in one run. A plain timing program: Google
// Benchmark has no WebAssembly build here.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "frame_buffer.h"
#include "render_pass.h"
#include "scene.h"

namespace {

template <class Pass>
double MedianMilliseconds(Pass pass, int runs) {
  std::vector<double> times;
  for (int i = 0; i < runs; ++i) {
    const auto start = std::chrono::steady_clock::now();
    pass();
    const auto end = std::chrono::steady_clock::now();
    times.push_back(std::chrono::duration<double, std::milli>(end - start).count());
  }
  std::nth_element(times.begin(), times.begin() + runs / 2, times.end());
  return times[static_cast<std::size_t>(runs / 2)];
}

}  // namespace

int main() {
  InitScene();
  for (int i = 0; i < 20; ++i) RenderImage();  // warm: the code compiled, the caches full
  const double lanes = MedianMilliseconds(RenderImage, 401);
  const double plain = MedianMilliseconds(RenderImageReference, 41);
  std::printf("render pass %.4f ms (%s lane set), plain pass %.4f ms\n", lanes,
              PreferredLaneSet() == LaneSet::kWide ? "8" : "4", plain);
  // Under node nothing flushes the output at exit.
  return std::fflush(stdout) == 0 ? 0 : 1;
}
