#include "morvath/workspace/sequences/sequence.h"

#include "morvath/platform/com/bstring.h"

namespace morvath {

HRESULT Sequence::Initialize(TextView name, int32_t start, int32_t increment, int32_t current) {
  name_ = String(name);
  start_ = start;
  increment_ = increment;
  current_ = current;
  return S_OK;
}

HRESULT Sequence::get_Name(BSTR* name) { return name ? Answer(name, TextView(name_)) : E_POINTER; }
HRESULT Sequence::get_StartValue(int32_t* value) {
  return value ? Answer(value, start_) : E_POINTER;
}
HRESULT Sequence::get_IncrementValue(int32_t* value) {
  return value ? Answer(value, increment_) : E_POINTER;
}
HRESULT Sequence::get_CurrentValue(int32_t* value) {
  return value ? Answer(value, current_) : E_POINTER;
}

HRESULT SequenceEnum::Insert(ISequence* sequence) {
  if (!sequence) return E_POINTER;
  sequences_.emplace_back(sequence);
  return S_OK;
}

HRESULT SequenceEnum::Next(ISequence** sequence) {
  if (!sequence) return E_POINTER;
  if (position_ >= static_cast<int32_t>(sequences_.size())) {
    *sequence = nullptr;
    return S_FALSE;
  }
  return Answer(sequence, sequences_[position_++]);
}

HRESULT SequenceEnum::Reset() {
  position_ = 0;
  return S_OK;
}

}  // namespace morvath
