#pragma once

// Making GUIDs, and their text form: "{022F7462-69FA-11D3-9FD0-00C04F6BDD84}".

#include <cstdint>
#include <optional>

#include "morvath/platform/com/automation.h"
#include "morvath/platform/com/guid.h"
#include "morvath/platform/com/hresult.h"
#include "morvath/platform/com/text_view.h"
#include "morvath/platform/framework/text/string.h"

namespace morvath {

inline constexpr int32_t kGuidTextLength = 38;

/// A new random (version 4) GUID.
GUID NewGuid();
HRESULT CoCreateGuid(GUID* guid);

/// The braced upper-case text.
String GuidToText(const GUID& guid);
/// Writes the braced upper-case text and a terminator. Tells how many units that took, or 0 when
/// the buffer is too small.
int32_t QELT_StringFromGUID2(const GUID& guid, char16_t* buffer, int32_t capacity);
HRESULT QELT_StringFromCLSID(const GUID& guid, BSTR* text);

/// Reads a GUID in either case, with or without its braces.
std::optional<GUID> ParseGuid(TextView text);
/// Reads the braced form only. Anything else gives the null GUID and CO_E_CLASSSTRING.
HRESULT QELT_CLSIDFromString(TextView text, GUID* guid);
inline HRESULT CLSIDFromString(TextView text, GUID* guid) {
  return QELT_CLSIDFromString(text, guid);
}

}  // namespace morvath
