/*
 * Renames the system tables that attribute rule scripts mention, from the names of the old network
 * to those of the new one. The entry point for a whole copy finds the new network in the
 * workspace's catalog and passes each table element of the mappings to the function for one table.
 * That function pairs the old and new system table names once and applies the pairs to each rule.
 * Without a live table the work stays within the data elements; with one, the stored rules are
 * altered and old tables may be dropped.
 */
#include "morvath/networks/util/rule_script_swizzle.h"

#include <vector>

#include "morvath/catalog/items/catalog_access.h"
#include "morvath/catalog/items/item_types.h"
#include "morvath/core/scripts/table_name_scanner.h"
#include "morvath/core/values/for_each.h"
#include "morvath/core/values/getters.h"
#include "morvath/core/values/lists.h"
#include "morvath/model/catalog/catalog_item.h"
#include "morvath/model/catalog/item_catalog.h"
#include "morvath/model/classes/attribute_rules.h"
#include "morvath/model/classes/table.h"
#include "morvath/model/data_elements/attribute_rule.h"
#include "morvath/model/data_elements/data_element.h"
#include "morvath/model/data_elements/table_elements.h"
#include "morvath/model/naming/name_mapping.h"
#include "morvath/model/networks/network_elements.h"
#include "morvath/model/values/clone.h"
#include "morvath/model/workspace/dataset.h"
#include "morvath/model/workspace/feature_workspace.h"
#include "morvath/model/workspace/workspace.h"
#include "morvath/networks/util/network_names.h"
#include "morvath/networks/util/system_table_pairs.h"
#include "morvath/platform/framework/text/case_folding.h"

namespace morvath::UtilityNetworkUtil {
namespace {

/// Drops the table of the old name, unless a network of the workspace keeps a table of that name.
void DropOldTable(IWorkspace* workspace, TextView name) {
  // The check comes before the table is opened, because the old name may still belong to another
  // network in the same workspace. A table that cannot be opened is passed over without an error.
  if (!workspace || IsSystemTableOfANetwork(workspace, name)) return;
  ITablePtr table;
  if (const IFeatureWorkspacePtr features{workspace};
      features && SUCCEEDED(features->OpenTable(name, &table)))
    if (const IDatasetPtr dataset{table}) dataset->Delete();
}

// Works on a clone and sets the script of `rule` last, after the live table has accepted the
// change. If altering the stored rule fails, `rule` still has the script it had before this pair.
HRESULT SwizzleRule(IGPAttributeRule* rule, const std::vector<std::pair<String, String>>& pairs,
                    TableNameMap& tableNames, ITable* liveTable, IWorkspace* workspace) {
  IClonePtr cloned;
  RETURN_IF_FAILED(IClonePtr(rule)->Clone(&cloned));
  const IGPAttributeRulePtr copy(cloned);
  if (!copy) return E_NOINTERFACE;
  const String original = TextOf(copy, &IGPAttributeRule::get_ScriptExpression);
  String current = original;
  for (const auto& [oldName, newName] : pairs) {
    // A cheap test before the script is scanned. It looks at the original text, so a name that an
    // earlier pair has just put in does not by itself bring a later pair into play.
    if (!ContainsNoCase(original, oldName)) continue;
    const auto rewritten = TamzoKivUtils::ReplaceTableNamesImpl(
        current, TamzoKivUtils::kFeatureSetByName, TamzoKivUtils::kDatastore, true,
        [&](const String& literal) { return EqualsNoCase(literal, oldName) ? newName : literal; });
    // Only a script that really changed counts: a report of a change to the same text does not.
    if (rewritten.second != TamzoKivUtils::Replaced || rewritten.first == current) continue;
    // Carried into the next pair, so a script that reads several system tables collects all its
    // replacements.
    current = rewritten.first;
    RETURN_IF_FAILED(copy->put_ScriptExpression(current));
    tableNames.emplace(oldName, newName);
    if (liveTable) {
      const IAttributeRulesPtr rules(liveTable);
      if (!rules) return E_NOINTERFACE;
      // The stored rule has to stop naming the old table before that table is dropped on the next
      // line.
      RETURN_IF_FAILED(rules->AlterAttributeRule(copy));
      DropOldTable(workspace, oldName);
    }
    RETURN_IF_FAILED(rule->put_ScriptExpression(current));
  }
  return S_OK;
}

}  // namespace

HRESULT SwizzleAttributeRuleScripts(IWorkspace* workspace, IDEBaseNetwork* oldNetwork,
                                    IEnumNameMapping* mappings, TableNameMap& tableNames) {
  if (!workspace || !mappings) return E_INVALIDARG;
  // Without an old network there are no old names to replace, which counts as success.
  if (!oldNetwork) return S_OK;
  BString qualified;
  RETURN_IF_FAILED(
      QualifyUtilityNetworkName(workspace, NameOf(IDataElementPtr(oldNetwork)), &qualified));
  ICatalogSearchPtr catalog;
  RETURN_IF_FAILED(KivCatalogUtil::GetCatalog(workspace, &catalog));
  ICatalogItemPtr item;
  // The item is looked up by the old network's type and by its name as qualified for this
  // workspace, so the new network must already be in the catalog under that name.
  RETURN_IF_FAILED(catalog->GetItemByName(
      KivCatalogUtil::CatalogTypeGUID(IDataElementPtr(oldNetwork).Get()), qualified, &item));
  IUnknownPtr definition;
  RETURN_IF_FAILED(item->get_Definition(&definition));
  const IDEBaseNetworkPtr newNetwork(definition);
  if (!newNetwork) return E_NOINTERFACE;

  return ForEach(mappings, [&](INameMapping* mapping) -> HRESULT {
    const IUnknownPtr source = ObjectOf(mapping, &INameMapping::get_SourceObject);
    // A mapping's source is either a table element itself or a feature dataset whose children are
    // tables; other kinds are skipped. The null live table keeps stored rules and tables
    // untouched.
    if (const IDETablePtr table{source})
      return SwizzleTableNameInAttributeRules(oldNetwork, newNetwork, table, tableNames, nullptr);
    if (!IDEFeatureDatasetPtr(source)) return S_OK;
    return ForEachElement<IDETable>(
        ObjectOf(IDataElementPtr(source), &IDataElement::get_Children).Get(), [&](IDETable* table) {
          return SwizzleTableNameInAttributeRules(oldNetwork, newNetwork, table, tableNames,
                                                  nullptr);
        });
  });
}

HRESULT SwizzleTableNameInAttributeRules(IDEBaseNetwork* oldNetwork, IDEBaseNetwork* newNetwork,
                                         IDETable* table, TableNameMap& tableNames,
                                         ITable* liveTable) {
  if (!oldNetwork || !newNetwork || !table) return E_INVALIDARG;
  // Taken from the live table, so without one it is null and DropOldTable has nothing to act on.
  const IWorkspacePtr workspace =
      liveTable ? ObjectOf(IDatasetPtr(liveTable), &IDataset::get_Workspace) : nullptr;
  const IDEKivTable3Ptr withRules(table);
  if (!withRules) return E_NOINTERFACE;
  IArrayPtr rules;
  RETURN_IF_FAILED(withRules->get_AttributeRules(&rules));
  // Computed once here, since the pairs depend on the two networks and not on the rule.
  const auto pairs = PairSystemTableNames(oldNetwork, newNetwork);
  return ForEachElement<IGPAttributeRule>(rules, [&](IGPAttributeRule* rule) {
    return SwizzleRule(rule, pairs, tableNames, liveTable, workspace);
  });
}

}  // namespace morvath::UtilityNetworkUtil
