#include "vecmath.h"

#include <cmath>

namespace {

Vector3 Xyz(const Vector4& v) { return {v.x, v.y, v.z}; }

// Writes x, y, z and leaves w as it was.
Vector4* SetXyz(Vector4* out, const Vector3& v) {
  out->x = v.x;
  out->y = v.y;
  out->z = v.z;
  return out;
}

}  // namespace

Vector4 operator+(const Vector4& a, const Vector4& b) {
  return {a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w};
}

Vector4 operator-(const Vector4& a, const Vector4& b) {
  return {a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w};
}

Vector4 operator*(float s, const Vector4& v) {
  return {s * v.x, s * v.y, s * v.z, s * v.w};
}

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

  const float d = a[0] * inv[0] + a[1] * inv[4] + a[2] * inv[8] + a[3] * inv[12];
  if (det != nullptr) *det = d;

  const float r = 1.0f / d;
  for (int k = 0; k < 16; ++k) out->m[k / 4][k % 4] = inv[k] * r;
  return out;
}

Matrix* MatrixLookAtLeft(Matrix* out, const Vector3& eye, const Vector3& at, const Vector3& up) {
  Vector3 z(at.x - eye.x, at.y - eye.y, at.z - eye.z);
  Normalize3(&z, z);
  Vector3 x;
  Normalize3(&x, *Cross3(&x, up, z));
  Vector3 y;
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
  const float q = zf / (zf - zn);
  *out = Matrix{{{xs, 0.0f, 0.0f, 0.0f},
                 {0.0f, ys, 0.0f, 0.0f},
                 {0.0f, 0.0f, q, 1.0f},
                 {0.0f, 0.0f, -zn * q, 0.0f}}};
  return out;
}

Vector4* Transform4(Vector4* out, const Vector4& v, const Matrix& m) {
  const Vector4 r(v.x * m.m[0][0] + v.y * m.m[1][0] + v.z * m.m[2][0] + v.w * m.m[3][0],
                  v.x * m.m[0][1] + v.y * m.m[1][1] + v.z * m.m[2][1] + v.w * m.m[3][1],
                  v.x * m.m[0][2] + v.y * m.m[1][2] + v.z * m.m[2][2] + v.w * m.m[3][2],
                  v.x * m.m[0][3] + v.y * m.m[1][3] + v.z * m.m[2][3] + v.w * m.m[3][3]);
  *out = r;
  return out;
}

Vector4* Normalize4(Vector4* out, const Vector4& v) {
  const float len = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z + v.w * v.w);
  *out = Vector4(v.x / len, v.y / len, v.z / len, v.w / len);
  return out;
}

Vector3* Normalize3(Vector3* out, const Vector3& v) {
  const float len = std::sqrt(Dot3(v, v));
  *out = Vector3(v.x / len, v.y / len, v.z / len);
  return out;
}

Vector4* Normalize3(Vector4* out, const Vector4& v) {
  Vector3 n;
  return SetXyz(out, *Normalize3(&n, Xyz(v)));
}

Vector3* Cross3(Vector3* out, const Vector3& a, const Vector3& b) {
  *out = Vector3(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
  return out;
}

Vector4* Cross3(Vector4* out, const Vector4& a, const Vector4& b) {
  Vector3 c;
  return SetXyz(out, *Cross3(&c, Xyz(a), Xyz(b)));
}

float Dot3(const Vector3& a, const Vector3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

float Dot3(const Vector4& a, const Vector4& b) { return Dot3(Xyz(a), Xyz(b)); }

Vector4* Scale4(Vector4* out, const Vector4& v, float s) {
  *out = Vector4(v.x * s, v.y * s, v.z * s, v.w * s);
  return out;
}
