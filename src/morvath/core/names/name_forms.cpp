/*
 * Checks the form of a GUID text and picks the parent's name out of a catalog path, both by
 * looking at the text alone.
 */
#include "morvath/core/names/name_forms.h"

#include <algorithm>

#include "morvath/platform/com/bstring.h"
#include "morvath/platform/framework/text/string.h"

namespace morvath::FdaCoreUtil {
namespace {

// Walks back from the end and flips the flag at each double quote, so a\"b\c" gives the separator
// after the a.
size_t FindLastSeparator(TextView path) {
  bool quoted = false;
  for (size_t at = path.size(); at-- > 0;) {
    if (path[at] == u'"') quoted = !quoted;
    if (!quoted && (path[at] == u'\\' || path[at] == u'/')) return at;
  }
  return TextView::npos;
}

}  // namespace

bool ValidateGuidFormat(TextView text, bool requireUpperCase) {
  constexpr TextView kForm = u"{xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx}";
  const TextView digits = requireUpperCase ? u"0123456789ABCDEF" : u"0123456789ABCDEFabcdef";
  return std::ranges::equal(text, kForm, [&](char16_t unit, char16_t wanted) {
    return wanted == u'x' ? Contains(digits, unit) : unit == wanted;
  });
}

HRESULT GetParentNameFromPath(TextView path, BSTR* parentName) {
  const size_t end = FindLastSeparator(path);
  // In "\Water\Pipes" the separators are at 6 and 0, so the 5 units from 1 on are taken: "Water".
  const size_t start = end == path.npos ? end : FindLastSeparator(path.substr(0, end));
  return Answer(parentName, start == path.npos ? TextView(u"")
                                               : TextView(path.substr(start + 1, end - start - 1)));
}

}  // namespace morvath::FdaCoreUtil
