#pragma once

#include <cstdint>
#include <vector>

#include "morvath/platform/com/interface.h"

namespace morvath {

struct ICursor;
struct IFields;
struct IPropertySet;
struct IRowBuffer;

/// A query result held in memory.
struct IRecordSet : IUnknown {
  static constexpr GUID kId = "{4510A65B-ACD1-4046-B8B0-10F9D0DA673F}"_guid;

  virtual HRESULT get_Fields(IFields** fields) = 0;
  virtual HRESULT get_IsFeatureCollection(VARIANT_BOOL* hasShapes) = 0;
  virtual HRESULT get_Count(int64_t* count) = 0;
  virtual HRESULT get_Cursor(VARIANT_BOOL recycling, ICursor** cursor) = 0;
};
using IRecordSetPtr = ComPtr<IRecordSet>;

/// What a serializer writes of a record set.
struct IRecordSetEx : Extends<IRecordSet> {
  static constexpr GUID kId = "{79731722-6A02-4DAA-8ED8-18258C47E394}"_guid;

  virtual HRESULT get_DisplayFieldName(BSTR* name) = 0;
  /// Aliases by field name; null when none were given.
  virtual HRESULT get_FieldAliases(IPropertySet** aliases) = 0;
  /// `positions` receives, for each of `fields`, the index of its value in a row; it is left empty
  /// when these are the fields' own indexes.
  virtual HRESULT GetCursorWithFields(VARIANT_BOOL recycling, ICursor** cursor, IFields** fields,
                                      std::vector<int32_t>* positions, VARIANT_BOOL* skipOid) = 0;
};
using IRecordSetExPtr = ComPtr<IRecordSetEx>;

/// Builds a record set row by row.
struct IRecordSetInit : IUnknown {
  static constexpr GUID kId = "{40D32697-0B40-4023-8D73-20E004B5377B}"_guid;

  /// Starts an empty table. A field whose name is taken by an earlier one is renamed; `renamed`,
  /// which may be null, receives the original names by new name.
  virtual HRESULT CreateTable(IFields* fields, IPropertySet** renamed) = 0;
  virtual HRESULT CreateRowBuffer(IRowBuffer** buffer) = 0;
  virtual HRESULT Insert(ICursor** cursor) = 0;
  virtual HRESULT get_TableName(BSTR* name) = 0;
  virtual HRESULT put_TableName(TextView name) = 0;
  virtual HRESULT put_DisplayFieldName(TextView name) = 0;
  virtual HRESULT putref_FieldAliases(IPropertySet* aliases) = 0;
  virtual HRESULT put_ExceededTransferLimit(VARIANT_BOOL exceeded) = 0;
};
using IRecordSetInitPtr = ComPtr<IRecordSetInit>;

/// Builds a record set from a query.
struct IRecordSetFill : IUnknown {
  static constexpr GUID kId = "{C29D73CB-1E36-4127-B425-5A9418A556D5}"_guid;

  /// Replaces the table by the rest of the cursor's rows.
  virtual HRESULT FillFromCursor(ICursor* cursor, IFields* fields) = 0;
  /// Has a workspace that was turned to another version for the query turned back to this one
  /// once the rows have been read.
  virtual HRESULT RestoreVersionAfterFill(IUnknown* enterpriseWorkspace, TextView versionName) = 0;
};
using IRecordSetFillPtr = ComPtr<IRecordSetFill>;

}  // namespace morvath
