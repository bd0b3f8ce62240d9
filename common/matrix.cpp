/*
 * Builds projection, view and rotation matrices, and multiplies, inverts, transposes and copies
 * them. The builders set all 16 elements, so nothing of the earlier contents survives, and they
 * return the matrix so that calls can be chained. Multiplication, inversion and transposition read
 * from or write to local arrays, so that no element is overwritten while it is still needed.
 */
#include "matrix.h"

#include <cmath>
#include <cstring>

namespace {

constexpr float kDegToRad = 0.017453292f;

// Element (row r, column c) of a column-major 4x4 array.
inline float &At(float *m, int r, int c) { return m[4 * c + r]; }
inline float At(const float *m, int r, int c) { return m[4 * c + r]; }

void SetIdentity(float *m) {
  std::memset(m, 0, 16 * sizeof(float));
  m[0] = m[5] = m[10] = m[15] = 1.0f;
}

// Normalised copy of v; a vector of length 0 gives (0, 0, 0).
void Normalise(float out[3], const float v[3]) {
  const float length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  if (length == 0.0f) {
    out[0] = out[1] = out[2] = 0.0f;
    return;
  }
  out[0] = v[0] / length;
  out[1] = v[1] / length;
  out[2] = v[2] / length;
}

void Cross(float out[3], const float a[3], const float b[3]) {
  out[0] = a[1] * b[2] - a[2] * b[1];
  out[1] = a[2] * b[0] - a[0] * b[2];
  out[2] = a[0] * b[1] - a[1] * b[0];
}

float Dot(const float a[3], const float b[3]) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// out = a * b for row-major 3x3 arrays (out distinct from a and b).
void Multiply3(float out[3][3], const float a[3][3], const float b[3][3]) {
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c)
      out[r][c] = a[r][0] * b[0][c] + a[r][1] * b[1][c] + a[r][2] * b[2][c];
}

// Cofactor of element (r, c): the signed determinant of the 3x3 minor left
// when row r and column c are removed.
float Cofactor(const float *m, int r, int c) {
  // The three indices that remain: for r = 1, rows holds 0, 2, 3.
  int rows[3], cols[3];
  for (int i = 0, n = 0; i < 4; ++i)
    if (i != r)
      rows[n++] = i;
  for (int i = 0, n = 0; i < 4; ++i)
    if (i != c)
      cols[n++] = i;
  auto e = [&](int i, int j) { return At(m, rows[i], cols[j]); };
  const float minor = e(0, 0) * (e(1, 1) * e(2, 2) - e(1, 2) * e(2, 1)) -
                      e(0, 1) * (e(1, 0) * e(2, 2) - e(1, 2) * e(2, 0)) +
                      e(0, 2) * (e(1, 0) * e(2, 1) - e(1, 1) * e(2, 0));
  return ((r + c) & 1) ? -minor : minor;
}

} // namespace

Mat44 &Mat44::Mat44Perspective(float fovy, float aspect, float zNear, float zFar, float epsilon) {
  // A fovy of 90 gives tan(45 degrees) = 1, so f is 1; an aspect of 2 then makes m[0] 0.5.
  const float f = 1.0f / std::tan(fovy * kDegToRad * 0.5f);
  std::memset(m, 0, sizeof m);
  m[0] = f / aspect;
  m[5] = f;
  // Makes the clip-space w equal to -z, the distance in front of the eye, so the later divide by w
  // shrinks distant points.
  m[11] = -1.0f;
  if (zFar == -1.0f) {
    // The limit of the finite formulas as zFar grows, shifted by epsilon. The near plane still
    // maps to depth -1, while infinity maps to 1 - epsilon: 0.999 for an epsilon of 0.001.
    m[10] = epsilon - 1.0f;
    m[14] = (epsilon - 2.0f) * zNear;
  } else {
    // Maps the near plane to depth -1 and the far plane to 1, so the two must differ. With near 1
    // and far 3, m[10] is -2 and m[14] is -3; a point at z = -3 gets (6 - 3) / 3 = 1.
    m[10] = -(zFar + zNear) / (zFar - zNear);
    m[14] = -2.0f * zFar * zNear / (zFar - zNear);
  }
  return *this;
}

