#pragma once

// Replica GUIDs travel as text: without braces in the replica tables, with them in the item
// catalog, and from callers in either form.

#include "morvath/platform/com/automation.h"
#include "morvath/platform/com/bstring.h"
#include "morvath/platform/com/guid.h"
#include "morvath/platform/com/hresult.h"
#include "morvath/platform/com/text_view.h"
#include "morvath/platform/framework/text/string.h"

namespace morvath::KIVReplicationUtil {

/// Reads either form. A text that is no GUID gives the null GUID.
GUID StringToGUID(TextView text);
/// The braced upper-case form.
HRESULT GUIDToString(const GUID& guid, BSTR* text);

/// Puts the text in braces, unless it holds an opening brace anywhere.
String AddGUIDBraces(TextView text);
HRESULT AddGUIDBraces(TextView text, BSTR* braced);

/// Drops the first and the last character of a text that has braces and more than those two.
String RemoveGUIDBraces(TextView text);
HRESULT RemoveGUIDBraces(TextView text, BSTR* bare);

/// Whether the text begins with an opening brace and holds a closing one. An empty text gives
/// E_INVALIDARG and leaves the flag as it is.
HRESULT HasGUIDBraces(TextView text, VARIANT_BOOL* hasBraces);

/// Adds the braces in place when there are none. An empty text gives E_INVALIDARG.
HRESULT EnsureGuidBraces(BString& text);

}  // namespace morvath::KIVReplicationUtil
