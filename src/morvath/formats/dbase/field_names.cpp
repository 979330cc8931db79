/*
 * Finds a free form for a name: Claim varies it with NextVariation until taken_ accepts it, so the
 * order of the calls decides which field keeps the plain name.
 */
#include "morvath/formats/dbase/field_names.h"

#include "morvath/platform/framework/text/format.h"
#include "morvath/platform/framework/text/number_text.h"

namespace morvath {
namespace {

constexpr int32_t kLongestName = 10;

String WithSuffix(const String& name, TextView suffix) {
  return name.Left(kLongestName - static_cast<int32_t>(suffix.size())) + suffix;
}

String NextVariation(const String& name) {
  const char16_t last = name.empty() ? u' ' : name.back();
  if (last >= u'0' && last <= u'8') return WithSuffix(name, String(1, last + 1));
  if (last == u'_') return WithSuffix(name, u"1");
  if (last != u'9') return WithSuffix(name, u"_1");

  // A final 9 makes the number grow: POPULATI_9 gives POPULAT_10, as WithSuffix cuts the front
  // part to stay within ten characters.
  const size_t digits = name.find_last_not_of(u"0123456789") + 1;
  return WithSuffix(name, Format(u"_%d", LeadingInteger(TextView(name).substr(digits)) + 1));
}

}  // namespace

String FieldNameRepairer::Claim(String name) {
  while (!taken_.insert(name).second) name = NextVariation(name);
  return name;
}

}  // namespace morvath
