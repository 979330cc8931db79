#pragma once

#include <concepts>
#include <cstdint>
#include <functional>
#include <utility>

#include "morvath/platform/com/text_view.h"
#include "morvath/platform/framework/text/string.h"
#include "morvath/platform/services/event_log.h"

namespace morvath {

/// Times a step in the event log, from its construction to its end:
///
///     const EventLogTimer timer({.category = u"Vornast.ReadDomains",
///                                .beginLabel = u"BeginReadDomains",
///                                .label = u"EndReadDomains"},
///                               [&] { return WorkspaceName(); });
///
/// When nobody wants the event it copies nothing and computes nothing.
class EventLogTimer {
 public:
  struct Step {
    int32_t type = EventLog::kDebug;
    int32_t id = 0;
    TextView category;
    TextView beginLabel;  ///< without one, only the end is written
    TextView label;       ///< of the event at the end, which carries the time
  };

  explicit EventLogTimer(const Step& step, TextView detail = {}) {
    if (EventLog::ShouldLog(step.type)) Begin(step, [text = String(detail)] { return text; });
  }

  /// `describe` gives the detail text. It is called for each event, so also at the end.
  template <std::invocable Describe>
  EventLogTimer(const Step& step, Describe describe) {
    if (EventLog::ShouldLog(step.type)) Begin(step, std::move(describe));
  }

  EventLogTimer(const EventLogTimer&) = delete;
  EventLogTimer& operator=(const EventLogTimer&) = delete;
  ~EventLogTimer() { End(); }

  /// Adds to the detail of the event at the end, after a blank.
  void AppendContent(TextView text);

  /// Ends the step before the timer's own end.
  void End();

 private:
  void Begin(const Step& step, std::function<String()> describe);
  void Write(TextView label, TextView detail, int64_t elapsedMilliseconds) const;

  std::function<String()> describe_;  ///< empty unless the step is being timed
  int32_t type_ = 0;
  int32_t id_ = 0;
  String category_;
  String label_;
  String appended_;
  int64_t start_ = 0;
};

}  // namespace morvath
