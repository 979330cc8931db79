/*
 * Turns numbers into text and back with to_chars and from_chars, which ignore the locale.
 * ScanInteger and LeadingDouble do the reading: they skip white space and a sign, take the longest
 * number they find and tell how far they got. The Parse functions build on them and refuse a text
 * that was not used up or a number that is too large.
 */
#include "morvath/platform/framework/text/number_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <iterator>
#include <limits>
#include <utility>

namespace morvath {
namespace {

template <class Number>
void AppendShortest(std::u16string& target, Number value) {
  char digits[32];
  char* const end = std::to_chars(digits, std::end(digits), value).ptr;
  char16_t units[std::size(digits)];
  target.append(units, static_cast<size_t>(std::copy(digits, end, units) - units));
}

size_t SkipDigits(TextView text, size_t at) {
  while (at < text.size() && IsAsciiDigit(text[at])) ++at;
  return at;
}

size_t SkipSign(TextView text, size_t at) {
  return at < text.size() && (text[at] == u'-' || text[at] == u'+') ? at + 1 : at;
}

/// Where the white space and the sign before a number end.
struct NumberStart {
  explicit NumberStart(TextView text) : digits(text.size() - TrimLeft(text).size()) {
    negative = digits < text.size() && text[digits] == u'-';
    digits = SkipSign(text, digits);
  }

  size_t digits;
  bool negative;
};

// `used` counts from the start of the text, with white space and sign; 0 means that there were no
// digits.
struct ScannedInteger {
  int64_t value = 0;
  size_t used = 0;
  bool overflowed = false;
};

ScannedInteger ScanInteger(TextView text) {
  const NumberStart start(text);
  const size_t end = SkipDigits(text, start.digits);
  if (end == start.digits) return {};

  int64_t value = 0;
  for (size_t at = start.digits; at < end; ++at) {
    const int digit = text[at] - u'0';
    // Under a minus the digits are subtracted, which reaches -9223372036854775808 although its
    // magnitude wouldn't fit.
    if (__builtin_mul_overflow(value, 10, &value) ||
        __builtin_add_overflow(value, start.negative ? -digit : digit, &value)) {
      using Limits = std::numeric_limits<int64_t>;
      return {start.negative ? Limits::min() : Limits::max(), end, true};
    }
  }
  return {value, end, false};
}

/// Whether an unsigned decimal number that no double holds is too large, and not too small.
bool IsTooLarge(TextView mantissa, TextView exponent) {
  // Estimates the decimal exponent from the place of the first significant digit. For `1e400`, 1 -
  // 0 + 400 is above 0; for `0.001e-400`, 1 - 4 - 400 is below. The sum is done in doubles because
  // the exponent may sit at the limit of int64_t.
  const auto point = static_cast<double>(std::min(mantissa.find(u'.'), mantissa.size()));
  const auto firstSignificant = static_cast<double>(mantissa.find_first_not_of(u"0."));
  return point - firstSignificant + static_cast<double>(LeadingInteger(exponent)) > 0;
}

}  // namespace

void AppendNumber(std::u16string& target, int64_t value) { AppendShortest(target, value); }
void AppendNumber(std::u16string& target, uint64_t value) { AppendShortest(target, value); }
void AppendNumber(std::u16string& target, double value) { AppendShortest(target, value); }
void AppendNumber(std::u16string& target, float value) { AppendShortest(target, value); }

std::optional<int32_t> ParseInt32(TextView text) {
  const std::optional<int64_t> value = ParseInt64(text);
  if (!value || !std::in_range<int32_t>(*value)) return std::nullopt;
  return static_cast<int32_t>(*value);
}

std::optional<int64_t> ParseInt64(TextView text) {
  text = TrimRight(text);
  const ScannedInteger scanned = ScanInteger(text);
  // An empty text needs its own test, since its size equals the 0 units used.
  if (text.empty() || scanned.used != text.size() || scanned.overflowed) return std::nullopt;
  return scanned.value;
}

std::optional<double> ParseDouble(TextView text) {
  text = TrimRight(text);
  size_t used;
  const double value = LeadingDouble(text, &used);
  // Infinity stands for a number that is too large; one too small for a double passes as 0.
  if (text.empty() || used != text.size() || std::isinf(value)) return std::nullopt;
  return value;
}

int64_t LeadingInteger(TextView text, size_t* used) {
  const ScannedInteger scanned = ScanInteger(text);
  if (used) *used = scanned.used;
  return scanned.value;
}

double LeadingDouble(TextView text, size_t* used) {
  if (used) *used = 0;
  const NumberStart start(text);
  size_t end = SkipDigits(text, start.digits);
  if (end < text.size() && text[end] == u'.') end = SkipDigits(text, end + 1);
  const TextView mantissa = text.substr(start.digits, end - start.digits);
  if (mantissa.empty() || mantissa.compare(u".") == 0) return 0;

  TextView exponent;
  // An `e` counts only with digits after it: in `2em` the number ends before the `e`.
  if (end < text.size() && AsciiLower(text[end]) == u'e') {
    const size_t exponentDigits = SkipSign(text, end + 1);
    if (const size_t exponentEnd = SkipDigits(text, exponentDigits); exponentEnd > exponentDigits) {
      exponent = text.substr(end + 1, exponentEnd - end - 1);
      end = exponentEnd;
    }
  }
  if (used) *used = end;

  // The sign stays out and is applied at the end, because from_chars accepts no plus.
  const std::string digits(text.begin() + start.digits, text.begin() + end);
  double value = 0;
  // The error is the same for too large and too small, and `value` is left unset by it, so the
  // text has to decide.
  if (std::from_chars(digits.data(), digits.data() + digits.size(), value).ec != std::errc()) {
    value = IsTooLarge(mantissa, exponent) ? std::numeric_limits<double>::infinity() : 0.0;
  }
  return start.negative ? -value : value;
}

}  // namespace morvath
