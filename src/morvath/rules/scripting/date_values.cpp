/*
 * Converts a script's date result in place, by the type of the field that will store it. Null or
 * empty values pass through, and a failed conversion leaves the value as it was.
 */
#include "morvath/rules/scripting/date_values.h"

#include "morvath/model/class_ids/collections.h"
#include "morvath/model/scripting/script_engine.h"
#include "morvath/model/values/timestamp_offset.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/platform/com/variant.h"

namespace morvath::TamzoKivUtils {
namespace {

void Replace(VARIANT& value, DATE date) {
  // Clearing releases any object held, so the date must already have been read out of it.
  VariantClear(&value);
  value.vt = VT_DATE;
  value.date = date;
}

}  // namespace

HRESULT ConvertDateValueToFieldValue(qeltFieldType fieldType, bool asUtc, VARIANT& value) {
  switch (fieldType) {
    case qeltFieldTypeDate: {
      // A plain date is kept as it is, whatever asUtc says.
      if (IsNullOrEmpty(value) || value.vt == VT_DATE) return S_OK;
      const auto timestamp = ObjectOf<ITimestampOffset>(value);
      if (!timestamp) return E_FAIL;
      DATE date = 0;
      RETURN_IF_FAILED(asUtc ? timestamp->get_UtcDateTime(&date) : timestamp->get_DateTime(&date));
      Replace(value, date);
      return S_OK;
    }
    case qeltFieldTypeDateOnly: {
      if (IsNullOrEmpty(value)) return S_OK;
      // A plain date has no early pass here: the value must yield an ITamzoDateOnly.
      const auto dateOnly = ObjectOf<ITamzoDateOnly>(value);
      DATE date = 0;
      if (!dateOnly || FAILED(dateOnly->get_DateValue(&date))) return E_FAIL;
      Replace(value, date);
      return S_OK;
    }
    case qeltFieldTypeTimeOnly: {
      if (IsNullOrEmpty(value)) return S_OK;
      const auto timeOnly = ObjectOf<ITamzoTimeOnly>(value);
      DATE time = 0;
      if (!timeOnly || FAILED(timeOnly->get_TimeValue(&time))) return E_FAIL;
      Replace(value, time);
      return S_OK;
    }
    case qeltFieldTypeTimestampOffset: {
      if (IsNullOrEmpty(value) || ObjectOf<ITimestampOffset>(value)) return S_OK;
      if (value.vt != VT_DATE) return E_FAIL;
      auto timestamp = CreateObject<ITimestampOffset>(kTimestampOffsetClass);
      if (!timestamp) return E_OUTOFMEMORY;
      RETURN_IF_FAILED(timestamp->put_DateTime(value.date));
      RETURN_IF_FAILED(timestamp->put_Offset(0));
      // Cleared only after both puts succeeded and value.date was read. Detach then hands the
      // timestamp's reference to the variant, which releases it when cleared.
      VariantClear(&value);
      value.vt = VT_UNKNOWN;
      value.punkVal = timestamp.Detach();
      return S_OK;
    }
    default:
      return S_OK;
  }
}

}  // namespace morvath::TamzoKivUtils
