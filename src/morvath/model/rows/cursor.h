#pragma once

#include <cstdint>

#include "morvath/platform/com/interface.h"

namespace morvath {

struct IFeature;
struct IFeatureBuffer;
struct IFields;
struct IRow;
struct IRowBuffer;

/// Reads, updates or inserts rows, depending on how it was opened. A recycling cursor hands out
/// one row object again and again.
struct ICursor : IUnknown {
  static constexpr GUID kId = "{FACE517A-0CE5-49EF-ACFB-197350E2C4B3}"_guid;

  /// -1 when there is no such field.
  virtual HRESULT FindField(TextView name, int32_t* index) = 0;
  virtual HRESULT get_Fields(IFields** fields) = 0;
  /// S_FALSE and null after the last row.
  virtual HRESULT NextRow(IRow** row) = 0;
  /// Writes the row's values over the current row.
  virtual HRESULT UpdateRow(IRow* row) = 0;
  virtual HRESULT DeleteRow() = 0;
  /// `id` may be null; it receives the new object id as VT_I4, or VT_I8 in a class of 64-bit ids.
  virtual HRESULT InsertRow(IRowBuffer* buffer, VARIANT* id) = 0;
  /// Writes what a buffering insert cursor still holds.
  virtual HRESULT Flush() = 0;
};
using ICursorPtr = ComPtr<ICursor>;

/// A cursor of a feature class; see `ICursor`.
struct IFeatureCursor : IUnknown {
  static constexpr GUID kId = "{D4803EF8-79F4-11D0-97FC-0080C7F79481}"_guid;

  virtual HRESULT FindField(TextView name, int32_t* index) = 0;
  virtual HRESULT get_Fields(IFields** fields) = 0;
  virtual HRESULT NextFeature(IFeature** feature) = 0;
  virtual HRESULT UpdateFeature(IFeature* feature) = 0;
  virtual HRESULT DeleteFeature() = 0;
  virtual HRESULT InsertFeature(IFeatureBuffer* buffer, VARIANT* id) = 0;
  virtual HRESULT Flush() = 0;
};
using IFeatureCursorPtr = ComPtr<IFeatureCursor>;

struct IRandomAccessCursor : IUnknown {
  static constexpr GUID kId = "{B58406A0-8F9A-43BE-B0B2-95B9FB94ED02}"_guid;

  /// S_FALSE and null when there is no such row.
  virtual HRESULT GetRow(int64_t oid, IRow** row) = 0;
};
using IRandomAccessCursorPtr = ComPtr<IRandomAccessCursor>;

inline constexpr int32_t kCursorStatRowsRead = 0;
inline constexpr int32_t kCursorStatRowsMoved = 1;

struct ICursorStats : IUnknown {
  static constexpr GUID kId = "{742DC73C-CB6B-497C-BA69-6152B60BEE52}"_guid;

  /// VT_EMPTY for a statistic that the cursor does not keep.
  virtual HRESULT GetCursorStat(int32_t statistic, VARIANT* value) = 0;
};
using ICursorStatsPtr = ComPtr<ICursorStats>;

/// Tells whether a limit on the number of rows cut the result short.
struct ICursorTransferLimit : IUnknown {
  static constexpr GUID kId = "{848BA1A6-0C3C-4457-90C1-BA7B13A1DE6B}"_guid;

  virtual HRESULT get_ExceededTransferLimit(VARIANT_BOOL* exceeded) = 0;
};
using ICursorTransferLimitPtr = ComPtr<ICursorTransferLimit>;

}  // namespace morvath
