// Basic containers of the platform layer: the program's lists and optional values.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace s3d {

using int8 = std::int8_t;
using int16 = std::int16_t;
using int32 = std::int32_t;
using int64 = std::int64_t;
using uint8 = std::uint8_t;
using uint16 = std::uint16_t;
using uint32 = std::uint32_t;
using uint64 = std::uint64_t;

// Growable contiguous array holding its elements by value. Over-aligned element
// types (quaternion records) get aligned storage from C++17's aligned new.
template <class T>
using Array = std::vector<T>;

// Optional value; taking the value of an empty one (value()) throws.
template <class T>
using Optional = std::optional<T>;

inline constexpr std::nullopt_t none = std::nullopt;

}  // namespace s3d
