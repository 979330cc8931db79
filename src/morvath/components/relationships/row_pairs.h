#pragma once

#include <cstddef>
#include <utility>
#include <vector>

#include "morvath/model/relationships/relationship.h"
#include "morvath/model/rows/row.h"
#include "morvath/platform/com/implements.h"
#include "morvath/platform/com/out_params.h"

namespace morvath {

/// Pairs of rows handed out in the order of `pairs_`, which the object that derives from it fills.
/// A target may be null.
template <class... Interfaces>
class RowPairs : public Implements<IRelClassEnumRowPairs, Interfaces...> {
 public:
  HRESULT Next(IRow** source, IRow** target) override {
    RETURN_IF_FAILED(ClearOut(source, target));
    if (next_ >= pairs_.size()) return S_FALSE;
    const auto& [first, second] = pairs_[next_++];
    RETURN_IF_FAILED(Answer(source, first));
    return Answer(target, second);
  }

  HRESULT Reset() override {
    next_ = 0;
    return S_OK;
  }

 protected:
  std::vector<std::pair<IRowPtr, IRowPtr>> pairs_;
  size_t next_ = 0;
};

}  // namespace morvath
