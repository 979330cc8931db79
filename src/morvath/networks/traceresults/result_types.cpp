/*
 * Folds a list of requested trace result types into a table with one entry per type. The first
 * item of a type creates its entry, and later items of that type are merged into it, with their
 * name and field lists appended in request order.
 */
#include "morvath/networks/traceresults/result_types.h"

#include "morvath/model/class_ids/collections.h"
#include "morvath/model/networks/trace_results.h"
#include "morvath/networks/traceresults/json_making.h"
#include "morvath/platform/com/class_registry.h"

namespace morvath::UtilityNetworkUtil {
namespace {

using traceresults::Count;

/// A list of the entry's own with the names of both lists; a null list counts as empty.
HRESULT MergeNames(IStringArray* kept, IStringArray* added, IStringArrayPtr& merged) {
  // Neither source list is changed, and duplicates are kept: "a", "b" merged with "b" gives "a",
  // "b", "b".
  IStringArrayPtr made;
  RETURN_IF_FAILED(CreateObject(kStringArrayClass, &made));
  for (IStringArray* list : {kept, added}) {
    for (int32_t i = 0, count = Count(list); i < count; ++i) {
      BString name;
      RETURN_IF_FAILED(list->get_Element(i, &name));
      RETURN_IF_FAILED(made->Add(name));
    }
  }
  // Assigned last because the caller passes the entry's own list as both `kept` and `merged`; an
  // earlier assignment could release the list while it is still being read.
  merged = made;
  return S_OK;
}

HRESULT MergeFields(IArray* kept, IArray* added, IArrayPtr& merged) {
  IArrayPtr made;
  RETURN_IF_FAILED(CreateObject(kArrayClass, &made));
  for (IArray* list : {kept, added}) {
    for (int32_t i = 0, count = Count(list); i < count; ++i) {
      IUnknownPtr element;
      RETURN_IF_FAILED(list->get_Element(i, &element));
      RETURN_IF_FAILED(made->Add(element));
    }
  }
  merged = made;
  return S_OK;
}

}  // namespace

HRESULT ExtractTraceResultTypesInfo(IArray* resultTypes, TraceResultTypeTable& table) {
  if (!resultTypes) return E_INVALIDARG;
  qeltUtilityNetworkTraceResultType type = qeltUNTRTFeatures;
  VARIANT_BOOL includeGeometry = VARIANT_FALSE, includeNames = VARIANT_FALSE,
               thirdFlag = VARIANT_FALSE;
  int32_t number = 0;
  for (int32_t i = 0, count = Count(resultTypes); i < count; ++i) {
    const ITraceResultTypeItemPtr item =
        traceresults::ObjectAt<ITraceResultTypeItem>(resultTypes, i);
    // Elements that are not result type items are passed over without an error.
    if (!item) continue;
    BString text;
    IStringArrayPtr names;
    IArrayPtr fields;
    item->get_ResultType(&type);
    item->get_IncludeGeometry(&includeGeometry);
    item->get_ThirdFlag(&thirdFlag);
    item->get_NetworkAttributeNames(&names);
    item->get_Text(&text);
    item->get_ResultFields(&fields);
    item->get_Number(&number);
    item->get_IncludeNames(&includeNames);

    const auto found = table.find(type);
    if (found == table.end()) {
      table.emplace(type, TraceResultRequestInfo(type, number, text, includeGeometry, includeNames,
                                                 thirdFlag, names, fields));
      continue;
    }
    TraceResultRequestInfo& entry = found->second;
    // The last item decides the number and the text, whereas a flag once set stays set. If the
    // first item has number 5 with geometry and the second has number 2 without, the entry ends
    // with number 2 and geometry on.
    entry.number = number;
    entry.text = String(text.View());
    if (includeGeometry) entry.includeGeometry = includeGeometry;
    if (includeNames) entry.includeNames = includeNames;
    if (thirdFlag) entry.thirdFlag = thirdFlag;
    RETURN_IF_FAILED(MergeNames(entry.networkAttributeNames, names, entry.networkAttributeNames));
    RETURN_IF_FAILED(MergeFields(entry.resultFields, fields, entry.resultFields));
  }
  return S_OK;
}

}  // namespace morvath::UtilityNetworkUtil
