/*
 * Hands out texts by position, with S_FALSE once the list is used up.
 */
#include "morvath/core/enumerators/enum_bstr.h"

#include <utility>

#include "morvath/platform/com/bstring.h"

namespace morvath {

// The view is taken of `owned_`, as `texts` has been moved from; `owned_` must therefore stay
// declared before `texts_`.
EnumBSTR::EnumBSTR(std::vector<String> texts) : owned_(std::move(texts)), texts_(owned_) {}

EnumBSTR::EnumBSTR(std::span<const String> lasting) : texts_(lasting) {}

HRESULT EnumBSTR::Next(BSTR* text) {
  RETURN_IF_FAILED(ClearOut(text));
  return position_ < texts_.size() ? Answer(text, texts_[position_++]) : S_FALSE;
}

HRESULT EnumBSTR::Reset() {
  position_ = 0;
  return S_OK;
}

const char16_t* EnumBSTR::GetClassNameW() const { return u"EnumBSTR"; }

}  // namespace morvath
