#pragma once

#include "morvath/platform/com/interface.h"

namespace morvath {

/// Shows how far a long operation has come. Supplied by the host.
struct IProgressor : IUnknown {
  static constexpr GUID kId = "{BC9B6893-D300-457E-B51D-CF16E1B8F692}"_guid;

  virtual HRESULT get_Message(BSTR* message) = 0;
  virtual HRESULT put_Message(TextView message) = 0;
  /// Advances by one step and shows the current message.
  virtual HRESULT Step() = 0;
};
using IProgressorPtr = ComPtr<IProgressor>;

/// A progressor with a known range.
struct IStepProgressor : Extends<IProgressor> {
  static constexpr GUID kId = "{CCDAD2C7-8EBC-11D1-8732-0000F8751720}"_guid;

  virtual HRESULT put_MinRange(int32_t minimum) = 0;
  virtual HRESULT put_MaxRange(int32_t maximum) = 0;
  virtual HRESULT put_StepValue(int32_t step) = 0;
  virtual HRESULT put_Position(int32_t position) = 0;
};
using IStepProgressorPtr = ComPtr<IStepProgressor>;

/// Lets a caller stop a long operation, which asks Continue now and then.
struct ITrackCancel : IUnknown {
  static constexpr GUID kId = "{34C20005-4D3C-11D0-92D8-00805F7C28B0}"_guid;

  /// False once cancelled. Steps the progressor, if there is one.
  virtual HRESULT Continue(VARIANT_BOOL* keepGoing) = 0;
  /// May be called from any thread.
  virtual HRESULT Cancel() = 0;
  /// Forgets a cancellation.
  virtual HRESULT Reset() = 0;
  virtual HRESULT get_Progressor(IProgressor** progressor) = 0;
  virtual HRESULT putref_Progressor(IProgressor* progressor) = 0;
};
using ITrackCancelPtr = ComPtr<ITrackCancel>;

}  // namespace morvath
