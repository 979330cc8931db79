#pragma once

#include <vector>

#include "morvath/platform/framework/text/string.h"
#include "morvath/platform/services/event_log.h"

namespace morvath {

/// Learns from the event log which scratch files a failed rewrite left behind.
class KeptCopies {
 public:
  const std::vector<String>& Paths() const { return paths_; }

 private:
  void Hear(TextView message) {
    constexpr TextView kLeadIn = u"kept in ";
    const size_t start = message.find(kLeadIn);
    if (start == message.npos) return;
    message.remove_prefix(start + kLeadIn.size());
    message.remove_suffix(1);
    paths_.emplace_back(message);
  }

  std::vector<String> paths_;
  EventLog::Listener listener_{EventLog::kError,
                               [this](const auto& event) { Hear(event.message); }};
};

}  // namespace morvath
