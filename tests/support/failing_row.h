#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "morvath/model/rows/row.h"
#include "morvath/platform/com/implements.h"
#include "morvath/platform/com/out_params.h"
#include "morvath/platform/com/variant.h"

namespace morvath {

/// An object whose values, by their index, read well `goodReads` times and then fail with
/// `failure`, as the row of a connection that went away does.
class FailingRow final : public Implements<IObject> {
 public:
  FailingRow(std::vector<Variant> values, int32_t goodReads, HRESULT failure)
      : values_(std::move(values)), goodReads_(goodReads), failure_(failure) {}

  HRESULT get_Value(int32_t index, VARIANT* value) override {
    if (goodReads_-- <= 0) return failure_;
    if (index < 0 || index >= std::ssize(values_)) return E_INVALIDARG;
    return Answer(value, values_[index]);
  }
  HRESULT put_Value(int32_t, const VARIANT&) override { return E_NOTIMPL; }
  HRESULT get_Fields(IFields**) override { return E_NOTIMPL; }
  HRESULT get_HasOID(VARIANT_BOOL*) override { return E_NOTIMPL; }
  HRESULT get_OID(int64_t* oid) override { return Answer(oid, int64_t{1}); }
  HRESULT get_Table(ITable**) override { return E_NOTIMPL; }
  HRESULT Store() override { return E_NOTIMPL; }
  HRESULT Delete() override { return E_NOTIMPL; }
  HRESULT get_Class(IObjectClass**) override { return E_NOTIMPL; }

 private:
  std::vector<Variant> values_;
  int32_t goodReads_;
  HRESULT failure_;
};

}  // namespace morvath
