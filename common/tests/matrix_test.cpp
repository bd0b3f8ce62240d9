/*
 * Checks the matrix builders and operations by their effect on points and, where a formula is
 * known, element by element. Matrices are column-major and act on column vectors: the element at
 * row r, column c is m[4 * c + r], and a translation sits in floats 12 to 14. Identity,
 * Translation, Transform and ExpectMatrixNear are written out here, apart from the code under
 * test, so that an error there cannot hide in the expected values.
 */
#include "matrix.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

constexpr float kTol = 1e-5f;
// Degrees to radians, pi / 180: the builders take degrees, std::sin, std::cos and std::tan take
// radians.
constexpr float kDeg = 0.017453292f;

Mat44 Identity() {
  Mat44 m{};
  m.m[0] = m.m[5] = m.m[10] = m.m[15] = 1.0f;
  return m;
}

Mat44 Translation(float x, float y, float z) {
  Mat44 m = Identity();
  m.m[12] = x;
  m.m[13] = y;
  m.m[14] = z;
  return m;
}

// m * (x, y, z, w) as a column vector.
void Transform(const Mat44 &m, const float in[4], float out[4]) {
  for (int r = 0; r < 4; ++r)
    out[r] = m.m[r] * in[0] + m.m[4 + r] * in[1] + m.m[8 + r] * in[2] + m.m[12 + r] * in[3];
}

// A tolerance of 0 asks for equal values, though -0 still passes as 0.
void ExpectMatrixNear(const Mat44 &expected, const Mat44 &actual, float tol, const char *note) {
  for (int i = 0; i < 16; ++i)
    EXPECT_NEAR(expected.m[i], actual.m[i], tol) << note << ": float " << i;
}

TEST(Mat44RotationEuler, MapsAxesAsRzRxRyOfMinusY) {
  struct Case {
    float x, y, z;
    float in[3];
    float out[3];
    const char *note;
  } cases[] = {
      {0, 0, 0, {1, 2, 3}, {1, 2, 3}, "no rotation"},
      {0, 90, 0, {1, 0, 0}, {0, 0, 1}, "y turns x towards +z (Ry of -y)"},
      {0, 90, 0, {0, 0, 1}, {-1, 0, 0}, "y turns z towards -x"},
      {90, 0, 0, {0, 1, 0}, {0, 0, 1}, "x turns y towards +z"},
      {0, 0, 90, {1, 0, 0}, {0, 1, 0}, "z turns x towards +y"},
      // Ry(-y) first, then Rx, then Rz: (1,0,0) -> (0,0,1) -> (0,-1,0) -> (1,0,0).
      {90, 90, 90, {1, 0, 0}, {1, 0, 0}, "order of the three rotations"},
  };
  for (const Case &c : cases) {
    Mat44 m;
    m.Mat44RotationEuler(c.x, c.y, c.z);
    const float in[4] = {c.in[0], c.in[1], c.in[2], 1.0f};
    float out[4];
    Transform(m, in, out);
    for (int i = 0; i < 3; ++i)
      EXPECT_NEAR(c.out[i], out[i], kTol) << c.note << ": component " << i;
    EXPECT_FLOAT_EQ(1.0f, out[3]) << c.note;
    // The bottom row and the translation column: a pure rotation leaves them zero, and this is
    // compared without tolerance.
    for (int i : {3, 7, 11, 12, 13, 14})
      EXPECT_EQ(0.0f, m.m[i]) << c.note << ": float " << i;
    EXPECT_EQ(1.0f, m.m[15]) << c.note;
  }
}

// Row 2 of Rz * Rx * Ry(-y) is (cos x sin y, sin x, cos x cos y). Rz does not touch that row, so
// floats 6 and 10 can be predicted from x and y alone, whatever z is.
TEST(Mat44RotationEuler, ElementsForGeneralAngles) {
  const float angles[][3] = {{30, 45, 60}, {-20, 110, 5}, {170, -75, -130}};
  for (const auto &a : angles) {
    Mat44 m;
    m.Mat44RotationEuler(a[0], a[1], a[2]);
    EXPECT_NEAR(std::sin(a[0] * kDeg), m.m[6], kTol) << a[0] << "," << a[1] << "," << a[2];
    EXPECT_NEAR(std::cos(a[0] * kDeg) * std::cos(a[1] * kDeg), m.m[10], kTol)
        << a[0] << "," << a[1] << "," << a[2];
  }
}

