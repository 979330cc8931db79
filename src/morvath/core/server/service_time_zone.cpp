#include "morvath/core/server/service_time_zone.h"

#include <optional>

#include "morvath/core/values/getters.h"
#include "morvath/model/json/json_object.h"

namespace morvath::TimeZoneUtils {
namespace {

constexpr char16_t kDefaultZone[] = u"UTC";
constexpr char16_t kPreferredReference[] = u"preferredTimeReference";
constexpr char16_t kTimeInfo[] = u"timeInfo";
constexpr char16_t kDateFieldsReference[] = u"dateFieldsTimeReference";

bool Has(IJSONObject* object, TextView name) {
  VARIANT_BOOL exists = VARIANT_FALSE;
  return SUCCEEDED(object->MemberExists(name, &exists)) && exists;
}

IJSONObjectPtr MemberObject(IJSONObject* object, TextView name) {
  IJSONObjectPtr member;
  return object && object->TryGetObject(name, &member) == S_OK ? member : nullptr;
}

std::optional<bool> MemberFlag(IJSONObject* object, TextView name) {
  VARIANT_BOOL flag = VARIANT_FALSE;
  if (object->TryGetBoolean(name, &flag) != S_OK) return std::nullopt;
  return flag != VARIANT_FALSE;
}

/// Nothing when the service names no reference, and null when what it names is no object.
std::optional<IJSONObjectPtr> TimeReferenceOf(IJSONObject* service) {
  if (Has(service, kPreferredReference)) return MemberObject(service, kPreferredReference);
  if (Has(service, kTimeInfo)) {
    return MemberObject(MemberObject(service, kTimeInfo), u"timeReference");
  }
  if (Has(service, kDateFieldsReference)) return MemberObject(service, kDateFieldsReference);
  return std::nullopt;
}

}  // namespace

bool GetFeatureServiceTimeZone(IFeatureServiceDataset* dataset, BString& timeZone,
                               VARIANT_BOOL* respectsDaylightSaving,
                               VARIANT_BOOL* usesStandardizedQueries) {
  timeZone = kDefaultZone;
  const auto service = ObjectOf(dataset, &IFeatureServiceDataset::get_JSONDescription);
  if (!service) return false;

  const auto reference = TimeReferenceOf(service);
  if (reference) timeZone.Reset();
  if (reference && *reference) {
    (*reference)->TryGetString(u"timeZone", &timeZone);
    const auto respects = MemberFlag(*reference, u"respectsDaylightSaving");
    if (respects && respectsDaylightSaving) *respectsDaylightSaving = ToVariantBool(*respects);
  }
  if (timeZone.empty() && Has(service, kPreferredReference) &&
      MemberFlag(service, u"datesInUnknownTimeZone") != true) {
    timeZone = kDefaultZone;
  }
  if (usesStandardizedQueries && MemberFlag(service, u"useStandardizedQueries") == true) {
    *usesStandardizedQueries = VARIANT_TRUE;
  }
  return true;
}

}  // namespace morvath::TimeZoneUtils
