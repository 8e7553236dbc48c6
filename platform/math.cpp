/*
 * Builds and combines rotations and row-vector transforms in float. Quaternions come from
 * half-angle sines and cosines, combine by the Hamilton product and rotate a vector as q v q*.
 * toMatrix gives the matching row-vector matrix, and matrix products multiply rows by columns.
 */
#include "platform/math.h"

namespace s3d {

Quaternion Quaternion::RollPitchYaw(double roll, double pitch, double yaw) {
  // A quaternion stores half the turn angle, so each angle is halved before taking its sine and
  // cosine.
  const float r = static_cast<float>(roll) * 0.5f;
  const float p = static_cast<float>(pitch) * 0.5f;
  const float y = static_cast<float>(yaw) * 0.5f;
  const float sr = std::sin(r), cr = std::cos(r);
  const float sp = std::sin(p), cp = std::cos(p);
  const float sy = std::sin(y), cy = std::cos(y);
  Quaternion q;
  q.x = sp * cy * cr + cp * sy * sr;
  q.y = cp * sy * cr - sp * cy * sr;
  q.z = cp * cy * sr - sp * sy * cr;
  q.w = cp * cy * cr + sp * sy * sr;
  return q;
}

Quaternion Quaternion::RotateY(double angle) {
  const float half = static_cast<float>(angle) * 0.5f;
  // RotateY(Pi) makes half equal to Pi/2, giving about (0, 1, 0, 0), a half turn about y.
  return {0.0f, std::sin(half), 0.0f, std::cos(half)};
}

Quaternion operator*(const Quaternion& a, const Quaternion& b) {
  Quaternion q;
  q.x = a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y;
  q.y = a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x;
  q.z = a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w;
  q.w = a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z;
  return q;
}

Float3 Quaternion::rotate(const Float3& v) const {
  // The vector becomes a pure quaternion with w 0, and the w of the result is dropped.
  const Quaternion p{v.x, v.y, v.z, 0.0f};
  const Quaternion r = (*this * p) * conjugate();
  return {r.x, r.y, r.z};
}

Mat4x4 Quaternion::toMatrix() const {
  const float xx = x * x, yy = y * y, zz = z * z;
  const float xy = x * y, xz = x * z, yz = y * z;
  const float wx = w * x, wy = w * y, wz = w * z;
  Mat4x4 r;
  r.m[0][0] = 1.0f - 2.0f * (yy + zz);
  r.m[0][1] = 2.0f * (xy + wz);
  r.m[0][2] = 2.0f * (xz - wy);
  r.m[1][0] = 2.0f * (xy - wz);
  r.m[1][1] = 1.0f - 2.0f * (xx + zz);
  r.m[1][2] = 2.0f * (yz + wx);
  r.m[2][0] = 2.0f * (xz + wy);
  r.m[2][1] = 2.0f * (yz - wx);
  r.m[2][2] = 1.0f - 2.0f * (xx + yy);
  return r;
}

Mat4x4 Mat4x4::Translation(const Float3& t) {
  Mat4x4 r;
  // With row vectors, the translation sits in the bottom row and is added through a point's w of
  // 1.
  r.m[3][0] = t.x;
  r.m[3][1] = t.y;
  r.m[3][2] = t.z;
  return r;
}

Float3 Mat4x4::transformPoint(const Float3& p) const {
  const float v[4] = {p.x, p.y, p.z, 1.0f};
  float out[4] = {0, 0, 0, 0};
  // Each output column c sums v[k] * m[k][c], which is the row vector times the matrix.
  for (int c = 0; c < 4; ++c)
    for (int k = 0; k < 4; ++k) out[c] += v[k] * m[k][c];
  return {out[0], out[1], out[2]};
}

Mat4x4 operator*(const Mat4x4& a, const Mat4x4& b) {
  Mat4x4 r;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      float s = 0.0f;
      for (int k = 0; k < 4; ++k) s += a.m[i][k] * b.m[k][j];
      r.m[i][j] = s;
    }
  return r;
}

}  // namespace s3d
