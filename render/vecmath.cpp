/*
 * Multiplies and inverts 4x4 matrices and builds the view and projection matrices. Points are row
 * vectors on the left of the matrix, so in a * b the transform a acts first, and a translation
 * sits in row 3. The inverse of view times projection carries projection-space points back into
 * the world.
 */
#include "vecmath.h"

#include <cmath>

Matrix* MatrixMultiply(Matrix* out, const Matrix& a, const Matrix& b) {
  Matrix r;  // out may alias a or b
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) {
      r.m[i][j] = a.m[i][0] * b.m[0][j] + a.m[i][1] * b.m[1][j] + a.m[i][2] * b.m[2][j] +
                  a.m[i][3] * b.m[3][j];
    }
  }
  *out = r;
  return out;
}

Matrix operator*(const Matrix& a, const Matrix& b) {
  Matrix r;
  return *MatrixMultiply(&r, a, b);
}

Matrix* MatrixInvert(Matrix* out, float* det, const Matrix& m) {
  const float* a = &m.m[0][0];
  // The result is collected here and *out written only at the end, so out may point to m.
  float inv[16];

  // Cofactors of the transpose, so that inv is the adjugate read row by row.
  inv[0] = a[5] * a[10] * a[15] - a[5] * a[11] * a[14] - a[9] * a[6] * a[15] +
           a[9] * a[7] * a[14] + a[13] * a[6] * a[11] - a[13] * a[7] * a[10];
  inv[4] = -a[4] * a[10] * a[15] + a[4] * a[11] * a[14] + a[8] * a[6] * a[15] -
           a[8] * a[7] * a[14] - a[12] * a[6] * a[11] + a[12] * a[7] * a[10];
  inv[8] = a[4] * a[9] * a[15] - a[4] * a[11] * a[13] - a[8] * a[5] * a[15] +
           a[8] * a[7] * a[13] + a[12] * a[5] * a[11] - a[12] * a[7] * a[9];
  inv[12] = -a[4] * a[9] * a[14] + a[4] * a[10] * a[13] + a[8] * a[5] * a[14] -
            a[8] * a[6] * a[13] - a[12] * a[5] * a[10] + a[12] * a[6] * a[9];
  inv[1] = -a[1] * a[10] * a[15] + a[1] * a[11] * a[14] + a[9] * a[2] * a[15] -
           a[9] * a[3] * a[14] - a[13] * a[2] * a[11] + a[13] * a[3] * a[10];
  inv[5] = a[0] * a[10] * a[15] - a[0] * a[11] * a[14] - a[8] * a[2] * a[15] +
           a[8] * a[3] * a[14] + a[12] * a[2] * a[11] - a[12] * a[3] * a[10];
  inv[9] = -a[0] * a[9] * a[15] + a[0] * a[11] * a[13] + a[8] * a[1] * a[15] -
           a[8] * a[3] * a[13] - a[12] * a[1] * a[11] + a[12] * a[3] * a[9];
  inv[13] = a[0] * a[9] * a[14] - a[0] * a[10] * a[13] - a[8] * a[1] * a[14] +
            a[8] * a[2] * a[13] + a[12] * a[1] * a[10] - a[12] * a[2] * a[9];
  inv[2] = a[1] * a[6] * a[15] - a[1] * a[7] * a[14] - a[5] * a[2] * a[15] +
           a[5] * a[3] * a[14] + a[13] * a[2] * a[7] - a[13] * a[3] * a[6];
  inv[6] = -a[0] * a[6] * a[15] + a[0] * a[7] * a[14] + a[4] * a[2] * a[15] -
           a[4] * a[3] * a[14] - a[12] * a[2] * a[7] + a[12] * a[3] * a[6];
  inv[10] = a[0] * a[5] * a[15] - a[0] * a[7] * a[13] - a[4] * a[1] * a[15] +
            a[4] * a[3] * a[13] + a[12] * a[1] * a[7] - a[12] * a[3] * a[5];
  inv[14] = -a[0] * a[5] * a[14] + a[0] * a[6] * a[13] + a[4] * a[1] * a[14] -
            a[4] * a[2] * a[13] - a[12] * a[1] * a[6] + a[12] * a[2] * a[5];
  inv[3] = -a[1] * a[6] * a[11] + a[1] * a[7] * a[10] + a[5] * a[2] * a[11] -
           a[5] * a[3] * a[10] - a[9] * a[2] * a[7] + a[9] * a[3] * a[6];
  inv[7] = a[0] * a[6] * a[11] - a[0] * a[7] * a[10] - a[4] * a[2] * a[11] +
           a[4] * a[3] * a[10] + a[8] * a[2] * a[7] - a[8] * a[3] * a[6];
  inv[11] = -a[0] * a[5] * a[11] + a[0] * a[7] * a[9] + a[4] * a[1] * a[11] -
            a[4] * a[3] * a[9] - a[8] * a[1] * a[7] + a[8] * a[3] * a[5];
  inv[15] = a[0] * a[5] * a[10] - a[0] * a[6] * a[9] - a[4] * a[1] * a[10] +
            a[4] * a[2] * a[9] + a[8] * a[1] * a[6] - a[8] * a[2] * a[5];

  // Row 0 of m times column 0 of the adjugate gives the determinant: for diag(2, 4, 5, 1), inv[0]
  // is 20 and d is 40.
  const float d = a[0] * inv[0] + a[1] * inv[4] + a[2] * inv[8] + a[3] * inv[12];
  if (det != nullptr) *det = d;

  // A zero determinant makes r infinite and the elements infinite or NaN, so a caller that may
  // pass a singular matrix has to look at *det.
  const float r = 1.0f / d;
  for (int k = 0; k < 16; ++k) out->m[k / 4][k % 4] = inv[k] * r;
  return out;
}

// The axes become the columns, and row 3 takes eye to the origin. eye and at must differ and up
// must not be parallel to the view direction, or an axis has no length to normalise. From (0, 0,
// 3) towards the origin with y up, z is (0, 0, -1), x is (-1, 0, 0) and row 3 is (0, 0, 3, 1).
Matrix* MatrixLookAtLeft(Matrix* out, const Vector3& eye, const Vector3& at, const Vector3& up) {
  Vector3 z(at.x - eye.x, at.y - eye.y, at.z - eye.z);
  Normalize3(&z, z);
  Vector3 x;
  Normalize3(&x, *Cross3(&x, up, z));
  Vector3 y;
  // Already of unit length, as z and x are perpendicular unit vectors.
  Cross3(&y, z, x);

  *out = Matrix{{{x.x, y.x, z.x, 0.0f},
                 {x.y, y.y, z.y, 0.0f},
                 {x.z, y.z, z.z, 0.0f},
                 {-Dot3(x, eye), -Dot3(y, eye), -Dot3(z, eye), 1.0f}}};
  return out;
}

Matrix* MatrixPerspectiveLeft(Matrix* out, float fovy, float aspect, float zn, float zf) {
  const float ys = std::cos(fovy / 2) / std::sin(fovy / 2);
  const float xs = ys / aspect;
  // Depth after the divide by w, which is the view z, is q * (z - zn) / z: 0 at zn and 1 at zf, so
  // the two must differ.
  const float q = zf / (zf - zn);
  *out = Matrix{{{xs, 0.0f, 0.0f, 0.0f},
                 {0.0f, ys, 0.0f, 0.0f},
                 {0.0f, 0.0f, q, 1.0f},
                 {0.0f, 0.0f, -zn * q, 0.0f}}};
  return out;
}
