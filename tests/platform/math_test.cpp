/*
 * Checks the float rotation maths that part transforms rely on. RollPitchYaw must reproduce exact
 * float formulas and turn about z, then x, then y. The quaternion product applies its right factor
 * first, while the Mat4x4 product applies its left factor first, with row vectors. Further tests
 * cover 16-byte alignment of quaternion-holding records in arrays, Color's clamping conversion,
 * the degree factor, and Stopwatch. Stopwatch is driven by a millisecond source that the
 * ControlledClock fixture installs in SetUp and removes in TearDown.
 */
#include "platform/math.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "platform/clock.h"
#include "platform/stopwatch.h"
#include "platform/string.h"

namespace {

using s3d::Float3;
using s3d::Mat4x4;
using s3d::Quaternion;

// Each component must lie within 1e-6.
void expectQuat(const Quaternion& q, float x, float y, float z, float w) {
  EXPECT_NEAR(q.x, x, 1e-6f);
  EXPECT_NEAR(q.y, y, 1e-6f);
  EXPECT_NEAR(q.z, z, 1e-6f);
  EXPECT_NEAR(q.w, w, 1e-6f);
}

void expectFloat3(const Float3& v, float x, float y, float z, float tolerance = 1e-6f) {
  EXPECT_NEAR(v.x, x, tolerance);
  EXPECT_NEAR(v.y, y, tolerance);
  EXPECT_NEAR(v.z, z, tolerance);
}

TEST(Quaternion, RollPitchYawOfAHeadingOf90Degrees) {
  // heading 90 degrees: yaw = -Radians(90)
  const Quaternion q = Quaternion::RollPitchYaw(0.0, -0.0, -s3d::Radians(90));
  // A yaw of -pi/2 halves to -pi/4, so y = sin(-pi/4) = -0.70710677 and w = cos(-pi/4) =
  // 0.70710677.
  expectQuat(q, 0.0f, -0.70710677f, 0.0f, 0.70710677f);
  // a child at (1, 0, 0) of such a part ends up at (0, 0, 1)
  expectFloat3(q.rotate({1, 0, 0}), 0, 0, 1);
}

// EXPECT_EQ compares bits: the angles must be rounded to float, halved, and combined in exactly
// this order, so any double intermediate would change the last bits.
TEST(Quaternion, RollPitchYawFloatFormulas) {
  // exactly the float formulas: angles rounded to float, halved, sine and cosine in float
  const double roll = 0.3, pitch = -1.1, yaw = 2.5;
  const float r = static_cast<float>(roll) * 0.5f, p = static_cast<float>(pitch) * 0.5f,
              y = static_cast<float>(yaw) * 0.5f;
  const float sr = std::sin(r), cr = std::cos(r), sp = std::sin(p), cp = std::cos(p), sy = std::sin(y),
              cy = std::cos(y);
  const Quaternion q = Quaternion::RollPitchYaw(roll, pitch, yaw);
  EXPECT_EQ(q.x, sp * cy * cr + cp * sy * sr);
  EXPECT_EQ(q.y, cp * sy * cr - sp * cy * sr);
  EXPECT_EQ(q.z, cp * cy * sr - sp * sy * cr);
  EXPECT_EQ(q.w, cp * cy * cr + sp * sy * sr);
}

TEST(Quaternion, RollPitchYawTurnsRollThenPitchThenYaw) {
  const double roll = 0.4, pitch = -0.7, yaw = 1.3;
  // The half angles 0.2, -0.35 and 0.65 are roll about z, pitch about x and yaw about y. qy * qx *
  // qz applies qz first.
  const Quaternion qz{0, 0, std::sin(0.2f), std::cos(0.2f)};
  const Quaternion qx{std::sin(-0.35f), 0, 0, std::cos(-0.35f)};
  const Quaternion qy{0, std::sin(0.65f), 0, std::cos(0.65f)};
  const Quaternion q = Quaternion::RollPitchYaw(roll, pitch, yaw);
  const Quaternion product = qy * qx * qz;
  expectQuat(q, product.x, product.y, product.z, product.w);
  // single axes: roll turns x towards y, pitch turns y towards z, yaw turns z towards x
  expectFloat3(Quaternion::RollPitchYaw(s3d::Pi / 2, 0, 0).rotate({1, 0, 0}), 0, 1, 0);
  expectFloat3(Quaternion::RollPitchYaw(0, s3d::Pi / 2, 0).rotate({0, 1, 0}), 0, 0, 1);
  expectFloat3(Quaternion::RollPitchYaw(0, 0, s3d::Pi / 2).rotate({0, 0, 1}), 1, 0, 0);
}

// (a * b) applied to v must match b applied first, then a, within 1e-5.
TEST(Quaternion, HamiltonProductAppliesTheRightFactorFirst) {
  const Quaternion a = Quaternion::RollPitchYaw(0.3, 0.5, -0.8);
  const Quaternion b = Quaternion::RollPitchYaw(-1.2, 0.1, 0.6);
  const Float3 v{0.5f, -2.0f, 3.0f};
  const Float3 both = (a * b).rotate(v);
  const Float3 inTurn = a.rotate(b.rotate(v));
  expectFloat3(both, inTurn.x, inTurn.y, inTurn.z, 1e-5f);
  // the product's components as written out
  const Quaternion p = a * b;
  // The components are checked bit for bit against the written-out float Hamilton product.
  EXPECT_EQ(p.x, a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y);
  EXPECT_EQ(p.y, a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x);
  EXPECT_EQ(p.z, a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w);
  EXPECT_EQ(p.w, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z);
  // The identity leaves a unchanged from either side.
  EXPECT_EQ(Quaternion::Identity() * a, a);
  EXPECT_EQ(a * Quaternion::Identity(), a);
}

TEST(Quaternion, RotateY) {
  expectQuat(Quaternion::RotateY(s3d::Pi), 0, 1, 0, 0);
  // A quarter turn about y takes x to -z. RotateY(0.7) must equal a yaw of 0.7 bit for bit.
  expectFloat3(Quaternion::RotateY(s3d::Pi / 2).rotate({1, 0, 0}), 0, 0, -1);
  EXPECT_EQ(Quaternion::RotateY(0.7), Quaternion::RollPitchYaw(0, 0, 0.7));
}

// transformPoint must agree with rotate for row vectors; the matrix's last row and column carry no
// translation and end in 1.
TEST(Quaternion, MatrixTurnsRowVectorsLikeRotate) {
  const Quaternion q = Quaternion::RollPitchYaw(0.3, -0.9, 2.1);
  const Mat4x4 m = q.toMatrix();
  const Float3 v{1.5f, -0.5f, 2.0f};
  const Float3 expected = q.rotate(v);
  expectFloat3(m.transformPoint(v), expected.x, expected.y, expected.z, 1e-5f);
  EXPECT_EQ(m.m[3][3], 1.0f);
  EXPECT_EQ(m.m[0][3], 0.0f);
  EXPECT_EQ(m.m[3][0], 0.0f);
  // XMMatrixRotationQuaternion's layout: the first row is the image of the x axis
  const Float3 xAxis = q.rotate({1, 0, 0});
  expectFloat3({m.m[0][0], m.m[0][1], m.m[0][2]}, xAxis.x, xAxis.y, xAxis.z);
  // A default-constructed quaternion gives 1 on the matrix diagonal.
  EXPECT_EQ(Quaternion().toMatrix().m[1][1], 1.0f);
}

TEST(Mat4x4, ProductAppliesTheLeftFactorFirst) {
  const Mat4x4 rotate = Quaternion::RotateY(s3d::Pi / 2).toMatrix();
  const Mat4x4 move = Mat4x4::Translation({10, 0, 0});
  // Turned first, (1, 0, 0) becomes (0, 0, -1), then moves to (10, 0, -1). Moved first, it becomes
  // (11, 0, 0), then turns to (0, 0, -11).
  expectFloat3((rotate * move).transformPoint({1, 0, 0}), 10, 0, -1, 1e-6f);  // turned, then moved
  expectFloat3((move * rotate).transformPoint({1, 0, 0}), 0, 0, -11, 1e-5f);  // moved, then turned
  expectFloat3(Mat4x4::Identity().transformPoint({1, 2, 3}), 1, 2, 3);
}

// A record like the program's part node: quaternions inside, kept in an Array.
struct Node {
  s3d::String name;
  s3d::int32 parent = -1;
  s3d::Vec3 position;
  // The quaternion members force Node's alignment up to 16.
  Quaternion rotation;
  s3d::Vec3 bindPosition;
  Quaternion bindRotation;
};

TEST(Quaternion, RecordsAndArraysOfThemAre16ByteAligned) {
  static_assert(alignof(Quaternion) == 16);
  static_assert(alignof(Mat4x4) == 16);
  static_assert(alignof(Node) == 16);
  s3d::Array<Node> nodes;
  // 37 appends cross several reallocations, and each new buffer and its last element must stay
  // 16-byte aligned.
  for (int i = 0; i < 37; ++i) {
    nodes.emplace_back();
    ASSERT_EQ(reinterpret_cast<std::uintptr_t>(nodes.data()) % 16, 0u);
    ASSERT_EQ(reinterpret_cast<std::uintptr_t>(&nodes.back().rotation) % 16, 0u);
  }
  s3d::Array<Quaternion> quats(3);
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(quats.data()) % 16, 0u);
}

