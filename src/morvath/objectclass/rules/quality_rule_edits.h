#pragma once

// What adding or altering a data-quality rule does to its check parameters before the rule is
// stored.

#include <cstdint>
#include <optional>

#include "morvath/model/enums/release_types.h"
#include "morvath/platform/com/interface.h"

namespace morvath {

class AttributeRuleSet;
struct IGPAttributeRule;

/// Prepares the check parameters of a data-quality rule being added to the class `className`:
/// whether a spatial relation compares the class with itself, the id of a composite rule, and the
/// decimal numbers; then resolves the rule parameters that its script names as tables. A
/// composite rule that the class does not know yet takes the id after `lastId`, which then counts
/// it. E_INVALIDARG for a rule without check parameters.
HRESULT PrepareQualityRuleToAdd(IGPAttributeRule& rule, TextView className,
                                const AttributeRuleSet& rules, int32_t& lastId);

/// Prepares the check parameters of `changed`, which replaces the data-quality rule `held` of the
/// class `className`. For a rule that runs as a compiled check, `compiledRelease` receives the
/// release that the changed rule needs, when the release table knows it. E_INVALIDARG for a
/// changed rule without check parameters.
HRESULT PrepareQualityRuleToAlter(IGPAttributeRule& held, IGPAttributeRule& changed,
                                  TextView className,
                                  std::optional<qeltVornastVersion>& compiledRelease);

}  // namespace morvath
