/*
 * Checks the matrix and vector operations against hand-worked values and against properties such
 * as a matrix times its inverse giving the identity. The cases fix the conventions that callers
 * depend on: vectors are rows multiplied from the left, translation sits in row 3, and view space
 * looks along +z with depth running from 0 to 1. Results mostly pass through the two comparison
 * helpers, which take a tolerance so that exact integer cases can ask for 0. The last test runs
 * the pointer-writing operations twice, once into separate storage and once onto their own input.
 * Tests share only constants, so their order does not matter.
 */
#include "vecmath.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// Absolute, not relative, so it suits results of about unit size; it allows for rounding in square
// roots, tangents and divisions.
constexpr float kTolerance = 1e-5f;

const Matrix kIdentity{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};

// A matrix with no special structure: every element non-zero, determinant
// far from zero (it is -180).
const Matrix kGeneral{{{2, 1, -1, 3}, {1, 4, 2, -2}, {-3, 1, 5, 1}, {2, -1, 1, 6}}};

// A tolerance of 0 demands equal values, though 0 and -0 still agree, and a NaN fails at any
// tolerance. The checks are non-fatal, so one run reports every wrong element.
void ExpectMatrixNear(const Matrix& expected, const Matrix& actual, float tolerance) {
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) {
      EXPECT_NEAR(expected.m[i][j], actual.m[i][j], tolerance)
          << "element [" << i << "][" << j << "]";
    }
  }
}

void ExpectVectorNear(const Vector4& expected, const Vector4& actual, float tolerance) {
  EXPECT_NEAR(expected.x, actual.x, tolerance) << "x";
  EXPECT_NEAR(expected.y, actual.y, tolerance) << "y";
  EXPECT_NEAR(expected.z, actual.z, tolerance) << "z";
  EXPECT_NEAR(expected.w, actual.w, tolerance) << "w";
}

// Forward is (0, 0, -1), so the view's x axis, up cross forward, is (-1, 0, 0): world +x appears
// at view -x. The axes fill the columns, and row 3 holds minus the eye's dot product with each
// axis, here -(3 * -1) = 3 for z.
TEST(MatrixLookAtLeft, EyeOnPositiveZLookingAtOrigin) {
  Matrix view;
  MatrixLookAtLeft(&view, Vector3(0, 0, 3), Vector3(0, 0, 0), Vector3(0, 1, 0));

  const Matrix expected{{{-1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, -1, 0}, {0, 0, 3, 1}}};
  ExpectMatrixNear(expected, view, kTolerance);
}

// Up is deliberately not perpendicular to the line of sight (-3, -2, -2). Taking it unchanged as
// the y axis would put the target at y = -2 instead of 0, so this shows that the axes are made
// orthogonal.
TEST(MatrixLookAtLeft, CarriesEyeToOriginAndTargetOntoPositiveZ) {
  const Vector3 eye(1, 2, 3);
  const Vector3 at(-2, 0, 1);
  Matrix view;
  MatrixLookAtLeft(&view, eye, at, Vector3(0, 1, 0));

  Vector4 eye_view;
  Transform4(&eye_view, Vector4(eye.x, eye.y, eye.z, 1), view);
  ExpectVectorNear(Vector4(0, 0, 0, 1), eye_view, kTolerance);

  // |at - eye| = sqrt(9 + 4 + 4) = sqrt(17).
  Vector4 at_view;
  Transform4(&at_view, Vector4(at.x, at.y, at.z, 1), view);
  ExpectVectorNear(Vector4(0, 0, 4.1231056f, 1), at_view, kTolerance);
}

TEST(MatrixPerspectiveLeft, SixtyDegreesSquareNearHundredth) {
  Matrix proj;
  MatrixPerspectiveLeft(&proj, 1.0471976f, 1.0f, 0.01f, 100.0f);

  // 1 / tan(30 degrees) = sqrt(3); q = far / (far - near).
  const Matrix expected{{{1.7320508f, 0, 0, 0},
                         {0, 1.7320508f, 0, 0},
                         {0, 0, 1.0001f, 1},
                         {0, 0, -0.010001f, 0}}};
  // The angle is in radians, pi / 3. With near 0.01 and far 100, q = 100 / 99.99 = 1.0001, and
  // element [3][2] is -near * q = -0.010001.
  ExpectMatrixNear(expected, proj, kTolerance);
  // These two are compared exactly because they make w the view-space z itself, with no scale or
  // offset.
  EXPECT_EQ(1.0f, proj.m[2][3]);
  EXPECT_EQ(0.0f, proj.m[3][3]);
}