TEST(Color, FromColorFClampsAndRounds) {
  // 0.5 * 255 = 127.5 rounds to 128, and 2.0 clamps to 255. In the next line, -0.5 becomes 0,
  // 0.999 * 255 = 254.745 rounds to 255, 0.001 rounds to 0, and 0.2 gives 51.
  EXPECT_EQ(s3d::Color(s3d::ColorF(1.0, 0.0, 0.5, 2.0)), s3d::Color(255, 0, 128, 255));
  EXPECT_EQ(s3d::Color(s3d::ColorF(-0.5, 0.999, 0.001, 0.2)), s3d::Color(0, 255, 0, 51));
  // NaN maps to 0, and 0.49 of one step rounds down to 0.
  EXPECT_EQ(s3d::Color::toByte(std::nan("")), 0);
  EXPECT_EQ(s3d::Color::toByte(1.0 / 255.0 * 0.49), 0);
}

TEST(Radians, Factor) {
  // Exact equality pins the factor to this double literal for pi/180.
  EXPECT_EQ(s3d::Radians(180), 180 * 0.017453292519943295);
  EXPECT_EQ(s3d::Radians(0), 0.0);
}

// Time from a source the test controls.
class ControlledClock : public ::testing::Test {
 protected:
  void SetUp() override {
    // The source reads the fixture's now. TearDown passes nullptr so that later tests use the
    // system clock again.
    s3d::Time::SetMillisecSource([this] { return now; });
  }
  void TearDown() override { s3d::Time::SetMillisecSource(nullptr); }
  s3d::uint32 now = 1000;
};

