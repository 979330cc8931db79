#pragma once

// The data-access objects that open databases and read their records.

#include <cstdint>
#include <span>

#include "morvath/model/dao/table_objects.h"

namespace morvath {

inline constexpr GUID kDaoEngineClass = "{00000100-0000-0010-8000-00AA006D2EA4}"_guid;

struct DAORecordset : IUnknown {
  static constexpr GUID kId = "{6E1D0A52-3C7B-4F41-9B0E-5D2A7C41D006}"_guid;

  virtual HRESULT get_Name(BSTR* name) = 0;
  virtual HRESULT get_Fields(DAOFields** fields) = 0;
  virtual HRESULT get_RecordCount(int32_t* count) = 0;
  virtual HRESULT Close() = 0;

  virtual HRESULT get_BOF(VARIANT_BOOL* beforeFirst) = 0;
  virtual HRESULT get_EOF(VARIANT_BOOL* afterLast) = 0;
  virtual HRESULT MoveFirst() = 0;
  virtual HRESULT MoveLast(int32_t options) = 0;
  virtual HRESULT MoveNext() = 0;
  virtual HRESULT MovePrevious() = 0;
  virtual HRESULT Move(int32_t rows, const VARIANT& startBookmark) = 0;

  virtual HRESULT get_Bookmarkable(VARIANT_BOOL* bookmarkable) = 0;
  virtual HRESULT get_Bookmark(SAFEARRAY** bookmark) = 0;
  virtual HRESULT put_Bookmark(const SAFEARRAY* bookmark) = 0;
  virtual HRESULT get_LastModified(SAFEARRAY** bookmark) = 0;

  /// Orders a table's records by one of its indexes, in which `Seek` then searches.
  virtual HRESULT put_Index(TextView name) = 0;
  /// `comparison` is one of "=", "<", "<=", ">" and ">="; `keys` are for the index's first fields.
  virtual HRESULT Seek(TextView comparison, std::span<const VARIANT> keys) = 0;
  virtual HRESULT get_NoMatch(VARIANT_BOOL* noMatch) = 0;

  /// Values are put between `Edit` or `AddNew` and `Update`.
  virtual HRESULT Edit() = 0;
  virtual HRESULT AddNew() = 0;
  virtual HRESULT put_Collect(const VARIANT& item, const VARIANT& value) = 0;
  virtual HRESULT Update(int32_t updateType, VARIANT_BOOL force) = 0;
  virtual HRESULT CancelUpdate(int32_t updateType) = 0;
  virtual HRESULT Delete() = 0;
};

/// Where a field's value goes in a row of the caller's buffer.
struct DAOCOLUMNBINDING {
  int32_t field;
  VARTYPE type;     ///< a number's or a date's type, or VT_BSTR for zero-terminated text in place
  uint32_t offset;  ///< from the start of the row
  uint32_t room;    ///< in bytes; they are all zero for a null
};

struct DAOFETCHROWS {
  uint32_t cRowsRequested = 0;
  uint32_t dwFlags = 0;
  void* pData = nullptr;
  void* pVarData = nullptr;
  uint32_t cbVarData = 0;
  uint32_t cRowsReturned = 0;
};

struct ICDAORecordset : IUnknown {
  static constexpr GUID kId = "{00025E31-0000-0000-C000-000000000046}"_guid;

  /// Copies records from the current one on, and stays on the last one copied.
  virtual HRESULT GetRows(int32_t rowsToSkip, int32_t bindingCount,
                          const DAOCOLUMNBINDING* bindings, uint32_t rowLength,
                          DAOFETCHROWS* fetch) = 0;
};

struct DAODatabase : IUnknown {
  static constexpr GUID kId = "{6E1D0A52-3C7B-4F41-9B0E-5D2A7C41D007}"_guid;

  virtual HRESULT get_Name(BSTR* name) = 0;
  virtual HRESULT get_TableDefs(DAOTableDefs** tables) = 0;
  virtual HRESULT CreateTableDef(const VARIANT& name, const VARIANT& attributes,
                                 const VARIANT& sourceTableName, const VARIANT& connect,
                                 _DAOTableDef** table) = 0;
  /// `source` is a table's name or a query.
  virtual HRESULT OpenRecordset(TextView source, const VARIANT& type, const VARIANT& options,
                                const VARIANT& lockEdit, DAORecordset** records) = 0;
  virtual HRESULT Execute(TextView query, const VARIANT& options) = 0;
  virtual HRESULT BeginTrans() = 0;
  virtual HRESULT CommitTrans(int32_t options) = 0;
  virtual HRESULT Rollback() = 0;
  virtual HRESULT Close() = 0;
};

struct DAOWorkspace : IUnknown {
  static constexpr GUID kId = "{6E1D0A52-3C7B-4F41-9B0E-5D2A7C41D008}"_guid;

  virtual HRESULT OpenDatabase(TextView name, const VARIANT& exclusive, const VARIANT& readOnly,
                               const VARIANT& connect, DAODatabase** database) = 0;
  virtual HRESULT CreateDatabase(TextView name, TextView locale, const VARIANT& option,
                                 DAODatabase** database) = 0;
};

struct DAOWorkspaces : IUnknown {
  static constexpr GUID kId = "{6E1D0A52-3C7B-4F41-9B0E-5D2A7C41D009}"_guid;

  virtual HRESULT get_Item(const VARIANT& item, DAOWorkspace** workspace) = 0;
};

struct _DAODBEngine : IUnknown {
  static constexpr GUID kId = "{00000021-0000-0010-8000-00AA006D2EA4}"_guid;

  virtual HRESULT get_Workspaces(DAOWorkspaces** workspaces) = 0;
  virtual HRESULT CreateWorkspace(TextView name, TextView user, TextView password,
                                  const VARIANT& useType, DAOWorkspace** workspace) = 0;
  virtual HRESULT OpenDatabase(TextView name, const VARIANT& exclusive, const VARIANT& readOnly,
                               const VARIANT& connect, DAODatabase** database) = 0;
  virtual HRESULT CompactDatabase(TextView source, TextView destination,
                                  const VARIANT& destinationLocale, const VARIANT& options,
                                  const VARIANT& sourceLocale) = 0;
};
using _DBEngine = _DAODBEngine;

}  // namespace morvath
