/*
 * Turns a field type into its JSON text by using the enumerator's number as an index into a fixed
 * table of shared name strings.
 */
#include "morvath/serialize/json/field_type_texts.h"

#include <array>

#include "morvath/serialize/json/json_names.h"

namespace morvath {

const char16_t* FieldTypeToJSONString(qeltFieldType type) {
  using Names = JSONVornastNames;
  // Position is the key: SmallInteger must be 0 and TimestampOffset 16, so an entry added or moved
  // inside the list shifts the names after it.
  static const std::array<const BString*, 17> texts = {
      &Names::gQeltFieldTypeSmallInteger,
      &Names::gQeltFieldTypeInteger,
      &Names::gQeltFieldTypeSingle,
      &Names::gQeltFieldTypeDouble,
      &Names::gQeltFieldTypeString,
      &Names::gQeltFieldTypeDate,
      &Names::gQeltFieldTypeOID,
      &Names::gQeltFieldTypeGeometry,
      &Names::gQeltFieldTypeBlob,
      &Names::gQeltFieldTypeRaster,
      &Names::gQeltFieldTypeGUID,
      &Names::gQeltFieldTypeGlobalID,
      &Names::gQeltFieldTypeXML,
      &Names::gQeltFieldTypeBigInteger,
      &Names::gQeltFieldTypeDateOnly,
      &Names::gQeltFieldTypeTimeOnly,
      &Names::gQeltFieldTypeTimestampOffset,
  };
  // 16 finds the last entry; 17 and -1 give null.
  const bool known = type >= 0 && static_cast<size_t>(type) < texts.size();
  return known ? texts[type]->Get() : nullptr;
}

}  // namespace morvath
