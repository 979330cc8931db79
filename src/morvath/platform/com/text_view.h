#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <type_traits>

namespace morvath {

/// Text passed into an operation. It owns nothing and need not end in a zero.
///
/// Unlike a plain string view it can be made from a null pointer, and is then empty.
class TextView : public std::u16string_view {
 public:
  constexpr TextView() = default;
  constexpr TextView(std::nullptr_t) {}
  // With sanitizers on, GCC can't compare a constant's address with null while compiling.
  constexpr TextView(const char16_t* text)
      : std::u16string_view(text,
                            std::is_constant_evaluated() || text ? traits_type::length(text) : 0) {}
  constexpr TextView(const char16_t* text, size_t length) : std::u16string_view(text, length) {}
  constexpr TextView(std::u16string_view text) : std::u16string_view(text) {}
  TextView(const std::u16string& text) : std::u16string_view(text) {}

  /// Whether no text was given at all, for the operations that tell that from an empty text.
  constexpr bool IsNull() const { return data() == nullptr; }
};

}  // namespace morvath
