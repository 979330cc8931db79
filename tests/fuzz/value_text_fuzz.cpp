// Feeds arbitrary text to the readers of dates, numbers, GUIDs and format templates.

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "morvath/platform/com/guid_text.h"
#include "morvath/platform/com/variant.h"
#include "morvath/platform/framework/text/format.h"
#include "morvath/platform/framework/time/datetime_format.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace morvath;
  const String text = FromUtf8({reinterpret_cast<const char*>(data), size});

  // A date that parses is written in ISO form and must parse again to exactly the same number,
  // with no tolerance.
  if (const auto parsed = DatetimeFormat::DateStringToVariantDate(text)) {
    const auto again = DatetimeFormat::DateStringToVariantDate(
        DatetimeFormat::VariantDateToDateStringISO(parsed->date));
    if (!again || again->date != parsed->date) std::abort();
  }
  // Each conversion starts from a fresh copy of the text, and a refused one is ignored.
  for (const VARTYPE type : {VT_I2, VT_I8, VT_UI8, VT_R4, VT_CY, VT_BOOL}) {
    Variant(text).ChangeType(type);
  }
  ParseGuid(text);
  // The text is both the template and two of its arguments.
  Format(text, -7, 1e300, text, INT64_MIN, u'c');
  return 0;
}
