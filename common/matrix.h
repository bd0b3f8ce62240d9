// 4x4 matrices of the graphics library, OpenGL conventions: 16 floats in
// column-major order (element (row r, column c) is m[4c + r]), translation in
// m[12], m[13], m[14], column vectors multiplied on the right. Angles are in
// degrees. Plain values: nothing is allocated.
#pragma once

struct Mat44 {
  float m[16];

  // Each operation overwrites this matrix (the one operated on) and returns it.

  // Perspective projection (gluPerspective), fovy in degrees. far == -1
  // exactly selects an infinite far plane; epsilon then keeps the depth of
  // points at infinity just inside the clip volume.
  Mat44 &Mat44Perspective(float fovy, float aspect, float zNear, float zFar, float epsilon);

  // Orthographic projection (glOrtho).
  Mat44 &Mat44Ortho(float left, float right, float bottom, float top, float zNear, float zFar);

  // View matrix (gluLookAt); eye, target and up are x, y, z. A degenerate axis
  // (eye == target, or up parallel to the view direction) becomes (0, 0, 0).
  Mat44 &Mat44LookAt(const float eye[3], const float target[3], const float up[3]);

  // Rotation Rz(z) * Rx(x) * Ry(-y), degrees; no translation.
  Mat44 &Mat44RotationEuler(float x, float y, float z);

  // dst = this * b (element (r, c) = sum over k of this(r, k) b(k, c)).
  // Callers pass a third matrix as dst; passing this or b is still safe.
  Mat44 &Mat44Multiply(Mat44 &dst, const Mat44 &b) const;

  // Inverts this matrix in place; a singular matrix (determinant exactly 0)
  // becomes the identity.
  Mat44 &Mat44Inverse();
};

// Copies the 16 floats; returns dst.
Mat44 *NYX5_CopyMatrix(Mat44 *dst, const Mat44 *src);

// dst = transpose(src); returns dst. dst == src is safe.
Mat44 *NYX5_TransposeMatrix(Mat44 *dst, const Mat44 *src);
