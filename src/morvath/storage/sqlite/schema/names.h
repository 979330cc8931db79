#pragma once

// What the tables and fields that the module creates may be called.

#include <cstdint>

#include "morvath/platform/framework/text/string.h"

namespace morvath::sqlite {

inline constexpr int32_t kLongestTableName = 160;
inline constexpr int32_t kLongestFieldName = 64;

inline constexpr TextView kInvalidCharacters = u"`~@#$%^&*()-+=|\\,<>?/{}.!'\"[]:; \t\r\n";
/// Besides those.
inline constexpr TextView kInvalidFirstCharacters = u"0123456789_";

inline bool IsValidName(TextView name, size_t longest) {
  return !name.empty() && name.size() <= longest && !Contains(kInvalidFirstCharacters, name[0]) &&
         name.find_first_of(kInvalidCharacters) == name.npos && !Contains(name, u'\0');
}

inline bool IsValidTableName(TextView name) {
  return IsValidName(name, kLongestTableName) && !StartsWithNoCase(name, u"sqlite_");
}

/// The module's own table of the database's sequences.
inline constexpr TextView kSequencesTable = u"KIV_Sequences";

inline bool IsSystemTable(TextView name) { return StartsWithNoCase(name, u"KIV_"); }

}  // namespace morvath::sqlite
