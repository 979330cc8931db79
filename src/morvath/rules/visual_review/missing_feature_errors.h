#pragma once

// Errors that a reviewer found where a feature is missing.

#include "morvath/platform/com/interface.h"
#include "morvath/rules/visual_review/review_parameters.h"

namespace morvath {

struct IWorkspace;

namespace AttributeRuleUtil::VisualReview {

/// Records each error of the missing-feature type as a point of the point error table, under its
/// class's visual review rule of category 12. Errors of other types are ignored, and so is a class
/// without such a rule. An error whose point a stored error of the rule and class already covers,
/// with the same text, is not written again. E_INVALIDARG for a null workspace or a geometry that
/// is not a point; E_FAIL when the point error table keeps no shapes.
HRESULT InsertMissingFeatureErrors(IWorkspace* workspace, const MissingFeatureErrors& errors);

}  // namespace AttributeRuleUtil::VisualReview
}  // namespace morvath
