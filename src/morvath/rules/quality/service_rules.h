#pragma once

// The object-check rules in a validation run: they are handed to the data-quality engine, which
// runs its compiled checks over staged copies of the data, rather than run as scripts.

#include <cstdint>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include "morvath/model/enums/rule_types.h"
#include "morvath/model/workspace/dataset.h"
#include "morvath/platform/com/interface.h"
#include "morvath/platform/framework/text/string.h"

namespace morvath {

struct IArray;
struct IEnvelope;
struct IJSONObject;

namespace AttributeRuleUtil {

/// One object-check rule as the engine takes it; a composite rule under its composite id and name.
struct VettorRuleRecord {
  int32_t ruleId = -1;
  qeltAttributeRuleType ruleType = qeltARTValidation;
  String ruleName;
  String description;
  int32_t severity = 0;
};
/// By the dataset's name, in the class's evaluation order.
using VettorRulesByDataset = std::map<String, std::vector<VettorRuleRecord>>;
/// For each dataset's name, the errors found per feature, by its global id.
using VettorErrorCounts = std::map<String, std::map<GUID, int32_t>>;

using SelectedObjectIds = std::vector<std::pair<int32_t, std::vector<int64_t>>>;
using SelectedGlobalIds = std::vector<std::pair<int32_t, std::vector<String>>>;

/// Reads the "selection" member of a request: for each entry its class id with its "objectIds", or
/// else its "globalIds". Entries read before a malformed one stay.
HRESULT DeserializeJSONSelection(IJSONObject* request, SelectedObjectIds& objectIds,
                                 SelectedGlobalIds& globalIds);

/// Finds the enabled object-check rules of `datasets`, and what the engine must stage for them:
/// the datasets with such rules and those that their rules read. `engineOnly` names the datasets
/// whose enabled validation rules all run in the engine or are reviewed by hand.
HRESULT CollectDatasetsWithVettorRules(const std::vector<IDatasetPtr>& datasets,
                                       std::vector<IDatasetPtr>& staged,
                                       VettorRulesByDataset& rules, std::set<String>& engineOnly);

/// Runs the collected rules in the data-quality engine, and adds the errors it found to `counts`.
HRESULT EvaluateVettorAORulesInService(IEnvelope* envelope, IArray* selections,
                                       const std::vector<IDatasetPtr>& staged,
                                       const VettorRulesByDataset& rules,
                                       const std::set<String>& engineOnly,
                                       VettorErrorCounts& counts, std::set<GUID>& rowsEvaluated,
                                       int32_t* evaluated);

}  // namespace AttributeRuleUtil
}  // namespace morvath
