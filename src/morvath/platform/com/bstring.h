#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iosfwd>
#include <string_view>
#include <type_traits>
#include <utility>

#include "morvath/platform/com/automation.h"
#include "morvath/platform/com/hresult.h"
#include "morvath/platform/com/out_params.h"
#include "morvath/platform/com/text_view.h"

namespace morvath {

// A BSTR is preceded by its length in bytes, as 32 bits. Running out of memory throws
// std::bad_alloc, as it does for every other container.

/// A copy of `text`; null for a null text.
[[nodiscard]] BSTR SysAllocString(TextView text);
/// A copy of `length` units, or with a null `text`, room for them that the caller fills.
[[nodiscard]] BSTR SysAllocStringLen(const char16_t* text, size_t length);
void SysFreeString(BSTR text);
/// Puts `utf8` in place of what `text` holds, when its block has room for it, and answers whether
/// it had: a text that is read again and again into one place needs no block each time. Whoever
/// looks at `text` sees the new text.
[[nodiscard]] bool RefillFromUtf8(BSTR text, std::string_view utf8);
/// The same for a copy of `units`, which may be `text` itself.
[[nodiscard]] bool Refill(BSTR text, TextView units);

inline uint32_t SysStringByteLen(const char16_t* bstr) {
  uint32_t bytes = 0;
  if (bstr) std::memcpy(&bytes, reinterpret_cast<const char*>(bstr) - sizeof bytes, sizeof bytes);
  return bytes;
}
inline uint32_t SysStringLen(const char16_t* bstr) {
  return SysStringByteLen(bstr) / sizeof(char16_t);
}

/// The whole text of a BSTR, embedded zeros included, without scanning it.
inline TextView BstrView(const char16_t* bstr) { return {bstr, SysStringLen(bstr)}; }

/// Owns one BSTR. It is the way to receive text from an interface, and goes wherever a TextView
/// does. To build or change text use a String.
///
///     BString name;
///     RETURN_IF_FAILED(field->get_Name(&name));
class BString {
 public:
  BString() = default;
  template <class Text>
  requires(!std::is_same_v<Text, BString> && std::is_convertible_v<const Text&, TextView>)
      BString(const Text& text)
      : text_(SysAllocString(text)) {}
  BString(const char16_t* text, size_t length) : BString(TextView(text, text ? length : 0)) {}
  BString(const BString& other) : BString(other.View()) {}
  BString(BString&& other) noexcept : text_(other.Detach()) {}
  ~BString() { SysFreeString(text_); }

  BString& operator=(BString other) noexcept {
    std::swap(text_, other.text_);
    return *this;
  }

  /// Takes over a BSTR that the caller owns.
  static BString Adopt(BSTR text) {
    BString adopted;
    adopted.text_ = text;
    return adopted;
  }

  /// Decodes straight into a BSTR. Ill-formed input becomes U+FFFD.
  static BString FromUtf8(std::string_view utf8);

  /// Gives the BSTR to the caller.
  [[nodiscard]] BSTR Detach() { return std::exchange(text_, nullptr); }
  void Reset() { SysFreeString(Detach()); }

  /// For an out argument: frees what is held, then receives the callee's text.
  BSTR* operator&() {
    Reset();
    return &text_;
  }

  BSTR Get() const { return text_; }
  /// Terminated text; never null.
  const char16_t* c_str() const { return text_ ? text_ : u""; }
  TextView View() const { return BstrView(text_); }
  operator TextView() const { return View(); }

  size_t size() const { return SysStringLen(text_); }
  bool empty() const { return size() == 0; }
  int32_t GetLength() const { return static_cast<int32_t>(size()); }
  bool IsEmpty() const { return empty(); }
  bool IsNull() const { return text_ == nullptr; }

  /// -1, 0 or 1.
  int32_t CompareNoCase(TextView other) const;

  /// With regard to case. Null equals empty.
  template <std::convertible_to<TextView> Text>
  bool operator==(const Text& other) const {
    return View().compare(TextView(other)) == 0;
  }

 private:
  BSTR text_ = nullptr;
};

/// Writes the text as UTF-8.
std::ostream& operator<<(std::ostream& stream, const BString& text);

/// The body of a getter: hands out a copy of `text`.
inline HRESULT Answer(BSTR* out, TextView text) {
  if (!out) return E_POINTER;
  *out = SysAllocString(text);
  return S_OK;
}

}  // namespace morvath
