/*
 * Turns dates, rule parameters and registered messages into text for the event checks, and makes
 * the empty polylines they start from.
 */
#include "morvath/linearref/eventchecks/event_check_helpers.h"

#include "morvath/linearref/queries/string_utils.h"
#include "morvath/model/class_ids/geometry.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/platform/com/variant.h"
#include "morvath/platform/framework/locale/locale_id.h"
#include "morvath/platform/framework/time/datetime_format.h"
#include "morvath/platform/framework/time/ole_date.h"
#include "morvath/quality/utilities/messages.h"

namespace morvath {
namespace {

/// The OLE dates of 1 January 100 and 1 January 10000; those outside have no text.
constexpr DATE kFirstDate = -657435.0;
constexpr DATE kPastLastDate = 2958466.0;
/// Before 1 January 1601 the calendar of the platform's split does not reach.
constexpr DATE kFirstSplitDate = -109205.0;

constexpr Message kMessages[] = {kPresentTime};
// The initializer is run for its effect: it registers the messages during static initialization,
// before the checks ask LoadedMessage for them.
[[maybe_unused]] const bool kMessagesRegistered = VettorUtilities::RegisterMessages(kMessages);

}  // namespace

String EventDateText(DATE date) {
  // The temporary BString owns the adopted text and lives until the String has been built from it.
  return String(BString::Adopt(VettorLocationReferencing::StringUtils::DateToText(date)).View());
}

String RuleTextParameter(IPropertySet* parameters, TextView key) {
  Variant value;
  // A value of another type is not converted, so a numeric parameter reads as empty.
  if (!parameters || FAILED(parameters->GetProperty(key, &value)) || value.vt != VT_BSTR) {
    return {};
  }
  return String(BstrView(value.bstrVal));
}

String LoadedMessage(const Message& message) {
  BString text;
  VettorUtilities::LoadStringResource(static_cast<uint32_t>(message.id), &text);
  return String(text.View());
}

HRESULT DateToLocaleText(DATE date, uint32_t, uint32_t, BSTR* text) {
  if (!text) return E_INVALIDARG;
  *text = nullptr;
  if (date <= kFirstDate || date >= kPastLastDate) return Answer(text, u"<?>");
  // Such early dates go to the system's own conversion, because SplitDate can't supply their time
  // fields.
  if (date < kFirstSplitDate) return VarBstrFromDate(date, LOCALE_USER_DEFAULT, 0, text);
  SYSTEMTIME fields;
  if (!SplitDate(date, &fields)) return E_FAIL;
  String shown = DatetimeFormat::VariantDateToDateString(date);
  // The time is added from whole seconds up: 2.0 shows only the date, 2.5 also shows noon.
  if (fields.wHour != 0 || fields.wMinute != 0 || fields.wSecond != 0) {
    shown += u" " + DatetimeFormat::VariantDateToTimeString(date);
  }
  return Answer(text, shown);
}

IPolylinePtr CreateEmptyPolyline() { return CreateObject<IPolyline>(kPolylineClass); }

}  // namespace morvath
