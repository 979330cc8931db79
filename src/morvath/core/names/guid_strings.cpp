/*
 * Makes new GUIDs as text and tells whether a text can be read as one.
 */
#include "morvath/core/names/guid_strings.h"

#include "morvath/core/names/guid_braces.h"
#include "morvath/platform/com/guid_text.h"
#include "morvath/platform/com/out_params.h"

namespace morvath::KivCoreUtil {

HRESULT CreateGuidString(char16_t* buffer) {
  if (!buffer) return E_POINTER;
  // The count includes the terminating zero: 38 units of text and one more make the 39 that the
  // buffer must hold.
  QELT_StringFromGUID2(NewGuid(), buffer, kGuidTextLength + 1);
  return S_OK;
}

HRESULT CoCreateGuidNoBraces(String& text) {
  text = KIVReplicationUtil::RemoveGUIDBraces(GuidToText(NewGuid()));
  return S_OK;
}

HRESULT IsValidGuid(TextView text, VARIANT_BOOL* isValid) {
  if (text.empty()) return E_INVALIDARG;
  return Answer(isValid, ParseGuid(text).has_value());
}

}  // namespace morvath::KivCoreUtil