TEST(MatrixPerspectiveLeft, AspectNarrowsXOnly) {
  Matrix proj;
  MatrixPerspectiveLeft(&proj, 1.0471976f, 2.0f, 0.01f, 100.0f);

  // The vertical scale stays at sqrt(3) and the horizontal one is divided by the aspect ratio:
  // 1.732 / 2 = 0.866.
  EXPECT_NEAR(1.7320508f / 2, proj.m[0][0], kTolerance);
  EXPECT_NEAR(1.7320508f, proj.m[1][1], kTolerance);
}

TEST(MatrixPerspectiveLeft, DepthIsZeroAtNearAndOneAtFar) {
  Matrix proj;
  MatrixPerspectiveLeft(&proj, 1.0471976f, 1.0f, 0.01f, 100.0f);

  struct Row {
    const char* name;
    float view_z;
    float depth;
  };
  const Row rows[] = {{"near plane", 0.01f, 0.0f}, {"far plane", 100.0f, 1.0f}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Vector4 p;
    Transform4(&p, Vector4(0, 0, row.view_z, 1), proj);
    // Transform4 leaves w undivided, so depth needs the division here. At the near plane z is 0.01
    // * 1.0001 - 0.010001 = 0; at the far plane it is 100.01 - 0.010001, about 100, over w = 100.
    EXPECT_NEAR(row.depth, p.z / p.w, kTolerance);
  }
}

TEST(MatrixMultiply, LeftOperandIsAppliedFirst) {
  const Matrix translate{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {1, 2, 3, 1}}};
  const Matrix scale{{{2, 0, 0, 0}, {0, 2, 0, 0}, {0, 0, 2, 0}, {0, 0, 0, 1}}};

  // Translate (1, 1, 1) to (2, 3, 4), then scale: (4, 6, 8). The other
  // order would give (3, 4, 5).
  Vector4 p;
  Transform4(&p, Vector4(1, 1, 1, 1), translate * scale);
  ExpectVectorNear(Vector4(4, 6, 8, 1), p, kTolerance);

  Matrix product;
  EXPECT_EQ(&product, MatrixMultiply(&product, translate, scale));
  Transform4(&p, Vector4(1, 1, 1, 1), product);
  ExpectVectorNear(Vector4(4, 6, 8, 1), p, kTolerance);
}

TEST(MatrixInvert, ProductWithInverseIsIdentity) {
  Matrix inverse;
  float det = 0;
  EXPECT_EQ(&inverse, MatrixInvert(&inverse, &det, kGeneral));

  // Floats near 180 are about 1.5e-5 apart, so kTolerance would accept nothing but the exact
  // value; hence the wider bound.
  EXPECT_NEAR(-180.0f, det, 1e-3f);
  {
    SCOPED_TRACE("M * inv(M)");
    ExpectMatrixNear(kIdentity, kGeneral * inverse, kTolerance);
  }
  {
    SCOPED_TRACE("inv(M) * M");
    ExpectMatrixNear(kIdentity, inverse * kGeneral, kTolerance);
  }
}

// A null determinant pointer must skip only that output; the inverse is still written in full.
TEST(MatrixInvert, DeterminantIsOptional) {
  Matrix inverse;
  MatrixInvert(&inverse, nullptr, kGeneral);
  ExpectMatrixNear(kIdentity, kGeneral * inverse, kTolerance);
}

TEST(Transform4, DoesNotDivideByW) {
  // Row 3 holds a translation and column 3 makes w = x + 2.
  const Matrix m{{{1, 0, 0, 1}, {0, 1, 0, 0}, {0, 0, 1, 0}, {5, 6, 7, 2}}};
  Vector4 p;
  EXPECT_EQ(&p, Transform4(&p, Vector4(2, 3, 4, 1), m));
  // x is 2 + 5 = 7 and w is 2 * 1 + 1 * 2 = 4. Dividing by w would give (1.75, 2.25, 2.75, 1).
  // Small integers are exact in float, so the tolerance is 0.
  ExpectVectorNear(Vector4(7, 9, 11, 4), p, 0);
}

