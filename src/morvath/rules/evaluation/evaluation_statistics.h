#pragma once

// What a batch evaluation counted, carried in a JSON reply under "evaluationStatistics".

#include "morvath/platform/com/interface.h"

namespace morvath {

struct IJSONObject;
struct IPropertySet;

namespace AttributeRuleUtil {

/// Adds the four counts of `statistics` to `json`; a count that is missing adds nothing at all.
HRESULT AddEvaluationStatisticsToJSON(IPropertySet* statistics, IJSONObject* json);

/// The counts that `json` carries; no property set when it carries none.
HRESULT GetEvaluationStatisticsFromJSON(IJSONObject* json, IPropertySet** statistics);

}  // namespace AttributeRuleUtil
}  // namespace morvath
