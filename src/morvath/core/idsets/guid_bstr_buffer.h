#pragma once

#include <cstdint>

#include "morvath/platform/com/guid_text.h"

namespace morvath {

/// A GUID's braced text on the stack, laid out as a BSTR for a callee that only reads it.
class GuidBstrBuffer {
 public:
  explicit GuidBstrBuffer(const GUID& guid) {
    QELT_StringFromGUID2(guid, text_, kGuidTextLength + 1);
  }

  /// Must never be freed or kept.
  BSTR Get() { return text_; }
  operator TextView() const { return {text_, byteLength_ / sizeof(char16_t)}; }

 private:
  uint32_t byteLength_ = kGuidTextLength * sizeof(char16_t);
  char16_t text_[kGuidTextLength + 1];
};

}  // namespace morvath
