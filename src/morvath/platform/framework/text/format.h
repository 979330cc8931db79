#pragma once

#include <concepts>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <type_traits>

#include "morvath/platform/com/guid.h"
#include "morvath/platform/com/text_view.h"
#include "morvath/platform/framework/text/message.h"
#include "morvath/platform/framework/text/string.h"

namespace morvath {

/// One argument of `Format`, reduced to one of a few kinds. It borrows texts and GUIDs.
struct FormatArgument {
  enum class Kind : uint8_t { kSigned, kUnsigned, kReal, kCharacter, kText, kUtf8, kGuid };

  template <std::integral Integer>
  FormatArgument(Integer value)
      : kind(std::is_signed_v<Integer> ? Kind::kSigned : Kind::kUnsigned),
        size(sizeof value),
        bits(static_cast<uint64_t>(value)) {}
  template <class Enum>
  requires std::is_enum_v<Enum> FormatArgument(Enum value)
      : FormatArgument(static_cast<std::underlying_type_t<Enum>>(value)) {}
  FormatArgument(double value) : kind(Kind::kReal), real(value) {}
  FormatArgument(char16_t value) : kind(Kind::kCharacter), size(sizeof value), bits(value) {}
  FormatArgument(char value) : FormatArgument(char16_t{static_cast<uint8_t>(value)}) {}
  template <std::convertible_to<TextView> Text>
  FormatArgument(const Text& value) : kind(Kind::kText) {
    const TextView view = value;
    size = view.size();
    text = view.data();
  }
  FormatArgument(std::string_view value)
      : kind(Kind::kUtf8), size(value.size()), utf8(value.data()) {}
  FormatArgument(const std::string& value) : FormatArgument(std::string_view(value)) {}
  FormatArgument(const char* value) : FormatArgument(std::string_view(value ? value : "")) {}
  FormatArgument(const GUID& value) : kind(Kind::kGuid), guid(&value) {}

  Kind kind;
  size_t size = 0;  ///< The bytes of an integer, or the units of a text.
  union {
    uint64_t bits;
    double real;
    const char16_t* text;
    const char* utf8;
    const GUID* guid;
  };
};

void AppendFormatArguments(std::u16string& target, TextView pattern,
                           std::initializer_list<FormatArgument> arguments);

/// Appends what `Format` gives. No argument may be a view of `target`.
template <class... Arguments>
void AppendFormat(std::u16string& target, TextView pattern, const Arguments&... arguments) {
  AppendFormatArguments(target, pattern, {FormatArgument(arguments)...});
}

/// Fills a printf-style template, the same in every locale. Flags, width and precision (also `*`)
/// mean what they do in C. Each argument is taken by its real type, so the size prefixes (`l`,
/// `ll`, `I64`, `h`) don't matter and nothing is cut short: `%d` writes any integer, and `%s` any
/// text (8-bit text is UTF-8), a number, or a GUID in braces. A placeholder that is unknown or has
/// no argument stays as it stands.
template <class... Arguments>
String Format(TextView pattern, const Arguments&... arguments) {
  String text;
  AppendFormatArguments(text, pattern, {FormatArgument(arguments)...});
  return text;
}

String FormatNumberedArguments(TextView pattern, std::initializer_list<FormatArgument> arguments);

/// Fills a template whose placeholders number their arguments from 1 to 9: `%1` stands for the
/// first as `%s` writes it, and `%2!5d!` for the second as `%5d` does.
template <class... Arguments>
String FormatNumbered(TextView pattern, const Arguments&... arguments) {
  return FormatNumberedArguments(pattern, {FormatArgument(arguments)...});
}

}  // namespace morvath
