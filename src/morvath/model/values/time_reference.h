#pragma once

#include "morvath/platform/com/interface.h"

namespace morvath {

struct IStringArray;

/// The clock by which dates are read; at first that of UTC, with both flags false. It also answers
/// IClone and IJSONObjectSerialize.
struct ITimeReference : IUnknown {
  static constexpr GUID kId = "{A3C5E8B7-1F42-4D96-8B0A-E7D2946C31F5}"_guid;

  virtual HRESULT get_TimeZoneID(BSTR* id) = 0;
  /// Such as "Europe/Paris" or "Romance Standard Time"; E_INVALIDARG for one that is not known.
  virtual HRESULT put_TimeZoneID(TextView id) = 0;
  /// Without it the clock shows standard time all year.
  virtual HRESULT get_RespectsDaylightSaving(VARIANT_BOOL* respects) = 0;
  virtual HRESULT put_RespectsDaylightSaving(VARIANT_BOOL respects) = 0;
  /// Whether the zone's present standard time holds also for years in which it had another.
  virtual HRESULT get_KeepsPresentOffset(VARIANT_BOOL* keeps) = 0;
  virtual HRESULT put_KeepsPresentOffset(VARIANT_BOOL keeps) = 0;

  /// A reading that occurred twice is taken for the later moment.
  virtual HRESULT ToUtc(DATE reading, DATE* utc) = 0;
  virtual HRESULT FromUtc(DATE utc, DATE* reading) = 0;
};
using ITimeReferencePtr = ComPtr<ITimeReference>;

/// Converts the values of some date fields from one time reference to another.
struct ITimeValueTransformer : IUnknown {
  static constexpr GUID kId = "{5D92B6E4-7C08-43A1-9F57-2B6E0A83D4C9}"_guid;

  virtual HRESULT Init(IStringArray* fieldNames, ITimeReference* from, ITimeReference* to) = 0;
  virtual HRESULT get_FieldNames(IStringArray** names) = 0;
  virtual HRESULT get_FromTimeReference(ITimeReference** reference) = 0;
  virtual HRESULT get_ToTimeReference(ITimeReference** reference) = 0;
  virtual HRESULT Transform(DATE value, DATE* transformed) = 0;
};
using ITimeValueTransformerPtr = ComPtr<ITimeValueTransformer>;

}  // namespace morvath
