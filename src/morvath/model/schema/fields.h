#pragma once

#include "morvath/model/schema/field.h"
#include "morvath/platform/com/interface.h"

namespace morvath {

struct ISQLSyntax;

/// The fields of a table, row or index, in order. The searches disregard case and give the first
/// match, or -1 and S_OK when there is none.
struct IFields : IUnknown {
  static constexpr GUID kId = "{182973B8-9142-4A80-B1D3-4945F4705FC5}"_guid;

  virtual HRESULT get_FieldCount(int32_t* count) = 0;
  /// E_INVALIDARG for a bad index.
  virtual HRESULT get_Field(int32_t index, IField** field) = 0;
  virtual HRESULT FindField(TextView name, int32_t* index) = 0;
  virtual HRESULT FindFieldByAliasName(TextView alias, int32_t* index) = 0;
  /// Matches on the column parts of the names, as `syntax` splits them (at the last dot when null).
  virtual HRESULT FindFieldIgnoreQualification(ISQLSyntax* syntax, TextView name,
                                               int32_t* index) = 0;
};
using IFieldsPtr = ComPtr<IFields>;

/// The collection shares the field objects it is given; it does not copy them.
struct IFieldsEdit : Extends<IFields> {
  static constexpr GUID kId = "{6B2072E4-23F7-11D1-89D8-006097AFF44E}"_guid;

  /// Drops fields from the end, or adds empty places for putref_Field to fill.
  virtual HRESULT put_FieldCount(int32_t count) = 0;
  virtual HRESULT putref_Field(int32_t index, IField* field) = 0;
  virtual HRESULT AddField(IField* field) = 0;
  /// Removes this field object, or else the field of the same name.
  virtual HRESULT DeleteField(IField* field) = 0;
  virtual HRESULT DeleteAllFields() = 0;
};
using IFieldsEditPtr = ComPtr<IFieldsEdit>;

/// Tells which of its fields a cursor or row really carries.
struct IFieldsSubset : IUnknown {
  static constexpr GUID kId = "{360C1B71-41E4-11D1-89DB-006097AFF44E}"_guid;

  /// One entry per field: where its value is, or -1 for a field that is not carried. A plain
  /// collection has field i at i. The entries belong to the collection and last until it is
  /// changed.
  virtual HRESULT get_FieldMap(const int32_t** map) = 0;
};
using IFieldsSubsetPtr = ComPtr<IFieldsSubset>;

/// Counts the changes of a collection of fields, so that what was read of it can be trusted while
/// the count stays: a field put in another's place, added or taken away, or the whole collection
/// loaded or copied over. A field object edited in place is no change of the collection.
struct IFieldsChangeCount : IUnknown {
  static constexpr GUID kId = "{C22BF956-C218-47A8-A678-1C98297F600F}"_guid;

  virtual HRESULT get_ChangeCount(uint64_t* count) = 0;
  /// A count that changes at least whenever the collection changes, or a field is given another
  /// type, length, nullability or editability: what a row learns of the fields that describe its
  /// values stands while it stays. S_FALSE, and 0, when a field of the collection does not count
  /// its edits.
  virtual HRESULT get_DescriptionCount(uint64_t* count) = 0;
};
using IFieldsChangeCountPtr = ComPtr<IFieldsChangeCount>;

}  // namespace morvath
