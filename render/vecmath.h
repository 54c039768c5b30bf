// Pelora's vector and matrix module: single-precision 3- and 4-vectors and a
// 4 x 4 matrix, with the handful of operations the renderer uses.
//
// Conventions:
//  - Matrices are stored row by row; m[i][j] is row i, column j (from 0).
//  - Vectors are row vectors multiplied on the left: v' = v * M, so A * B
//    applies A first, and row 3 (the fourth) holds the translation.
//  - Functions write through the output pointer, which comes first and is
//    returned; the output may be the same object as an input.
//  - The "3" operations on a Vector4 read its x, y, z and (when they write a
//    vector) write only x, y, z: w is left as it was.
#pragma once

#include <cmath>


struct Vector3 {
  float x, y, z;

  Vector3() = default;  // components left unset
  constexpr Vector3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}
};

struct Vector4 {
  float x, y, z, w;

  Vector4() = default;  // components left unset
  constexpr Vector4(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}
};

// An aggregate: "Matrix m;" leaves the elements unset, "Matrix{{...}}"
// gives them row by row.
struct Matrix {
  float m[4][4];
};

// Componentwise over all four components.
inline Vector4 operator-(const Vector4& a, const Vector4& b) {
  return {a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w};
}
inline Vector4 operator*(float s, const Vector4& v) { return {s * v.x, s * v.y, s * v.z, s * v.w}; }

// a * b: a applied first.
Matrix* MatrixMultiply(Matrix* out, const Matrix& a, const Matrix& b);
Matrix operator*(const Matrix& a, const Matrix& b);

// General inverse by cofactors. When m is singular the result is
// unspecified; the determinant is written to *det when det is not null.
Matrix* MatrixInvert(Matrix* out, float* det, const Matrix& m);

// Left-handed look-at view matrix: the camera's z axis points from eye to at.
Matrix* MatrixLookAtLeft(Matrix* out, const Vector3& eye, const Vector3& at, const Vector3& up);

// Left-handed perspective projection; fovy in radians. Depth maps to 0 at
// the near plane and 1 at the far plane.
Matrix* MatrixPerspectiveLeft(Matrix* out, float fovy, float aspect, float zn, float zf);

// The operations below are defined here, where the compiler can inline
// them. The per-pixel code uses their lane forms in lanes.h, which keep the
// same operands in the same order: a change here must be made there too
// (the render tests compare the two bit for bit).

// v * M over four components, with no division by w.
inline Vector4* Transform4(Vector4* out, const Vector4& v, const Matrix& m) {
  const Vector4 r(v.x * m.m[0][0] + v.y * m.m[1][0] + v.z * m.m[2][0] + v.w * m.m[3][0],
                  v.x * m.m[0][1] + v.y * m.m[1][1] + v.z * m.m[2][1] + v.w * m.m[3][1],
                  v.x * m.m[0][2] + v.y * m.m[1][2] + v.z * m.m[2][2] + v.w * m.m[3][2],
                  v.x * m.m[0][3] + v.y * m.m[1][3] + v.z * m.m[2][3] + v.w * m.m[3][3]);
  *out = r;
  return out;
}

// The first three components of a 4-vector, and writing them back with w
// left as it was: the "3" operations on a Vector4 are their Vector3 forms
// between the two.
inline Vector3 Xyz(const Vector4& v) { return {v.x, v.y, v.z}; }
inline Vector4* SetXyz(Vector4* out, const Vector3& v) {
  out->x = v.x;
  out->y = v.y;
  out->z = v.z;
  return out;
}

inline float Dot3(const Vector3& a, const Vector3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline float Dot3(const Vector4& a, const Vector4& b) { return Dot3(Xyz(a), Xyz(b)); }

inline Vector3* Cross3(Vector3* out, const Vector3& a, const Vector3& b) {
  *out = Vector3(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
  return out;
}
inline Vector4* Cross3(Vector4* out, const Vector4& a, const Vector4& b) {
  Vector3 c;
  return SetXyz(out, *Cross3(&c, Xyz(a), Xyz(b)));
}

// Divided by the four-component length.
inline Vector4* Normalize4(Vector4* out, const Vector4& v) {
  const float len = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z + v.w * v.w);
  *out = Vector4(v.x / len, v.y / len, v.z / len, v.w / len);
  return out;
}

// Divided by the three-component length.
inline Vector3* Normalize3(Vector3* out, const Vector3& v) {
  const float len = std::sqrt(Dot3(v, v));
  *out = Vector3(v.x / len, v.y / len, v.z / len);
  return out;
}
inline Vector4* Normalize3(Vector4* out, const Vector4& v) {
  Vector3 n;
  return SetXyz(out, *Normalize3(&n, Xyz(v)));
}

// All four components times s.
inline Vector4* Scale4(Vector4* out, const Vector4& v, float s) {
  *out = s * v;
  return out;
}