TEST_F(ControlledClock, StopwatchCountsFromItsStart) {
  s3d::Stopwatch sw;
  EXPECT_FALSE(sw.isRunning());
  EXPECT_EQ(sw.ms(), 0);
  sw.start();
  now += 250;
  EXPECT_TRUE(sw.isRunning());
  EXPECT_EQ(sw.ms(), 250);
  // start while running keeps the first start time; restart zeroes the count, and reset also stops
  // the watch.
  sw.start();  // already running: keeps counting
  now += 250;
  EXPECT_EQ(sw.ms(), 500);
  sw.restart();
  EXPECT_EQ(sw.ms(), 0);
  now += 10;
  EXPECT_EQ(sw.ms(), 10);
  sw.reset();
  EXPECT_FALSE(sw.isRunning());
  EXPECT_EQ(sw.ms(), 0);
}

TEST_F(ControlledClock, StopwatchAcrossTheTimerWrap) {
  // now + 0x200 wraps to 0x100, and unsigned subtraction 0x100 - 0xFFFFFF00 gives 0x200 modulo
  // 2^32.
  now = 0xFFFFFF00u;
  s3d::Stopwatch sw;
  sw.start();
  now += 0x200;  // wraps around
  EXPECT_EQ(sw.ms(), 0x200);
}

TEST(Clock, SystemClockMovesForward) {
  const s3d::uint32 a = s3d::Time::GetMillisec();
  const s3d::uint32 b = s3d::Time::GetMillisec();
  // The difference is unsigned, so a clock running backwards would show as a huge value and fail.
  EXPECT_LT(b - a, 1000u);
}

// Kept out of line so the compiler sees a real round trip, as in the conversion's code.
[[gnu::noinline]] s3d::Vec3 roundTripThroughFloats(const s3d::Vec3& v) { return s3d::ToVec3(s3d::ToFloat3(v)); }

TEST(FloatRounding, RoundTripThroughFloatsRoundsEveryComponent) {
  // Each component comes back as its float rounding, widened to double.
  const s3d::Vec3 r = roundTripThroughFloats({0.1, 0.2, 0.3});
  EXPECT_EQ(r.x, static_cast<double>(0.1f));
  EXPECT_EQ(r.y, static_cast<double>(0.2f));
  EXPECT_EQ(r.z, static_cast<double>(0.3f));
}

}  // namespace
