/*
 * Picks a new row's value for a field from the field's type. Types with a zero get it unless the
 * field is nullable; the others get a fixed value either way.
 */
#include "morvath/core/fields/basic_values.h"

#include <optional>

#include "morvath/core/values/timestamps.h"
#include "morvath/platform/com/guid_text.h"
#include "morvath/platform/com/variant.h"

namespace morvath {
namespace {

/// Nothing for a type whose basic value is the same whether or not the field is nullable.
std::optional<VARTYPE> TypeOfZero(qeltFieldType type) {
  switch (type) {
    case qeltFieldTypeSmallInteger:
      return VT_I2;
    case qeltFieldTypeInteger:
      return VT_I4;
    case qeltFieldTypeBigInteger:
      return VT_I8;
    case qeltFieldTypeSingle:
      return VT_R4;
    case qeltFieldTypeDouble:
      return VT_R8;
    case qeltFieldTypeDate:
    case qeltFieldTypeDateOnly:
    case qeltFieldTypeTimeOnly:
      return VT_DATE;
    case qeltFieldTypeString:
      return VT_BSTR;
    case qeltFieldTypeTimestampOffset:
      return VT_UNKNOWN;
    default:
      return std::nullopt;
  }
}

Variant FixedValue(qeltFieldType type) {
  if (type == qeltFieldTypeOID) return int32_t{-1};
  if (type == qeltFieldTypeGUID || type == qeltFieldTypeGlobalID) return GuidToText(GUID_NULL);
  return Variant::Null();
}

}  // namespace

void KivCoreUtil::AssignDefaultValueBasic(qeltFieldType type, VARIANT& value, uint32_t& length,
                                          bool nullable) {
  const std::optional<VARTYPE> zero = TypeOfZero(type);
  if (!zero) {
    // `Detach` passes ownership to `value` without freeing what was there, hence the rule that it
    // owns nothing on entry.
    value = FixedValue(type).Detach();
  } else if (nullable) {
    return;
  } else if (zero == VT_BSTR) {
    // The text is a single blank, not an empty one, and `length` counts that one character.
    value = Variant(u" ").Detach();
    length = 1;
  } else if (zero == VT_UNKNOWN) {
    const Variant previous = Variant::Adopt(value);
    const ITimestampOffsetPtr timestamp = MakeTimestampOffset(0, 0);
    // If no timestamp could be made, the value is null, so `value` is set in either case.
    value = (timestamp ? Variant(timestamp) : Variant::Null()).Detach();
  } else {
    value.vt = *zero;
    // `llVal` covers the full eight bytes of the union, so clearing it gives zero for the integer,
    // floating-point and date types alike.
    value.llVal = 0;
  }
}

}  // namespace morvath
