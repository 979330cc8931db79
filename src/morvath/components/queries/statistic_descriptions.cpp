/*
 * Plain holders for what a statistics query should compute: single descriptions, a list of them,
 * and the request that ties the list to its ordering, grouping, having and distinct settings. Text
 * passes through the shared Store helper on its way in and through Answer on its way out. Nothing
 * here parses a clause or checks that a field exists, so a wrong name goes unnoticed in this code.
 * The types are hidden in an unnamed namespace and are offered to other code through the class
 * registrations at the end.
 */
#include "morvath/model/queries/statistic_descriptions.h"

#include "morvath/components/values/accessors.h"
#include "morvath/components/values/object_list.h"
#include "morvath/model/class_ids/schema.h"
#include "morvath/platform/com/bstring.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/platform/com/out_params.h"
#include "morvath/platform/framework/text/string.h"

namespace morvath {
namespace {

// Replaces the whole member and reports success for any text. An empty text is stored like any
// other, which is how a caller clears a clause it set before.
HRESULT Store(String& member, TextView text) {
  member = text;
  return S_OK;
}

class StatisticDescription final : public Implements<IStatisticDescription> {
 public:
  HRESULT get_OnStatisticField(BSTR* field) override { return Answer(field, field_); }
  HRESULT put_OnStatisticField(TextView field) override { return Store(field_, field); }
  HRESULT get_StatisticType(int32_t* type) override { return Answer(type, type_); }
  HRESULT put_StatisticType(int32_t type) override { return Keep(type_, type); }
  HRESULT get_OutStatisticFieldName(BSTR* name) override { return Answer(name, outputName_); }
  HRESULT put_OutStatisticFieldName(TextView name) override { return Store(outputName_, name); }

 private:
  String field_;
  int32_t type_ = 0;
  String outputName_;
};

using StatisticDescriptions = ObjectList<IStatisticDescriptions, IStatisticDescription>;

class StatisticsRequestDescription final : public Implements<IStatisticsRequestDescription> {
 public:
  HRESULT get_Statistics(IStatisticDescriptions** statistics) override {
    return Answer(statistics, statistics_);
  }
  HRESULT putref_Statistics(IStatisticDescriptions* statistics) override {
    return Keep(statistics_, statistics);
  }
  HRESULT get_OrderBy(BSTR* orderBy) override { return Answer(orderBy, orderBy_); }
  HRESULT put_OrderBy(TextView orderBy) override { return Store(orderBy_, orderBy); }
  HRESULT get_GroupByFields(BSTR* fields) override { return Answer(fields, groupBy_); }
  HRESULT put_GroupByFields(TextView fields) override { return Store(groupBy_, fields); }
  HRESULT get_HavingClause(BSTR* clause) override { return Answer(clause, having_); }
  HRESULT put_HavingClause(TextView clause) override { return Store(having_, clause); }
  HRESULT get_DistinctValues(VARIANT_BOOL* distinct) override {
    return Answer(distinct, distinct_);
  }
  HRESULT put_DistinctValues(VARIANT_BOOL distinct) override {
    // Any nonzero value becomes VARIANT_TRUE, so a caller that passes 1 reads back -1 and can
    // compare the result with VARIANT_TRUE directly.
    distinct_ = distinct ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
  }

 private:
  // Null until putref_Statistics is called; a new request has no list of its own.
  IStatisticDescriptionsPtr statistics_;
  String orderBy_;
  String groupBy_;
  String having_;
  VARIANT_BOOL distinct_ = VARIANT_FALSE;
};

// The registrations are namespace-scope constants, so they run while the module's static objects
// are initialised, without an explicit call.
const auto kDescription = RegisterClass<StatisticDescription>(kStatisticDescriptionClass);
const auto kDescriptions = RegisterClass<StatisticDescriptions>(kStatisticDescriptionsClass);
const auto kRequest =
    RegisterClass<StatisticsRequestDescription>(kStatisticsRequestDescriptionClass);

}  // namespace
}  // namespace morvath
