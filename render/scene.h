// The renderer's driver: the scene set-up and the render pass.
#pragma once

#include "vecmath.h"

// Fills g_image with the test pattern and gives g_camera its fixed
// configuration: eye (0, 0, 3) looking at the origin, y up, a 60 degree
// vertical field of view, aspect 1, near 0.01, far 100.
void InitScene();

// Traces one primary ray through every pixel centre and stores the colours
// in bytes 0..2 of g_image. Runs the pixels in lanes, on the widest
// instruction set this processor has (render_pass.h), and writes exactly
// the bytes RenderImageReference() writes. Allocates nothing; the result is
// the same on every call.
void RenderImage();

// The plain pass that RenderImage() must match: TracePixel() for each
// pixel, row by row, each colour stored with ColorToBytes().
void RenderImageReference();

// The colour seen through the image point (u, v): u runs from 0 at the left
// to 1 at the right, v from 0 at the top to 1 at the bottom. The ray starts
// on the near plane, not at the eye. Returns col.
Vector3* TracePixel(Vector3* col, float u, float v);