// With w = 0, row 3 is multiplied away. A w of 1 would turn the result into (1, 2, 2, 1).
TEST(Transform4, DirectionIgnoresTranslation) {
  const Matrix translate{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {1, 2, 3, 1}}};
  Vector4 d;
  Transform4(&d, Vector4(0, 0, -1, 0), translate);
  ExpectVectorNear(Vector4(0, 0, -1, 0), d, 0);
}

TEST(Normalize4, DividesByFourComponentLength) {
  // |(1, 2, 2, 4)| = 5; the three-component length would be 3.
  Vector4 n;
  EXPECT_EQ(&n, Normalize4(&n, Vector4(1, 2, 2, 4)));
  ExpectVectorNear(Vector4(0.2f, 0.4f, 0.4f, 0.8f), n, kTolerance);
}

TEST(Normalize3, DividesByThreeComponentLength) {
  Vector3 n;
  EXPECT_EQ(&n, Normalize3(&n, Vector3(2, 3, 6)));  // length 7
  EXPECT_NEAR(2.0f / 7, n.x, kTolerance);
  EXPECT_NEAR(3.0f / 7, n.y, kTolerance);
  EXPECT_NEAR(6.0f / 7, n.z, kTolerance);
}

// The Vector4 forms of the "3" operations read x, y, z only and leave the
// output's w as it was.
TEST(Vector4ThreeComponentOperations, IgnoreAndPreserveW) {
  struct Row {
    const char* name;
    std::function<void(Vector4*)> apply;  // writes to the Vector4 it is given
    Vector4 expected;
  };
  const Row rows[] = {
      {"Normalize3", [](Vector4* out) { Normalize3(out, Vector4(2, 3, 6, 100)); },
       Vector4(2.0f / 7, 3.0f / 7, 6.0f / 7, -9)},
      {"Cross3", [](Vector4* out) { Cross3(out, Vector4(1, 0, 0, 5), Vector4(0, 1, 0, 6)); },
       Vector4(0, 0, 1, -9)},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // The -9 returns as w in each row's expected value, so a write to w shows. No expected
    // component is -7, so an x, y or z left unwritten shows too.
    Vector4 out(-7, -7, -7, -9);
    row.apply(&out);
    ExpectVectorNear(row.expected, out, kTolerance);
  }

  // w * w would add 12 if it were read.
  EXPECT_EQ(32.0f, Dot3(Vector4(1, 2, 3, 3), Vector4(4, 5, 6, 4)));
}

