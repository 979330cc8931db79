#include "morvath/core/persistence/enum_texts.h"

#include <algorithm>

#include "morvath/platform/com/variant.h"
#include "morvath/platform/framework/text/string_array.h"

namespace morvath::KivCoreUtil {

namespace {

// A name's position is its value.
constexpr TextView kFieldTypeNames[] = {
    u"qeltFieldTypeSmallInteger",
    u"qeltFieldTypeInteger",
    u"qeltFieldTypeSingle",
    u"qeltFieldTypeDouble",
    u"qeltFieldTypeString",
    u"qeltFieldTypeDate",
    u"qeltFieldTypeOID",
    u"qeltFieldTypeGeometry",
    u"qeltFieldTypeBlob",
    u"qeltFieldTypeRaster",
    u"qeltFieldTypeGUID",
    u"qeltFieldTypeGlobalID",
    u"qeltFieldTypeXML",
    u"qeltFieldTypeBigInteger",
    u"qeltFieldTypeDateOnly",
    u"qeltFieldTypeTimeOnly",
    u"qeltFieldTypeTimestampOffset",
};
constexpr const char16_t* kVersionAccessNames[] = {
    u"qeltVersionAccessPrivate",
    u"qeltVersionAccessPublic",
    u"qeltVersionAccessProtected",
    u"qeltVersionAccessHidden",
};

constexpr struct {
  const char16_t* pattern;
  qeltTimeStringFormat format;
} kTimeFormats[] = {
    {u"YYYY/MM/DD hh:mm:ss.s", qeltTSFSlashedDateTimeFraction},
    {u"YYYY/MM/DD hh:mm:ss", qeltTSFSlashedDateTime},
    {u"YYYY/MM/DD", qeltTSFSlashedDate},
    {u"YYYY/MM", qeltTSFSlashedMonth},
    {u"YYYY-MM-DD hh:mm:ss.s", qeltTSFDashedDateTimeFraction},
    {u"YYYY-MM-DD hh:mm:ss", qeltTSFDashedDateTime},
    {u"YYYY-MM-DD", qeltTSFDashedDate},
    {u"YYYY-MM", qeltTSFDashedMonth},
    {u"YYYYMMDDhhmmss.s", qeltTSFCompactDateTimeFraction},
    {u"YYYYMMDDhhmmss", qeltTSFCompactDateTime},
    {u"YYYYMMDD", qeltTSFCompactDate},
    {u"YYYYMM", qeltTSFCompactMonth},
    {u"YYYY", qeltTSFYear},
    {u"YYYY-MM-DDThh:mm:ss.sZ", qeltTSFIsoDateTimeFractionUtc},
    {u"YYYY-MM-DDThh:mm:ss.s", qeltTSFIsoDateTimeFraction},
    {u"YYYY-MM-DDThh:mm:ss", qeltTSFIsoDateTime},
};

}  // namespace

qeltFieldType StringToFieldType(TextView name) {
  const TextView* found = std::find(std::begin(kFieldTypeNames), std::end(kFieldTypeNames), name);
  return found == std::end(kFieldTypeNames) ? qeltFieldTypeSmallInteger
                                            : static_cast<qeltFieldType>(found - kFieldTypeNames);
}

BString FieldTypeToString(qeltFieldType type) {
  const bool known = type >= 0 && type < std::ssize(kFieldTypeNames);
  return kFieldTypeNames[known ? type : qeltFieldTypeSmallInteger];
}

qeltVersionAccess StringToVersionAccess(TextView name) {
  const int32_t index = IndexOfNoCase(kVersionAccessNames, name);
  return index < 0 ? qeltVersionAccessPublic : static_cast<qeltVersionAccess>(index);
}

const char16_t* VersionAccessToString(qeltVersionAccess access) {
  const bool known = access >= 0 && access < std::ssize(kVersionAccessNames);
  return kVersionAccessNames[known ? access : qeltVersionAccessPublic];
}

void SchemaLockToString(qeltSchemaLock lock, String& name) {
  name = u"InvalidLockType";
  if (lock == qeltSharedSchemaLock) name = u"SharedSchemaLock";
  if (lock == qeltExclusiveSchemaLock) name = u"ExclusiveSchemaLock";
}

qeltTimeStringFormat GetTimeStringFormatEnum(TextView pattern) {
  for (const auto& known : kTimeFormats) {
    if (EqualsNoCase(pattern, known.pattern)) return known.format;
  }
  return qeltTSFSlashedDateTime;
}

void GetStringFromVariant(const VARIANT& value, String& text) {
  switch (value.vt) {
    case VT_UI1:
    case VT_I2:
    case VT_I4:
    case VT_I8:
    case VT_BSTR:
      text = *ToText(value);
      break;
    case VT_R4:
    case VT_R8:
      text = Format(u"%f", *ToDouble(value));
      break;
    default:
      break;
  }
}

}  // namespace morvath::KivCoreUtil
