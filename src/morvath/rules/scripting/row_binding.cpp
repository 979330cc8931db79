#include "morvath/rules/scripting/row_binding.h"

#include "morvath/core/values/getters.h"
#include "morvath/model/classes/table.h"
#include "morvath/model/data_elements/attribute_rule.h"
#include "morvath/model/rows/row.h"
#include "morvath/model/values/property_set.h"
#include "morvath/rules/scripting/data_store.h"

namespace morvath::TamzoKivUtils {

void UnbindRow(ITamzoScriptEngine& engine) {
  for (const TextView name : kRowVariables) engine.SetVariable(name, nullptr);
}

HRESULT BindRow(ITamzoScriptEngine& engine, IRow* row, IGPAttributeRule* rule,
                IPropertySet* editContext) {
  IUnknownPtr value;
  RETURN_IF_FAILED(engine.CreateValue(row, &value));
  RETURN_IF_FAILED(engine.SetVariable(u"$feature", value));
  ITablePtr table;
  RETURN_IF_FAILED(row->get_Table(&table));
  RETURN_IF_FAILED(engine.CreateValue(table, &value));
  RETURN_IF_FAILED(engine.SetVariable(u"$featureSet", value));
  RETURN_IF_FAILED(engine.CreateOriginalFeature(kOriginalFeatureKind, row, &value));
  RETURN_IF_FAILED(engine.SetVariable(u"$originalFeature", value));
  ITamzoDataStorePtr store;
  RETURN_IF_FAILED(CreateTamzoDataStoreFromRow(row, &engine, &store));
  RETURN_IF_FAILED(engine.SetVariable(u"$datastore", ITamzoVariableValuePtr(store)));
  RETURN_IF_FAILED(engine.CreateValue(editContext, &value));
  RETURN_IF_FAILED(engine.SetVariable(u"$editContext", value));
  const IPropertySetPtr parameters = ObjectOf(rule, &IGPAttributeRule::get_CheckParameters);
  if (ValueOf(parameters, &IPropertySet::get_Count) > 0) {
    RETURN_IF_FAILED(engine.CreateValue(parameters, &value));
    RETURN_IF_FAILED(engine.SetVariable(u"$ruleparameters", value));
  }
  return S_OK;
}
}  // namespace morvath::TamzoKivUtils
