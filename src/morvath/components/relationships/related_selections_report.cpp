// The report of the queries for related objects: one event a line, for whoever listens to the
// process's event log.

#include "morvath/model/class_ids/relationships.h"
#include "morvath/model/relationships/related_queries.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/platform/framework/text/format.h"
#include "morvath/platform/framework/text/number_text.h"
#include "morvath/platform/framework/time/clock.h"
#include "morvath/platform/services/event_log.h"

namespace morvath {
namespace {

constexpr char16_t kCategory[] = u"Vornast.RelationshipClass.RelatedSelections";

class RelatedSelectionsReport final : public Implements<IRelatedSelectionsReport> {
 public:
  /// In milliseconds, from a reading of the steady clock cut to 32 bits.
  HRESULT GetElapsedSince(uint32_t tickCount, double* elapsed) override {
    const auto now = static_cast<uint32_t>(SteadyMilliseconds());
    return Answer(elapsed, static_cast<double>(now - tickCount));
  }

  /// "class,operation,keyset table time,keyset id time,query time,finish time,count,strategy,
  /// attempt,status".
  HRESULT WriteLine(TextView className, TextView operation, double keysetTableTime,
                    double keysetIdTime, double queryTime, double finishTime, int32_t inputCount,
                    TextView strategy, TextView attempt, TextView status) override {
    if (!EventLog::ShouldLog(EventLog::kInformation)) return S_OK;
    String line = Format(u"%s,%s", className, operation);
    for (const double time : {keysetTableTime, keysetIdTime, queryTime, finishTime}) {
      line += u",";
      line += NumberToText(time);
    }
    line += Format(u",%d,%s,%s,%s", inputCount, strategy, attempt, status);
    EventLog::Write(EventLog::kInformation, line, kCategory, operation);
    return S_OK;
  }
};

const auto kRegistered = RegisterClass<RelatedSelectionsReport>(kRelatedSelectionsReportClass);

}  // namespace
}  // namespace morvath
