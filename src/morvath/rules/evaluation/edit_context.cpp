/*
 * Maps a triggering event to the text a script reads, and wraps it in a property set with one
 * entry. The event is recognised before the set is made, so a refused event leaves `editContext`
 * unwritten.
 */
#include "morvath/rules/evaluation/edit_context.h"

#include "morvath/core/values/property_sets.h"
#include "morvath/platform/com/out_params.h"

namespace morvath::AttributeRuleUtil {

HRESULT GenerateEditContextPropertySet(qeltAttributeRuleTriggeringEvent event,
                                       IPropertySet** editContext) {
  if (!editContext) return E_POINTER;
  TextView editType;
  // The cast to an integer lets -1 be a case beside the named events.
  switch (static_cast<int32_t>(event)) {
    case qeltARTEInsert:
      editType = u"INSERT";
      break;
    case qeltARTEUpdate:
      editType = u"UPDATE";
      break;
    case qeltARTEDelete:
      editType = u"DELETE";
      break;
    case -1:
      editType = u"NA";
      break;
    default:
      return E_INVALIDARG;
  }
  const IPropertySetPtr context = MakePropertySet({{u"editType", Variant(editType)}});
  if (!context) return E_OUTOFMEMORY;
  return Answer(editContext, context);
}

}  // namespace morvath::AttributeRuleUtil
