// The render bound: per row of the image, the columns whose ray can meet
// the triangle, and within them the columns whose ray meets it for
// certain. A lane pass traces only the pixels between the two; every pixel
// outside the first gets the background's bytes directly and every pixel
// inside the second the triangle's, which is what tracing it would have
// written.
#pragma once

#include <cstdint>

#include "frame_buffer.h"
#include "lanes.h"
#include "triangle.h"
#include "vecmath.h"

// Row i's columns that can show the triangle are [begin[i], end[i]);
// begin == end: none. Within them, [inner_begin[i], inner_end[i]) show it
// for certain; inner_begin == inner_end: none.
struct PassBound {
  std::int16_t begin[IMAGE_SIZE];
  std::int16_t end[IMAGE_SIZE];
  std::int16_t inner_begin[IMAGE_SIZE];
  std::int16_t inner_end[IMAGE_SIZE];
};

// Every column of every row can show the triangle, none for certain.
void BoundEveryPixel(PassBound* bound);

// The bound for the pass through inverse view-projection matrix m onto the
// triangle tri, flat as IsFlat() tells. Outside it the plain pass writes
// the background, and inside its inner part the triangle, for certain: the
// reasoning, with its floating-point margin, is in pass_bound.cpp. Returns
// false, with every pixel in the bound and none in its inner part, for a
// camera the reasoning does not cover: a matrix that is not finite, a near
// or far point whose w changes sign over the image or comes near zero,
// points near infinity, a ray whose two ends nearly meet. Where the
// reasoning covers the outer bound but not the inner one (the near plane
// crosses the triangle's plane, rays nearly parallel to it), the inner
// part is empty.
bool SetUpBound(PassBound* bound, const Matrix& m, const TriangleSetUp& tri);

// The pixels of one row from column begin to end, multiples of F's lane
// count, made the colour `word` as a traced ray makes them: bytes 0..2 from
// `word`, byte 3 kept through `keep`.
template <class F>
PELORA_LANES void FillRun(std::uint8_t* row, int begin, int end, const LaneWords<F>& word,
                          const LaneWords<F>& keep) {
  for (int j = begin; j < end; j += kLaneCount<F>) {
    LaneWords<F> old;
    Load(&old, row + j * PIXEL_BYTES);
    Store(row + j * PIXEL_BYTES, (old & keep) | word);
  }
}