TEST(Mat44Perspective, InfiniteFarPlane) {
  const float eps = 0.00001f, zNear = 1.0f, aspect = 1.5f;
  Mat44 m;
  // A far distance of -1 selects the infinite projection. At distance d the depth after the divide
  // is (1 - eps) - (2 - eps) * zNear / d: -1 on the near plane, and approaching 1 - eps far away,
  // so eps keeps distant points just inside the clip edge.
  m.Mat44Perspective(60, aspect, zNear, -1, eps);
  const float f = 1.0f / std::tan(30 * kDeg);
  Mat44 expected{};
  expected.m[0] = f / aspect;
  expected.m[5] = f;
  expected.m[10] = eps - 1.0f;
  expected.m[11] = -1.0f;
  expected.m[14] = (eps - 2.0f) * zNear;
  ExpectMatrixNear(expected, m, 1e-6f, "(60, 1.5, 1, -1, 1e-5)");
}

TEST(Mat44Perspective, FiniteFarPlaneMapsNearAndFarToClipEdges) {
  const struct {
    float fovy, aspect, zNear, zFar;
  } cases[] = {{90, 2, 1, 101}, {60, 16.0f / 9, 0.5f, 1000}, {45, 1, 10, 20}};
  for (const auto &c : cases) {
    Mat44 m;
    // The last argument must have no effect with a finite far plane: 0.001 added to float 10 would
    // exceed the tolerance below. For (90, 2, 1, 101), f is 1, float 0 is 0.5, float 10 is -1.02
    // and float 14 is -2.02.
    m.Mat44Perspective(c.fovy, c.aspect, c.zNear, c.zFar, 0.001f);
    const float f = 1.0f / std::tan(c.fovy * 0.5f * kDeg);
    EXPECT_NEAR(f / c.aspect, m.m[0], 1e-5f);
    EXPECT_NEAR(f, m.m[5], 1e-5f);
    EXPECT_EQ(-1.0f, m.m[11]);
    EXPECT_EQ(0.0f, m.m[15]);
    EXPECT_NEAR(-(c.zFar + c.zNear) / (c.zFar - c.zNear), m.m[10], 1e-5f);
    EXPECT_NEAR(-2 * c.zFar * c.zNear / (c.zFar - c.zNear), m.m[14], 1e-4f);
    // Depth after the divide: -1 on the near plane, +1 on the far plane.
    for (float z : {c.zNear, c.zFar}) {
      // The camera looks along -z, so a point at distance z has the coordinate -z. Float 11 then
      // makes w equal to z: at 101 the depth is (103.02 - 2.02) / 101 = 1.
      const float in[4] = {0, 0, -z, 1};
      float out[4];
      Transform(m, in, out);
      EXPECT_NEAR(z == c.zNear ? -1.0f : 1.0f, out[2] / out[3], 1e-4f)
          << "fovy " << c.fovy << " z " << z;
    }
  }
}

TEST(Mat44Ortho, MatchesGlOrtho) {
  Mat44 m;
  // Bottom is 480 and top 0, which makes the y scale negative: pixel row 0 maps to +1 and row 480
  // to -1.
  m.Mat44Ortho(0, 640, 480, 0, -1, 1);  // screen pixels, y down
  const Mat44 expected = {{2.0f / 640, 0, 0, 0,  //
                           0, -2.0f / 480, 0, 0,  //
                           0, 0, -1, 0,           //
                           -1, 1, 0, 1}};
  ExpectMatrixNear(expected, m, 1e-7f, "(0, 640, 480, 0, -1, 1)");

  // An off-centre box gives every axis an offset. For x the width is 8, so the scale is 2 / 8 =
  // 0.25 and the offset -(6 - 2) / 8 = -0.5.
  m.Mat44Ortho(-2, 6, -1, 3, 1, 5);
  const Mat44 expected2 = {{0.25f, 0, 0, 0,  //
                            0, 0.5f, 0, 0,   //
                            0, 0, -0.5f, 0,  //
                            -0.5f, -0.5f, -1.5f, 1}};
  ExpectMatrixNear(expected2, m, 1e-7f, "(-2, 6, -1, 3, 1, 5)");
}

