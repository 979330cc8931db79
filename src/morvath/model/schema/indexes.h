#pragma once

#include "morvath/platform/com/interface.h"

namespace morvath {

struct IFields;

/// The definition of an attribute or spatial index. A new index is ascending and not unique.
struct IIndex : IUnknown {
  static constexpr GUID kId = "{DE99168D-2D08-4BC5-819A-0E5B72270927}"_guid;

  virtual HRESULT get_Name(BSTR* name) = 0;
  virtual HRESULT get_IsUnique(VARIANT_BOOL* unique) = 0;
  virtual HRESULT get_IsAscending(VARIANT_BOOL* ascending) = 0;
  /// Never null.
  virtual HRESULT get_Fields(IFields** fields) = 0;
};
using IIndexPtr = ComPtr<IIndex>;

struct IIndexEdit : Extends<IIndex> {
  static constexpr GUID kId = "{2063FD02-4CE0-11D1-89DB-006097AFF44E}"_guid;

  virtual HRESULT put_Name(TextView name) = 0;
  virtual HRESULT put_IsUnique(VARIANT_BOOL unique) = 0;
  virtual HRESULT put_IsAscending(VARIANT_BOOL ascending) = 0;
  virtual HRESULT putref_Fields(IFields* fields) = 0;
};
using IIndexEditPtr = ComPtr<IIndexEdit>;

struct IEnumIndex : IUnknown {
  static constexpr GUID kId = "{D0A57BEC-8D8A-4A6E-AF67-E53F4C0A540D}"_guid;

  /// S_FALSE and null after the last index.
  virtual HRESULT Next(IIndex** index) = 0;
  virtual HRESULT Reset() = 0;
};
using IEnumIndexPtr = ComPtr<IEnumIndex>;

/// The indexes of a table. Names match without regard to case.
struct IIndexes : IUnknown {
  static constexpr GUID kId = "{2063FD03-4CE0-11D1-89DB-006097AFF44E}"_guid;

  virtual HRESULT get_IndexCount(int32_t* count) = 0;
  virtual HRESULT get_Index(int32_t position, IIndex** index) = 0;
  /// -1 and S_OK when there is no such index.
  virtual HRESULT FindIndex(TextView name, int32_t* position) = 0;
  /// The indexes that hold the field, as they are now.
  virtual HRESULT FindIndexesByFieldName(TextView fieldName, IEnumIndex** indexes) = 0;
};
using IIndexesPtr = ComPtr<IIndexes>;

struct IIndexesEdit : Extends<IIndexes> {
  static constexpr GUID kId = "{4892B646-6768-4E1A-8578-14461FC6501D}"_guid;

  virtual HRESULT AddIndex(IIndex* index) = 0;
  /// Removes this index object, or else the index of the same name; E_INVALIDARG when there is
  /// none.
  virtual HRESULT DeleteIndex(IIndex* index) = 0;
  virtual HRESULT DeleteAllIndexes() = 0;
};
using IIndexesEditPtr = ComPtr<IIndexesEdit>;

}  // namespace morvath
