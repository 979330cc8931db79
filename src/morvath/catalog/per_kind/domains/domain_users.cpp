#include "morvath/catalog/per_kind/domains/domain_users.h"

#include <algorithm>
#include <set>

#include "morvath/catalog/items/contents/domain_usage.h"
#include "morvath/catalog/per_kind/system_table.h"
#include "morvath/core/values/lists.h"
#include "morvath/core/workspaces/workspace_kinds.h"
#include "morvath/model/catalog/dataset_schema_caches.h"
#include "morvath/model/catalog/rule_schema_caches.h"
#include "morvath/model/classes/table.h"
#include "morvath/model/rows/cursor.h"
#include "morvath/platform/framework/text/format.h"
#include "morvath/platform/framework/text/number_text.h"

namespace morvath::KivCoreUtil {
namespace {

/// The longest IN list that every database takes.
constexpr size_t kMaxListLength = 1000;

HRESULT AddClassNamed(IWorkspace* workspace, TextView name, ISet& classes) {
  const IFeatureWorkspacePtr tables(workspace);
  if (!tables) return E_NOINTERFACE;
  ITablePtr table;
  RETURN_IF_FAILED(tables->OpenTable(name, &table));
  return classes.Add(table);
}

HRESULT AddCachedClass(IWorkspace* workspace, IObjectClassSchemaCacheImpl& cache, int32_t classId,
                       ISet& classes) {
  BString name;
  const HRESULT found = cache.GetNameByID(classId, &name);
  return found == S_OK ? AddClassNamed(workspace, name, classes) : found;
}

/// Adds the classes whose rows of KIV_ObjectClasses match. They may be other users' classes, so
/// they are opened by their qualified names, and only once the query is done.
HRESULT AddClassesWhere(IWorkspace* workspace, SystemTable& classTable, TextView from,
                        TextView where, ISet& classes) {
  std::vector<String> names;
  RETURN_IF_FAILED(classTable.Select(
      {classTable.NameColumns(), where, from},
      [&](const SystemRow& row) { return classTable.AppendQualifiedName(row, names); }));
  for (const String& name : names) RETURN_IF_FAILED(AddClassNamed(workspace, name, classes));
  return S_OK;
}

/// A cache may hand the id of a rule out as the id of its row.
TextView RuleIdColumnOf(ICursor* rules) {
  int32_t index = -1;
  if (rules) rules->FindField(c_fnAttributeRulesRuleID, &index);
  return index >= 0 ? TextView(c_fnAttributeRulesRuleID) : TextView(c_fnValidationRulesID);
}

/// The ids of the classes whose attribute rules name the domain, each once, as text.
HRESULT SelectClassIdsOfRules(IWorkspace* workspace, TextView domainName,
                              std::vector<String>& ids) {
  SystemTable attributeRules(workspace, c_tnAttributeRules), rules(workspace, c_tnValidationRules);
  const String where =
      SqlAnd({rules.Column(c_fnValidationRulesID) + u" = " +
                  attributeRules.Column(c_fnAttributeRulesRuleID),
              SqlEquals(attributeRules.Column(c_fnAttributeRulesDomainName), domainName)});
  RETURN_IF_FAILED(attributeRules.Status());

  std::set<int32_t> seen;
  return rules.Select({rules.Columns({c_fnValidationRulesClassID}), where,
                       attributeRules.Name() + u", " + rules.Name()},
                      [&](const SystemRow& row) {
                        const int32_t id = row.Int(c_fnValidationRulesClassID);
                        if (seen.insert(id).second) ids.push_back(NumberToText(id));
                      });
}

}  // namespace

HRESULT GetObjectClassesUsingDomain(IWorkspace* workspace, TextView domainName, ISet** classes) {
  if (KivCatalogUtil::IsCatalogSchema(workspace)) {
    return KivCatalogUtil::GetObjectClassesUsingDomain(workspace, domainName, classes);
  }
  RETURN_IF_FAILED(ClearOut(classes));
  ISetPtr found;
  RETURN_IF_FAILED(CreateObject(kSetClass, &found));
  RETURN_IF_FAILED(GetObjectClassesWithSubtypesUsingDomain(workspace, domainName, found));
  RETURN_IF_FAILED(GetObjectClassesWithoutSubtypesUsingDomain(workspace, domainName, found));
  return Answer(classes, found);
}

HRESULT GetObjectClassesWithoutSubtypesUsingDomain(IWorkspace* workspace, TextView domainName,
                                                   ISet* classes) {
  if (!classes) return E_POINTER;

  const auto classCache =
      SchemaCacheOf<IObjectClassSchemaCacheImpl>(workspace, qeltSystemTableObjectClasses);
  const auto fieldCache =
      SchemaCacheOf<IFieldInfoSchemaCacheImpl>(workspace, qeltSystemTableFieldInfo);
  if (classCache && fieldCache) {
    ICursorPtr rows;
    RETURN_IF_FAILED(fieldCache->GetRowsOfDomain(domainName, &rows));
    return ForEachSystemRow(rows, {c_fnFieldInfoClassID}, [&](const SystemRow& row) {
      return AddCachedClass(workspace, *classCache, row.Int(c_fnFieldInfoClassID), *classes);
    });
  }

  SystemTable fields(workspace, c_tnFieldInfo), classTable(workspace, c_tnObjectClasses);
  const String where =
      SqlAnd({fields.Column(c_fnFieldInfoClassID) + u" = " + classTable.Column(c_fnObjectClassesID),
              SqlEquals(fields.Column(c_fnFieldInfoDefaultDomainName), domainName)});
  RETURN_IF_FAILED(fields.Status());
  return AddClassesWhere(workspace, classTable, fields.Name() + u", " + classTable.Name(), where,
                         *classes);
}

HRESULT GetObjectClassesWithSubtypesUsingDomain(IWorkspace* workspace, TextView domainName,
                                                ISet* classes) {
  if (!classes) return E_POINTER;

  const auto attributeRuleCache =
      SchemaCacheOf<IAttributeRulesSchemaCacheImpl>(workspace, qeltSystemTableAttrRules);
  const auto ruleCache =
      SchemaCacheOf<IValidationRulesSchemaCacheImpl>(workspace, qeltSystemTableValidRules);
  const auto classCache =
      SchemaCacheOf<IObjectClassSchemaCacheImpl>(workspace, qeltSystemTableObjectClasses);
  if (attributeRuleCache && ruleCache && classCache) {
    ICursorPtr rows;
    RETURN_IF_FAILED(attributeRuleCache->GetRowsOfDomain(domainName, &rows));
    const TextView ruleId = RuleIdColumnOf(rows);
    return ForEachSystemRow(rows, {ruleId}, [&](const SystemRow& row) {
      int32_t classId = -1;
      const HRESULT found = ruleCache->FindClassOfRule(row.Int(ruleId), &classId);
      return found == S_OK ? AddCachedClass(workspace, *classCache, classId, *classes) : found;
    });
  }

  std::vector<String> ids;
  RETURN_IF_FAILED(SelectClassIdsOfRules(workspace, domainName, ids));
  if (ids.empty()) return S_FALSE;

  SystemTable classTable(workspace, c_tnObjectClasses);
  for (size_t first = 0; first < ids.size(); first += kMaxListLength) {
    const auto list = std::span(ids).subspan(first, std::min(kMaxListLength, ids.size() - first));
    const String where =
        Format(u"%s IN (%s)", classTable.Column(c_fnObjectClassesID), Join(list, u","));
    RETURN_IF_FAILED(AddClassesWhere(workspace, classTable, {}, where, *classes));
  }
  return S_OK;
}

}  // namespace morvath::KivCoreUtil