Mat44 &Mat44::Mat44Ortho(float left, float right, float bottom, float top, float zNear,
                         float zFar) {
  std::memset(m, 0, sizeof m);
  // Scale and offset together map each range to -1..1: left 0 and right 800 give m[0] = 0.0025 and
  // m[12] = -1, so x = 800 lands on 1.
  m[0] = 2.0f / (right - left);
  m[5] = 2.0f / (top - bottom);
  m[10] = -2.0f / (zFar - zNear);
  m[12] = -(right + left) / (right - left);
  m[13] = -(top + bottom) / (top - bottom);
  m[14] = -(zFar + zNear) / (zFar - zNear);
  m[15] = 1.0f;
  return *this;
}

Mat44 &Mat44::Mat44LookAt(const float eye[3], const float target[3], const float up[3]) {
  // Points from the target to the eye, because the camera looks along its negative z axis.
  const float back[3] = {eye[0] - target[0], eye[1] - target[1], eye[2] - target[2]};
  float z[3], x[3], y[3], side[3];
  Normalise(z, back);
  Cross(side, up, z);
  // up need be neither of unit length nor perpendicular to z, so side is normalised; y needs no
  // such step, being the cross product of two perpendicular unit vectors.
  Normalise(x, side);
  Cross(y, z, x);
  const float *axes[3] = {x, y, z};
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c)
      At(m, r, c) = axes[r][c];
    At(m, 3, r) = 0.0f;
    // Moves the eye to the origin: an eye at (0, 0, 5) looking at the origin gets -5 in m[14].
    At(m, r, 3) = -Dot(axes[r], eye);
  }
  m[15] = 1.0f;
  return *this;
}

Mat44 &Mat44::Mat44RotationEuler(float x, float y, float z) {
  const float ax = x * kDegToRad, ay = -y * kDegToRad, az = z * kDegToRad;
  const float sx = std::sin(ax), cx = std::cos(ax);
  const float sy = std::sin(ay), cy = std::cos(ay);
  const float sz = std::sin(az), cz = std::cos(az);
  const float rx[3][3] = {{1, 0, 0}, {0, cx, -sx}, {0, sx, cx}};
  const float ry[3][3] = {{cy, 0, sy}, {0, 1, 0}, {-sy, 0, cy}};
  const float rz[3][3] = {{cz, -sz, 0}, {sz, cz, 0}, {0, 0, 1}};
  float rxy[3][3], r[3][3];
  // With column vectors the rightmost factor acts first: a point turns about y, then x, then z.
  // Rotations do not commute, so the order matters.
  Multiply3(rxy, rx, ry);
  Multiply3(r, rz, rxy);
  SetIdentity(m);
  for (int row = 0; row < 3; ++row)
    for (int col = 0; col < 3; ++col)
      At(m, row, col) = r[row][col];
  return *this;
}

Mat44 &Mat44::Mat44Multiply(Mat44 &dst, const Mat44 &b) const {
  // Built in a local so that a caller passing this or b as dst still gets
  // the product rather than a half-overwritten operand.
  float out[16];
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c)
      At(out, r, c) = At(m, r, 0) * At(b.m, 0, c) + At(m, r, 1) * At(b.m, 1, c) +
                      At(m, r, 2) * At(b.m, 2, c) + At(m, r, 3) * At(b.m, 3, c);
  std::memcpy(dst.m, out, sizeof out);
  return dst;
}

Mat44 &Mat44::Mat44Inverse() {
  float src[16];
  std::memcpy(src, m, sizeof src);
  float cofactors[16];
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c)
      At(cofactors, r, c) = Cofactor(src, r, c);
  // Expands the determinant down column 0, reusing the cofactors already computed.
  const float det = At(src, 0, 0) * At(cofactors, 0, 0) + At(src, 1, 0) * At(cofactors, 1, 0) +
                    At(src, 2, 0) * At(cofactors, 2, 0) + At(src, 3, 0) * At(cofactors, 3, 0);
  if (det == 0.0f) {
    SetIdentity(m);
    return *this;
  }
  const float invDet = 1.0f / det;
  // Inverse = adjugate / det; the adjugate is the transposed cofactor matrix.
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c)
      At(m, r, c) = At(cofactors, c, r) * invDet;
  return *this;
}

Mat44 *NYX5_CopyMatrix(Mat44 *dst, const Mat44 *src) {
  std::memcpy(dst->m, src->m, sizeof dst->m);
  return dst;
}

Mat44 *NYX5_TransposeMatrix(Mat44 *dst, const Mat44 *src) {
  float in[16];
  std::memcpy(in, src->m, sizeof in);  // safe even when dst == src
  // in[4 * r + c] is the source's element (c, r), so a translation in 12, 13, 14 ends up in 3, 7,
  // 11.
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c)
      dst->m[4 * c + r] = in[4 * r + c];
  return dst;
}
