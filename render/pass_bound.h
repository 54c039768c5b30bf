// The render bound: per row of the image, the columns whose ray can meet
// the triangle. A lane pass traces only those; every other pixel gets the
// background's bytes directly, which is what tracing it would have written.
#pragma once

#include <cstdint>

#include "frame_buffer.h"
#include "lanes.h"
#include "triangle.h"
#include "vecmath.h"

// Row i's columns to trace are [begin[i], end[i]); begin == end: none.
struct PassBound {
  std::int16_t begin[IMAGE_SIZE];
  std::int16_t end[IMAGE_SIZE];
};

// Every column of every row.
void BoundEveryPixel(PassBound* bound);

// The bound for the pass through inverse view-projection matrix m onto the
// triangle tri, flat as IsFlat() tells. Outside it the plain pass writes
// the background, for certain: the reasoning, with its floating-point
// margin, is in pass_bound.cpp. Returns false, with every pixel in the
// bound, for a camera the reasoning does not cover: a matrix that is not
// finite, a near or far point whose w changes sign over the image or comes
// near zero, points near infinity, a ray whose two ends nearly meet.
bool SetUpBound(PassBound* bound, const Matrix& m, const TriangleSetUp& tri);

// The pixels of one row from column begin to end, multiples of F's lane
// count, made background as a traced miss makes them: bytes 0..2 from
// `background`, byte 3 kept through `keep`.
template <class F>
PELORA_LANES void FillBackground(std::uint8_t* row, int begin, int end,
                                 const LaneWords<F>& background, const LaneWords<F>& keep) {
  for (int j = begin; j < end; j += kLaneCount<F>) {
    LaneWords<F> old;
    Load(&old, row + j * PIXEL_BYTES);
    Store(row + j * PIXEL_BYTES, (old & keep) | background);
  }
}
