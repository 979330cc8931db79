/*
 * Fills printf-style templates from arguments that carry their own type. AppendFormatArguments
 * copies plain text, has ReadPlaceholder parse what follows a percent sign, and hands the next
 * argument to AppendArgument, where its kind picks the writer and the conversion letter then
 * decides the form. Numbers meet again in AppendDigits, which joins sign, zeros and digits; space
 * padding comes last, around whatever was written. FormatNumberedArguments turns a numbered
 * placeholder into an ordinary one and sends it down the same path with a single argument.
 */
#include "morvath/platform/framework/text/format.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <iterator>
#include <optional>
#include <span>

#include "morvath/platform/com/guid_text.h"
#include "morvath/platform/framework/text/number_text.h"

namespace morvath {
namespace {

using Kind = FormatArgument::Kind;
using Arguments = std::span<const FormatArgument>;

/// Keeps a template from asking for unbounded padding.
constexpr int64_t kMaxWidth = 4096;

// A zero `positiveSign` means that no sign is written before a number that isn't negative. An
// unset `precision` is not the same as 0: `%f` writes six decimals, `%.0f` none.
struct Placeholder {
  bool leftAligned = false;
  bool zeroPadded = false;
  bool alternate = false;
  char16_t positiveSign = 0;
  size_t width = 0;
  std::optional<size_t> precision;
  char16_t conversion = 0;
};

bool Consume(TextView& text, std::u16string_view prefix) {
  if (!text.starts_with(prefix)) return false;
  text.remove_prefix(prefix.size());
  return true;
}

bool HoldsInteger(const FormatArgument& argument) {
  return argument.kind == Kind::kSigned || argument.kind == Kind::kUnsigned ||
         argument.kind == Kind::kCharacter;
}

/// Reads a width or a precision: digits, or `*` for the next argument.
int64_t ReadCount(TextView& pattern, Arguments& arguments) {
  int64_t count = 0;
  if (Consume(pattern, u"*")) {
    // A `*` with no argument left counts as 0. An argument that is no integer also counts as 0,
    // but is used up all the same.
    if (arguments.empty()) return 0;
    if (HoldsInteger(arguments.front())) count = static_cast<int64_t>(arguments.front().bits);
    arguments = arguments.subspan(1);
    // A negative count is kept for the caller: as a width it means left alignment, as a precision
    // it means none was given.
    return std::clamp(count, -kMaxWidth, kMaxWidth);
  }
  for (; !pattern.empty() && IsAsciiDigit(pattern.front()); pattern.remove_prefix(1)) {
    // Clamping at each digit keeps the product small, so a long run can't overflow: `99999` stops
    // at 4096.
    count = std::min(count * 10 + (pattern.front() - u'0'), kMaxWidth);
  }
  return count;
}

// Takes flags in any order, repeated or not. A leading 0 is therefore a flag and not part of the
// width: `%08d` is zero padding with width 8.
void ReadFlags(TextView& pattern, Placeholder& placeholder) {
  for (; !pattern.empty(); pattern.remove_prefix(1)) {
    switch (pattern.front()) {
      case u'-':
        placeholder.leftAligned = true;
        break;
      case u'0':
        placeholder.zeroPadded = true;
        break;
      case u'#':
        placeholder.alternate = true;
        break;
      case u'+':
      case u' ':
        // `+` has the higher code of the two, so it beats a space in either order.
        placeholder.positiveSign = std::max(placeholder.positiveSign, pattern.front());
        break;
      default:
        return;
    }
  }
}

/// Reads what follows a percent sign.
std::optional<Placeholder> ReadPlaceholder(TextView& pattern, Arguments& arguments) {
  Placeholder placeholder;
  ReadFlags(pattern, placeholder);
  const int64_t width = ReadCount(pattern, arguments);
  placeholder.leftAligned |= width < 0;
  placeholder.width = static_cast<size_t>(std::abs(width));
  if (Consume(pattern, u".")) {
    if (const int64_t precision = ReadCount(pattern, arguments); precision >= 0) {
      placeholder.precision = static_cast<size_t>(precision);
    }
  }
  // `I64` and `I32` are tried first and whole, because the loop below would take just the `I` and
  // leave `64d`, where 6 is no conversion.
  if (!Consume(pattern, u"I64") && !Consume(pattern, u"I32")) {
    while (!pattern.empty() && Contains(u"lhzwIL", pattern.front())) pattern.remove_prefix(1);
  }
  if (pattern.empty() || !Contains(u"sdiuxXocCSfFeEgG", pattern.front())) return std::nullopt;
  placeholder.conversion = pattern.front();
  pattern.remove_prefix(1);
  return placeholder;
}

/// Writes a sign or base prefix, zeros and digits. Padding with zeros goes before the digits.
void AppendDigits(std::u16string& target, const Placeholder& placeholder,
                  std::u16string_view prefix, size_t zeros, std::string_view digits) {
  // The zeros go after the prefix, so -42 under `%06d` becomes `-00042`: 6 less the 3 units of
  // sign and digits. The inner min keeps the subtraction from wrapping when the number is already
  // wider.
  if (placeholder.zeroPadded && !placeholder.leftAligned) {
    const size_t length = prefix.size() + digits.size();
    zeros = std::max(zeros, placeholder.width - std::min(placeholder.width, length));
  }
  target.append(prefix).append(zeros, u'0');
  const bool upper = AsciiUpper(placeholder.conversion) == placeholder.conversion;
  for (const char16_t digit : digits) target += upper ? AsciiUpper(digit) : digit;
}

// The result may point into `placeholder`, which has to outlive it.
std::u16string_view SignOf(const Placeholder& placeholder, bool negative) {
  if (negative) return u"-";
  return {&placeholder.positiveSign, placeholder.positiveSign ? 1u : 0u};
}

void AppendInteger(std::u16string& target, Placeholder placeholder,
                   const FormatArgument& argument) {
  const char16_t conversion = AsciiLower(placeholder.conversion);
  const int base = conversion == u'x' ? 16 : conversion == u'o' ? 8 : 10;
  uint64_t magnitude = argument.bits;
  std::u16string_view prefix;
  if (base == 10 && conversion != u'u') {
    const bool negative = argument.kind == Kind::kSigned && static_cast<int64_t>(magnitude) < 0;
    // Negating as unsigned also works for the lowest int64_t, whose magnitude no int64_t can hold.
    if (negative) magnitude = 0 - magnitude;
    prefix = SignOf(placeholder, negative);
  } else {
    // The constructor widened the value to 64 bits with its sign. The mask goes back to the
    // argument's own size, so an int16_t of -1 gives `ffff` under `%x`, not sixteen digits.
    magnitude &= ~uint64_t{0} >> (64 - 8 * argument.size);
    if (placeholder.alternate && magnitude != 0 && base != 10) {
      prefix = base == 8 ? u"0" : placeholder.conversion == u'X' ? u"0X" : u"0x";
    }
  }

  // Octal is the longest case, with 22 digits for 64 bits.
  char buffer[24];
  const std::string_view digits(buffer,
                                std::to_chars(buffer, std::end(buffer), magnitude, base).ptr);
  // As in C, a precision turns off the zero flag: 5 under `%08.3d` is `005` after five spaces.
  if (placeholder.precision) placeholder.zeroPadded = false;
  const size_t zeros = std::max(placeholder.precision.value_or(0), digits.size()) - digits.size();
  AppendDigits(target, placeholder, prefix, zeros, digits);
}

std::optional<std::chars_format> RealFormatOf(char16_t conversion) {
  switch (AsciiLower(conversion)) {
    case u'f':
      return std::chars_format::fixed;
    case u'e':
      return std::chars_format::scientific;
    case u'g':
      return std::chars_format::general;
    default:
      return std::nullopt;
  }
}

void AppendReal(std::u16string& target, Placeholder placeholder, double value) {
  // The largest double has 309 digits before the point, and ReadCount holds the precision to
  // kMaxWidth, so the longest fixed form fits.
  constexpr size_t kLongestWholePart = 320;
  char buffer[kLongestWholePart + kMaxWidth];
  const auto precision = static_cast<int>(placeholder.precision.value_or(6));
  const std::optional<std::chars_format> format = RealFormatOf(placeholder.conversion);
  const double magnitude = std::fabs(value);
  // Under a conversion that isn't for real numbers, such as `%s` or `%d`, the precision is ignored
  // and the shortest text that reads back as the same double is written: 1.5 stays `1.5`.
  const std::to_chars_result written =
      format ? std::to_chars(buffer, std::end(buffer), magnitude, *format, precision)
             : std::to_chars(buffer, std::end(buffer), magnitude);
  if (!std::isfinite(value)) placeholder.zeroPadded = false;
  const bool negative = std::signbit(value) && !std::isnan(value);
  AppendDigits(target, placeholder, SignOf(placeholder, negative), 0, {buffer, written.ptr});
}

void AppendWholeNumber(std::u16string& target, const Placeholder& placeholder,
                       const FormatArgument& argument) {
  const char16_t conversion = AsciiLower(placeholder.conversion);
  if (conversion == u'c' || (conversion == u's' && argument.kind == Kind::kCharacter)) {
    target += static_cast<char16_t>(argument.bits);
  } else if (!RealFormatOf(conversion)) {
    AppendInteger(target, placeholder, argument);
  } else if (argument.kind == Kind::kSigned) {
    // The bits must pass through int64_t first; taken as unsigned, -1 would become about 1.8e19.
    AppendReal(target, placeholder, static_cast<double>(static_cast<int64_t>(argument.bits)));
  } else {
    AppendReal(target, placeholder, static_cast<double>(argument.bits));
  }
}

void AppendText(std::u16string& target, const Placeholder& placeholder, TextView text) {
  const bool cut = placeholder.precision && AsciiLower(placeholder.conversion) == u's';
  target.append(text.substr(0, cut ? *placeholder.precision : text.npos));
}

void AppendArgument(std::u16string& target, const Placeholder& placeholder,
                    const FormatArgument& argument) {
  const size_t start = target.size();
  switch (argument.kind) {
    case Kind::kSigned:
    case Kind::kUnsigned:
    case Kind::kCharacter:
      AppendWholeNumber(target, placeholder, argument);
      break;
    case Kind::kReal:
      AppendReal(target, placeholder, argument.real);
      break;
    case Kind::kText:
      AppendText(target, placeholder, std::u16string_view(argument.text, argument.size));
      break;
    case Kind::kUtf8:
      AppendText(target, placeholder, FromUtf8({argument.utf8, argument.size}));
      break;
    case Kind::kGuid:
      AppendText(target, placeholder, GuidToText(*argument.guid));
      break;
  }
  // Zero padding that already filled the width leaves nothing to add here.
  if (const size_t length = target.size() - start; length < placeholder.width) {
    target.insert(placeholder.leftAligned ? target.size() : start, placeholder.width - length,
                  u' ');
  }
}

}  // namespace

void AppendFormatArguments(std::u16string& target, TextView pattern,
                           std::initializer_list<FormatArgument> arguments) {
  Arguments unused(arguments);
  for (size_t percent; (percent = pattern.find(u'%')) != pattern.npos;) {
    target.append(pattern.data(), percent);
    pattern.remove_prefix(percent + 1);
    if (Consume(pattern, u"%")) {
      target += u'%';
      continue;
    }
    // Parsing works on copies, which are taken over only on success. With one argument, `%*d` uses
    // it up as the width, finds none to write and stays as text, and the argument is still there
    // for the next placeholder.
    TextView rest = pattern;
    Arguments remaining = unused;
    const std::optional<Placeholder> placeholder = ReadPlaceholder(rest, remaining);
    if (!placeholder || remaining.empty()) {
      target += u'%';
      continue;
    }
    AppendArgument(target, *placeholder, remaining.front());
    pattern = rest;
    unused = remaining.subspan(1);
  }
  target.append(pattern);
}

String FormatNumberedArguments(TextView pattern, std::initializer_list<FormatArgument> arguments) {
  String text;
  while (!pattern.empty()) {
    // Just one digit is read, so `%12` is the first argument followed by a 2.
    const bool numbered = pattern.size() > 1 && pattern[0] == u'%' && IsAsciiDigit(pattern[1]);
    const size_t number = numbered ? pattern[1] - u'0' : 0;
    if (number < 1 || number > arguments.size()) {
      text += pattern.front();
      pattern.remove_prefix(1);
      continue;
    }
    pattern.remove_prefix(2);
    TextView conversion = u"s";
    if (const size_t end = pattern.find(u'!', 1);
        pattern.starts_with(u'!') && end != pattern.npos) {
      conversion = pattern.substr(1, end - 1);
      pattern.remove_prefix(end + 1);
    }
    AppendFormatArguments(text, u'%' + conversion, {arguments.begin()[number - 1]});
  }
  return text;
}

}  // namespace morvath
