/*
 * Turns GUIDs into text and back, and adds, drops or looks for braces by plain text tests, without
 * checking that a GUID stands between them. The overloads with an out pointer wrap the tests and
 * the functions that return a String.
 */
#include "morvath/core/names/guid_braces.h"

#include "morvath/platform/com/bstring.h"
#include "morvath/platform/com/guid_text.h"
#include "morvath/platform/com/out_params.h"

namespace morvath::KIVReplicationUtil {
namespace {

bool HasBraces(TextView text) { return text.starts_with(u'{') && Contains(text, u'}'); }

}  // namespace

// The null GUID comes back both for its own text and for one that can't be read.
GUID StringToGUID(TextView text) { return ParseGuid(text).value_or(GUID_NULL); }

HRESULT GUIDToString(const GUID& guid, BSTR* text) { return QELT_StringFromCLSID(guid, text); }

String AddGUIDBraces(TextView text) {
  if (Contains(text, u'{')) return text;
  return u'{' + text + u'}';
}

HRESULT AddGUIDBraces(TextView text, BSTR* braced) { return Answer(braced, AddGUIDBraces(text)); }

String RemoveGUIDBraces(TextView text) {
  // "{}" comes back as it is, while "{A}" becomes "A".
  if (text.size() <= 2 || !HasBraces(text)) return text;
  return text.substr(1, text.size() - 2);
}

HRESULT RemoveGUIDBraces(TextView text, BSTR* bare) { return Answer(bare, RemoveGUIDBraces(text)); }

HRESULT HasGUIDBraces(TextView text, VARIANT_BOOL* hasBraces) {
  if (text.empty()) return E_INVALIDARG;
  return Answer(hasBraces, HasBraces(text));
}

HRESULT EnsureGuidBraces(BString& text) {
  if (text.empty()) return E_INVALIDARG;
  text = AddGUIDBraces(text);
  return S_OK;
}

}  // namespace morvath::KIVReplicationUtil
