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

/// The named generators of whole numbers that a database keeps. Names are compared without regard
/// to case. A missing sequence is kErrorSequenceNotFound.
struct IDatabaseSequences : IUnknown {
  static constexpr GUID kId = "{40CA69DF-485C-4382-8C28-CF03038D0F9D}"_guid;

  /// The first value drawn is `start`, and each next one `increment` further.
  /// kErrorDatasetAlreadyExists when a sequence has the name.
  virtual HRESULT CreateSequence(TextView name, int32_t start, int32_t increment) = 0;
  virtual HRESULT DeleteSequence(TextView name) = 0;
  virtual HRESULT SequenceExists(TextView name, VARIANT_BOOL* exists) = 0;
  /// The sequence as it stands; its current value is the next one to be drawn.
  virtual HRESULT GetSequence(TextView name, ISequence** sequence) = 0;
  virtual HRESULT get_Sequences(IEnumSequence** sequences) = 0;
  /// Draws the next value. No two draws from the same database give the same value, whichever
  /// connections or processes make them.
  virtual HRESULT NextSequenceValue(TextView name, int32_t* value) = 0;
};
using IDatabaseSequencesPtr = ComPtr<IDatabaseSequences>;

}  // namespace morvath
