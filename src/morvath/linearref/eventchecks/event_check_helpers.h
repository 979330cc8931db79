#pragma once

// Helpers that the event checks and the route table of the data-quality feature share.

#include <cstdint>

#include "morvath/model/geometry/curve.h"
#include "morvath/platform/com/automation.h"
#include "morvath/platform/com/bstring.h"
#include "morvath/platform/framework/text/message.h"
#include "morvath/platform/framework/text/string.h"

namespace morvath {

/// A date for the messages of the event checks: the locale's short date, and a blank and its time
/// unless the time is midnight; "<?>" outside the years 100 to 9999. The locale and the flags are
/// not used: the user's locale decides. E_INVALIDARG for a null out.
HRESULT DateToLocaleText(DATE date, uint32_t locale, uint32_t flags, BSTR* text);

/// What the messages of the event checks write for an open end date.
inline constexpr Message kPresentTime{3592, u"present time"};

/// The text of a registered message of the data-quality feature; empty for an id that none has.
String LoadedMessage(const Message& message);

/// `StringUtils::DateToText` of the date as a string; throws as it does.
String EventDateText(DATE date);

/// A new empty polyline of the object model; null when it can't be made.
IPolylinePtr CreateEmptyPolyline();

}  // namespace morvath
