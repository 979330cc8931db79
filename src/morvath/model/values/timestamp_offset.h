#pragma once

#include "morvath/platform/com/interface.h"

namespace morvath {

/// A local date and time together with its offset from UTC. Dates are OLE dates.
struct ITimestampOffset : IUnknown {
  static constexpr GUID kId = "{81DD4902-9973-4EEB-B9CB-F0F4D60D1698}"_guid;

  /// The reading of the local clock.
  virtual HRESULT get_DateTime(double* dateTime) = 0;
  virtual HRESULT put_DateTime(double dateTime) = 0;
  /// The same instant in UTC, by which timestamps are ordered.
  virtual HRESULT get_UtcDateTime(double* dateTime) = 0;
  /// Minutes east of UTC, less than a day either way. Setting it keeps the local reading.
  virtual HRESULT get_Offset(int16_t* minutes) = 0;
  virtual HRESULT put_Offset(int16_t minutes) = 0;
  /// The offset as whole hours and remaining minutes, both with the offset's sign.
  virtual HRESULT GetOffsetParts(int16_t* hours, int16_t* minutes) = 0;
};
using ITimestampOffsetPtr = ComPtr<ITimestampOffset>;

}  // namespace morvath
