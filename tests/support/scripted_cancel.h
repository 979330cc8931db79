#pragma once

#include <cstdint>
#include <functional>
#include <utility>

#include "morvath/model/values/progress.h"
#include "morvath/platform/com/implements.h"
#include "morvath/platform/com/variant.h"

namespace morvath {

/// Answers whether to go on as a script says, which is told the number of the question, from 1.
class ScriptedCancel final : public Implements<ITrackCancel> {
 public:
  explicit ScriptedCancel(std::function<bool(int32_t)> keepGoing)
      : keepGoing_(std::move(keepGoing)) {}
  HRESULT Continue(VARIANT_BOOL* keepGoing) override {
    *keepGoing = ToVariantBool(keepGoing_(++asked_));
    return S_OK;
  }
  HRESULT Cancel() override { return S_OK; }
  HRESULT Reset() override { return S_OK; }
  HRESULT get_Progressor(IProgressor**) override { return E_NOTIMPL; }
  HRESULT putref_Progressor(IProgressor*) override { return E_NOTIMPL; }

 private:
  std::function<bool(int32_t)> keepGoing_;
  int32_t asked_ = 0;
};

}  // namespace morvath
