// Cameras to compare the render paths with: the scene's own, and others that
// move, turn, narrow, widen or mirror it, so that nothing peculiar to one
// camera can hide a difference between the paths. The tests and the
// benchmarks share the table.
#pragma once

#include <ostream>

#include "camera.h"
#include "vecmath.h"

struct CameraCase {
  // What the plain pass shows through the camera: both colours (so the
  // comparison covers edge pixels), or one colour everywhere.
  enum class Shows { kEdges, kBackgroundOnly, kTriangleOnly };

  const char* name;
  Vector3 from;
  Vector3 look_at;
  Vector3 up;
  float fov_y;
  float aspect;
  float z_near;
  float z_far;
  bool axis_aligned;  // whether RaySetUp::kAxisAligned takes the camera
  Shows shows;
};

inline void PrintTo(const CameraCase& c, std::ostream* os) { *os << c.name; }

constexpr float kSceneFovY = 1.0471976f;  // pi / 3

inline const CameraCase kCameraCases[] = {
    {"Scene", {0, 0, 3}, {0, 0, 0}, {0, 1, 0}, kSceneFovY, 1.0f, 0.01f, 100.0f, true,
     CameraCase::Shows::kEdges},
    {"Closer", {0, 0, 1.7f}, {0, 0, 0}, {0, 1, 0}, kSceneFovY, 1.0f, 0.01f, 100.0f, true,
     CameraCase::Shows::kEdges},
    // Looking along -z from off the axis: the translation row is not zero.
    {"MovedSideways", {0.3f, -0.2f, 2.5f}, {0.3f, -0.2f, 0}, {0, 1, 0}, kSceneFovY, 1.0f, 0.01f,
     100.0f, true, CameraCase::Shows::kEdges},
    {"NarrowFieldOfView", {0, 0, 3}, {0, 0, 0}, {0, 1, 0}, 0.8f, 1.0f, 0.01f, 100.0f, true,
     CameraCase::Shows::kEdges},
    {"WideAspect", {0, 0, 3}, {0, 0, 0}, {0, 1, 0}, kSceneFovY, 1.6f, 0.01f, 100.0f, true,
     CameraCase::Shows::kEdges},
    {"TallAspect", {0, 0, 3}, {0, 0, 0}, {0, 1, 0}, kSceneFovY, 0.7f, 0.01f, 100.0f, true,
     CameraCase::Shows::kEdges},
    {"NearAndFarMoved", {0, 0, 3}, {0, 0, 0}, {0, 1, 0}, kSceneFovY, 1.0f, 0.5f, 20.0f, true,
     CameraCase::Shows::kEdges},
    {"UpsideDown", {0, 0, 3}, {0, 0, 0}, {0, -1, 0}, kSceneFovY, 1.0f, 0.01f, 100.0f, true,
     CameraCase::Shows::kEdges},
    // A negative aspect mirrors the image; the matrix's zeros are then -0.
    {"Mirrored", {0, 0, 3}, {0, 0, 0}, {0, 1, 0}, kSceneFovY, -1.0f, 0.01f, 100.0f, true,
     CameraCase::Shows::kEdges},
    {"MirroredAndMoved", {0.2f, 0.1f, 2}, {0.2f, 0.1f, 0}, {0, 1, 0}, 1.2f, -1.3f, 0.05f, 50.0f,
     true, CameraCase::Shows::kEdges},
    {"FromBehind", {0, 0, -3}, {0, 0, 0}, {0, 1, 0}, kSceneFovY, 1.0f, 0.01f, 100.0f, true,
     CameraCase::Shows::kBackgroundOnly},
    // Turned about the view axis: x and y both depend on row and column.
    {"Rolled", {0, 0, 3}, {0, 0, 0}, {1, 1, 0}, kSceneFovY, 1.0f, 0.01f, 100.0f, false,
     CameraCase::Shows::kEdges},
    // A quarter turn: x follows the row and y the column.
    {"RolledQuarterTurn", {0, 0, 3}, {0, 0, 0}, {1, 0, 0}, kSceneFovY, 1.0f, 0.01f, 100.0f, false,
     CameraCase::Shows::kEdges},
    {"Oblique", {0.7f, 0.4f, 2.5f}, {0.1f, -0.1f, 0}, {0, 1, 0}, kSceneFovY, 1.0f, 0.01f, 100.0f,
     false, CameraCase::Shows::kEdges},
    // Nearly edge-on: many rays run almost parallel to the plane.
    {"Grazing", {0, -3, 0.4f}, {0, 0, 0}, {0, 0, 1}, kSceneFovY, 1.0f, 0.01f, 100.0f, false,
     CameraCase::Shows::kEdges},
    // Cameras at the render bound's edges (pass_bound.h). The apex on the
    // image's top row, the lower corners beyond its sides.
    {"ApexOnTopRow", {0, 0, 1.497f}, {0, 0, 0}, {0, 1, 0}, kSceneFovY, 1.0f, 0.01f, 100.0f, true,
     CameraCase::Shows::kEdges},
    // Cut off by the image's left and bottom edges.
    {"PartlyOffScreen", {0.7f, 0.3f, 1.2f}, {0.7f, 0.3f, 0}, {0, 1, 0}, kSceneFovY, 1.0f, 0.01f,
     100.0f, true, CameraCase::Shows::kEdges},
    // Two pixels.
    {"Tiny", {0, 0, 300}, {0, 0, 0}, {0, 1, 0}, kSceneFovY, 1.0f, 0.01f, 1000.0f, true,
     CameraCase::Shows::kEdges},
    // Smaller than a pixel, between pixel centres: no pixel shows it.
    {"BetweenPixelCentres", {0.1f, 0, 900}, {0.1f, 0, 0}, {0, 1, 0}, kSceneFovY, 1.0f, 0.5f,
     2000.0f, true, CameraCase::Shows::kBackgroundOnly},
    // The eye in the triangle's plane: every ray misses.
    {"EdgeOn", {0, -3, 0}, {0, 0, 0}, {0, 0, 1}, kSceneFovY, 1.0f, 0.01f, 100.0f, false,
     CameraCase::Shows::kBackgroundOnly},
    // Just above it: a sliver three rows high.
    {"NearlyEdgeOn", {0, -3, 0.05f}, {0, 0, 0}, {0, 0, 1}, kSceneFovY, 1.0f, 0.01f, 100.0f, false,
     CameraCase::Shows::kEdges},
    // Looking away: the triangle behind the camera.
    {"BehindCamera", {0, 0, 3}, {0, 0, 6}, {0, 1, 0}, kSceneFovY, 1.0f, 0.01f, 100.0f, true,
     CameraCase::Shows::kBackgroundOnly},
    // Low over the triangle, looking along +y: its lower corners lie
    // behind the eye.
    {"VertexBehindEye", {0, -0.2f, 0.4f}, {0, 3, 0}, {0, 0, 1}, 1.6f, 1.0f, 0.01f, 100.0f, false,
     CameraCase::Shows::kEdges},
    // The plane between the eye and the near plane: every ray starts
    // beyond it.
    {"PlaneBeforeNearPlane", {0, 0, 0.005f}, {0, 0, 0}, {0, 1, 0}, kSceneFovY, 1.0f, 0.01f,
     100.0f, true, CameraCase::Shows::kBackgroundOnly},
    // The near plane cuts the triangle: its nearer part is not seen.
    {"NearPlaneCutsTriangle", {0, -1.5f, 0.3f}, {0, 0.5f, 0}, {0, 0, 1}, kSceneFovY, 1.0f, 0.5f,
     100.0f, false, CameraCase::Shows::kEdges},
    // The eye on the point it looks at: the matrix is NaN, and so is every
    // ray. NaN passes every test of the plain path ("den >= limit" and the
    // others are false), so every pixel shows the triangle.
    {"EyeOnTarget", {0, 0, 0}, {0, 0, 0}, {0, 1, 0}, kSceneFovY, 1.0f, 0.01f, 100.0f, false,
     CameraCase::Shows::kTriangleOnly},
};

// Gives g_camera the case's parameters and updates it.
inline void SetCamera(const CameraCase& c) {
  g_camera.SetFrom(c.from);
  g_camera.SetLookAt(c.look_at);
  g_camera.SetUp(c.up);
  g_camera.SetFovY(c.fov_y);
  g_camera.SetAspect(c.aspect);
  g_camera.SetNear(c.z_near);
  g_camera.SetFar(c.z_far);
  g_camera.Update();
}
