#pragma once

// A benchmark runs ours and a yardstick on the same data, checks that both gave the same answer,
// and reports the ratio of their times:
//
//     const bool kNameCompare = RegisterComparison("name-compare", 1.0, [](Comparison& run) {
//       const auto names = MakeNames();
//       run.Ours([&] { return CountEqualByUs(names); });
//       run.Yardstick([&] { return CountEqualByIcu(names); });
//     });

#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "morvath/platform/com/hresult.h"

namespace morvath {

/// One run of a benchmark. Only what is passed to `Ours` and `Yardstick` is timed. Either may be
/// called several times, with whatever preparation is needed in between; its best time counts.
class Comparison {
 public:
  /// The timed work. It returns a digest of what it computed.
  using Work = std::function<uint64_t()>;

  /// The time is divided by `units`, for a benchmark whose sides do different amounts of work.
  void Ours(const Work& work, double units = 1) { Time(ours_, work, units); }
  void Yardstick(const Work& work, double units = 1) { Time(yardstick_, work, units); }

  /// Printed beside the ratio, such as the memory that the run held.
  void Note(std::string note) { note_ = std::move(note); }
  const std::string& NoteText() const { return note_; }

  double OurSeconds() const { return ours_; }
  double YardstickSeconds() const { return yardstick_; }

 private:
  void Time(double& best, const Work& work, double units);

  double ours_ = std::numeric_limits<double>::infinity();
  double yardstick_ = std::numeric_limits<double>::infinity();
  std::optional<uint64_t> answer_;
  std::string note_;
};

/// Adds a benchmark to the program. `goal` is the highest ratio that it should show. Always true,
/// so that it can initialise a constant.
bool RegisterComparison(std::string name, double goal, std::function<void(Comparison&)> body);

/// Fails the benchmark unless `condition` holds.
void Require(bool condition, std::string_view what);

/// Fails the benchmark when `result` is a failure.
void RequireOk(HRESULT result);

/// The most memory that the process has held so far.
double PeakMegabytes();

}  // namespace morvath
