#pragma once

#include <cstddef>
#include <span>
#include <vector>

#include "morvath/model/values/enum_bstr.h"
#include "morvath/platform/com/implements.h"
#include "morvath/platform/framework/text/string.h"

namespace morvath {

/// An enumerator over a list of texts that it holds, or over one that outlives it.
class EnumBSTR final : public Implements<IEnumBSTR> {
 public:
  explicit EnumBSTR(std::vector<String> texts);
  /// Over a list that lives at least as long as the enumerator, such as a fixed one, uncopied.
  explicit EnumBSTR(std::span<const String> lasting);

  HRESULT Next(BSTR* text) override;
  HRESULT Reset() override;
  const char16_t* GetClassNameW() const override;

 private:
  const std::vector<String> owned_;
  const std::span<const String> texts_;
  size_t position_ = 0;
};

}  // namespace morvath
