#pragma once

#include "morvath/platform/com/automation.h"
#include "morvath/platform/com/hresult.h"
#include "morvath/platform/framework/text/string.h"

namespace morvath::KivCoreUtil {

/// Writes a new GUID, in upper case and in braces, into room for 39 units.
HRESULT CreateGuidString(char16_t* buffer);

/// A new GUID in upper case.
HRESULT CoCreateGuidNoBraces(String& text);

/// Either case passes, with braces or without. E_INVALIDARG for an empty text.
HRESULT IsValidGuid(TextView text, VARIANT_BOOL* isValid);

}  // namespace morvath::KivCoreUtil
