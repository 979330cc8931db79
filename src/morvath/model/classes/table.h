#pragma once

#include <cstdint>

#include "morvath/model/enums/query_types.h"
#include "morvath/platform/com/interface.h"

namespace morvath {

struct ICursor;
struct IField;
struct IFields;
struct IIndex;
struct IIndexes;
struct IPropertySet;
struct IQueryFilter;
struct IRandomAccessCursor;
struct IRow;
struct IRowBuffer;
struct ISelectionSet;
struct ISpatialReference;
struct IUID;
struct IWorkspace;

/// The schema of a table.
struct IClass : IUnknown {
  static constexpr GUID kId = "{1AFCDB32-AC09-11D2-8A1E-006097AFF44E}"_guid;

  /// -1 when there is no such field.
  virtual HRESULT FindField(TextView name, int32_t* index) = 0;
  virtual HRESULT get_Fields(IFields** fields) = 0;
  virtual HRESULT get_Indexes(IIndexes** indexes) = 0;
  virtual HRESULT AddField(IField* field) = 0;
  virtual HRESULT DeleteField(IField* field) = 0;
  virtual HRESULT AddIndex(IIndex* index) = 0;
  virtual HRESULT DeleteIndex(IIndex* index) = 0;
  virtual HRESULT get_HasOID(VARIANT_BOOL* hasOid) = 0;
  virtual HRESULT get_OIDFieldName(BSTR* name) = 0;
  /// The class id of the row objects.
  virtual HRESULT get_CLSID(IUID** classId) = 0;
  /// The class id of the class extension; null without one.
  virtual HRESULT get_EXTCLSID(IUID** classId) = 0;
  virtual HRESULT get_Extension(IUnknown** extension) = 0;
  virtual HRESULT get_ExtensionProperties(IPropertySet** properties) = 0;
};
using IClassPtr = ComPtr<IClass>;

/// The rows of a table. Wherever a filter is taken, null selects every row.
struct ITable : Extends<IClass> {
  static constexpr GUID kId = "{FCB01CB5-9F0B-11D0-BEC7-00805F7C4268}"_guid;

  /// Inserts a row of default values at once; `IRow::Store` then fills it.
  virtual HRESULT CreateRow(IRow** row) = 0;
  virtual HRESULT GetRow(int64_t oid, IRow** row) = 0;
  /// `oids` holds an array of VT_I4 or VT_I8.
  virtual HRESULT GetRows(const VARIANT& oids, VARIANT_BOOL recycling, ICursor** cursor) = 0;
  virtual HRESULT CreateRowBuffer(IRowBuffer** buffer) = 0;
  /// Writes the buffer's values of the filter's sub-fields into every selected row.
  virtual HRESULT UpdateSearchedRows(IQueryFilter* filter, IRowBuffer* buffer) = 0;
  virtual HRESULT DeleteSearchedRows(IQueryFilter* filter) = 0;
  virtual HRESULT RowCount(IQueryFilter* filter, int64_t* count) = 0;
  virtual HRESULT Search(IQueryFilter* filter, VARIANT_BOOL recycling, ICursor** cursor) = 0;
  virtual HRESULT Update(IQueryFilter* filter, VARIANT_BOOL recycling, ICursor** cursor) = 0;
  virtual HRESULT Insert(VARIANT_BOOL useBuffering, ICursor** cursor) = 0;
  virtual HRESULT Select(IQueryFilter* filter, qeltSelectionType type, qeltSelectionOption option,
                         IWorkspace* container, ISelectionSet** selection) = 0;
};
using ITablePtr = ComPtr<ITable>;

struct IClassEx : IUnknown {
  static constexpr GUID kId = "{310E1637-77D5-4847-9361-F98EEF1E5BAC}"_guid;

  virtual HRESULT get_HasGlobalID(VARIANT_BOOL* hasGlobalId) = 0;
  virtual HRESULT get_GlobalIDFieldName(BSTR* name) = 0;
};
using IClassExPtr = ComPtr<IClassEx>;

struct ITableCapabilities : IUnknown {
  static constexpr GUID kId = "{01C87DC6-B83F-4ACB-BC86-F55271AD91CA}"_guid;

  virtual HRESULT get_CanSelect(VARIANT_BOOL* canSelect) = 0;
};
using ITableCapabilitiesPtr = ComPtr<ITableCapabilities>;

/// Fetches rows with their shapes projected; a null spatial reference leaves them as stored.
struct ITableUtil : IUnknown {
  static constexpr GUID kId = "{BA272001-703F-4637-A5BC-D6B1505F1A6C}"_guid;

  virtual HRESULT GetRow(int64_t oid, ISpatialReference* spatialReference, IRow** row) = 0;
  virtual HRESULT GetRows(const VARIANT& oids, VARIANT_BOOL recycling,
                          ISpatialReference* spatialReference, ICursor** cursor) = 0;
};
using ITableUtilPtr = ComPtr<ITableUtil>;

struct IRandomAccessTable : IUnknown {
  static constexpr GUID kId = "{78121B8A-BA7A-4EEE-913E-B1D3D4DFC933}"_guid;

  virtual HRESULT GetRandomRows(TextView subFields, VARIANT_BOOL recycling,
                                IRandomAccessCursor** cursor) = 0;
};
using IRandomAccessTablePtr = ComPtr<IRandomAccessTable>;

/// Marks a table that is the result of a query and is not stored as such.
struct IVirtualTable : IUnknown {
  static constexpr GUID kId = "{C400B300-5859-4D4B-8D4D-C97A99C9DF21}"_guid;
};
using IVirtualTablePtr = ComPtr<IVirtualTable>;

}  // namespace morvath
