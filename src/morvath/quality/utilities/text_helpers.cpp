/*
 * Folds the case of names and lists of names so that they can be compared as plain text.
 */
#include "morvath/quality/utilities/text_helpers.h"

#include <algorithm>
#include <vector>

#include "morvath/platform/framework/text/delimited_list.h"

namespace morvath::VettorUtilities {

void ToUpper(String& text) { text = morvath::ToUpper(text); }

void ToLower(String& text) { text = morvath::ToLower(text); }

bool CompareNamesNoCase(TextView text, TextView part) {
  return morvath::ToUpper(text).find(morvath::ToUpper(part)) != String::npos;
}

String NormalizeDelimitedList(TextView list) {
  const DelimitedList pieces(list, u",");
  std::vector<String> names(pieces.begin(), pieces.end());
  // Sorting ignores case and the result is upper-cased, so "b,A" and "a,B" both give "A,B".
  std::ranges::stable_sort(names, NoCaseLess());
  return morvath::ToUpper(Join(names, u","));
}

}  // namespace morvath::VettorUtilities
