// Large-page hints change nothing a program can see but speed.
#include "platform/memory.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

TEST(ReserveLarge, KeepsTheElementsAndMakesRoom) {
  for (const size_t n : {size_t{0}, size_t{10}, size_t{3} << 20}) {
    s3d::Array<std::uint64_t> list = {7, 8, 9};
    s3d::ReserveLarge(list, n);
    EXPECT_GE(list.capacity(), n);
    EXPECT_EQ(list, (s3d::Array<std::uint64_t>{7, 8, 9}));
    for (size_t i = list.size(); i < n; ++i) list.push_back(i);
    if (n > 3) {
      EXPECT_EQ(list.back(), n - 1);
    }
  }
}

TEST(AdviseLargePages, AnyBlockStaysUsable) {
  s3d::AdviseLargePages(nullptr, 0);
  s3d::Array<unsigned char> block((size_t{5} << 20) + 3, 1);
  const struct {
    size_t offset, bytes;
  } cases[] = {{0, 1}, {1, block.size() - 1}, {3, (size_t{2} << 20) + 1}, {0, block.size()}};
  for (const auto& c : cases) {
    s3d::AdviseLargePages(block.data() + c.offset, c.bytes);
    block[c.offset] = 2;
    EXPECT_EQ(block[c.offset], 2);
    EXPECT_EQ(block.back(), 1);
  }
}

}  // namespace

namespace {

TEST(PopulatePages, KeepsEveryByte) {
  s3d::Array<unsigned char> block((size_t{9} << 20) + 5);
  for (size_t i = 0; i < block.size(); ++i) block[i] = static_cast<unsigned char>(i * 7);
  const struct {
    size_t offset, bytes;
  } cases[] = {{0, 0}, {1, 100}, {3, (size_t{4} << 20) + 1}, {0, block.size()}, {12345, block.size() - 12345}};
  for (const auto& c : cases) s3d::PopulatePages(block.data() + c.offset, c.bytes);
  s3d::PopulatePages(nullptr, 0);
  for (size_t i = 0; i < block.size(); ++i) {
    ASSERT_EQ(block[i], static_cast<unsigned char>(i * 7)) << i;
  }
}

TEST(LargeCapacity, RoomForTheElementsAndLessThanALargePageMore) {
  constexpr size_t kLargePage = size_t{2} << 20;
  const struct {
    size_t n, size;
  } cases[] = {{0, 4}, {1000, 4}, {kLargePage / 4 - 1, 4}, {kLargePage / 4, 4}, {1234567, 12}, {999999, 32}};
  for (const auto& c : cases) {
    const size_t capacity = s3d::LargeCapacity(c.n, c.size);
    EXPECT_GE(capacity, c.n) << c.n;
    if (c.n * c.size < kLargePage) {
      EXPECT_EQ(capacity, c.n) << c.n;
    } else {
      EXPECT_LT((capacity - c.n) * c.size, kLargePage) << c.n;
    }
  }
  EXPECT_EQ(s3d::LargeCapacity(SIZE_MAX / 8, 16), SIZE_MAX / 8);  // no overflow
}

TEST(ReservePopulated, ReservesLikeReserveLarge) {
  s3d::Array<std::uint64_t> list = {7, 8, 9};
  s3d::ReservePopulated(list, size_t{2} << 20);
  EXPECT_GE(list.capacity(), size_t{2} << 20);
  EXPECT_EQ(list, (s3d::Array<std::uint64_t>{7, 8, 9}));
  const std::uint64_t* data = list.data();
  list.resize(size_t{2} << 20, 5);
  EXPECT_EQ(list.data(), data);
  EXPECT_EQ(list.back(), 5u);
}

}  // namespace
