#include "render_pass.h"

#include <cstddef>
#include <cstdint>

#include "camera.h"
#include "frame_buffer.h"
#include "lanes.h"
#include "pass_bound.h"
#include "pass_set_up.h"
#include "pixel_ray.h"
#include "triangle.h"

// The wide lane set's instruction set, given to the one function that runs
// it; the lane templates are inlined into it and take it on. AVX2 brings no
// FMA instructions: they stay disabled (and contraction is off anyway).
#if defined(__x86_64__)
#define PELORA_WIDE_TARGET __attribute__((target("avx2")))
#else
#define PELORA_WIDE_TARGET
#endif

namespace {

// The pass's constants in lanes. Kept in a local of the pass: the stores
// into the frame buffer may alias anything in memory, but not a local, so
// the compiler keeps these in registers.
template <class F>
struct PassLanes {
  RayTermLanes<F> terms;
  TriangleLanes<F> tri;
  LaneWords<F> triangle;
  LaneWords<F> background;
  LaneWords<F> keep;
};
template <class F>
PELORA_LANES void SplatPass(PassLanes<F>* out, const PassSetUp& pass) {
  SplatRayTerms(&out->terms, pass.terms);
  SplatTriangle(&out->tri, pass.tri);
  Splat(&out->triangle, pass.triangle);
  Splat(&out->background, pass.background);
  Splat(&out->keep, pass.keep);
}

// kGeneral: a column's x terms from the pass, a row's y terms once per row,
// everything after them per pixel.
template <class F>
struct GeneralRays {
  const PassSetUp* pass;
  const RayTermLanes<F>* terms;
  ColumnXyz* starts;  // the row's, from Make() to Start()
  LaneVector4<F> y_terms;

  PELORA_LANES void SetRow(int i) {
    Splat4(&y_terms, RowTerms(ToProjection(PixelCentre(i)), pass->m, 1));
  }
  PELORA_LANES void Make(LaneVector4<F>* ray_start, LaneVector4<F>* ray_dir, int j) {
    LaneVector4<F> x_terms;
    LoadColumns(&x_terms, pass->x_terms, j);
    LaneVector4<F> to;
    RayEnds(ray_start, &to, x_terms, y_terms, *terms);
    RayDirection(ray_dir, *ray_start, to);
    StoreColumns(starts, j, *ray_start);
  }
  PELORA_LANES void Start(LaneVector4<F>* ray_start, int j) const {
    LoadColumns(ray_start, *starts, j);
  }
};

// kAxisAligned: the points' x per column, y per row, z and w per pass; the
// direction per pixel.
template <class F>
struct AxisAlignedRays {
  const PassSetUp* pass;
  LaneVector4<F> start;  // y, z and w; x comes per run
  LaneVector4<F> to;

  PELORA_LANES void SetUp(const PassSetUp& set_up) {
    pass = &set_up;
    Splat4(&start, Vector4(0.0f, 0.0f, set_up.start_z, set_up.start_w));
    Splat4(&to, Vector4(0.0f, 0.0f, set_up.to_z, set_up.to_w));
  }
  PELORA_LANES void SetRow(int i) {
    Splat(&start.y, pass->start_y[i]);
    Splat(&to.y, pass->to_y[i]);
  }
  PELORA_LANES void Make(LaneVector4<F>* ray_start, LaneVector4<F>* ray_dir, int j) const {
    Start(ray_start, j);
    LaneVector4<F> ray_to = to;
    Load(&ray_to.x, &pass->to_x[j]);
    RayDirection(ray_dir, *ray_start, ray_to);
  }
  PELORA_LANES void Start(LaneVector4<F>* ray_start, int j) const {
    *ray_start = start;
    Load(&ray_start->x, &pass->start_x[j]);
  }
};

// A row is made in two sweeps over its runs of lanes: first the rays, then
// the triangle test and the stores, with the rays kept in RowBuffers
// between them. Within a sweep no run waits for another, so the processor
// overlaps one run's chain of divisions (two or four of them, and a square
// root) with the next runs' work; over both sweeps at once it cannot, as
// too many instructions lie between one run's divisions and the next run's.
struct RowBuffers {
  ColumnXyz start;  // kGeneral only
  ColumnXyz dir;
};

// The runs of a row to trace: [begin, end) but for [skip_begin, skip_end),
// all multiples of the lane count. First() is the first run, end where
// there is none; Next(j) is the run after run j.
struct TracedRuns {
  int begin, end, skip_begin, skip_end;

