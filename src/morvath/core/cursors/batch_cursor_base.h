#pragma once

#include "morvath/core/cursors/feature_cursor_adapter.h"

namespace morvath {

/// A read-only cursor over the rows of one inner cursor after another. The derived class puts the
/// first batch in place before the fields are asked for.
class BatchCursorBase : public FeatureCursorAdapter {
 public:
  BatchCursorBase() = default;
  /// A copy shares the current batch.
  BatchCursorBase(const BatchCursorBase& other) : FeatureCursorAdapter(), batch_(other.batch_) {}
  BatchCursorBase& operator=(const BatchCursorBase& other) {
    batch_ = other.batch_;
    return *this;
  }

  HRESULT FindField(TextView name, int32_t* index) override;
  HRESULT get_Fields(IFields** fields) override;
  HRESULT NextRow(IRow** row) override;
  HRESULT UpdateRow(IRow*) override { return E_FAIL; }
  HRESULT DeleteRow() override { return E_FAIL; }
  HRESULT InsertRow(IRowBuffer*, VARIANT*) override { return E_FAIL; }
  HRESULT Flush() override { return S_OK; }

 protected:
  /// Puts the next batch in `batch_` and answers S_OK. Any other result ends the rows, and is the
  /// answer of `NextRow`.
  virtual HRESULT NextBatch() = 0;

  ICursorPtr batch_;
};

}  // namespace morvath
