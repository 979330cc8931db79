#pragma once

#include "morvath/platform/com/interface.h"

namespace morvath {

struct ICursor;
struct IFeature;
struct ILine;
struct IPoint;
struct IQueryFilter;
struct IRow;
struct ISet;
struct ITransformation;

/// Writes rows without calling their own `Store` or `Delete`. The row events still fire.
struct ITableWrite : IUnknown {
  static constexpr GUID kId = "{D4C2BE91-C50C-11D1-8876-0000F877762D}"_guid;

  virtual HRESULT WriteRow(IRow* row) = 0;
  virtual HRESULT WriteRows(ISet* rows) = 0;
  virtual HRESULT RemoveRow(IRow* row) = 0;
  virtual HRESULT RemoveRows(ISet* rows) = 0;
  virtual HRESULT UpdateRows(IQueryFilter* filter, VARIANT_BOOL recycling, ICursor** cursor) = 0;
  virtual HRESULT InsertRows(VARIANT_BOOL useBuffering, ICursor** cursor) = 0;
  /// Has the rows delete themselves.
  virtual HRESULT DeleteRows(ISet* rows) = 0;
};
using ITableWritePtr = ComPtr<ITableWrite>;

/// The class's side of an edit of a whole set: messages, notifications and the write.
struct ITableWrite2 : Extends<ITableWrite> {
  static constexpr GUID kId = "{7F61143D-4946-4997-98A4-3C796F6D9BD2}"_guid;

  virtual HRESULT RemoveDeletedRows(ISet* rows) = 0;
  virtual HRESULT WriteMovedRows(ISet* features, ILine* moveVector) = 0;
  virtual HRESULT WriteRotatedRows(ISet* features, IPoint* origin, double angle) = 0;
  virtual HRESULT WriteChangedRows(ISet* rows) = 0;
  /// Deletes every row at once, without events.
  virtual HRESULT Truncate() = 0;
};
using ITableWrite2Ptr = ComPtr<ITableWrite2>;

/// The layer below `ITableWrite`: no events, only the choice between queueing and writing.
struct ITableWriteImpl : IUnknown {
  static constexpr GUID kId = "{6BB0F494-68CE-48A5-A53E-A90EB6C94451}"_guid;

  /// Fails when the edit state forbids a write; rows ask before they announce one.
  virtual HRESULT CheckEditState() = 0;
  virtual HRESULT WriteRowEx(IRow* row) = 0;
  virtual HRESULT WriteRowsEx(ISet* rows) = 0;
  virtual HRESULT RemoveRowEx(IRow* row) = 0;
  virtual HRESULT RemoveRowsEx(ISet* rows) = 0;
  virtual HRESULT UpdateRowsEx(IQueryFilter* filter, VARIANT_BOOL recycling, ICursor** cursor) = 0;
  virtual HRESULT InsertRowsEx(VARIANT_BOOL useBuffering, ICursor** cursor) = 0;
  /// Copies the originals of the session's updated and deleted rows into the class's "ORG_" table.
  virtual HRESULT LogOriginalUpdatedRows() = 0;
  /// Whether a row stored now may wait to be written, as it may while the class is edited or
  /// updated; the row must then go on knowing its changes. A row asks this after each store.
  virtual HRESULT get_MayKeepWritesPending(VARIANT_BOOL* pending) = 0;
};
using ITableWriteImplPtr = ComPtr<ITableWriteImpl>;

struct ITableWriteExImpl : IUnknown {
  static constexpr GUID kId = "{5268B484-2A0E-4B50-9910-FD4A5DC7AAA9}"_guid;

  virtual HRESULT WriteTransformedRows(ISet* features, ITransformation* transformation) = 0;
};
using ITableWriteExImplPtr = ComPtr<ITableWriteExImpl>;

struct IFeatureClassWrite : IUnknown {
  static constexpr GUID kId = "{9214653E-6B2D-48AF-AC15-8CD9F74E97CB}"_guid;

  virtual HRESULT WriteFeature(IFeature* feature) = 0;
  virtual HRESULT WriteFeatures(ISet* features) = 0;
  virtual HRESULT RemoveFeature(IFeature* feature) = 0;
  virtual HRESULT RemoveFeatures(ISet* features) = 0;
};
using IFeatureClassWritePtr = ComPtr<IFeatureClassWrite>;

/// In update mode a table queues the rows stored outside an edit session and writes in batches.
struct ITableUpdate : IUnknown {
  static constexpr GUID kId = "{3B56D372-A840-480C-AC59-006DEFCEBD22}"_guid;

  virtual HRESULT StartUpdating() = 0;
  virtual HRESULT IsBeingUpdated(VARIANT_BOOL* updating) = 0;
  virtual HRESULT FlushUpdates() = 0;
  virtual HRESULT StopUpdating() = 0;
};
using ITableUpdatePtr = ComPtr<ITableUpdate>;

}  // namespace morvath
