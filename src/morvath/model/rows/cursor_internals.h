#pragma once

#include "morvath/model/enums/query_types.h"
#include "morvath/platform/com/interface.h"

namespace morvath {

struct IQueryFilter;
struct IRowBuffer;
struct ITable;

/// What a class needs of the cursors that its storage makes.
struct ICursorInternal : IUnknown {
  static constexpr GUID kId = "{1F024175-E497-11D3-A0B1-00C04F6BDF0E}"_guid;

  /// Inserts the buffer under the object id that it holds.
  virtual HRESULT InsertRowWithOID(IRowBuffer* buffer) = 0;
  /// Called on an update or insert cursor before it is handed to the caller.
  virtual HRESULT Prepare() = 0;
};
using ICursorInternalPtr = ComPtr<ICursorInternal>;

/// A cursor that is registered with its class.
struct ICursorImpl : Extends<ICursorInternal> {
  static constexpr GUID kId = "{A517E0ED-57A8-480D-A3C7-0E8F7F62E32B}"_guid;

  virtual HRESULT put_ValidationState(qeltCursorValidationState state) = 0;
};
using ICursorImplPtr = ComPtr<ICursorImpl>;

/// Inserts a buffer with its object id and everything else that identifies it.
struct ICursorPreservingInsert : IUnknown {
  static constexpr GUID kId = "{CAAA27CF-5A03-4E28-A6A3-3043A440E311}"_guid;

  virtual HRESULT InsertRowPreservingIdentity(IRowBuffer* buffer) = 0;
};
using ICursorPreservingInsertPtr = ComPtr<ICursorPreservingInsert>;

/// Sets up the cursor that updates or inserts through a table's row objects.
struct IGenericTableCursorInit : IUnknown {
  static constexpr GUID kId = "{3AFBFC0D-DD77-47F8-A343-4AA160A21CBA}"_guid;

  /// `streamlined` lets an update cursor recycle its row, and an insert cursor buffer.
  virtual HRESULT Init(ITable* table, VARIANT_BOOL forUpdate, IQueryFilter* filter,
                       VARIANT_BOOL streamlined) = 0;
};
using IGenericTableCursorInitPtr = ComPtr<IGenericTableCursorInit>;

/// Sets up a cursor over no rows that carries a table's fields.
struct IEmptyCursorInit : IUnknown {
  static constexpr GUID kId = "{6E51B664-8E74-4D31-AC77-2C095AD88F03}"_guid;

  virtual HRESULT Init(ITable* table, TextView subFields) = 0;
};
using IEmptyCursorInitPtr = ComPtr<IEmptyCursorInit>;

}  // namespace morvath
