#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "morvath/platform/com/out_params.h"
#include "morvath/platform/com/variant.h"
#include "support/object_double.h"

namespace morvath {

/// An object whose values, by their index, read well `goodReads` times and then fail with
/// `failure`, as the row of a connection that went away does.
class FailingRow final : public ObjectDouble {
 public:
  FailingRow(std::vector<Variant> values, int32_t goodReads, HRESULT failure)
      : values_(std::move(values)), goodReads_(goodReads), failure_(failure) {}

  HRESULT get_Value(int32_t index, VARIANT* value) override {
    if (goodReads_-- <= 0) return failure_;
    if (index < 0 || index >= std::ssize(values_)) return E_INVALIDARG;
    return Answer(value, values_[index]);
  }
  HRESULT get_OID(int64_t* oid) override { return Answer(oid, int64_t{1}); }

 private:
  std::vector<Variant> values_;
  int32_t goodReads_;
  HRESULT failure_;
};

}  // namespace morvath
