/*
 * Matches one name against either the staged columns or a source table's fields, and records its
 * position and type. Both ways reset the position first, so an info can be resolved again; a name
 * that is not found leaves it at -1 and the type members as they were.
 */
#include "morvath/linearref/repositories/field_info.h"

#include "morvath/linearref/definition/lrs_failures.h"
#include "morvath/linearref/queries/string_utils.h"
#include "morvath/model/schema/field.h"
#include "morvath/model/schema/fields.h"
#include "morvath/platform/framework/text/case_folding.h"

namespace morvath::VettorLocationReferencing {

void VettorLrsFieldInfo::ResolveInColumns(const std::vector<VettorColumnDescription>& columns) {
  Index = -1;
  if (Name.empty()) return;
  for (const auto& [position, columnName, declaredType] : columns) {
    if (!EqualsNoCase(columnName, Name)) continue;
    Index = position;
    // The kind is derived from the info's own name, not from the column's spelling.
    ColumnKind = StringUtils::ColumnKindFromSqlType(Name, String(declaredType.View()));
    return;
  }
}

void VettorLrsFieldInfo::ResolveInFields(IFields* fields) {
  Index = -1;
  // Returns before the null check, so an info without a name does not throw even for null fields.
  if (Name.empty()) return;
  if (!fields) ThrowResult(E_FAIL);
  ThrowOnFailure(fields->FindField(Name, &Index), E_FAIL);
  if (Index < 0) return;
  IFieldPtr field;
  ThrowOnFailure(fields->get_Field(Index, &field), E_FAIL);
  if (!field) ThrowResult(E_FAIL);
  qeltFieldType type = qeltFieldTypeString;
  ThrowOnFailure(field->get_Type(&type), E_FAIL);
  FieldType = type;
  VARIANT_BOOL nullable = VARIANT_FALSE;
  ThrowOnFailure(field->get_IsNullable(&nullable), E_FAIL);
  IsNullable = nullable != VARIANT_FALSE;
}

}  // namespace morvath::VettorLocationReferencing
