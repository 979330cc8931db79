#pragma once

#include <cstdint>

#include "morvath/platform/com/interface.h"
#include "morvath/platform/framework/text/string.h"

namespace morvath {

struct IJSONArray;
struct IJSONObject;

namespace KivCoreUtil {

inline constexpr char16_t c_success[] = u"success";
inline constexpr char16_t c_error[] = u"error";
inline constexpr char16_t c_extendedCode[] = u"extendedCode";
inline constexpr char16_t c_message[] = u"message";
inline constexpr char16_t c_details[] = u"details";

// Formatted text, indented by so many blanks at each level; empty for null.
String ConvertJsonToString(IJSONObject* object, int32_t indentLevel);
String ConvertJsonArrayToString(IJSONArray* array, int32_t indentLevel);

/// Whether the code's standard description leaves out what the user needs to know.
bool IsDynamicErrorStringRequired(HRESULT code);

/// Adds the outcome of a request to `response`, and hands that out in `result`. With `dynamicText`,
/// or for a code that needs it, the message is the thread's error information, which is used up.
/// What a database said is never shown.
HRESULT SerializeJSONErrorResponse(HRESULT code, bool dynamicText, IJSONObject* response,
                                   VARIANT* result);
inline HRESULT SerializeJSONErrorResponse(HRESULT code, IJSONObject* response, VARIANT* result) {
  return SerializeJSONErrorResponse(code, false, response, result);
}

}  // namespace KivCoreUtil

}  // namespace morvath
