/*
 * Copies attribute rules from one table to another, and counts the rules of one type in a table's
 * data element. The copy first asks whether both workspaces can take part, then walks the source's
 * rules and adds a clone of each to the target. The count reads the data element alone and needs
 * no open table.
 */
#include "morvath/catalog/elements/scripted_rules.h"

#include "morvath/core/values/cloning.h"
#include "morvath/core/values/for_each.h"
#include "morvath/core/values/getters.h"
#include "morvath/core/workspaces/workspace_kinds.h"
#include "morvath/model/class_ids/workspaces.h"
#include "morvath/model/classes/attribute_rules.h"
#include "morvath/model/classes/table.h"
#include "morvath/model/data_elements/attribute_rule.h"
#include "morvath/model/data_elements/table_elements.h"
#include "morvath/model/schema/rules.h"
#include "morvath/model/workspace/dataset.h"
#include "morvath/model/workspace/workspace.h"

namespace morvath::KivCoreUtil {
namespace {

IWorkspacePtr WorkspaceOf(ITable* table) {
  return ObjectOf(IDatasetPtr(table), &IDataset::get_Workspace);
}

bool IsJetWorkspace(IWorkspace* workspace) {
  GUID factory{};
  GetWorkspaceFactoryCLSID(workspace, &factory);
  return factory == kJetWorkspaceFactoryClass;
}

// The sides are not treated alike: being a feature service is enough for a source, while a target
// must have the catalog schema. A Jet workspace is ruled out on either side, even with that
// schema.
bool CanTransferRules(IWorkspace* source, IWorkspace* target) {
  return (KivCatalogUtil::IsCatalogSchema(source) || IsFeatureServiceWorkspace(source)) &&
         KivCatalogUtil::IsCatalogSchema(target) && !IsJetWorkspace(source) &&
         !IsJetWorkspace(target);
}

}  // namespace

HRESULT TransferAttributeRules(ITable* source, ITable* target) {
  if (!source || !target) return E_POINTER;
  const IAttributeRulesImplPtr from(source);
  const IAttributeRulesImplPtr to(target);
  if (!from || !to || !CanTransferRules(WorkspaceOf(source), WorkspaceOf(target))) return S_OK;

  IEnumRulePtr rules;
  // The target orders rules as they are added, so they have to be read in evaluation order for the
  // sequence to carry over.
  RETURN_IF_FAILED(from->get_AttributeRulesByEvaluationOrder(&rules));
  return ForEach(rules, [&](IRule* rule) {
    // The target numbers, orders and dates the rule that it adds: it gets a copy, so that the
    // source's own rule stays as the source holds and stores it.
    IGPAttributeRulePtr copy;
    RETURN_IF_FAILED(CloneObject(IGPAttributeRulePtr(rule), &copy));
    int32_t id = -1;
    return to->AddAttributeRule(copy, &id);
  });
}

HRESULT GetAttributeRuleCountByType(IDEKivTable3* element, qeltAttributeRuleType type,
                                    VARIANT_BOOL batch, int32_t* count) {
  if (!element) return E_INVALIDARG;
  if (!count) return E_POINTER;
  *count = 0;
  IArrayPtr rules;
  RETURN_IF_FAILED(element->get_AttributeRules(&rules));
  return ForEachElement<IGPAttributeRule>(rules, [&](IGPAttributeRule* rule) {
    if (ValueOf(rule, &IGPAttributeRule::get_Type) != type) return;
    const bool isBatch = FlagOf(rule, &IGPAttributeRule::get_Batch);
    // With two batch and three other calculation rules, VARIANT_TRUE gives 2 and VARIANT_FALSE
    // gives 3; for another type either value gives the full count. Comparing with VARIANT_FALSE
    // lets any nonzero `batch` count as true.
    if (type != qeltARTCalculation || isBatch == (batch != VARIANT_FALSE)) ++*count;
  });
}

}  // namespace morvath::KivCoreUtil