  int First() const { return begin == skip_begin ? skip_end : begin; }
  int Next(int j, int n) const {
    j += n;
    return j == skip_begin ? skip_end : j;
  }
};

// Rays gives the rays: SetRow(i) before row i, then Make(&ray_start,
// &ray_dir, j) for the run at column j, and later Start(&ray_start, j) for
// the same run again. `flat` is IsFlat() of the triangle: a row whose rays
// are all within KeepFlatRays' bounds takes the flat triangle test. Only
// the runs that hold a pixel of the bound and a pixel outside its inner
// part are traced; the others are filled with the background or, within
// the inner part, with the triangle.
template <class F, class Rays>
PELORA_LANES void RenderRows(const PassLanes<F>& lanes, bool flat, const PassBound& bound,
                             Rays* rays, RowBuffers* rows) {
  constexpr int n = kLaneCount<F>;
  for (int i = 0; i < IMAGE_SIZE; ++i) {
    TracedRuns runs;
    runs.begin = bound.begin[i] / n * n;
    runs.end = (bound.end[i] + n - 1) / n * n;
    // The whole runs of the inner part; where there is none, a skip that
    // starts at the end.
    runs.skip_begin = (bound.inner_begin[i] + n - 1) / n * n;
    runs.skip_end = bound.inner_end[i] / n * n;
    if (runs.skip_begin >= runs.skip_end) runs.skip_begin = runs.skip_end = runs.end;
    std::uint8_t* pixels = &g_image[static_cast<std::size_t>(i) * IMAGE_SIZE * PIXEL_BYTES];
    FillRun<F>(pixels, 0, runs.begin, lanes.background, lanes.keep);
    FillRun<F>(pixels, runs.skip_begin, runs.skip_end, lanes.triangle, lanes.keep);
    FillRun<F>(pixels, runs.end, IMAGE_SIZE, lanes.background, lanes.keep);
    // No run to trace: an empty bound, or one all inner part.
    const int first = runs.First();
    if (first == runs.end) continue;

    rays->SetRow(i);
    LaneMask<F> flat_rays;
    SetAll(&flat_rays);
    for (int j = first; j < runs.end; j = runs.Next(j, n)) {
      LaneVector4<F> start;
      LaneVector4<F> dir;
      rays->Make(&start, &dir, j);
      StoreColumns(&rows->dir, j, dir);
      KeepFlatRays(&flat_rays, start, dir);
    }
    const bool flat_row = flat && All(flat_rays);
    for (int j = first; j < runs.end; j = runs.Next(j, n)) {
      LaneVector4<F> start;
      LaneVector4<F> dir;
      rays->Start(&start, j);
      LoadColumns(&dir, rows->dir, j);
      LaneMask<F> inside;
      if (flat_row) {
        HitTriangleFlatLanes(&inside, lanes.tri, start, dir);
      } else {
        HitTriangleLanes(&inside, lanes.tri, start, dir);
      }
      // Bytes 0..2 from the mask; byte 3 keeps what it held.
      LaneWords<F> old;
      Load(&old, pixels + j * PIXEL_BYTES);
      const LaneWords<F> colour = inside ? lanes.triangle : lanes.background;
      Store(pixels + j * PIXEL_BYTES, (old & lanes.keep) | colour);
    }
  }
}

template <class F>
PELORA_LANES void Render(const PassSetUp& pass, RaySetUp ray_set_up, RowBuffers* rows) {
  PassLanes<F> lanes;
  SplatPass(&lanes, pass);
  if (ray_set_up == RaySetUp::kAxisAligned) {
    AxisAlignedRays<F> rays;
    rays.SetUp(pass);
    RenderRows(lanes, pass.flat, pass.bound, &rays, rows);
  } else {
    GeneralRays<F> rays{&pass, &lanes.terms, &rows->start, {}};
    RenderRows(lanes, pass.flat, pass.bound, &rays, rows);
  }
}

void RenderBaseline(const PassSetUp& pass, RaySetUp ray_set_up, RowBuffers* rows) {
  Render<Lanes4>(pass, ray_set_up, rows);
}

PELORA_WIDE_TARGET void RenderWide(const PassSetUp& pass, RaySetUp ray_set_up, RowBuffers* rows) {
  Render<Lanes8>(pass, ray_set_up, rows);
}

}  // namespace

bool HasLaneSet(LaneSet lane_set) {
#if defined(__x86_64__)
  if (lane_set == LaneSet::kWide) {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2");
  }
#elif defined(__aarch64__) && !defined(__ARM_NEON)
#error "the lane sets are built for Advanced SIMD (NEON), which every AArch64 has"
#endif
  (void)lane_set;
  return true;
}

LaneSet PreferredLaneSet() {
#if defined(__aarch64__) || defined(__wasm__)
  // Both sets run on NEON, and on WebAssembly's 128-bit SIMD; 8 lanes take
  // two registers a vector and spill more of them than they gain.
  return LaneSet::kBaseline;
#else
  return HasLaneSet(LaneSet::kWide) ? LaneSet::kWide : LaneSet::kBaseline;
#endif
}

bool CameraIsAxisAligned() { return AllowsAxisAligned(*g_camera.GetViewProjInv()); }

bool RenderImageLanes(LaneSet lane_set, RaySetUp ray_set_up, Tracing tracing) {
  if (!HasLaneSet(lane_set)) return false;
  if (ray_set_up == RaySetUp::kAxisAligned && !CameraIsAxisAligned()) return false;

  PassSetUp pass;
  SetUpPass(&pass, ray_set_up, tracing);
  RowBuffers rows;
  if (lane_set == LaneSet::kWide) {
    RenderWide(pass, ray_set_up, &rows);
  } else {
    RenderBaseline(pass, ray_set_up, &rows);
  }
  SetImageContent(ImageContent::kScene);
  return true;
}