// A view matrix moves the eye to the origin and keeps lengths, so the target must land on the -z
// axis at its true distance. The third case looks almost straight down and therefore takes -z as
// up, since y would be nearly parallel to the view.
TEST(Mat44LookAt, EyeToOriginTargetOnMinusZ) {
  const struct {
    float eye[3], target[3], up[3];
  } cases[] = {
      {{0, 0, 5}, {0, 0, 0}, {0, 1, 0}},
      {{1, 2, 3}, {-4, 0, 7}, {0, 1, 0}},
      {{0, 10, 0.01f}, {0, 0, 0}, {0, 0, -1}},
  };
  for (const auto &c : cases) {
    Mat44 m;
    m.Mat44LookAt(c.eye, c.target, c.up);
    const float dx = c.target[0] - c.eye[0], dy = c.target[1] - c.eye[1],
                dz = c.target[2] - c.eye[2];
    const float distance = std::sqrt(dx * dx + dy * dy + dz * dz);
    const float eye[4] = {c.eye[0], c.eye[1], c.eye[2], 1};
    const float target[4] = {c.target[0], c.target[1], c.target[2], 1};
    float out[4];
    Transform(m, eye, out);
    for (int i = 0; i < 3; ++i)
      EXPECT_NEAR(0.0f, out[i], 1e-4f) << "eye component " << i;
    Transform(m, target, out);
    EXPECT_NEAR(0.0f, out[0], 1e-4f);
    EXPECT_NEAR(0.0f, out[1], 1e-4f);
    EXPECT_NEAR(-distance, out[2], 1e-4f);
    EXPECT_EQ(0.0f, m.m[3]);
    EXPECT_EQ(0.0f, m.m[7]);
    EXPECT_EQ(0.0f, m.m[11]);
    EXPECT_EQ(1.0f, m.m[15]);
  }

  // The simplest case, whole: identity rotation, translation -5 along z.
  const float eye[3] = {0, 0, 5}, target[3] = {0, 0, 0}, up[3] = {0, 1, 0};
  Mat44 m;
  m.Mat44LookAt(eye, target, up);
  ExpectMatrixNear(Translation(0, 0, -5), m, 1e-7f, "eye (0,0,5)");
}

// With up parallel to the view the cross product is zero. Rows 0 and 1 must then stay zero;
// dividing by the zero length would give NaN, which fails EXPECT_EQ. The result has no inverse.
TEST(Mat44LookAt, UpAlongViewDirectionGivesZeroSideAxis) {
  const float eye[3] = {0, 5, 0}, target[3] = {0, 0, 0}, up[3] = {0, 1, 0};
  Mat44 m;
  m.Mat44LookAt(eye, target, up);
  for (int i : {0, 4, 8, 1, 5, 9, 12, 13})
    EXPECT_EQ(0.0f, m.m[i]) << "float " << i;
  EXPECT_FLOAT_EQ(1.0f, m.m[6]);  // z axis (0, 1, 0) still in row 2
  EXPECT_FLOAT_EQ(-5.0f, m.m[14]);
}

TEST(Mat44Inverse, InverseTimesMatrixIsIdentity) {
  Mat44 rotation, translated, perspective, ortho;
  rotation.Mat44RotationEuler(30, -45, 100);
  // The product goes into the argument: translated = rotation * Translation, which moves a point
  // first and then turns it.
  rotation.Mat44Multiply(translated, Translation(3, -7, 12));
  perspective.Mat44Perspective(60, 1.3f, 1, 100, 0);
  ortho.Mat44Ortho(-2, 6, -1, 3, 1, 5);
  const Mat44 general = {{2, 1, 0, 3, 0, -1, 4, 1, 5, 2, 1, 0, 1, 0, 2, 6}};
  const struct {
    Mat44 m;
    const char *note;
  } cases[] = {{Identity(), "identity"},
               {translated, "rotation and translation"},
               {perspective, "perspective"},
               {ortho, "ortho"},
               {general, "general, nothing zero on the diagonal of the result"}};
  for (const auto &c : cases) {
    Mat44 inverse = c.m;
    Mat44 &result = inverse.Mat44Inverse();
    // The inverse replaces the matrix itself and the call returns a reference to it, so the loop
    // works on a copy.
    EXPECT_EQ(&inverse, &result);
    Mat44 product;
    // Both orders are tried, as the inverse has to cancel the matrix from the left and from the
    // right.
    inverse.Mat44Multiply(product, c.m);
    ExpectMatrixNear(Identity(), product, 1e-4f, c.note);
    c.m.Mat44Multiply(product, inverse);
    ExpectMatrixNear(Identity(), product, 1e-4f, c.note);
  }
}

