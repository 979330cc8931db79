#pragma once

#include "morvath/platform/com/interface.h"

namespace morvath {

struct ICursor;

/// A SELECT over one or more tables, in the database's own dialect.
struct IQueryDef : IUnknown {
  static constexpr GUID kId = "{EDD28B46-2E70-5D1D-A032-ABD1B4DB66B9}"_guid;

  /// The FROM list: tables, aliases and joins.
  virtual HRESULT get_Tables(BSTR* tables) = 0;
  virtual HRESULT put_Tables(TextView tables) = 0;
  /// The select list; "*" until it is set.
  virtual HRESULT get_SubFields(BSTR* subFields) = 0;
  virtual HRESULT put_SubFields(TextView subFields) = 0;
  virtual HRESULT get_WhereClause(BSTR* whereClause) = 0;
  virtual HRESULT put_WhereClause(TextView whereClause) = 0;
  /// A cursor that makes a new row for every result, and finds each column under the text that it
  /// was asked by.
  virtual HRESULT Evaluate(ICursor** cursor) = 0;
};
using IQueryDefPtr = ComPtr<IQueryDef>;

struct IQueryDef2 : Extends<IQueryDef> {
  static constexpr GUID kId = "{D825C680-72A9-4870-B71C-E3DA72A00EEE}"_guid;

  /// What stands between SELECT and the select list, such as DISTINCT.
  virtual HRESULT get_PrefixClause(BSTR* clause) = 0;
  virtual HRESULT put_PrefixClause(TextView clause) = 0;
  /// What follows the where clause, such as GROUP BY or ORDER BY.
  virtual HRESULT get_PostfixClause(BSTR* clause) = 0;
  virtual HRESULT put_PostfixClause(TextView clause) = 0;
  /// A recycling cursor hands out one row object again and again.
  virtual HRESULT Evaluate2(VARIANT_BOOL recycling, ICursor** cursor) = 0;
};
using IQueryDef2Ptr = ComPtr<IQueryDef2>;

/// Answered by a query definition that can be limited to a selection of its workspace.
struct IQueryDefSelection : IUnknown {
  static constexpr GUID kId = "{DEE7581E-FA64-4008-B805-063FAB46460C}"_guid;

  /// Limits the rows to those of the selection that a selection set's text refers to.
  virtual HRESULT put_SelectionText(TextView text) = 0;
};
using IQueryDefSelectionPtr = ComPtr<IQueryDefSelection>;

}  // namespace morvath
