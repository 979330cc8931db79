/*
 * Looks up time zones in ICU and asks them for their offsets at a date. `Find` is the way to a
 * zone, and it yields one only when ICU knows the id, so the other methods use the rules without
 * checking them.
 */
#include "morvath/platform/framework/time/time_zone.h"

#include <unicode/timezone.h>

#include "morvath/platform/framework/time/ole_date.h"

namespace morvath {

struct TimeZone::Rules {
  std::unique_ptr<icu::TimeZone> zone;
};

std::optional<TimeZone> TimeZone::Find(TextView id) {
  const icu::UnicodeString given(id.data(), static_cast<int32_t>(id.size()));
  icu::UnicodeString mapped;
  UErrorCode status = U_ZERO_ERROR;
  icu::TimeZone::getIDForWindowsID(given, nullptr, mapped, status);

  auto rules = std::make_shared<Rules>();
  // `mapped` stays empty unless the id is a Windows name, and then the id is tried as it stands.
  rules->zone.reset(icu::TimeZone::createTimeZone(mapped.isEmpty() ? given : mapped));
  // For an id it does not know, ICU returns its unknown zone, not null.
  if (!rules->zone || *rules->zone == icu::TimeZone::getUnknown()) return std::nullopt;
  return TimeZone(std::move(rules));
}

TimeZone::Offsets TimeZone::AtUtc(DATE utc) const { return At(utc, false); }

TimeZone::Offsets TimeZone::AtLocal(DATE local) const { return At(local, true); }

int32_t TimeZone::PresentStandardOffset() const { return rules_->zone->getRawOffset(); }

TimeZone::Offsets TimeZone::At(DATE date, bool isLocal) const {
  Offsets offsets;
  UErrorCode status = U_ZERO_ERROR;
  rules_->zone->getOffset(static_cast<UDate>(ConvertToJStime(date)), isLocal, offsets.standard,
                          offsets.daylightSaving, status);
  return offsets;
}

}  // namespace morvath
