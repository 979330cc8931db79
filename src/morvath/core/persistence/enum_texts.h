#pragma once

// The texts by which services name enumerated values, and values as plain text.

#include <string>

#include "morvath/model/enums/field_types.h"
#include "morvath/model/enums/lock_types.h"
#include "morvath/model/enums/version_types.h"
#include "morvath/platform/com/bstring.h"
#include "morvath/platform/framework/text/format.h"

namespace morvath::KivCoreUtil {

// Case matters, and what is not known counts as a small integer.
qeltFieldType StringToFieldType(TextView name);
BString FieldTypeToString(qeltFieldType type);

// Case doesn't matter, and what is not known counts as public.
qeltVersionAccess StringToVersionAccess(TextView name);
const char16_t* VersionAccessToString(qeltVersionAccess access);

void SchemaLockToString(qeltSchemaLock lock, String& name);

/// A pattern that is not known counts as "YYYY/MM/DD hh:mm:ss".
qeltTimeStringFormat GetTimeStringFormatEnum(TextView pattern);

/// Writes whole numbers, texts and, with six decimals, fractions. Anything else leaves `text` as it
/// is.
void GetStringFromVariant(const VARIANT& value, String& text);

/// `Format` for UTF-8 text.
template <class... Arguments>
void SafePrintf(std::string& text, std::string_view pattern, const Arguments&... arguments) {
  text = ToUtf8(Format(FromUtf8(pattern), arguments...));
}

}  // namespace morvath::KivCoreUtil
