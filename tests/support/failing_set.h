#pragma once

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "morvath/model/values/collections.h"
#include "morvath/platform/com/implements.h"
#include "morvath/platform/com/out_params.h"

namespace morvath {

/// A set that hands out its members and then fails with `failure`, as one read from a source that
/// went away does. Its count is `count` when given, else the number of members: a count above it
/// promises members that can't be read.
class FailingSet final : public Implements<ISet> {
 public:
  FailingSet(std::vector<IUnknownPtr> members, HRESULT failure,
             std::optional<int32_t> count = std::nullopt)
      : members_(std::move(members)),
        failure_(failure),
        count_(count.value_or(static_cast<int32_t>(members_.size()))) {}

  HRESULT get_Count(int32_t* count) override { return Answer(count, count_); }
  HRESULT Add(IUnknown*) override { return E_NOTIMPL; }
  HRESULT Remove(IUnknown*) override { return E_NOTIMPL; }
  HRESULT RemoveAll() override { return E_NOTIMPL; }
  HRESULT Find(IUnknown*, VARIANT_BOOL*) override { return E_NOTIMPL; }
  HRESULT Next(IUnknown** member) override {
    *member = nullptr;
    if (next_ == members_.size()) return failure_;
    return Answer(member, members_[next_++]);
  }
  HRESULT Reset() override {
    next_ = 0;
    return S_OK;
  }

 private:
  std::vector<IUnknownPtr> members_;
  HRESULT failure_;
  int32_t count_;
  size_t next_ = 0;
};

}  // namespace morvath
