#include "morvath/serialize/json/field_type_texts.h"

#include <iterator>

namespace morvath {

namespace {

/// By value; the same texts as the field-type keys of the JSON names.
constexpr const char16_t* kFieldTypeTexts[] = {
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

}  // namespace

const char16_t* FieldTypeToJSONString(qeltFieldType type) {
  const bool known = type >= 0 && type < std::ssize(kFieldTypeTexts);
  return known ? kFieldTypeTexts[type] : nullptr;
}

}  // namespace morvath
