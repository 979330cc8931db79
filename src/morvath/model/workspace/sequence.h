#pragma once

#include "morvath/platform/com/interface.h"

namespace morvath {

/// A database sequence as it stood when it was read.
struct ISequence : IUnknown {
  static constexpr GUID kId = "{FF999733-1B6E-4ECE-96A6-0CE8EA552159}"_guid;

  virtual HRESULT get_Name(BSTR* name) = 0;
  virtual HRESULT get_StartValue(int32_t* value) = 0;
  virtual HRESULT get_IncrementValue(int32_t* value) = 0;
  virtual HRESULT get_CurrentValue(int32_t* value) = 0;
};
using ISequencePtr = ComPtr<ISequence>;

struct IEnumSequence : IUnknown {
  static constexpr GUID kId = "{12602A36-CBDF-4CA7-A0AD-C80E863E4620}"_guid;

  virtual HRESULT Next(ISequence** sequence) = 0;
  virtual HRESULT Reset() = 0;
};
using IEnumSequencePtr = ComPtr<IEnumSequence>;

}  // namespace morvath
