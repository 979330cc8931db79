/*
 * Checks for and alters stored junction connectivity rules in two kinds of storage. The
 * KivCoreUtil functions work on rows of a system table, building their SQL from a shared list of
 * columns and getters. The KivCatalogUtil functions read the network's definition from its catalog
 * item, work on the rule objects inside it and, for a change, write the whole definition back. In
 * both, existence is decided by the four key columns and alteration by the rule's id.
 */
#include "morvath/catalog/controllers/junction_rule_records.h"

#include <algorithm>
#include <span>

#include "morvath/catalog/items/catalog_access.h"
#include "morvath/catalog/per_kind/system_table.h"
#include "morvath/core/values/getters.h"
#include "morvath/core/values/lists.h"
#include "morvath/core/workspaces/releases.h"
#include "morvath/model/data_elements/controller_elements.h"
#include "morvath/model/errors/catalog.h"
#include "morvath/model/schema/rules.h"
#include "morvath/model/values/clone.h"
#include "morvath/model/workspace/release.h"

namespace morvath {
namespace {

using JunctionRule = IJunctionConnectivityRule;

// Pairs a column with the getter that supplies its value, so that one list serves the condition,
// the update and the comparison of two rule objects.
struct RuleColumn {
  TextView name;
  HRESULT (JunctionRule::*get)(int32_t*);
};

// The order matters: kKeyColumns takes the first four entries. A column put among them would
// change which rules count as the same; new ones belong after them.
constexpr RuleColumn kColumns[] = {
    {c_fnJnConnRulesEdgeClassID, &JunctionRule::get_EdgeClassID},
    {c_fnJnConnRulesEdgeSubtype, &JunctionRule::get_EdgeSubtypeCode},
    {c_fnJnConnRulesJunctionClassID, &JunctionRule::get_JunctionClassID},
    {c_fnJnConnRulesJunctionSubtype, &JunctionRule::get_JunctionSubtypeCode},
    {c_fnJnConnRulesEdgeMinCard, &JunctionRule::get_EdgeMinimumCardinality},
    {c_fnJnConnRulesEdgeMaxCard, &JunctionRule::get_EdgeMaximumCardinality},
    {c_fnJnConnRulesJunctionMinCard, &JunctionRule::get_JunctionMinimumCardinality},
    {c_fnJnConnRulesJunctionMaxCard, &JunctionRule::get_JunctionMaximumCardinality},
};
/// Those that say which edge meets which junction.
constexpr auto kKeyColumns = std::span(kColumns).first<4>();

/// The two oldest releases know no default junction.
HRESULT HasDefaultColumn(IWorkspace* workspace, bool& has) {
  const IVornastReleasePtr release(workspace);
  if (!release) return E_NOINTERFACE;
  const int32_t rank =
      KivCoreUtil::GetReleaseIndex(ValueOf(release, &IVornastRelease::get_MajorVersion, -1),
                                   ValueOf(release, &IVornastRelease::get_MinorVersion, -1),
                                   ValueOf(release, &IVornastRelease::get_BugfixVersion, -1));
  // Every rank other than 0 and 1 counts as having the column, a negative one included.
  has = rank != 0 && rank != 1;
  return S_OK;
}

/// The rules of a network, which are its definition's own objects.
struct StoredRules {
  // Fills all three members, as a change needs more than the rules: the definition to be written
  // and the item to write it to.
  HRESULT Read(IWorkspace* workspace, const GUID& networkId) {
    ICatalogSearchPtr search;
    RETURN_IF_FAILED(KivCatalogUtil::GetCatalog(workspace, &search));
    RETURN_IF_FAILED(search->GetItemByUUID(networkId, &item));
    if (!item) return kErrorItemNotFound;
    RETURN_IF_FAILED(KivCatalogUtil::ReadDefinition(item, &definition));
    return ReadAll(ObjectOf(definition, &IDENetworkRules::get_ConnectivityRules), rules);
  }

