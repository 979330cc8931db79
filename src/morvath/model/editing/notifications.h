#pragma once

#include <cstdint>

#include "morvath/platform/com/interface.h"

namespace morvath {

struct IEnvelope;
struct ILine;
struct IObject;
struct IPoint;
struct IRow;
struct IRowBuffer;
struct ISet;

/// How update and insert cursors report to their class.
struct IInternalCursorEventsManager : IUnknown {
  static constexpr GUID kId = "{AA5B5B39-B549-4C17-87BA-A79F1CA960D6}"_guid;

  virtual HRESULT FireOnCursorStart() = 0;
  virtual HRESULT FireOnCursorEnd() = 0;
  virtual HRESULT FireOnCursorFlush() = 0;
  virtual HRESULT FireOnCursorInsert(IRowBuffer* buffer, int64_t oid) = 0;
  virtual HRESULT FireOnCursorDelete(IEnvelope* envelope, int64_t oid) = 0;
  virtual HRESULT FireOnCursorUpdate(IRowBuffer* buffer, int64_t oid) = 0;
  /// Before a write: editor tracking and attribute rules. A failure refuses the write.
  virtual HRESULT FireOnPreCursorInsert(IRowBuffer* buffer, int64_t oid) = 0;
  virtual HRESULT FireOnPreCursorDelete(IEnvelope* envelope, int64_t oid) = 0;
  virtual HRESULT FireOnPreCursorUpdate(IRowBuffer* buffer, int64_t oid) = 0;
};
using IInternalCursorEventsManagerPtr = ComPtr<IInternalCursorEventsManager>;

/// Has a class tell its extension, its listeners and the related objects of an edit.
struct ITableNotifImpl : IUnknown {
  static constexpr GUID kId = "{452C1147-57CE-4534-BC96-95FAFC44FCAF}"_guid;

  virtual HRESULT SendCreateNotifications(IObject* object) = 0;
  virtual HRESULT SendChangeNotifications(IObject* object) = 0;
  virtual HRESULT SendMoveNotifications(IObject* object, ILine* moveVector) = 0;
  virtual HRESULT SendRotateNotifications(IObject* object, IPoint* origin, double angle) = 0;
  virtual HRESULT SendSetChangeNotifications(ISet* objects) = 0;
  virtual HRESULT SendSetMoveNotifications(ISet* objects, ILine* moveVector) = 0;
  virtual HRESULT SendSetRotateNotifications(ISet* objects, IPoint* origin, double angle) = 0;
};
using ITableNotifImplPtr = ComPtr<ITableNotifImpl>;

/// The same for any row: an object, a relationship, or a plain row that nobody hears of.
struct ITableRowNotifImpl : IUnknown {
  static constexpr GUID kId = "{1408A203-267D-41B3-A700-4CABA517C7D5}"_guid;

  virtual HRESULT SendCreateNotifications(IRow* row) = 0;
  virtual HRESULT SendChangeNotifications(IRow* row) = 0;
  virtual HRESULT SendDeleteNotifications(IRow* row) = 0;
  /// The change set holds the rows that are being stored, so that a flush in the middle of their
  /// notifications sees them. S_FALSE when the row is in it already.
  virtual HRESULT AddToChangeSet(IRow* row) = 0;
  virtual HRESULT RemoveFromChangeSet(IRow* row) = 0;
};
using ITableRowNotifImplPtr = ComPtr<ITableRowNotifImpl>;

}  // namespace morvath
