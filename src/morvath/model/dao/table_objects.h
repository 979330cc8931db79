#pragma once

// The data-access objects that describe a table. An optional argument that is left out is a
// VT_ERROR with DISP_E_PARAMNOTFOUND; an item of a collection is named by position or by name.

#include <cstdint>

#include "morvath/platform/com/interface.h"

namespace morvath {

enum DaoDataType : int16_t {
  dbBoolean = 1,
  dbByte = 2,
  dbInteger = 3,
  dbLong = 4,
  dbCurrency = 5,
  dbSingle = 6,
  dbDouble = 7,
  dbDate = 8,
  dbText = 10,
  dbLongBinary = 11,
  dbMemo = 12,
  dbGUID = 15,
};

/// The attribute of a dbLong field that numbers new records by itself.
inline constexpr int32_t dbAutoIncrField = 16;

struct _DAOField : IUnknown {
  static constexpr GUID kId = "{00000051-0000-0010-8000-00AA006D2EA4}"_guid;

  virtual HRESULT get_Name(BSTR* name) = 0;
  virtual HRESULT put_Name(TextView name) = 0;
  virtual HRESULT get_Type(int16_t* type) = 0;
  /// The most that a value takes: characters for text, else bytes; 0 without a limit.
  virtual HRESULT get_Size(int32_t* size) = 0;
  virtual HRESULT get_OrdinalPosition(int16_t* position) = 0;
  virtual HRESULT get_Attributes(int32_t* attributes) = 0;
  virtual HRESULT put_Attributes(int32_t attributes) = 0;
  virtual HRESULT get_Required(VARIANT_BOOL* required) = 0;
  virtual HRESULT put_Required(VARIANT_BOOL required) = 0;
  virtual HRESULT put_AllowZeroLength(VARIANT_BOOL allowed) = 0;

  // Only for a field of a record set: the current record's value, and the bytes it takes.
  virtual HRESULT get_Value(VARIANT* value) = 0;
  virtual HRESULT get_FieldSize(int32_t* size) = 0;
};

struct DAOFields : IUnknown {
  static constexpr GUID kId = "{6E1D0A52-3C7B-4F41-9B0E-5D2A7C41D001}"_guid;

  virtual HRESULT get_Count(int16_t* count) = 0;
  virtual HRESULT get_Item(const VARIANT& item, _DAOField** field) = 0;
  virtual HRESULT Append(_DAOField* field) = 0;
};

struct DAOIndexFields : IUnknown {
  static constexpr GUID kId = "{0000005D-0000-0010-8000-00AA006D2EA4}"_guid;

  virtual HRESULT get_Count(int16_t* count) = 0;
  virtual HRESULT get_Item(const VARIANT& item, VARIANT* field) = 0;
  virtual HRESULT Append(_DAOField* field) = 0;
};

struct _DAOIndex : IUnknown {
  static constexpr GUID kId = "{6E1D0A52-3C7B-4F41-9B0E-5D2A7C41D002}"_guid;

  virtual HRESULT get_Name(BSTR* name) = 0;
  virtual HRESULT get_Unique(VARIANT_BOOL* unique) = 0;
  virtual HRESULT get_Primary(VARIANT_BOOL* primary) = 0;
  virtual HRESULT CreateField(const VARIANT& name, const VARIANT& type, const VARIANT& size,
                              _DAOField** field) = 0;
  /// An object that answers DAOIndexFields.
  virtual HRESULT get_Fields(VARIANT* fields) = 0;
};

struct DAOIndexes : IUnknown {
  static constexpr GUID kId = "{6E1D0A52-3C7B-4F41-9B0E-5D2A7C41D003}"_guid;

  virtual HRESULT get_Count(int16_t* count) = 0;
  virtual HRESULT get_Item(const VARIANT& item, _DAOIndex** index) = 0;
  virtual HRESULT Append(_DAOIndex* index) = 0;
};

/// What is created here is not part of the table until it is appended to its collection.
struct _DAOTableDef : IUnknown {
  static constexpr GUID kId = "{6E1D0A52-3C7B-4F41-9B0E-5D2A7C41D004}"_guid;

  virtual HRESULT get_Name(BSTR* name) = 0;
  virtual HRESULT put_Name(TextView name) = 0;
  virtual HRESULT get_Attributes(int32_t* attributes) = 0;
  virtual HRESULT get_LastUpdated(VARIANT* date) = 0;
  virtual HRESULT get_Fields(DAOFields** fields) = 0;
  virtual HRESULT get_Indexes(DAOIndexes** indexes) = 0;
  virtual HRESULT CreateField(const VARIANT& name, const VARIANT& type, const VARIANT& size,
                              _DAOField** field) = 0;
  virtual HRESULT CreateIndex(const VARIANT& name, _DAOIndex** index) = 0;
};

struct DAOTableDefs : IUnknown {
  static constexpr GUID kId = "{6E1D0A52-3C7B-4F41-9B0E-5D2A7C41D005}"_guid;

  virtual HRESULT get_Count(int16_t* count) = 0;
  virtual HRESULT get_Item(const VARIANT& item, _DAOTableDef** table) = 0;
  virtual HRESULT Append(_DAOTableDef* table) = 0;
  virtual HRESULT Delete(TextView name) = 0;
  virtual HRESULT Refresh() = 0;
};

}  // namespace morvath
