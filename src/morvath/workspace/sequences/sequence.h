#pragma once

#include <vector>

#include "morvath/model/workspace/sequence.h"
#include "morvath/platform/com/implements.h"
#include "morvath/platform/framework/text/string.h"

namespace morvath {

/// A database sequence as a storage module read it. Reading it never asks the database again.
class Sequence final : public Implements<ISequence> {
 public:
  Sequence() = default;

  /// Replaces all four values.
  HRESULT Initialize(TextView name, int32_t start, int32_t increment, int32_t current);

  HRESULT get_Name(BSTR* name) override;
  HRESULT get_StartValue(int32_t* value) override;
  HRESULT get_IncrementValue(int32_t* value) override;
  HRESULT get_CurrentValue(int32_t* value) override;

  const char16_t* GetClassNameW() const override { return u"Sequence"; }

 private:
  String name_;
  int32_t start_ = 1;
  int32_t increment_ = 1;
  int32_t current_ = 1;
};

/// The sequences that a storage module hands out, in the order in which it inserted them.
class SequenceEnum final : public Implements<IEnumSequence> {
 public:
  SequenceEnum() = default;

  /// A sequence inserted while the enumeration runs is reached by a later Next.
  HRESULT Insert(ISequence* sequence);

  /// S_FALSE and null at the end, until Reset.
  HRESULT Next(ISequence** sequence) override;
  HRESULT Reset() override;

  const char16_t* GetClassNameW() const override { return u"SequenceEnum"; }

 private:
  int32_t position_ = 0;
  std::vector<ISequencePtr> sequences_;
};

}  // namespace morvath
