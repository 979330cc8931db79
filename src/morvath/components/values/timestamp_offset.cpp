/*
 * Holds a date and time reading with its offset from UTC in minutes, and derives the UTC time and
 * the hour and minute parts on request. Setters, loading and cloning all hand a full state to
 * TakeState, whose one check guards every way in.
 */
#include <cmath>
#include <cstdlib>

#include "morvath/components/values/value_object.h"
#include "morvath/model/class_ids/collections.h"
#include "morvath/model/values/timestamp_offset.h"
#include "morvath/platform/framework/time/ole_date.h"

namespace morvath {
namespace {

constexpr int16_t kMinutesPerHour = 60;
constexpr int16_t kMinutesPerDay = 24 * kMinutesPerHour;

struct TimestampState {
  DATE dateTime = 0;
  int16_t offset = 0;

  static constexpr auto Members() {
    return std::tuple{Member{u"DateTime", &TimestampState::dateTime},
                      Member{u"Offset", &TimestampState::offset}};
  }
};

/// Two timestamps are equal when both the reading and the offset are, not just the instant.
class TimestampOffset final
    : public ValueObject<TimestampOffset, TimestampState, ITimestampOffset> {
 public:
  static constexpr GUID kClassId = kTimestampOffsetClass;
  static constexpr TextView kTypeName = u"TimestampOffset";

  HRESULT get_DateTime(double* dateTime) override { return Answer(dateTime, state_.dateTime); }
  HRESULT put_DateTime(double dateTime) override { return TakeState({dateTime, state_.offset}); }
  HRESULT get_Offset(int16_t* minutes) override { return Answer(minutes, state_.offset); }
  HRESULT put_Offset(int16_t minutes) override { return TakeState({state_.dateTime, minutes}); }

  HRESULT get_UtcDateTime(double* dateTime) override {
    // Returns the stored number untouched, without the trip through whole milliseconds.
    if (state_.offset == 0) return Answer(dateTime, state_.dateTime);
    // 12:00 at offset 120 gives 10:00, and at offset -330 it gives 17:30.
    const int64_t utc =
        DateToMilliseconds(state_.dateTime) - state_.offset * kMillisecondsPerMinute;
    return Answer(dateTime, DateFromMilliseconds(utc));
  }

  HRESULT GetOffsetParts(int16_t* hours, int16_t* minutes) override {
    // Division truncates toward zero, so both parts carry the sign: -330 gives -5 hours and -30
    // minutes.
    RETURN_IF_FAILED(ClearOut(hours, minutes));
    *hours = state_.offset / kMinutesPerHour;
    *minutes = state_.offset % kMinutesPerHour;
    return S_OK;
  }

 private:
  HRESULT TakeState(TimestampState state) override {
    // Allows -1439 to 1439. The offset is widened to int before abs, so even the lowest int16_t
    // does not overflow.
    const bool valid = std::isfinite(state.dateTime) && std::abs(state.offset) < kMinutesPerDay;
    return valid ? ValueObject::TakeState(state) : E_INVALIDARG;
  }
};

const ValueClassRegistration<TimestampOffset> kRegistered;

}  // namespace
}  // namespace morvath
