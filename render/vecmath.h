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
Vector4 operator+(const Vector4& a, const Vector4& b);
Vector4 operator-(const Vector4& a, const Vector4& b);
Vector4 operator*(float s, const Vector4& v);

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

// v * M over four components, with no division by w.
Vector4* Transform4(Vector4* out, const Vector4& v, const Matrix& m);

// Divided by the four-component length.
Vector4* Normalize4(Vector4* out, const Vector4& v);
// Divided by the three-component length.
Vector3* Normalize3(Vector3* out, const Vector3& v);
Vector4* Normalize3(Vector4* out, const Vector4& v);

Vector3* Cross3(Vector3* out, const Vector3& a, const Vector3& b);
Vector4* Cross3(Vector4* out, const Vector4& a, const Vector4& b);

float Dot3(const Vector3& a, const Vector3& b);
float Dot3(const Vector4& a, const Vector4& b);

// All four components times s.
Vector4* Scale4(Vector4* out, const Vector4& v, float s);