TEST(Cross3, ValuesAndOrientation) {
  struct Row {
    const char* name;
    Vector3 a;
    Vector3 b;
    Vector3 expected;
  };
  const Row rows[] = {
      {"x cross y is z", {1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
      {"y cross x is -z", {0, 1, 0}, {1, 0, 0}, {0, 0, -1}},
      {"y cross z is x", {0, 1, 0}, {0, 0, 1}, {1, 0, 0}},
      {"general", {1, 2, 3}, {4, 5, 6}, {-3, 6, -3}},
      {"parallel", {1, 2, 3}, {2, 4, 6}, {0, 0, 0}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Vector3 c3;
    EXPECT_EQ(&c3, Cross3(&c3, row.a, row.b));
    EXPECT_EQ(row.expected.x, c3.x);
    EXPECT_EQ(row.expected.y, c3.y);
    EXPECT_EQ(row.expected.z, c3.z);

    // Cross3 leaves w alone, so the 0 expected in w below is the one set here.
    Vector4 c4(0, 0, 0, 0);
    EXPECT_EQ(&c4, Cross3(&c4, Vector4(row.a.x, row.a.y, row.a.z, 0),
                          Vector4(row.b.x, row.b.y, row.b.z, 0)));
    ExpectVectorNear(Vector4(row.expected.x, row.expected.y, row.expected.z, 0), c4, 0);
  }
}

TEST(Dot3, Values) {
  EXPECT_EQ(32.0f, Dot3(Vector3(1, 2, 3), Vector3(4, 5, 6)));
  EXPECT_EQ(0.0f, Dot3(Vector3(1, 0, 0), Vector3(0, 1, 0)));
  EXPECT_EQ(-14.0f, Dot3(Vector3(1, 2, 3), Vector3(-1, -2, -3)));
}

// Every operation that writes through a pointer must give the same result
// when the output is one of its inputs.
TEST(VecmathAliasing, OutputMayBeAnInput) {
  const Vector4 a(1, 2, 3, 4);
  const Vector4 b(-2, 5, 1, 3);

  struct VectorRow {
    const char* name;
    std::function<void(Vector4* out, const Vector4& in)> apply;
  };
  const VectorRow vector_rows[] = {
      {"Transform4", [](Vector4* out, const Vector4& in) { Transform4(out, in, kGeneral); }},
      {"Normalize4", [](Vector4* out, const Vector4& in) { Normalize4(out, in); }},
      {"Normalize3", [](Vector4* out, const Vector4& in) { Normalize3(out, in); }},
      {"Scale4", [](Vector4* out, const Vector4& in) { Scale4(out, in, 2.5f); }},
      {"Cross3 (out is a)", [&b](Vector4* out, const Vector4& in) { Cross3(out, in, b); }},
      {"Cross3 (out is b)", [&b](Vector4* out, const Vector4& in) { Cross3(out, b, in); }},
  };
  for (const VectorRow& row : vector_rows) {
    SCOPED_TRACE(row.name);
    // Starts as a copy of the input because Normalize3 and Cross3 keep the output's w. Any other w
    // here would differ from the aliased run's 4 without an aliasing error.
    Vector4 separate = a;
    row.apply(&separate, a);
    Vector4 aliased = a;
    // The output pointer and the const reference name the same object, so a component written too
    // early changes what the operation reads next. Both runs do the same arithmetic, hence the
    // tolerance of 0.
    row.apply(&aliased, aliased);
    ExpectVectorNear(separate, aliased, 0);
  }

  {
    SCOPED_TRACE("Normalize3 on Vector3");
    Vector3 v(2, 3, 6);
    Normalize3(&v, v);
    EXPECT_NEAR(2.0f / 7, v.x, kTolerance);
    EXPECT_NEAR(6.0f / 7, v.z, kTolerance);
  }
  {
    SCOPED_TRACE("Cross3 on Vector3");
    Vector3 v(1, 2, 3);
    // Storing x = -3 before computing y would give y = 3 * 4 - (-3) * 6 = 30 instead of 6.
    Cross3(&v, v, Vector3(4, 5, 6));
    EXPECT_EQ(-3.0f, v.x);
    EXPECT_EQ(6.0f, v.y);
    EXPECT_EQ(-3.0f, v.z);
  }

  // Differs from kGeneral so that each operand position can be aliased on its own; the third row
  // below aliases both at once by squaring the matrix.
  const Matrix other{{{1, 2, 0, 0}, {0, 1, 3, 0}, {4, 0, 1, 0}, {1, 1, 1, 1}}};
  struct MatrixRow {
    const char* name;
    std::function<void(Matrix* out, const Matrix& in)> apply;
  };
  const MatrixRow matrix_rows[] = {
      {"MatrixMultiply (out is a)",
       [&other](Matrix* out, const Matrix& in) { MatrixMultiply(out, in, other); }},
      {"MatrixMultiply (out is b)",
       [&other](Matrix* out, const Matrix& in) { MatrixMultiply(out, other, in); }},
      {"MatrixMultiply (out is a and b)",
       [](Matrix* out, const Matrix& in) { MatrixMultiply(out, in, in); }},
      {"MatrixInvert", [](Matrix* out, const Matrix& in) { MatrixInvert(out, nullptr, in); }},
  };
  for (const MatrixRow& row : matrix_rows) {
    SCOPED_TRACE(row.name);
    Matrix separate = kGeneral;
    row.apply(&separate, kGeneral);
    Matrix aliased = kGeneral;
    row.apply(&aliased, aliased);
    ExpectMatrixNear(separate, aliased, 0);
  }
}

}  // namespace
