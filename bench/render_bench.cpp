#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <string>

#include "camera_table.h"
#include "camera.h"
#include "frame_buffer.h"
#include "pass_bound.h"
#include "render_pass.h"
#include "scene.h"
#include "triangle.h"

namespace {

constexpr int kPixels = IMAGE_SIZE * IMAGE_SIZE;

const CameraCase& Camera(const char* name) {
  for (const CameraCase& c : kCameraCases) {
    if (std::strcmp(c.name, name) == 0) return c;
  }
  return kCameraCases[0];
}

// The plain pass: TracePixel per pixel. Items are pixels.
void BM_RenderImageReference(benchmark::State& state) {
  InitScene();
  for (auto _ : state) {
    RenderImageReference();
    benchmark::DoNotOptimize(g_image);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kPixels);
}
BENCHMARK(BM_RenderImageReference)->Unit(benchmark::kMillisecond);

// RenderImage(), the lane pass on the path it chooses, through cameras of
// the tests' table: the scene's, another that the axis-aligned set-up
// takes, and three that only the general one takes.
void BM_RenderImage(benchmark::State& state, const char* camera) {
  InitScene();
  SetCamera(Camera(camera));
  for (auto _ : state) {
    RenderImage();
    benchmark::DoNotOptimize(g_image);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kPixels);
  state.SetLabel(CameraIsAxisAligned() ? "axis-aligned" : "general");
  InitScene();
}
BENCHMARK_CAPTURE(BM_RenderImage, Scene, "Scene")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_RenderImage, MovedSideways, "MovedSideways")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_RenderImage, Rolled, "Rolled")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_RenderImage, Oblique, "Oblique")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_RenderImage, Grazing, "Grazing")->Unit(benchmark::kMillisecond);

// Two passes compared in one run: each iteration runs the slower pass and
// the faster one in turn, on the same image and camera, and times each.
// The benchmark's time is the faster pass; the counters give the slower
// one's time and the ratio of the two.
template <class Slow, class Fast>
void Compare(benchmark::State& state, const char* slow_name, Slow slow, Fast fast) {
  using Clock = std::chrono::steady_clock;
  double slow_seconds = 0;
  double fast_seconds = 0;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    slow();
    benchmark::ClobberMemory();
    const auto t1 = Clock::now();
    fast();
    benchmark::ClobberMemory();
    const auto t2 = Clock::now();
    const double fast_iteration = std::chrono::duration<double>(t2 - t1).count();
    slow_seconds += std::chrono::duration<double>(t1 - t0).count();
    fast_seconds += fast_iteration;
    state.SetIterationTime(fast_iteration);
  }
  state.counters[std::string(slow_name) + "_ms"] =
      benchmark::Counter(slow_seconds * 1e3, benchmark::Counter::kAvgIterations);
  state.counters["speedup"] = slow_seconds / fast_seconds;
  state.SetItemsProcessed(state.iterations() * kPixels);
}

// The plain pass against RenderImage().
void BM_LanesVsPlain(benchmark::State& state, const char* camera) {
  InitScene();
  SetCamera(Camera(camera));
  Compare(state, "plain", [] { RenderImageReference(); }, [] { RenderImage(); });
  InitScene();
}
BENCHMARK_CAPTURE(BM_LanesVsPlain, Scene, "Scene")
    ->UseManualTime()
    ->Iterations(100)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LanesVsPlain, Oblique, "Oblique")
    ->UseManualTime()
    ->Iterations(100)
    ->Unit(benchmark::kMillisecond);

// The lane pass on the path RenderImage() chooses, tracing every pixel,
// against RenderImage(), which traces only the render bound.
void BM_BoundedVsEveryPixel(benchmark::State& state, const char* camera) {
  InitScene();
  SetCamera(Camera(camera));
  const LaneSet lane_set = HasLaneSet(LaneSet::kWide) ? LaneSet::kWide : LaneSet::kBaseline;
  const RaySetUp ray_set_up = CameraIsAxisAligned() ? RaySetUp::kAxisAligned : RaySetUp::kGeneral;
  Compare(
      state, "every_pixel", [=] { RenderImageLanes(lane_set, ray_set_up, Tracing::kEveryPixel); },
      [] { RenderImage(); });
  InitScene();
}
BENCHMARK_CAPTURE(BM_BoundedVsEveryPixel, Scene, "Scene")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_BoundedVsEveryPixel, Oblique, "Oblique")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// The render bound alone, for the scene's camera.
void BM_SetUpBound(benchmark::State& state) {
  InitScene();
  TriangleSetUp tri;
  SetUpTriangle(&tri);
  PassBound bound;
  for (auto _ : state) {
    SetUpBound(&bound, *g_camera.GetViewProjInv(), tri);
    benchmark::DoNotOptimize(bound);
  }
}
BENCHMARK(BM_SetUpBound)->Unit(benchmark::kMicrosecond);

// The baseline lane set (4 lanes, SSE2 on x86-64) against the wide one
// (8 lanes, AVX2), for the scene's camera, with either ray set-up, each
// tracing every pixel: the lanes' arithmetic, undiluted by the bound.
void BM_WideVsBaseline(benchmark::State& state, RaySetUp ray_set_up) {
  if (!HasLaneSet(LaneSet::kWide)) {
    state.SkipWithError("this processor lacks the wide lane set");
    return;
  }
  InitScene();
  Compare(
      state, "baseline",
      [=] { RenderImageLanes(LaneSet::kBaseline, ray_set_up, Tracing::kEveryPixel); },
      [=] { RenderImageLanes(LaneSet::kWide, ray_set_up, Tracing::kEveryPixel); });
}
BENCHMARK_CAPTURE(BM_WideVsBaseline, General, RaySetUp::kGeneral)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_WideVsBaseline, AxisAligned, RaySetUp::kAxisAligned)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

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
