#pragma once

// Errors that a reviewer found on existing features.

#include "morvath/platform/com/interface.h"
#include "morvath/rules/visual_review/review_parameters.h"

namespace morvath {

struct IWorkspace;

namespace AttributeRuleUtil::VisualReview {

/// Records each error as an error of its class's visual review rule of category 11, in the error
/// table that fits its feature's shape, and marks the features as having errors. A class without
/// such a rule, and an object id that names no feature, are passed over. An error stored already
/// for the same feature, rule and error type is brought up to date, unless it was accepted as an
/// exception. E_INVALIDARG for a null workspace or an error type outside 1 to 6; E_POINTER for a
/// workspace without the error tables.
HRESULT InsertFeatureErrors(IWorkspace* workspace, const FeatureErrors& errors);

}  // namespace AttributeRuleUtil::VisualReview
}  // namespace morvath
