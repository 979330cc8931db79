/*
 * Finds a class's fields by name where a plain search isn't enough, and sets the object-id field
 * of virtual tables. FindFieldIgnoringQualification tries the plain search first and then one that
 * disregards qualifiers. FindFieldEx instead splits names with the workspace's SQL syntax and
 * compares columns without regard to case.
 */
#include "morvath/core/fields/field_access.h"
#include "morvath/model/workspace/sql_syntax.h"
#include "morvath/objectclass/fdb_class.h"
#include "morvath/objectclass/opening/field_cache.h"

namespace morvath {
namespace {

struct ColumnName {
  BString database, owner, table, column;

  // Without a syntax, or when parsing fails, the whole name counts as the column.
  ColumnName(ISQLSyntax* syntax, TextView name) {
    if (!syntax || FAILED(syntax->ParseColumnName(name, &database, &owner, &table, &column))) {
      column = name;
    }
  }
};

}  // namespace

HRESULT FdbClass::put_OIDFieldName(TextView name) {
  if (!identity_.isVirtualTable) return E_FAIL;

  int32_t index = -1;
  if (FAILED(FindField(name, &index)) || index == -1) return S_FALSE;
  fields_->oid = {name, index};
  return S_OK;
}

HRESULT FdbClass::FindFieldIgnoringQualification(TextView name, int32_t* index) {
  RETURN_IF_FAILED(FindField(name, index));
  if (*index != -1) return S_OK;

  ISQLSyntaxPtr syntax;
  RETURN_IF_FAILED(GetWorkspaceAs(&syntax));
  return fields_->all->FindFieldIgnoreQualification(syntax, name, index);
}

HRESULT FdbClass::FindFieldEx(TextView name, int32_t* index) {
  RETURN_IF_FAILED(Answer(index, -1));
  ISQLSyntaxPtr syntax;
  if (FAILED(GetWorkspaceAs(&syntax))) return S_OK;

  const ColumnName sought(syntax, name);
  const auto matches = [&](int32_t position, TextView fieldName) {
    // A sought name with an owner is compared by its column with whole field names. Without one,
    // the area and length fields are passed over and only column parts are compared.
    if (!sought.owner.empty()) return EqualsNoCase(sought.column, fieldName);
    if (position == fields_->areaIndex || position == fields_->lengthIndex) return false;
    return EqualsNoCase(sought.column, ColumnName(syntax, fieldName).column);
  };
  return ForEachField(fields_->all, [&](int32_t position, IField* field) {
    if (!matches(position, NameOf(field))) return S_OK;
    *index = position;
    return kStopLoop;
  });
}

}  // namespace morvath
