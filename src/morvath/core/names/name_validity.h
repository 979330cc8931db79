#pragma once

// Which characters a name may hold. Names are tested by their UTF-16 units.

#include <cstdint>
#include <string>

#include "morvath/platform/com/automation.h"
#include "morvath/platform/com/text_view.h"
#include "morvath/platform/framework/text/string.h"

namespace morvath::KivCoreUtil {

/// The two sets are those that a workspace's ISQLSyntax reports. An empty name is not valid.
bool IsValidName(TextView name, TextView invalidCharacters, TextView invalidStartingCharacters);

/// True also for an empty name. An empty set stands for the control characters and all ASCII
/// punctuation but the underscore.
bool HasInvalidChars(TextView name, TextView invalidCharacters = {});

/// True also for an empty name.
bool HasInvalidVersionNameChars(TextView name);

/// Puts an underscore in place of each unit that the SQLite-based storage can't take in a name.
void PreValidateNameWithSQLiteWYXLogic(std::u16string& name);

/// A letter, a digit or a private-use character of the basic plane.
bool WYX_wisalnum(int32_t codePoint);

inline int32_t WYX_wstrlen(const char16_t* text) {
  return static_cast<int32_t>(TextView(text).size());
}

/// All units of the text, embedded zeros too, unless the very first is zero.
String ToWideString(BSTR text);

}  // namespace morvath::KivCoreUtil
