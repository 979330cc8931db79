#pragma once

#include <cstdint>
#include <string_view>

#include "morvath/platform/com/text_view.h"

namespace morvath {

/// An entry of the string table: a text for people to read, with its numeric id. Each is declared
/// beside the code that uses it, and goes wherever a text or a `Format` template does:
///
///     constexpr Message kFieldNotFound{1234, u"The field %s was not found."};
///     return FdaCoreUtil::ChainError(code, ITable::kId, Format(kFieldNotFound, name));
struct Message {
  int32_t id;
  std::u16string_view text;

  constexpr operator TextView() const { return text; }
};

}  // namespace morvath
