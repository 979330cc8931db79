#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "morvath/platform/com/automation.h"
#include "morvath/platform/com/text_view.h"

namespace morvath {

/// The rules of one time zone, past and present. Copies share them.
class TimeZone {
 public:
  /// How far the clocks are ahead of UTC, in milliseconds.
  struct Offsets {
    int32_t standard = 0;
    int32_t daylightSaving = 0;
  };

  /// By an id such as "Europe/Paris", or a name such as "Romance Standard Time".
  static std::optional<TimeZone> Find(TextView id);

  Offsets AtUtc(DATE utc) const;
  /// A reading that the clocks skipped counts as before the change, one they repeated as after it.
  Offsets AtLocal(DATE local) const;
  int32_t PresentStandardOffset() const;

 private:
  struct Rules;
  explicit TimeZone(std::shared_ptr<const Rules> rules) : rules_(std::move(rules)) {}

  Offsets At(DATE date, bool isLocal) const;

  std::shared_ptr<const Rules> rules_;
};

}  // namespace morvath
