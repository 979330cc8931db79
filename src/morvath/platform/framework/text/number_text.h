#pragma once

// Numbers as text and back. The form is the same in every locale: no grouping, '.' as the point.

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "morvath/platform/com/text_view.h"
#include "morvath/platform/framework/text/string.h"

namespace morvath {

void AppendNumber(std::u16string& target, int64_t value);
void AppendNumber(std::u16string& target, uint64_t value);
/// Writes the shortest text that reads back as the same number.
void AppendNumber(std::u16string& target, double value);
void AppendNumber(std::u16string& target, float value);
template <std::integral Integer>
void AppendNumber(std::u16string& target, Integer value) {
  AppendNumber(target, static_cast<int64_t>(value));
}

template <class Number>
requires std::integral<Number> || std::floating_point<Number> String NumberToText(Number value) {
  String text;
  AppendNumber(text, value);
  return text;
}

// The whole text, but for white space around it, must be a decimal number that fits the type.
std::optional<int32_t> ParseInt32(TextView text);
std::optional<int64_t> ParseInt64(TextView text);
std::optional<double> ParseDouble(TextView text);

// The decimal number that the text begins with, after any white space, or 0. One that is too large
// gives the type's limit (infinity for a double). `used` receives how many units were read, 0 when
// there is no number.
int64_t LeadingInteger(TextView text, size_t* used = nullptr);
double LeadingDouble(TextView text, size_t* used = nullptr);

}  // namespace morvath
