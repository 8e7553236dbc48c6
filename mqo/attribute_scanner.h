// Finding the attributes of a face or material line: name "(" value ")".
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string_view>

#include "mqo/line_scan.h"

namespace vantrel {

// What an attribute's value must look like for the attribute to count.
enum class ValueShape {
  Text,    // one or more code units other than ")", then ")"
  Digits,  // one or more of 0-9, then ")"
  Quoted,  // '"', any code units other than '"', '"', then ")"; the value is between the quotes
};

struct AttributePattern {
  std::string_view name;  // ASCII
  ValueShape shape;
};

// For each pattern, the value of its first occurrence in the line whose value fits the shape,
// or nothing. A name counts only where it is not preceded by a letter, digit or underscore
// and lies outside double-quoted text; recent modeller versions write vcol( before col(,
// and a quoted material name or texture path may hold anything.
template <LineUnit Char>
void scanAttributes(std::basic_string_view<Char> line, std::span<const AttributePattern> patterns,
                    std::span<std::optional<std::basic_string_view<Char>>> values);

}  // namespace vantrel
