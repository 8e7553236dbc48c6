// Finding the attributes of a face or material line: name "(" value ")".
#pragma once

#include <cstddef>
#include <optional>
#include <span>

#include "mqo/line_scan.h"

namespace vantrel {

// What an attribute's value must look like for the attribute to count.
enum class ValueShape {
  Text,    // one or more code units other than ")", then ")"
  Digits,  // one or more of 0-9, then ")"
  Quoted,  // '"', any code units other than '"', '"', then ")"; the value is between the quotes
};

struct AttributePattern {
  TextView name;
  ValueShape shape;
};

// For each pattern, the value of its first occurrence in the line whose value fits the shape,
// or nothing. A name counts only where it is not preceded by a letter, digit or underscore
// and lies outside double-quoted text; recent modeller versions write vcol( before col(,
// and a quoted material name or texture path may hold anything.
void scanAttributes(TextView line, std::span<const AttributePattern> patterns,
                    std::span<std::optional<TextView>> values);

}  // namespace vantrel
