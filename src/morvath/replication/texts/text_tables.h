#pragma once

// The one shape of every table that turns an enumeration of the replication vocabulary into text
// and back. Readers compare whole texts without regard to case and trim nothing; as the texts of
// a table differ from each other in more than case, the order of its rows never decides a match.

#include <cstdint>
#include <optional>
#include <span>

#include "morvath/platform/com/text_view.h"
#include "morvath/platform/framework/text/case_folding.h"

namespace morvath::ReplicationTexts {

struct EnumText {
  int32_t value;
  const char16_t* text;
  /// False for a text that is read but never written, such as an older spelling.
  bool written = true;
};

/// The first written text of the value, or null.
inline const char16_t* TextOf(std::span<const EnumText> table, int32_t value) {
  for (const EnumText& row : table)
    if (row.written && row.value == value) return row.text;
  return nullptr;
}

/// The text of the value, or else that of `fallback`.
inline const char16_t* TextOr(std::span<const EnumText> table, int32_t value, int32_t fallback) {
  const char16_t* text = TextOf(table, value);
  return text ? text : TextOf(table, fallback);
}

/// The value whose text it is; nothing for an empty, null or unknown text.
inline std::optional<int32_t> ValueOf(std::span<const EnumText> table, TextView text) {
  if (text.empty()) return std::nullopt;
  for (const EnumText& row : table)
    if (EqualsNoCase(text, row.text)) return row.value;
  return std::nullopt;
}

template <class Enum>
Enum ValueOr(std::span<const EnumText> table, TextView text, Enum fallback) {
  const std::optional<int32_t> value = ValueOf(table, text);
  return value ? static_cast<Enum>(*value) : fallback;
}

}  // namespace morvath::ReplicationTexts
