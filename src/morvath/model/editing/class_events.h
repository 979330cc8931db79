#pragma once

#include <cstdint>

#include "morvath/model/enums/edit_types.h"
#include "morvath/platform/com/interface.h"

namespace morvath {

struct IEnvelope;
struct IObject;
struct IRelationship;
struct IRow;
struct IRowBuffer;
struct ITable;

/// Hears of the objects of a class. A failure stops the edit.
struct IObjectClassEvents : IUnknown {
  static constexpr GUID kId = "{E53AFB0E-E6D4-11D2-9F29-00C04F6BC979}"_guid;

  virtual HRESULT OnCreate(IObject* object) = 0;
  virtual HRESULT OnDelete(IObject* object) = 0;
  virtual HRESULT OnChange(IObject* object) = 0;
};
using IObjectClassEventsPtr = ComPtr<IObjectClassEvents>;

struct IObjectClassSchemaEvents : IUnknown {
  static constexpr GUID kId = "{F1E8911B-6BC5-11D3-A021-00C04F6BDF0E}"_guid;

  /// The class of the row objects, the extension or its properties changed.
  virtual HRESULT OnBehaviorChanged() = 0;
};
using IObjectClassSchemaEventsPtr = ComPtr<IObjectClassSchemaEvents>;

/// Hears of the rows of an attributed relationship class.
struct IRelationshipEvents : IUnknown {
  static constexpr GUID kId = "{A6693F58-EFF3-11D4-9FEF-00C04F6BDF0C}"_guid;

  virtual HRESULT OnRelationshipCreated(IRelationship* relationship) = 0;
  virtual HRESULT OnRelationshipDeleted(IRelationship* relationship) = 0;
  virtual HRESULT OnRelationshipChanged(IRelationship* relationship) = 0;
};
using IRelationshipEventsPtr = ComPtr<IRelationshipEvents>;

struct IInternalRowEvents : IUnknown {
  static constexpr GUID kId = "{15DCF2EE-1970-43DF-89DD-51C6FC135CDF}"_guid;

  virtual HRESULT OnRowCreate(qeltDataChangePhaseEnum phase, IRow* row) = 0;
  virtual HRESULT OnRowDelete(qeltDataChangePhaseEnum phase, IRow* row) = 0;
  virtual HRESULT OnRowUpdate(qeltDataChangePhaseEnum phase, IRow* row) = 0;
  /// The class is about to fetch a row by id or to flush its pending rows.
  virtual HRESULT OnBeforeAccess(ITable* table) = 0;
};
using IInternalRowEventsPtr = ComPtr<IInternalRowEvents>;

struct IInternalCursorEvents : IUnknown {
  static constexpr GUID kId = "{15DCF2EE-1971-43DF-89DD-51C6FC135CDF}"_guid;

  virtual HRESULT OnCursorStart() = 0;
  virtual HRESULT OnCursorEnd() = 0;
  virtual HRESULT OnCursorFlush() = 0;
  virtual HRESULT OnCursorInsert(IRowBuffer* buffer, ITable* table, int64_t oid) = 0;
  virtual HRESULT OnCursorDelete(IEnvelope* envelope, ITable* table, int64_t oid) = 0;
  virtual HRESULT OnCursorUpdate(IRowBuffer* buffer, ITable* table, int64_t oid) = 0;
};
using IInternalCursorEventsPtr = ComPtr<IInternalCursorEvents>;

}  // namespace morvath