  ICatalogItemPtr item;
  IDENetworkRulesPtr definition;
  std::vector<IJunctionConnectivityRulePtr> rules;
};

}  // namespace

HRESULT KivCoreUtil::JunctionConnectivityRecordExists(IWorkspace* workspace, JunctionRule* rule,
                                                      VARIANT_BOOL* exists) {
  RETURN_IF_FAILED(ClearOut(exists));
  if (!rule) return E_POINTER;

  SystemTable table(workspace, c_tnJnConnRules);
  String where;
  // The condition starts empty and grows by one equality a round, four in the end, so this relies
  // on SqlAnd coping with an empty first part.
  for (const auto& [name, get] : kKeyColumns) {
    where = SqlAnd({where, SqlEquals(table.Column(name), ValueOf(rule, get))});
  }
  const HRESULT found = table.HasRow({{c_fnJnConnRulesRuleID}, where});
  // Lets S_FALSE through, which then becomes the answer false.
  RETURN_IF_FAILED(found);
  return Answer(exists, found == S_OK);
}

HRESULT KivCoreUtil::AlterJunctionConnectivityRecord(IWorkspace* workspace, JunctionRule* rule) {
  if (!rule) return E_POINTER;
  SystemTable table(workspace, c_tnJnConnRules);
  RETURN_IF_FAILED(table.Status());

  int32_t ruleId = -1;
  RETURN_IF_FAILED(rule->get_ID(&ruleId));
  ColumnValues values;
  for (const auto& [name, get] : kColumns) {
    int32_t value = 0;
    // A getter that fails ends the call before anything is written, so a row is never updated with
    // only some of the rule's values.
    RETURN_IF_FAILED((rule->*get)(&value));
    values.push_back({name, value});
  }

  bool hasDefault = false;
  RETURN_IF_FAILED(HasDefaultColumn(workspace, hasDefault));
  // On the two oldest releases the update must not name this column. On others, a rule without the
  // newer interface is refused rather than saved with its default flag left out.
  if (hasDefault) {
    const IJunctionConnectivityRule2Ptr withDefault(rule);
    if (!withDefault) return E_NOINTERFACE;
    VARIANT_BOOL isDefault = VARIANT_FALSE;
    RETURN_IF_FAILED(withDefault->get_DefaultJunction(&isDefault));
    // VARIANT_TRUE is -1, so the flag is turned into 1 or 0 for the column.
    values.push_back({c_fnJnConnRulesIsDefault, isDefault ? 1 : 0});
  }
  return table.Update(values, SqlEquals(c_fnJnConnRulesRuleID, ruleId));
}

HRESULT KivCatalogUtil::JunctionConnectivityRecordExists(IWorkspace* workspace,
                                                         const GUID& networkId, JunctionRule* rule,
                                                         VARIANT_BOOL* exists) {
  RETURN_IF_FAILED(ClearOut(exists));
  if (!rule) return E_POINTER;
  StoredRules stored;
  RETURN_IF_FAILED(stored.Read(workspace, networkId));

  // Compares through the same getters as the table version, so rules that differ only in id or
  // cardinalities count as the same.
  const auto joinsTheSame = [&](JunctionRule* other) {
    return std::ranges::all_of(kKeyColumns, [&](const RuleColumn& key) {
      return ValueOf(other, key.get) == ValueOf(rule, key.get);
    });
  };
  return Answer(exists, std::ranges::any_of(stored.rules, joinsTheSame));
}

HRESULT KivCatalogUtil::AlterJunctionConnectivityRecord(IWorkspace* workspace,
                                                        const GUID& networkId, JunctionRule* rule) {
  if (!rule) return E_POINTER;
  StoredRules stored;
  RETURN_IF_FAILED(stored.Read(workspace, networkId));

  const int32_t ruleId = ValueOf(rule, &IRule::get_ID, -1);
  for (const IJunctionConnectivityRulePtr& each : stored.rules) {
    if (ValueOf(each, &IRule::get_ID, -1) != ruleId) continue;

    const IClonePtr target(each), source(rule);
    if (!target || !source) return E_NOINTERFACE;
    // Copies into the stored object instead of replacing it. The definition refers to that object,
    // whereas the vector is only a local list, so putting another pointer there would change
    // nothing in what is written next.
    RETURN_IF_FAILED(target->Assign(source));
    return WriteDefinition(workspace, stored.item, stored.definition);
  }
  // Reached only when no id matched, with the definition not written.
  return S_FALSE;
}

}  // namespace morvath
