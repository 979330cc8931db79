#pragma once

// The SQL with which the event checks find their errors in the local store: the staged event table
// against the route table with its measures.

#include <unordered_map>

#include "morvath/linearref/definition/lrs_network.h"
#include "morvath/model/enums/rule_types.h"
#include "morvath/platform/com/hresult.h"
#include "morvath/platform/framework/text/string.h"

namespace morvath::VettorUtilities {

/// Which error the rows of a query are; the key of the queries that a check gets.
enum class VettorLRSEventRuleErrorType : int32_t {
  OrphanEvents = 0,
  FromMeasureBeforeRouteStart = 1,
  FromMeasureAfterRouteEnd = 2,
  ToMeasureBeforeRouteStart = 3,
  ToMeasureAfterRouteEnd = 4,
  EventGaps = 5,
  EventGapsOnLines = 6,
  EventOverlaps = 7,
  EventOverlapsOnLines = 8,
};

using VettorEventRuleQueries = std::unordered_map<VettorLRSEventRuleErrorType, String>;

/// Adds the queries of an event rule (32 orphan events, 33 gaps, 34 overlaps, 35 invalid measures)
/// for the event table on the network, keeping any query that the map holds under a key already,
/// and fills the placeholders of every query of the map. The event table's `LocalTableName` is the
/// source of the events, a staged table's name or a bracketed query, and goes in as it stands;
/// every other name is quoted where it needs to be. A negative tolerance counts as 0. E_INVALIDARG
/// for a null table or network, or a tolerance that is not a number or infinite; another rule type
/// adds nothing.
HRESULT CreateEventRuleQueries(qeltVettorRuleType ruleType,
                               const VettorLocationReferencing::VettorLrsEventTable* eventTable,
                               const VettorLocationReferencing::VettorLrsNetwork* network,
                               double tolerance, VettorEventRuleQueries& queries);

}  // namespace morvath::VettorUtilities
