#pragma once

#include "morvath/platform/com/interface.h"

namespace morvath {

struct IFIDSet;
struct IStringArray;
struct IPropertySet;
struct ISpatialReference;

/// Which rows a search returns, and which of their fields.
struct IQueryFilter : IUnknown {
  static constexpr GUID kId = "{FDFEBD93-ED75-11D0-9A95-080009EC734B}"_guid;

  /// Field names separated by commas. "*", which a new filter has, and an empty text mean all.
  virtual HRESULT get_SubFields(BSTR* subFields) = 0;
  virtual HRESULT put_SubFields(TextView subFields) = 0;
  /// Adds a name to the sub-fields, unless they already include it.
  virtual HRESULT AddField(TextView name) = 0;
  virtual HRESULT get_WhereClause(BSTR* clause) = 0;
  virtual HRESULT put_WhereClause(TextView clause) = 0;
  /// The spatial reference in which shapes are returned; null for the class's own. An empty field
  /// name stands for whichever field holds the shape.
  virtual HRESULT get_OutputSpatialReference(TextView fieldName, ISpatialReference** reference) = 0;
  virtual HRESULT putref_OutputSpatialReference(TextView fieldName,
                                                ISpatialReference* reference) = 0;
};
using IQueryFilterPtr = ComPtr<IQueryFilter>;

/// A further condition that only some storage modules understand.
struct IFilterDef : IUnknown {
  static constexpr GUID kId = "{8B67E76A-B7F8-4CDB-ACA2-B647581BD9EA}"_guid;
};
using IFilterDefPtr = ComPtr<IFilterDef>;

/// A walk over the rows of a table that a storage module runs as one recursive query: first the
/// rows whose start field holds one of the start values, then, again and again, the rows whose join
/// field holds the next field of a row found before, each row once, until nothing new turns up. A
/// query filter carries it in its filter definitions. A module that can't run it refuses the
/// search: without it the filter would choose every row.
struct IRecursiveQueryDef : IUnknown {
  static constexpr GUID kId = "{189365FC-5E7A-11EA-BC55-0242AC130003}"_guid;

  virtual HRESULT get_StartFieldName(BSTR* name) = 0;
  virtual HRESULT put_StartFieldName(TextView name) = 0;
  virtual HRESULT get_NextFieldName(BSTR* name) = 0;
  virtual HRESULT put_NextFieldName(TextView name) = 0;
  virtual HRESULT get_JoinFieldName(BSTR* name) = 0;
  virtual HRESULT put_JoinFieldName(TextView name) = 0;
  /// The texts that the start field is compared with; `count` is the array's.
  virtual HRESULT get_StartValues(IStringArray** values) = 0;
  virtual HRESULT putref_StartValues(int32_t count, IStringArray* values) = 0;
  /// What the first rows must meet besides their start field; empty for nothing.
  virtual HRESULT get_StartWhereClause(BSTR* clause) = 0;
  virtual HRESULT put_StartWhereClause(TextView clause) = 0;
  /// What each further row must meet besides its join field; empty for nothing.
  virtual HRESULT get_RecursiveWhereClause(BSTR* clause) = 0;
  virtual HRESULT put_RecursiveWhereClause(TextView clause) = 0;
  /// What a row that the walk reaches must meet to be returned; it does not stop the walk.
  virtual HRESULT get_ResultWhereClause(BSTR* clause) = 0;
  virtual HRESULT put_ResultWhereClause(TextView clause) = 0;
  /// Whether the walk passes only through rows whose STATUS is even, from 0 to 62.
  virtual HRESULT get_EvenStatusOnly(VARIANT_BOOL* evenOnly) = 0;
  virtual HRESULT put_EvenStatusOnly(VARIANT_BOOL evenOnly) = 0;
};
using IRecursiveQueryDefPtr = ComPtr<IRecursiveQueryDef>;

struct IFilterDefs : IUnknown {
  static constexpr GUID kId = "{0FA04C6D-25BD-4FEE-B9E7-1146219B102D}"_guid;

  virtual HRESULT get_Count(int32_t* count) = 0;
  virtual HRESULT get_Element(int32_t index, IFilterDef** definition) = 0;
  virtual HRESULT Add(IFilterDef* definition) = 0;
};
using IFilterDefsPtr = ComPtr<IFilterDefs>;

/// The parts of a query around its select list and where clause.
struct IQueryFilterDefinition : IUnknown {
  static constexpr GUID kId = "{45096447-06FF-4E5E-A260-9213E009AF29}"_guid;
  static constexpr GUID kAlsoId = "{90F3C7CA-30D5-454B-AB33-FB869991EDFE}"_guid;

  /// Stands before the select list, as "DISTINCT" does.
  virtual HRESULT get_PrefixClause(BSTR* clause) = 0;
  virtual HRESULT put_PrefixClause(TextView clause) = 0;
  /// Stands after the where clause, as "ORDER BY name" does.
  virtual HRESULT get_PostfixClause(BSTR* clause) = 0;
  virtual HRESULT put_PostfixClause(TextView clause) = 0;
  /// Null when there are none.
  virtual HRESULT get_FilterDefs(IFilterDefs** definitions) = 0;
  virtual HRESULT putref_FilterDefs(IFilterDefs* definitions) = 0;
};
using IQueryFilterDefinitionPtr = ComPtr<IQueryFilterDefinition>;

struct IQueryFilterDefinition2 : Extends<IQueryFilterDefinition> {
  static constexpr GUID kId = "{ADFE656B-A187-4CD2-ADD3-4F067F61D986}"_guid;

  /// Skips `offset` rows and returns at most `count`. A new filter has 0 and -1: all rows.
  virtual HRESULT SetPagination(int32_t offset, int32_t count) = 0;
  virtual HRESULT GetPagination(int32_t* offset, int32_t* count) = 0;
};
using IQueryFilterDefinition2Ptr = ComPtr<IQueryFilterDefinition2>;

/// Limits a search to the rows of an id set.
struct IQueryFilterIDSet : IUnknown {
  static constexpr GUID kId = "{4430BBBE-47B7-11D4-9F52-00C04F79927C}"_guid;

  /// Null sets no limit; an empty set selects no row.
  virtual HRESULT get_FIDSet(IFIDSet** ids) = 0;
  virtual HRESULT putref_FIDSet(IFIDSet* ids) = 0;
};
using IQueryFilterIDSetPtr = ComPtr<IQueryFilterIDSet>;

/// Hints for the storage module, which ignores those it does not know.
struct IQueryFilterProperties : IUnknown {
  static constexpr GUID kId = "{4A04EFE3-7383-48C4-AF08-E0A359A327CD}"_guid;

  /// Null when there are none.
  virtual HRESULT get_Properties(IPropertySet** properties) = 0;
  virtual HRESULT putref_Properties(IPropertySet* properties) = 0;
};
using IQueryFilterPropertiesPtr = ComPtr<IQueryFilterProperties>;

}  // namespace morvath
