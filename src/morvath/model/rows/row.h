#pragma once

#include <cstdint>

#include "morvath/platform/com/interface.h"

namespace morvath {

struct IFields;
struct IObjectClass;
struct ISet;
struct ITable;

/// The values of one row, by the positions of its table's fields.
struct IRowBuffer : IUnknown {
  static constexpr GUID kId = "{93684651-1A83-11D1-8802-0000F877762D}"_guid;

  /// A field that the row's query did not fetch reads as VT_EMPTY.
  virtual HRESULT get_Value(int32_t index, VARIANT* value) = 0;
  /// Converts the value to the field's type. A value that does not convert, or a read-only field,
  /// is refused and the old value stays.
  virtual HRESULT put_Value(int32_t index, const VARIANT& value) = 0;
  virtual HRESULT get_Fields(IFields** fields) = 0;
};
using IRowBufferPtr = ComPtr<IRowBuffer>;

/// A row that exists in a table.
struct IRow : Extends<IRowBuffer> {
  static constexpr GUID kId = "{FCB01CB4-9F0B-11D0-BEC7-00805F7C4268}"_guid;
  static constexpr GUID kAlsoId = "{48007814-923C-4BD3-ABAD-4C2D38A6D562}"_guid;

  virtual HRESULT get_HasOID(VARIANT_BOOL* hasOid) = 0;
  /// -1 for a row without an object id.
  virtual HRESULT get_OID(int64_t* oid) = 0;
  virtual HRESULT get_Table(ITable** table) = 0;
  /// Writes the changed values, with the events and rules of the row's class.
  virtual HRESULT Store() = 0;
  /// Deletes the row, together with its parts and relationships.
  virtual HRESULT Delete() = 0;
};
using IRowPtr = ComPtr<IRow>;

/// A row of an object class.
struct IObject : Extends<IRow> {
  static constexpr GUID kId = "{1AFCDB34-AC09-11D2-8A1E-006097AFF44E}"_guid;

  virtual HRESULT get_Class(IObjectClass** objectClass) = 0;
};
using IObjectPtr = ComPtr<IObject>;

/// Tells which fields of a row changed since it was fetched or last stored.
struct IRowFieldChanges : IUnknown {
  static constexpr GUID kId = "{022F7462-69FA-11D3-9FD0-00C04F6BDD84}"_guid;

  virtual HRESULT get_FieldChanged(int32_t index, VARIANT_BOOL* changed) = 0;
  /// The value from before the changes; the current one for an unchanged field.
  virtual HRESULT get_OriginalValue(int32_t index, VARIANT* value) = 0;
};
using IRowFieldChangesPtr = ComPtr<IRowFieldChanges>;

/// The subtype of a row, and the default values that go with it.
struct IRowSubtypes : IUnknown {
  static constexpr GUID kId = "{D3F18540-BF77-11D2-AAF2-00C04FA37B82}"_guid;

  /// The class's default code while the subtype field is null; 0 and S_FALSE without subtypes.
  virtual HRESULT get_SubtypeCode(int32_t* code) = 0;
  virtual HRESULT put_SubtypeCode(int32_t code) = 0;
  /// Gives each field that has one the default of the row's subtype, or else the field's own.
  virtual HRESULT InitDefaultValues() = 0;
};
using IRowSubtypesPtr = ComPtr<IRowSubtypes>;

/// Deletes a whole set of rows of the row's class in one step.
struct IRowSetDelete : IUnknown {
  static constexpr GUID kId = "{192ADA11-33F1-11D3-9F6A-00C04F6BDF0C}"_guid;

  virtual HRESULT DeleteSet(ISet* rows) = 0;
};
using IRowSetDeletePtr = ComPtr<IRowSetDelete>;

}  // namespace morvath
