/*
 * Copies a fixed list of counts between a property set and a nested JSON object. Writing is
 * strict: a count that cannot be fetched or converted ends the call. Reading is lenient: an absent
 * object gives success with a null set, and an absent count is left out of the set.
 */
#include "morvath/rules/evaluation/evaluation_statistics.h"

#include "morvath/core/values/property_sets.h"
#include "morvath/model/class_ids/serialization.h"
#include "morvath/model/json/json_object.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/platform/com/variant.h"

namespace morvath::AttributeRuleUtil {
namespace {

constexpr TextView kStatisticsKey = u"evaluationStatistics";
constexpr TextView kCounts[] = {u"rowsEvaluated", u"elapsedTimeInSec", u"errorsIdentified",
                                u"errorsCleaned"};

}  // namespace

HRESULT AddEvaluationStatisticsToJSON(IPropertySet* statistics, IJSONObject* json) {
  if (!statistics || !json) return E_INVALIDARG;
  const auto counts = CreateObject<IJSONObject>(kJSONObjectClass);
  if (!counts) return E_OUTOFMEMORY;
  for (const TextView name : kCounts) {
    Variant value;
    RETURN_IF_FAILED(statistics->GetProperty(name, &value));
    const std::optional<int32_t> count = ToInt32(value);
    if (!count) return DISP_E_TYPEMISMATCH;
    RETURN_IF_FAILED(counts->AddInteger(name, *count));
  }
  // Attaching waits until the loop is done, so a failure on the third count leaves `json` as it
  // was.
  return json->AddJSONObject(kStatisticsKey, counts);
}

HRESULT GetEvaluationStatisticsFromJSON(IJSONObject* json, IPropertySet** statistics) {
  if (!json) return E_INVALIDARG;
  if (!statistics) return E_POINTER;
  *statistics = nullptr;
  IJSONObjectPtr counts;
  // S_OK with a null pointer means no statistics, so callers must test the pointer too.
  if (FAILED(json->TryGetObject(kStatisticsKey, &counts)) || !counts) return S_OK;
  const IPropertySetPtr made = MakePropertySet();
  if (!made) return E_OUTOFMEMORY;
  for (const TextView name : kCounts) {
    VARIANT_BOOL exists = VARIANT_FALSE;
    RETURN_IF_FAILED(counts->MemberExists(name, &exists));
    if (!exists) continue;
    int32_t count = 0;
    RETURN_IF_FAILED(counts->TryGetInteger(name, &count));
    RETURN_IF_FAILED(made->SetProperty(name, Variant(count)));
  }
  return Answer(statistics, made);
}

}  // namespace morvath::AttributeRuleUtil