// Callers get no failure signal for a matrix without an inverse, just an exact identity. The
// inputs are all zero, have columns 0 and 1 equal, or have row 2 zero.
TEST(Mat44Inverse, SingularMatrixBecomesIdentity) {
  Mat44 zero{};
  Mat44 twoEqualColumns = {{1, 2, 3, 4, 1, 2, 3, 4, 0, 1, 0, 1, 5, 6, 7, 8}};
  Mat44 zeroRow = Identity();
  zeroRow.m[2] = zeroRow.m[6] = zeroRow.m[10] = zeroRow.m[14] = 0;
  for (Mat44 *m : {&zero, &twoEqualColumns, &zeroRow}) {
    m->Mat44Inverse();
    ExpectMatrixNear(Identity(), *m, 0.0f, "singular");
  }
}

TEST(Mat44Multiply, LeftOperandAppliesLast) {
  Mat44 rotateZ;
  rotateZ.Mat44RotationEuler(0, 0, 90);
  const Mat44 translate = Translation(10, 0, 0);
  const float point[4] = {1, 0, 0, 1};
  float out[4];

  Mat44 tr;
  // The point goes (1, 0) -> (0, 1) -> (10, 1) here; in the other order below it goes (1, 0) ->
  // (11, 0) -> (0, 11).
  Mat44 &returned = translate.Mat44Multiply(tr, rotateZ);  // rotate, then translate
  EXPECT_EQ(&tr, &returned);
  Transform(tr, point, out);
  EXPECT_NEAR(10.0f, out[0], kTol);
  EXPECT_NEAR(1.0f, out[1], kTol);

  Mat44 rt;
  rotateZ.Mat44Multiply(rt, translate);  // translate, then rotate
  Transform(rt, point, out);
  EXPECT_NEAR(0.0f, out[0], kTol);
  EXPECT_NEAR(11.0f, out[1], kTol);

  // Element formula on matrices without symmetry.
  Mat44 a, b, dst;
  // Small whole numbers keep the float sums exact, so EXPECT_EQ is fair. b repeats -2, 0, 2, -1,
  // 1; the element at row 0, column 0 is 1 * -2 + 5 * 0 + 9 * 2 + 13 * -1 = 3.
  for (int i = 0; i < 16; ++i) {
    a.m[i] = static_cast<float>(i + 1);
    b.m[i] = static_cast<float>((i * 7) % 5 - 2);
  }
  a.Mat44Multiply(dst, b);
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) {
      float sum = 0;
      for (int k = 0; k < 4; ++k)
        sum += a.m[4 * k + r] * b.m[4 * c + k];
      EXPECT_EQ(sum, dst.m[4 * c + r]) << "row " << r << " column " << c;
    }

  // dst aliasing an operand still gets the product.
  Mat44 alias = a;
  // Writing straight into dst would overwrite elements of the left operand that later sums still
  // read.
  alias.Mat44Multiply(alias, b);
  ExpectMatrixNear(dst, alias, 0.0f, "dst is the left operand");
}

TEST(MatrixHelpers, CopyAndTranspose) {
  Mat44 src, dst{};
  // Sixteen different values, so that an element in the wrong place shows: src.m[1] must arrive in
  // dst.m[4].
  for (int i = 0; i < 16; ++i)
    src.m[i] = static_cast<float>(i);
  EXPECT_EQ(&dst, NYX5_TransposeMatrix(&dst, &src));
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c)
      EXPECT_EQ(src.m[4 * r + c], dst.m[4 * c + r]);

  Mat44 inPlace = src;
  // Source and destination are the same matrix, so a plain element-by-element copy would lose half
  // of each swapped pair.
  NYX5_TransposeMatrix(&inPlace, &inPlace);
  ExpectMatrixNear(dst, inPlace, 0.0f, "in place");

  Mat44 copy{};
  EXPECT_EQ(&copy, NYX5_CopyMatrix(&copy, &src));
  ExpectMatrixNear(src, copy, 0.0f, "copy");
}

} // namespace
