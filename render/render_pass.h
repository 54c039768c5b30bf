// The render pass on lanes: the ways RenderImage() can fill g_image, for the
// tests and benchmarks that compare them. Every way writes the bytes that
// RenderImageReference() writes, for any camera.
#pragma once

// The instruction sets the lane pass is built for. On x86-64 kBaseline runs
// 4 lanes on SSE2, which every x86-64 has, and kWide 8 lanes on AVX2, chosen
// at run time where the processor has it. On AArch64 both run on NEON, which
// every AArch64 has: kBaseline's 4 lanes in one register, kWide's 8 in two;
// on WebAssembly built with SIMD, on its 128-bit vectors alike. Elsewhere
// both are the compiler's generic vectors, of 4 and 8 lanes.
enum class LaneSet { kBaseline, kWide };

// How a pass makes the pixel rays.
//  - kGeneral: for any camera. Each column's and each row's products with
//    the inverse matrix are formed once per pass; everything after them per
//    pixel.
//  - kAxisAligned: for a camera whose inverse matrix has exact zeros where
//    a camera looking along the z axis with y up has them. The near and far
//    points then depend on the column alone (x) or the row alone (y) or on
//    neither (z, w), so they are made once per column, row or pass; the
//    direction and the triangle test stay per pixel.
// Either takes the flat triangle test (triangle.h) in the rows whose rays
// allow it, which for the cameras the program meets is every row.
enum class RaySetUp { kGeneral, kAxisAligned };

// Which pixels a pass traces.
//  - kBounded: those of the render bound (pass_bound.h) where a ray can
//    meet the triangle but need not; every pixel outside the bound gets the
//    background's bytes directly, as a traced miss would, and every pixel
//    of its inner part, where the ray meets the triangle for certain, the
//    triangle's, as a traced hit would.
//  - kEveryPixel: all of them.
enum class Tracing { kBounded, kEveryPixel };

// Whether this processor runs lane_set.
bool HasLaneSet(LaneSet lane_set);

// The lane set RenderImage() takes on this processor: kWide where x86-64
// has AVX2, kBaseline on AArch64 and WebAssembly, where it is the faster of
// the two.
LaneSet PreferredLaneSet();

// Whether g_camera's matrix, as of its last Update(), allows kAxisAligned.
bool CameraIsAxisAligned();

// Renders g_image with lane_set, ray_set_up and tracing. Returns false,
// leaving g_image untouched, when this processor lacks lane_set or the
// camera does not allow ray_set_up.
bool RenderImageLanes(LaneSet lane_set, RaySetUp ray_set_up, Tracing tracing = Tracing::kBounded);
