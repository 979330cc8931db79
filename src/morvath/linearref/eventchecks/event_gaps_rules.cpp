#include <boost/lexical_cast.hpp>
#include <cmath>

#include "morvath/linearref/eventchecks/event_check_helpers.h"
#include "morvath/linearref/eventchecks/event_gaps_check.h"
#include "morvath/platform/framework/time/clock.h"
#include "morvath/quality/utilities/check_logging.h"
#include "morvath/quality/utilities/rule_parameters.h"

namespace morvath {
namespace {

/// The tolerance text as a whole as a number, in the classic notation whatever the locale.
double ToleranceOf(const String& text) {
  if (text.empty()) return 0;
  const char16_t last = text.back();
  if (last == u'+' || last == u'-' || last == u'e' || last == u'E') {
    throw boost::bad_lexical_cast();
  }
  return boost::lexical_cast<double>(ToUtf8(text));
}

}  // namespace

VettorEventGapRule VettorFindEventGapsCheck::ReadRule(IGPAttributeRule* rule) {
  const VettorCheckRuleInfo info = GetRuleInfo(rule);
  VettorEventGapRule record;
  record.errorMessage = info.errorMessage;
  record.errorNumber = info.errorNumber;
  record.ruleId = info.ruleId;
  const IPropertySetPtr set = VettorUtilities::GetRuleParameters(rule);
  if (!set) return record;
  const auto text = [&](TextView key) { return RuleTextParameter(set.Get(), key); };
  record.routeIdField = text(u"routeid");
  // The staging of the rule takes the same field: the key as it is spelled, then the plain one.
  record.routeFromDateField = text(u"routetfromdate");
  if (record.routeFromDateField.empty()) record.routeFromDateField = text(u"routefromdate");
  record.routeToDateField = text(u"routetodate");
  record.featuresToCompare = text(u"featurestocompare");
  record.eventFromRouteIdField = text(u"eventfromrouteid");
  record.eventToRouteIdField = text(u"eventtorouteid");
  record.eventFromMeasureField = text(u"eventfrommeasure");
  record.eventToMeasureField = text(u"eventtomeasure");
  record.eventFromDateField = text(u"eventfromdate");
  record.eventToDateField = text(u"eventtodate");
  record.tolerance = ToleranceOf(text(u"tolerance"));
  record.eventFilter = text(u"eventfilter");
  return record;
}

bool VettorFindEventGapsCheck::AddRule(const String& datasetName, IGPAttributeRule* rule) {
  if (!rule || datasetName.empty()) return false;
  VettorEventGapRule record;
  bool read = true;
  try {
    record = ReadRule(rule);
  } catch (const boost::bad_lexical_cast&) {
    read = false;
  }
  // Infinity and not-a-number convert, but no stretch can be measured against them. One rule that
  // can't be read is left out; the others are still run.
  if (!read || !std::isfinite(record.tolerance)) {
    VettorUtilities::AddLogMessage(u"Find Event Gaps Checks: the tolerance of a rule on " +
                                       datasetName + u" is no number; the rule is not run",
                                   SteadyMilliseconds());
    return false;
  }
  ruleList_[datasetName].push_back(std::move(record));
  return true;
}

}  // namespace morvath
