#pragma once

#include "morvath/platform/com/interface.h"

namespace morvath {

struct IQueryFilter;
struct IRecordSet;

/// One statistic of a request: what it is computed on, its type, and the name of its column.
struct IStatisticDescription : IUnknown {
  static constexpr GUID kId = "{5203F903-292F-420D-BEEA-434A97C66879}"_guid;

  virtual HRESULT get_OnStatisticField(BSTR* field) = 0;
  virtual HRESULT put_OnStatisticField(TextView field) = 0;
  virtual HRESULT get_StatisticType(int32_t* type) = 0;
  virtual HRESULT put_StatisticType(int32_t type) = 0;
  /// Empty lets the table name the column.
  virtual HRESULT get_OutStatisticFieldName(BSTR* name) = 0;
  virtual HRESULT put_OutStatisticFieldName(TextView name) = 0;
};
using IStatisticDescriptionPtr = ComPtr<IStatisticDescription>;

/// The statistics of a request, in the order of their columns.
struct IStatisticDescriptions : IUnknown {
  static constexpr GUID kId = "{19ED2530-663E-413E-9497-00A28B7F3E1A}"_guid;

  virtual HRESULT get_Count(int32_t* count) = 0;
  virtual HRESULT get_Element(int32_t index, IStatisticDescription** description) = 0;
  virtual HRESULT Add(IStatisticDescription* description) = 0;
};
using IStatisticDescriptionsPtr = ComPtr<IStatisticDescriptions>;

/// A whole statistics request, for a table that computes statistics itself.
struct IStatisticsRequestDescription : IUnknown {
  static constexpr GUID kId = "{6B454026-B756-4AD6-938E-E7FD518D4279}"_guid;

  virtual HRESULT get_Statistics(IStatisticDescriptions** statistics) = 0;
  virtual HRESULT putref_Statistics(IStatisticDescriptions* statistics) = 0;
  virtual HRESULT get_OrderBy(BSTR* orderBy) = 0;
  virtual HRESULT put_OrderBy(TextView orderBy) = 0;
  virtual HRESULT get_GroupByFields(BSTR* fields) = 0;
  virtual HRESULT put_GroupByFields(TextView fields) = 0;
  virtual HRESULT get_HavingClause(BSTR* clause) = 0;
  virtual HRESULT put_HavingClause(TextView clause) = 0;
  /// Every aggregate is taken over distinct values.
  virtual HRESULT get_DistinctValues(VARIANT_BOOL* distinct) = 0;
  virtual HRESULT put_DistinctValues(VARIANT_BOOL distinct) = 0;
};
using IStatisticsRequestDescriptionPtr = ComPtr<IStatisticsRequestDescription>;

/// A table whose storage computes statistics of its rows itself.
struct ITableStatistics : IUnknown {
  static constexpr GUID kId = "{149AF873-260C-4771-AA79-498CBD142AC1}"_guid;

  /// S_OK when it can compute statistics of the kind; 0 asks for summary statistics.
  virtual HRESULT CanComputeStatistics(int32_t kind) = 0;
  /// `filter` may be null.
  virtual HRESULT QueryStatistics(IStatisticsRequestDescription* request, IQueryFilter* filter,
                                  IRecordSet** recordSet) = 0;
};
using ITableStatisticsPtr = ComPtr<ITableStatistics>;

}  // namespace morvath
