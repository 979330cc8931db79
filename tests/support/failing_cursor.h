#pragma once

#include "morvath/model/rows/cursor.h"
#include "morvath/platform/com/implements.h"

namespace morvath {

/// A cursor that gives the rows of another, at most `goodRows` of them when that is not negative,
/// and then fails with `failure`, also where the other would have ended.
class FailingCursor final : public Implements<ICursor> {
 public:
  FailingCursor(ICursor* rows, HRESULT failure, int32_t goodRows = -1)
      : rows_(rows), failure_(failure), goodRows_(goodRows) {}

  HRESULT FindField(TextView name, int32_t* index) override {
    return rows_->FindField(name, index);
  }
  HRESULT get_Fields(IFields** fields) override { return rows_->get_Fields(fields); }
  HRESULT NextRow(IRow** row) override {
    *row = nullptr;
    if (goodRows_ == 0) return failure_;
    if (goodRows_ > 0) --goodRows_;
    const HRESULT next = rows_->NextRow(row);
    return next == S_OK ? S_OK : failure_;
  }
  HRESULT UpdateRow(IRow*) override { return E_NOTIMPL; }
  HRESULT DeleteRow() override { return E_NOTIMPL; }
  HRESULT InsertRow(IRowBuffer*, VARIANT*) override { return E_NOTIMPL; }
  HRESULT Flush() override { return E_NOTIMPL; }

 private:
  const ICursorPtr rows_;
  const HRESULT failure_;
  int32_t goodRows_;
};

}  // namespace morvath
