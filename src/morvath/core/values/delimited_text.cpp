/*
 * Turns a string array into one delimited text and a delimited text into a new string array. The
 * two are not exact inverses, since empty elements disappear in both directions.
 */
#include "morvath/core/values/delimited_text.h"

#include <vector>

#include "morvath/core/values/lists.h"
#include "morvath/platform/framework/text/delimited_list.h"

namespace morvath::FdaCoreUtil {

HRESULT StringArrayToString(IStringArray* array, TextView separator, BSTR* text) {
  if (FAILED(ClearOut(text)) || !array || separator.empty()) return E_INVALIDARG;
  std::vector<String> elements;
  RETURN_IF_FAILED(ReadAll(array, elements));

  String joined;
  for (size_t i = 0; i < elements.size(); ++i) {
    // The test looks at the index, not at what has been joined so far: with "," the elements "a",
    // "", "b" give "a,b", while "", "b" give ",b".
    if (i > 0 && !elements[i].empty()) joined.append(separator);
    joined.append(elements[i]);
  }
  return Answer(text, joined);
}

HRESULT StringToStringArray(TextView text, TextView separators, IStringArray** array) {
  RETURN_IF_FAILED(ClearOut(array));
  if (text.empty()) return E_INVALIDARG;
  const IStringArrayPtr pieces = MakeStringArray(DelimitedList(text, separators, true, true));
  return pieces ? Answer(array, pieces) : REGDB_E_CLASSNOTREG;
}

}  // namespace morvath::FdaCoreUtil
