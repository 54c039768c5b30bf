// What a lane pass forms before its first pixel: the constants of the
// pass, the x terms of every column and, for the axis-aligned ray set-up,
// the near and far points' parts per column and per row.
#pragma once

#include <cstdint>

#include "frame_buffer.h"
#include "lanes.h"
#include "pass_bound.h"
#include "pixel_ray.h"
#include "render_pass.h"
#include "triangle.h"
#include "vecmath.h"

// The x, y, z and w of a 4-vector per column, each component an array, so
// that a run of lanes loads each component at once.
struct ColumnVectors {
  float x[IMAGE_SIZE];
  float y[IMAGE_SIZE];
  float z[IMAGE_SIZE];
  float w[IMAGE_SIZE];
};

// Only x, y and z, for the vectors whose w no later step reads; w is
// loaded as a constant of no consequence.
struct ColumnXyz {
  float x[IMAGE_SIZE];
  float y[IMAGE_SIZE];
  float z[IMAGE_SIZE];
};

template <class F>
PELORA_LANES void LoadColumns(LaneVector4<F>* v, const ColumnXyz& from, int j) {
  Load(&v->x, &from.x[j]);
  Load(&v->y, &from.y[j]);
  Load(&v->z, &from.z[j]);
  Splat(&v->w, 0.0f);
}
template <class F>
PELORA_LANES void StoreColumns(ColumnXyz* to, int j, const LaneVector4<F>& v) {
  Store(&to->x[j], v.x);
  Store(&to->y[j], v.y);
  Store(&to->z[j], v.z);
}

template <class F>
PELORA_LANES void LoadColumns(LaneVector4<F>* v, const ColumnVectors& from, int j) {
  Load(&v->x, &from.x[j]);
  Load(&v->y, &from.y[j]);
  Load(&v->z, &from.z[j]);
  Load(&v->w, &from.w[j]);
}
template <class F>
PELORA_LANES void StoreColumns(ColumnVectors* to, int j, const LaneVector4<F>& v) {
  Store(&to->x[j], v.x);
  Store(&to->y[j], v.y);
  Store(&to->z[j], v.z);
  Store(&to->w[j], v.w);
}

// Everything a pass forms before its first pixel. About 18 KiB, on the
// stack of the pass (as are the 12 KiB of RowBuffers): nothing is
// allocated.
struct PassSetUp {
  Matrix m;  // g_camera's inverse view-projection matrix
  RayTerms terms;
  TriangleSetUp tri;
  bool flat;  // IsFlat(tri)
  // The two colours as frame-buffer words (bytes 0..2 as ColorToBytes()
  // stores them, byte 3 zero), and the word that keeps byte 3 as it is.
  std::uint32_t background;
  std::uint32_t triangle;
  std::uint32_t keep;
  ColumnVectors x_terms;  // column j: x * row 0 of m
  // kAxisAligned: the near (start) and far (to) points' x per column, y per
  // row, and z and w, the same for every pixel.
  float start_x[IMAGE_SIZE];
  float to_x[IMAGE_SIZE];
  float start_y[IMAGE_SIZE];
  float to_y[IMAGE_SIZE];
  float start_z, start_w, to_z, to_w;
  PassBound bound;  // the pixels to trace, and those that show the triangle for certain
};

// Whether kAxisAligned writes what kGeneral writes, for matrix m.
//
// kAxisAligned takes the near and far points of pixel (i, j) from those of
// pixels (0, j), (i, 0) and (0, 0). With M[1][0], M[0][1], M[0][2],
// M[1][2], M[0][3] and M[1][3] zero (of either sign) and every element
// finite, the terms y * M[1][0] and so on are zeros, and adding a zero
// changes no value, at most the sign of a zero result. So each value
// kAxisAligned computes equals kGeneral's, bit for bit, but for the sign of
// a zero, and so do the values made from them: sums, differences, products,
// square roots and comparisons do not tell the two zeros apart, and
// neither does a division unless by zero. The divisors are the two w (whose
// reciprocals scale the points), the length (a sum of squares, which drops
// the sign) and den (used only where den < -0.00001). The near point's w is
// M[3][3], the far point's M[2][3] + M[3][3], for every pixel; they must not
// be zero.
bool AllowsAxisAligned(const Matrix& m);

// Fills *pass from g_camera for a pass with ray_set_up and tracing.
void SetUpPass(PassSetUp* pass, RaySetUp ray_set_up, Tracing tracing);
