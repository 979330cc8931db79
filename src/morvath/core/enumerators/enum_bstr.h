#pragma once

#include <cstddef>
#include <vector>

#include "morvath/model/values/enum_bstr.h"
#include "morvath/platform/com/implements.h"
#include "morvath/platform/framework/text/string.h"

namespace morvath {

/// An enumerator over a list of texts that it holds.
class EnumBSTR final : public Implements<IEnumBSTR> {
 public:
  explicit EnumBSTR(std::vector<String> texts);

  HRESULT Next(BSTR* text) override;
  HRESULT Reset() override;
  const char16_t* GetClassNameW() const override;

 private:
  const std::vector<String> texts_;
  size_t position_ = 0;
};

}  // namespace morvath
