/*
 * Keeps the rows that three system tables hold for a class beside its own record: field info,
 * default values and subtypes. Domains travel as parallel lists: a field and its position share an
 * index, and the position points into the domain names. GetDomainsFromFieldInfo fills such lists
 * from the schema cache or the table, through AddFieldDomain, and UpdateFieldInfoDomains turns
 * them back into one statement for each domain in use.
 */
#include "morvath/catalog/per_kind/classes/field_records.h"

#include <vector>

#include "morvath/catalog/per_kind/classes/field_info_records.h"
#include "morvath/catalog/per_kind/system_table.h"
#include "morvath/core/fields/field_access.h"
#include "morvath/model/catalog/rule_schema_caches.h"
#include "morvath/model/rows/cursor.h"
#include "morvath/platform/framework/text/format.h"

namespace morvath::KivCoreUtil {
namespace {

// Gives an SQL condition, not an answer. Both deletes by field build on it, so they agree on which
// rows belong to a field; the one for a single subtype only narrows it.
String IsDefaultOfField(SystemTable& defaults, int32_t classId, TextView fieldName) {
  return SqlAnd({SqlEquals(defaults.Column(c_fnDefaultValuesClassID), classId),
                 defaults.EqualsFolded(defaults.Column(c_fnDefaultValuesFieldName), fieldName)});
}

}  // namespace

HRESULT DeleteDefaultValue(IWorkspace* workspace, int32_t classId, TextView fieldName,
                           int32_t subtypeCode) {
  SystemTable defaults(workspace, c_tnDefaultValues);
  return defaults.Delete(
      SqlAnd({IsDefaultOfField(defaults, classId, fieldName),
              SqlEquals(defaults.Column(c_fnDefaultValuesSubtype), subtypeCode)}));
}

HRESULT DeleteDefaultValues(IWorkspace* workspace, int32_t classId, TextView fieldName) {
  SystemTable defaults(workspace, c_tnDefaultValues);
  return defaults.Delete(IsDefaultOfField(defaults, classId, fieldName));
}

HRESULT DeleteMetadataForDefaultValues(IWorkspace* workspace, int32_t classId) {
  return SystemTable(workspace, c_tnDefaultValues).DeleteByID(c_fnDefaultValuesClassID, classId);
}

HRESULT DeleteMetadataForSubtypes(IWorkspace* workspace, int32_t classId) {
  return SystemTable(workspace, c_tnSubtypes).DeleteByID(c_fnSubtypesClassID, classId);
}

HRESULT DeleteMetadataForFieldInfo(IWorkspace* workspace, int32_t classId) {
  return SystemTable(workspace, c_tnFieldInfo).DeleteByID(c_fnFieldInfoClassID, classId);
}

HRESULT WriteFieldInfoRecords(IWorkspace* workspace, int32_t classId, IFields* fields) {
  if (classId == -1) return S_OK;
  return ForEachField(fields, [&](int32_t, IField* field) -> HRESULT {
    VARIANT_BOOL necessary = VARIANT_FALSE;
    RETURN_IF_FAILED(FieldInfoRecordNecessary(workspace, classId, field, &necessary));
    // No old field is passed, so a row that is already there makes the write fail instead of being
    // replaced. The last argument is false because the need was tested just above.
    return necessary ? WriteFieldInfoRecord(workspace, nullptr, classId, nullptr, field, false)
                     : S_OK;
  });
}

HRESULT GetDomainsFromFieldInfo(IWorkspace* workspace, int32_t classId, StringArray& domainNames,
                                StringArray& fieldNames, BaseArray<int32_t>& positions) {
  const ColumnList columns = {c_fnFieldInfoFieldName, c_fnFieldInfoDefaultDomainName};
  const auto append = [&](const SystemRow& row) {
    const TextView domain = row.Text(c_fnFieldInfoDefaultDomainName);
    // Rows from the cache are chosen by class alone and may lack a domain. The query below drops
    // only nulls, so this test covers empty text as well.
    if (domain.empty()) return;
    AddFieldDomain(row.Text(c_fnFieldInfoFieldName), domain, domainNames, fieldNames, positions);
  };

  if (const auto cache =
          SchemaCacheOf<IFieldInfoSchemaCacheImpl>(workspace, qeltSystemTableFieldInfo)) {
    ICursorPtr rows;
    RETURN_IF_FAILED(cache->GetRowsOfClass(classId, &rows));
    return ForEachSystemRow(rows, columns, append);
  }
  const String where = Format(u"%s = %ld AND %s IS NOT NULL", c_fnFieldInfoClassID, classId,
                              c_fnFieldInfoDefaultDomainName);
  return SystemTable(workspace, c_tnFieldInfo).Select({columns, where}, append);
}

void AddFieldDomain(TextView fieldName, TextView domainName, StringArray& domainNames,
                    StringArray& fieldNames, BaseArray<int32_t>& positions) {
  // With the domain names {Roads}, the domain ROADS gives position 0 and adds no name, while Zones
  // is added and gives position 1. The field name is added in either case, so `fieldNames` and
  // `positions` grow together.
  const int32_t known = IndexOfNoCase(domainNames, domainName);
  positions.Add(known >= 0 ? known : domainNames.Add(domainName));
  fieldNames.Add(fieldName);
}

HRESULT UpdateFieldInfoDomains(IWorkspace* workspace, int32_t classId,
                               const StringArray& domainNames, const StringArray& fieldNames,
                               const BaseArray<int32_t>& positions) {
  if (fieldNames.size() != positions.size()) return E_INVALIDARG;
  SystemTable fieldInfo(workspace, c_tnFieldInfo);
  RETURN_IF_FAILED(fieldInfo.Status());
  // The cache is refreshed once, after the last statement. A statement that fails stops the run,
  // and the cache is refreshed then only if an earlier one changed the table: those changes stay.
  fieldInfo.DeferCacheRefresh();
  bool changed = false;
  // For domains {A, B}, fields {x, y, z} and positions {1, 0, 1}, the first pass sets B where the
  // upper-cased field name is in ('Z','X') and the second sets A for 'Y'. A position outside the
  // domain names matches no pass, and its field is left alone.
  for (int32_t domain = domainNames.GetSize() - 1; domain >= 0; --domain) {
    std::vector<String> literals;
    for (int32_t field = fieldNames.GetSize() - 1; field >= 0; --field) {
      if (positions[field] == domain) literals.push_back(StringLiteral(ToUpper(fieldNames[field])));
    }
    // A domain that no field uses would make an empty IN list, which is not valid SQL.
    if (literals.empty()) continue;
    const String where = Format(u"%s = %ld AND %s IN (%s)", c_fnFieldInfoClassID, classId,
                                fieldInfo.Upper(c_fnFieldInfoFieldName), Join(literals, u","));
    const HRESULT updated =
        fieldInfo.Update({{c_fnFieldInfoDefaultDomainName, domainNames[domain]}}, where);
    if (FAILED(updated)) {
      if (changed) fieldInfo.RefreshCache();
      return updated;
    }
    changed = true;
  }
  RETURN_IF_FAILED(fieldInfo.Status());
  fieldInfo.RefreshCache();
  return S_OK;
}

HRESULT IsFieldModelNameUnique(IWorkspace* workspace, int32_t classId, TextView fieldName,
                               TextView modelName) {
  SystemTable fieldInfo(workspace, c_tnFieldInfo);
  const String field = fieldInfo.Column(c_fnFieldInfoFieldName);
  const String model = fieldInfo.Column(c_fnFieldInfoModelName);
  const String where = SqlAnd(
      {SqlEquals(fieldInfo.Column(c_fnFieldInfoClassID), classId), SqlEquals(model, modelName),
       fieldInfo.Upper(field) + u" <> " + StringLiteral(ToUpper(fieldName))});
  // S_OK from HasRow means that the name is taken, so the answer is turned round below. The
  // condition leaves out the field's own row, so a field may keep the model name it has.
  const HRESULT taken = fieldInfo.HasRow({{field, model}, where});
  RETURN_IF_FAILED(taken);
  return taken == S_OK ? S_FALSE : S_OK;
}

}  // namespace morvath::KivCoreUtil
