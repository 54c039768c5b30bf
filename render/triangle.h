// The scene's one object: a flat-coloured triangle in the plane z = 0,
// visible from +z only.
#pragma once

#include "vecmath.h"

// Colour of every ray that misses the triangle.
extern const Vector3 g_bgColor;

// Writes the triangle's colour to *col when the ray from ray_start (a world
// point, w = 1) along ray_dir (a unit direction) meets the triangle's front
// side at or beyond its start, and g_bgColor otherwise. Points on an edge or
// a vertex count as inside. Returns col.
Vector3* HitTriangle(Vector3* col, const Vector4* ray_start, const Vector4* ray_dir);
