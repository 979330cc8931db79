/*
 * Turns a system table's definition into a field collection for one generation, in the
 * definition's order, with an optional global ID field at the end. The table's own generation
 * range isn't checked here.
 */
#include "morvath/networks/util/system_table_fields.h"

#include "morvath/core/fields/field_makers.h"

namespace morvath {

IFieldsEditPtr MakeSystemTableFields(const BNMetadataTable& table, int32_t generation,
                                     bool withGlobalId, ISpatialReference* reference) {
  std::vector<IFieldPtr> fields;
  for (const BNMetadataField& field : table.Fields()) {
    if (!field.IsInGeneration(generation)) continue;
    IFieldEditPtr made;
    if (field.fieldType == qeltFieldTypeOID) {
      made = MakeOIDField(field.name);
    } else if (field.fieldType == qeltFieldTypeGeometry) {
      made = MakeGeometryField(field.name, table.geometryType, reference);
    } else {
      made = MakeField(field.name, field.fieldType,
                       {.length = field.length, .nullable = field.isNullable != 0});
    }
    // One field that can't be made fails the whole set, so the caller gets null and not a table
    // short of a column.
    if (!made) return nullptr;
    made->put_AliasName(field.alias);
    fields.push_back(made);
  }
  if (withGlobalId) fields.push_back(MakeField(c_fnAssociationsGlobalID, qeltFieldTypeGlobalID));
  return MakeFields(fields);
}

}  // namespace morvath
