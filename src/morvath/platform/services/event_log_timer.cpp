/*
 * Writes an optional event when a step begins and one with the elapsed time when it ends. A filled
 * describe_ marks a running step: Begin sets it, End clears it.
 */
#include "morvath/platform/services/event_log_timer.h"

#include "morvath/platform/framework/time/clock.h"

namespace morvath {

void EventLogTimer::Begin(const Step& step, std::function<String()> describe) {
  describe_ = std::move(describe);
  type_ = step.type;
  id_ = step.id;
  category_ = step.category;
  label_ = step.label;
  if (!step.beginLabel.empty()) Write(step.beginLabel, describe_(), 0);
  // Read last, so that describing and writing the first event is not counted.
  start_ = SteadyMilliseconds();
}

void EventLogTimer::AppendContent(TextView text) {
  if (describe_) appended_.append(u" ").append(text);
}

void EventLogTimer::End() {
  // Emptying the member first makes the destructor's End do nothing after an explicit one.
  const auto describe = std::exchange(describe_, nullptr);
  if (!describe) return;
  const int64_t elapsed = SteadyMilliseconds() - start_;
  Write(label_, TrimLeft(describe().append(appended_)), elapsed);
}

void EventLogTimer::Write(TextView label, TextView detail, int64_t elapsedMilliseconds) const {
  EventLog::Write({.type = type_,
                   .message = detail,
                   .category = category_,
                   .operation = label,
                   .elapsedMilliseconds = elapsedMilliseconds,
                   .id = id_});
}

}  // namespace morvath
