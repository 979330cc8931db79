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

/// Binds the value, noting the variable in `bound` first: a failed binding may have bound it.
HRESULT Bind(ITamzoScriptEngine& engine, RowVariable variable, IUnknown* value, uint32_t& bound) {
  bound |= BitOf(variable);
  return engine.SetVariable(NameOf(variable), value);
}

HRESULT BindValueOf(ITamzoScriptEngine& engine, RowVariable variable, IUnknown* object,
                    uint32_t& bound) {
  IUnknownPtr value;
  RETURN_IF_FAILED(engine.CreateValue(object, &value));
  return Bind(engine, variable, value, bound);
}

}  // namespace

void UnbindRow(ITamzoScriptEngine& engine, uint32_t bound) {
  for (size_t v = 0; v < std::size(kRowVariables); ++v) {
    if (bound & (1u << v)) engine.SetVariable(kRowVariables[v], nullptr);
  }
}

HRESULT BindRow(ITamzoScriptEngine& engine, IRow* row, IGPAttributeRule* rule,
                IPropertySet* editContext, uint32_t* boundOut) {
  uint32_t unused = 0;
  uint32_t& bound = boundOut ? *boundOut : unused;
  if (!row) return E_POINTER;
  // A variable that the script does not reach is not made, but what would refuse it still does:
  // the row must have a table, and a workspace beneath it, and the edit must have its context. The
  // engine makes a value of any row, table, workspace or property set that it is given.
  const uint32_t reached = RowVariablesReached(engine);
  const auto reaches = [&](RowVariable variable) { return (reached & BitOf(variable)) != 0; };
  if (reaches(RowVariable::kFeature)) {
    RETURN_IF_FAILED(BindValueOf(engine, RowVariable::kFeature, row, bound));
  }
  ITablePtr table;
  RETURN_IF_FAILED(row->get_Table(&table));
  if (reaches(RowVariable::kFeatureSet)) {
    RETURN_IF_FAILED(BindValueOf(engine, RowVariable::kFeatureSet, table, bound));
  } else if (!table) {
    return E_POINTER;
  }
  if (reaches(RowVariable::kOriginalFeature)) {
    IUnknownPtr value;
    RETURN_IF_FAILED(engine.CreateOriginalFeature(kOriginalFeatureKind, row, &value));
    RETURN_IF_FAILED(Bind(engine, RowVariable::kOriginalFeature, value, bound));
  }
  if (reaches(RowVariable::kDataStore)) {
    ITamzoDataStorePtr store;
    RETURN_IF_FAILED(CreateTamzoDataStoreFromRow(row, &engine, &store));
    RETURN_IF_FAILED(Bind(engine, RowVariable::kDataStore, ITamzoVariableValuePtr(store), bound));
  } else {
    IWorkspacePtr workspace;
    RETURN_IF_FAILED(WorkspaceOfRowForStore(row, workspace));
    if (!workspace) return E_POINTER;
  }
  if (reaches(RowVariable::kEditContext)) {
    RETURN_IF_FAILED(BindValueOf(engine, RowVariable::kEditContext, editContext, bound));
  } else if (!editContext) {
    return E_POINTER;
  }
  if (!reaches(RowVariable::kRuleParameters)) return S_OK;
  const IPropertySetPtr parameters = ObjectOf(rule, &IGPAttributeRule::get_CheckParameters);
  if (ValueOf(parameters, &IPropertySet::get_Count) > 0) {
    RETURN_IF_FAILED(BindValueOf(engine, RowVariable::kRuleParameters, parameters, bound));
  }
  return S_OK;
}
}  // namespace morvath::TamzoKivUtils
