/*
 * Converts dates between the local clock of a time zone and UTC, and from one such clock to
 * another. A time reference keeps a zone id, two flags and the zone found for the id. Every new
 * id, whether set, loaded, cloned or read from JSON, goes through TakeState, which finds the zone
 * before storing the id, so the two always agree. The transformer chains two references, going to
 * UTC with the first and from UTC with the second, and needs Init before it can transform.
 */
#include "morvath/model/values/time_reference.h"
#include "morvath/components/values/value_object.h"
#include "morvath/model/class_ids/collections.h"
#include "morvath/model/json/json_object.h"
#include "morvath/model/json/json_serialize.h"
#include "morvath/model/values/value_arrays.h"
#include "morvath/platform/framework/time/ole_date.h"
#include "morvath/platform/framework/time/time_zone.h"

namespace morvath {
namespace {

constexpr char16_t kTimeZoneMember[] = u"timeZone";
constexpr char16_t kDaylightSavingMember[] = u"respectsDaylightSaving";
constexpr char16_t kPresentOffsetMember[] = u"keepsPresentOffset";

struct TimeReferenceState {
  String timeZone = u"UTC";
  bool respectsDaylightSaving = false;
  bool keepsPresentOffset = false;

  static constexpr auto Members() {
    return std::tuple{
        Member{u"TimeZoneID", &TimeReferenceState::timeZone},
        Member{u"RespectsDaylightSaving", &TimeReferenceState::respectsDaylightSaving},
        Member{u"KeepsPresentOffset", &TimeReferenceState::keepsPresentOffset}};
  }
};

class TimeReference final
    : public ValueObject<TimeReference, TimeReferenceState, ITimeReference, IJSONObjectSerialize> {
 public:
  static constexpr GUID kClassId = kTimeReferenceClass;
  static constexpr TextView kTypeName = u"TimeReference";

  HRESULT get_TimeZoneID(BSTR* id) override { return Answer(id, state_.timeZone); }
  HRESULT put_TimeZoneID(TextView id) override {
    // The flags are passed along because TakeState replaces the whole state. An unknown id answers
    // E_INVALIDARG and the old zone stays.
    return TakeState({id, state_.respectsDaylightSaving, state_.keepsPresentOffset});
  }

  HRESULT get_RespectsDaylightSaving(VARIANT_BOOL* respects) override {
    return Answer(respects, state_.respectsDaylightSaving);
  }
  HRESULT put_RespectsDaylightSaving(VARIANT_BOOL respects) override {
    // Set directly, since the flags play no part in finding the zone. Any nonzero value counts as
    // true.
    state_.respectsDaylightSaving = respects;
    return S_OK;
  }

  HRESULT get_KeepsPresentOffset(VARIANT_BOOL* keeps) override {
    return Answer(keeps, state_.keepsPresentOffset);
  }
  HRESULT put_KeepsPresentOffset(VARIANT_BOOL keeps) override {
    state_.keepsPresentOffset = keeps;
    return S_OK;
  }

  HRESULT ToUtc(DATE reading, DATE* utc) override {
    if (!IsValidDate(reading)) return E_INVALIDARG;
    // A clock ahead of UTC has its lead taken away. With 1 hour of standard offset and 1 hour of
    // daylight saving, a reading of 12:00 becomes 10:00 if daylight saving is respected and 11:00
    // if not.
    return Answer(utc,
                  DateFromMilliseconds(DateToMilliseconds(reading) - Lead(zone_.AtLocal(reading))));
  }

  HRESULT FromUtc(DATE utc, DATE* reading) override {
    if (!IsValidDate(utc)) return E_INVALIDARG;
    // The offsets are looked up by the UTC instant here and by the local reading in ToUtc. In the
    // hour that a clock repeats in autumn, two instants share one reading, so going there and back
    // need not return the same instant.
    return Answer(reading, DateFromMilliseconds(DateToMilliseconds(utc) + Lead(zone_.AtUtc(utc))));
  }

  HRESULT SerializeJSONObject(IPropertySet*, IJSONObjectEx* target) override {
    if (!target) return E_POINTER;
    RETURN_IF_FAILED(target->AddString(kTimeZoneMember, state_.timeZone));
    RETURN_IF_FAILED(
        target->AddBoolean(kDaylightSavingMember, ToVariantBool(state_.respectsDaylightSaving)));
    return target->AddBoolean(kPresentOffsetMember, ToVariantBool(state_.keepsPresentOffset));
  }

  HRESULT DeserializeJSONObject(IPropertySet*, IJSONObjectEx* source) override {
    if (!source) return E_POINTER;
    BString id;
    VARIANT_BOOL respects = VARIANT_FALSE, keeps = VARIANT_FALSE;
    // The values are gathered in locals first, so a failure in reading or an unknown zone leaves
    // this object as it was.
    RETURN_IF_FAILED(source->TryGetString(kTimeZoneMember, &id));
    RETURN_IF_FAILED(source->TryGetBoolean(kDaylightSavingMember, &respects));
    RETURN_IF_FAILED(source->TryGetBoolean(kPresentOffsetMember, &keeps));
    return TakeState({id, respects != VARIANT_FALSE, keeps != VARIANT_FALSE});
  }

 private:
  HRESULT TakeState(TimeReferenceState state) override {
    // Looked up before anything is assigned, so a refused id changes neither the zone nor the
    // state.
    const std::optional<TimeZone> zone = TimeZone::Find(state.timeZone);
    if (!zone) return E_INVALIDARG;
    zone_ = *zone;
    return ValueObject::TakeState(std::move(state));
  }

  /// The milliseconds by which this clock is ahead of UTC.
  int32_t Lead(TimeZone::Offsets offsets) const {
    // The first flag replaces only the standard part; daylight saving still comes from the date
    // converted. If the standard offset was 2 hours then and is 3 hours now, with 1 hour of
    // daylight saving respected, the lead is 4 hours with the flag and 3 without.
    return (state_.keepsPresentOffset ? zone_.PresentStandardOffset() : offsets.standard) +
           (state_.respectsDaylightSaving ? offsets.daylightSaving : 0);
  }

  // The base class, and with it the default id, is constructed first. That id must name a known
  // zone, because value() throws on an empty result.
  TimeZone zone_ = TimeZone::Find(state_.timeZone).value();
};

class TimeValueTransformer final : public Implements<ITimeValueTransformer> {
 public:
  HRESULT Init(IStringArray* fieldNames, ITimeReference* from, ITimeReference* to) override {
    // Checked before anything is stored, so a refused call keeps the earlier settings.
    if (!fieldNames || !from || !to) return E_INVALIDARG;
    fieldNames_ = fieldNames;
    from_ = from;
    to_ = to;
    return S_OK;
  }

  HRESULT get_FieldNames(IStringArray** names) override { return Answer(names, fieldNames_); }
  HRESULT get_FromTimeReference(ITimeReference** reference) override {
    return Answer(reference, from_);
  }
  HRESULT get_ToTimeReference(ITimeReference** reference) override {
    return Answer(reference, to_);
  }

  HRESULT Transform(DATE value, DATE* transformed) override {
    // Init sets both references or neither, so testing one is enough.
    if (!from_) return E_UNEXPECTED;
    DATE utc = 0;
    RETURN_IF_FAILED(from_->ToUtc(value, &utc));
    return to_->FromUtc(utc, transformed);
  }

 private:
  // Only kept and handed back; Transform works on one value and does not look at the names.
  IStringArrayPtr fieldNames_;
  ITimeReferencePtr from_;
  ITimeReferencePtr to_;
};

// The reference is also registered by its XML type name; the transformer has no XML form and is
// known by class id alone.
const ValueClassRegistration<TimeReference> kReferenceRegistered;
const auto kTransformerRegistered = RegisterClass<TimeValueTransformer>(kTimeValueTransformerClass);

}  // namespace
}  // namespace morvath
