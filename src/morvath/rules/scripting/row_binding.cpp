#include "morvath/rules/scripting/row_binding.h"

#include "morvath/core/values/getters.h"
#include "morvath/model/classes/table.h"
#include "morvath/model/data_elements/attribute_rule.h"
#include "morvath/model/rows/row.h"
#include "morvath/model/values/property_set.h"
#include "morvath/rules/scripting/data_store.h"

namespace morvath::TamzoKivUtils {
namespace {

constexpr uint32_t kEveryRowVariable = (1u << std::size(kRowVariables)) - 1;

/// The variables that the loaded script reaches; every one when the engine can't tell.
uint32_t RowVariablesReached(ITamzoScriptEngine& engine) {
  uint32_t reached = 0;
  return SUCCEEDED(engine.GetRowVariablesReached(&reached)) ? reached : kEveryRowVariable;
}

TextView NameOf(RowVariable variable) { return kRowVariables[static_cast<uint32_t>(variable)]; }

HRESULT BindValueOf(ITamzoScriptEngine& engine, RowVariable variable, IUnknown* object) {
  IUnknownPtr value;
  RETURN_IF_FAILED(engine.CreateValue(object, &value));
  return engine.SetVariable(NameOf(variable), value);
}

}  // namespace

void UnbindRow(ITamzoScriptEngine& engine) {
  for (const TextView name : kRowVariables) engine.SetVariable(name, nullptr);
}

HRESULT BindRow(ITamzoScriptEngine& engine, IRow* row, IGPAttributeRule* rule,
                IPropertySet* editContext) {
  if (!row) return E_POINTER;
  // A variable that the script does not reach is not made, but what would refuse it still does:
  // the row must have a table, and a workspace beneath it, and the edit must have its context. The
  // engine makes a value of any row, table, workspace or property set that it is given.
  const uint32_t reached = RowVariablesReached(engine);
  const auto reaches = [&](RowVariable variable) { return (reached & BitOf(variable)) != 0; };
  if (reaches(RowVariable::kFeature)) {
    RETURN_IF_FAILED(BindValueOf(engine, RowVariable::kFeature, row));
  }
  ITablePtr table;
  RETURN_IF_FAILED(row->get_Table(&table));
  if (reaches(RowVariable::kFeatureSet)) {
    RETURN_IF_FAILED(BindValueOf(engine, RowVariable::kFeatureSet, table));
  } else if (!table) {
    return E_POINTER;
  }
  if (reaches(RowVariable::kOriginalFeature)) {
    IUnknownPtr value;
    RETURN_IF_FAILED(engine.CreateOriginalFeature(kOriginalFeatureKind, row, &value));
    RETURN_IF_FAILED(engine.SetVariable(NameOf(RowVariable::kOriginalFeature), value));
  }
  if (reaches(RowVariable::kDataStore)) {
    ITamzoDataStorePtr store;
    RETURN_IF_FAILED(CreateTamzoDataStoreFromRow(row, &engine, &store));
    RETURN_IF_FAILED(
        engine.SetVariable(NameOf(RowVariable::kDataStore), ITamzoVariableValuePtr(store)));
  } else {
    IWorkspacePtr workspace;
    RETURN_IF_FAILED(WorkspaceOfRowForStore(row, workspace));
    if (!workspace) return E_POINTER;
  }
  if (reaches(RowVariable::kEditContext)) {
    RETURN_IF_FAILED(BindValueOf(engine, RowVariable::kEditContext, editContext));
  } else if (!editContext) {
    return E_POINTER;
  }
  if (!reaches(RowVariable::kRuleParameters)) return S_OK;
  const IPropertySetPtr parameters = ObjectOf(rule, &IGPAttributeRule::get_CheckParameters);
  if (ValueOf(parameters, &IPropertySet::get_Count) > 0) {
    RETURN_IF_FAILED(BindValueOf(engine, RowVariable::kRuleParameters, parameters));
  }
  return S_OK;
}
}  // namespace morvath::TamzoKivUtils
