#include "morvath/platform/com/bstring.h"

#include <malloc.h>

#include <cstdlib>
#include <limits>
#include <new>
#include <ostream>

#include "morvath/platform/framework/text/case_folding.h"
#include "morvath/platform/framework/text/string.h"

namespace morvath {
namespace {

constexpr size_t kPrefixBytes = sizeof(uint32_t);
constexpr size_t kMaxLength = std::numeric_limits<int32_t>::max();

char* BlockOf(BSTR text) { return reinterpret_cast<char*>(text) - kPrefixBytes; }

void SetLength(BSTR text, size_t length) {
  const auto bytes = static_cast<uint32_t>(length * sizeof(char16_t));
  std::memcpy(BlockOf(text), &bytes, sizeof bytes);
  text[length] = 0;
}

}  // namespace

BSTR SysAllocString(TextView text) {
  return text.IsNull() ? nullptr : SysAllocStringLen(text.data(), text.size());
}

BSTR SysAllocStringLen(const char16_t* text, size_t length) {
  if (length > kMaxLength) throw std::bad_alloc();
  auto* const block =
      static_cast<char*>(std::malloc(kPrefixBytes + (length + 1) * sizeof(char16_t)));
  if (!block) throw std::bad_alloc();

  const auto copy = reinterpret_cast<BSTR>(block + kPrefixBytes);
  if (text) std::memcpy(copy, text, length * sizeof(char16_t));
  SetLength(copy, length);
  return copy;
}

void SysFreeString(BSTR text) {
  if (text) std::free(BlockOf(text));
}

bool RefillFromUtf8(BSTR text, std::string_view utf8) {
  // No text takes more units than its UTF-8 takes bytes.
  const size_t needed = kPrefixBytes + (utf8.size() + 1) * sizeof(char16_t);
  if (!text || needed > malloc_usable_size(BlockOf(text))) return false;
  SetLength(text, DecodeUtf8(utf8, text));
  return true;
}

bool Refill(BSTR text, TextView units) {
  const size_t needed = kPrefixBytes + (units.size() + 1) * sizeof(char16_t);
  if (!text || needed > malloc_usable_size(BlockOf(text))) return false;
  if (!units.empty()) std::memmove(text, units.data(), units.size() * sizeof(char16_t));
  SetLength(text, units.size());
  return true;
}

BString BString::FromUtf8(std::string_view utf8) {
  const BSTR text = SysAllocStringLen(nullptr, utf8.size());
  SetLength(text, DecodeUtf8(utf8, text));
  return Adopt(text);
}

int32_t BString::CompareNoCase(TextView other) const {
  return morvath::CompareNoCase(View(), other);
}

std::ostream& operator<<(std::ostream& stream, const BString& text) {
  return stream << ToUtf8(text);
}

}  // namespace morvath
