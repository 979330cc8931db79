#pragma once

// The errors that a reviewer found by looking at the data, as a caller hands them in: an array of
// property sets, one per kind of error, each with the errors of some classes.

#include <cstdint>
#include <map>
#include <vector>

#include "morvath/model/enums/rule_types.h"
#include "morvath/model/geometry/geometry.h"
#include "morvath/platform/com/com_ptr.h"
#include "morvath/platform/com/interface.h"
#include "morvath/platform/framework/text/string.h"

namespace morvath {

struct IArray;

namespace AttributeRuleUtil::VisualReview {

/// An error on an existing feature.
struct FeatureErrorData {
  int64_t objectId = 0;
  String errorText;
  int32_t severity = 0;
};

/// An error where a feature is missing. It holds one reference to its geometry.
struct MissingFeatureErrorData {
  ComPtr<IGeometry> geometry;
  String errorText;
  int32_t severity = 0;
};

/// The records of each kind of error, by class id, in the order of the parameters.
template <class Record>
using ReviewErrors = std::map<qeltVisualReviewErrorType, std::map<int32_t, std::vector<Record>>>;
using FeatureErrors = ReviewErrors<FeatureErrorData>;
using MissingFeatureErrors = ReviewErrors<MissingFeatureErrorData>;

// Each entry of `parameters` is a property set with "errorType" and "errors", an array of property
// sets with the class "id". An error with "errorInfos" gives one record for each info, from its
// "attributes" and its "objectId" (or "geometry"); one without gives a record for each element of
// its "objectIds" (or "geometries"), all with its own "attributes". "attributes" holds
// "errorMessage" and "severity". E_INVALIDARG for an element of the wrong kind; a missing key is
// the property set's failure. Records are appended to `errors`.

HRESULT ParseFeatureErrorParameters(IArray* parameters, FeatureErrors& errors);
HRESULT ParseMissingFeatureErrorParameters(IArray* parameters, MissingFeatureErrors& errors);

}  // namespace AttributeRuleUtil::VisualReview
}  // namespace morvath
