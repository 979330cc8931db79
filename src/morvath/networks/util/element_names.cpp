/*
 * Cleans or checks names against fixed sets of characters. The subnetwork check trims first, then
 * tests emptiness, length, characters and colons in that order, and the first failure decides the
 * code. The trace configuration check shares the character test but has no trimming and no length
 * limit.
 */
#include "morvath/networks/util/element_names.h"

#include <algorithm>

#include "morvath/model/errors/fields.h"
#include "morvath/model/errors/networks.h"
#include "morvath/platform/com/out_params.h"
#include "morvath/platform/framework/text/case_folding.h"
#include "morvath/platform/framework/text/format.h"

namespace morvath::UtilityNetworkUtil {
namespace {

constexpr size_t kLongestName = 64;

bool IsInvalidCharacter(char16_t c) {
  return c == u'`' || c == u'\r' || c == u'\n' || Contains(c_invalidNameCharacters, c);
}

bool HasInvalidCharacter(TextView name) { return std::ranges::any_of(name, IsInvalidCharacter); }

/// The labels under which a name is a subnetwork's or a controller's, whose parts ":" separates.
bool TakesColonRules(TextView label) {
  return EqualsNoCase(label, u"Subnetwork name") ||
         EqualsNoCase(label, u"Subnetwork controller name");
}

// Needs a name that is not empty, since front and back read its ends; the caller has refused an
// empty one by then. "A:B" passes, "A::B" and ":A" do not.
bool HasMisplacedColon(TextView name) {
  return Contains(name, u"::") || name.front() == u':' || name.back() == u':';
}

HRESULT Refuse(HRESULT code, BSTR* error, TextView text) {
  if (error) Answer(error, text);
  return code;
}

}  // namespace

BString GetValidNameForDiagram(TextView name) {
  String valid;
  for (const char16_t c : name) {
    // Characters are dropped, not replaced: "A/B:1" becomes "AB1", so different names can end up
    // equal.
    if (!Contains(u"#&,/:", c)) valid += c;
  }
  return BString(valid);
}

HRESULT ValidateSubnetworkRelatedName(TextView name, TextView label, BSTR* error) {
  const TextView trimmed = Trim(name);
  if (trimmed.empty()) return Refuse(kErrorNetworkNameMalformed, error, label);
  // White space at the ends does not count towards the 64.
  if (trimmed.size() > kLongestName) {
    return Refuse(kErrorFieldValueTooLong, error,
                  Format(u"field name: %s (%ld)", label, static_cast<int32_t>(kLongestName)));
  }
  if (HasInvalidCharacter(trimmed))
    return Refuse(kErrorNetworkNameHasInvalidCharacter, error, label);
  if (TakesColonRules(label) && HasMisplacedColon(trimmed)) {
    return Refuse(kErrorNetworkNameMalformed, error, label);
  }
  return S_OK;
}

bool ValidateTraceConfigurationName(TextView name) {
  return !name.empty() && !HasInvalidCharacter(name);
}

}  // namespace morvath::UtilityNetworkUtil
