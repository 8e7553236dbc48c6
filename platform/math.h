// Vectors, colours, quaternions and matrices with DirectXMath conventions:
// quaternions are four floats (x, y, z, w), matrices hold floats and act on row vectors.
#pragma once

#include <cmath>

#include "platform/types.h"

namespace s3d {

struct Vec2 {
  double x = 0, y = 0;
  friend bool operator==(const Vec2&, const Vec2&) = default;
};

struct Vec3 {
  double x = 0, y = 0, z = 0;
  friend bool operator==(const Vec3&, const Vec3&) = default;
  Vec3 operator+(const Vec3& o) const { return {x + o.x, y + o.y, z + o.z}; }
  Vec3 operator-(const Vec3& o) const { return {x - o.x, y - o.y, z - o.z}; }
  Vec3 operator*(double s) const { return {x * s, y * s, z * s}; }
};

struct Float2 {
  float x = 0, y = 0;
  friend bool operator==(const Float2&, const Float2&) = default;
};

struct Float3 {
  float x = 0, y = 0, z = 0;
  friend bool operator==(const Float3&, const Float3&) = default;
};

struct Point {
  int32 x = 0, y = 0;
  friend bool operator==(const Point&, const Point&) = default;
};

// Colour of four doubles in 0 to 1.
struct ColorF {
  double r = 1, g = 1, b = 1, a = 1;
  constexpr ColorF() = default;
  constexpr ColorF(double rr, double gg, double bb, double aa = 1.0) : r(rr), g(gg), b(bb), a(aa) {}
  constexpr explicit ColorF(double grey, double aa = 1.0) : r(grey), g(grey), b(grey), a(aa) {}
  friend bool operator==(const ColorF&, const ColorF&) = default;
};

// Byte colour. From a ColorF each channel at or above 1 gives 255, at or below 0 gives 0,
// otherwise int(c * 255 + 0.5).
struct Color {
  uint8 r = 255, g = 255, b = 255, a = 255;
  constexpr Color() = default;
  constexpr Color(uint8 rr, uint8 gg, uint8 bb, uint8 aa = 255) : r(rr), g(gg), b(bb), a(aa) {}
  explicit Color(const ColorF& c) : r(toByte(c.r)), g(toByte(c.g)), b(toByte(c.b)), a(toByte(c.a)) {}
  friend bool operator==(const Color&, const Color&) = default;
  static uint8 toByte(double c) {
    if (c >= 1.0) return 255;
    if (!(c > 0.0)) return 0;  // also NaN, whose cast would be undefined
    return static_cast<uint8>(static_cast<int>(c * 255.0 + 0.5));
  }
};

constexpr double Pi = 3.141592653589793;

inline double Radians(double degrees) { return degrees * 0.017453292519943295; }

struct Mat4x4;

struct alignas(16) Quaternion {
  float x = 0, y = 0, z = 0, w = 1;
  friend bool operator==(const Quaternion&, const Quaternion&) = default;

  static Quaternion Identity() { return {}; }
  // Turns by roll about z first, then pitch about x, then yaw about y (angles rounded to float).
  static Quaternion RollPitchYaw(double roll, double pitch, double yaw);
  static Quaternion RotateY(double angle);

  Quaternion conjugate() const { return {-x, -y, -z, w}; }
  // q v q*, in floats.
  Float3 rotate(const Float3& v) const;
  // Rotation matrix for row vectors: p * toMatrix() is p rotated by this quaternion.
  Mat4x4 toMatrix() const;
};

// Hamilton product a ⊗ b: the rotation by the result applies b first, then a.
Quaternion operator*(const Quaternion& a, const Quaternion& b);

struct alignas(16) Mat4x4 {
  float m[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};

  static Mat4x4 Identity() { return {}; }
  static Mat4x4 Translation(const Float3& t);
  // Row-vector transform of a point (w = 1).
  Float3 transformPoint(const Float3& p) const;
};

// A * B applies A first, then B (row vectors).
Mat4x4 operator*(const Mat4x4& a, const Mat4x4& b);

inline Float3 ToFloat3(const Vec3& v) {
  return {static_cast<float>(v.x), static_cast<float>(v.y), static_cast<float>(v.z)};
}
inline Vec3 ToVec3(const Float3& v) { return {v.x, v.y, v.z}; }

}  // namespace s3d
