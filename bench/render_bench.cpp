#include <benchmark/benchmark.h>

#include "frame_buffer.h"
#include "scene.h"
#include "triangle.h"

namespace {

constexpr int kPixels = IMAGE_SIZE * IMAGE_SIZE;

// One full pass over the image; items are pixels.
void BM_RenderImage(benchmark::State& state) {
  InitScene();
  for (auto _ : state) {
    RenderImage();
    benchmark::DoNotOptimize(g_image);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kPixels);
}
BENCHMARK(BM_RenderImage)->Unit(benchmark::kMillisecond);

// One primary ray through the image centre, where it hits the triangle.
void BM_TracePixel(benchmark::State& state) {
  InitScene();
  float u = 256.5f / IMAGE_SIZE;
  float v = 256.5f / IMAGE_SIZE;
  Vector3 col;
  for (auto _ : state) {
    benchmark::DoNotOptimize(u);
    benchmark::DoNotOptimize(v);
    TracePixel(&col, u, v);
    benchmark::DoNotOptimize(col);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TracePixel);

// The ray-triangle test alone: a ray down the axis from the near plane, or
// the same ray shifted past the triangle's corner, which runs the edge tests
// until one fails.
void BM_HitTriangle(benchmark::State& state, Vector4 start) {
  const Vector4 dir(0.0f, 0.0f, -1.0f, 0.0f);
  Vector3 col;
  for (auto _ : state) {
    benchmark::DoNotOptimize(start);
    HitTriangle(&col, &start, &dir);
    benchmark::DoNotOptimize(col);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK_CAPTURE(BM_HitTriangle, hit, Vector4(0.0f, 0.0f, 2.99f, 1.0f));
BENCHMARK_CAPTURE(BM_HitTriangle, miss, Vector4(2.0f, 2.0f, 2.99f, 1.0f));

}  // namespace
