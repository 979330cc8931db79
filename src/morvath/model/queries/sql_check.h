#pragma once

#include "morvath/platform/com/interface.h"

namespace morvath {

struct IStringArray;
struct ITable;
struct IWorkspace;

/// Refuses outside text that would make a statement do more than it should.
struct ISQLCheck : IUnknown {
  static constexpr GUID kId = "{78482309-3ABF-4556-925E-9A5F79CD6ED8}"_guid;

  virtual HRESULT CheckSubFields(TextView subFields) = 0;
  virtual HRESULT CheckWhereClause(TextView whereClause) = 0;
};
using ISQLCheckPtr = ComPtr<ISQLCheck>;

enum class SqlClauseKind : int32_t {
  kOrderBy = 8,
  kGroupBy = 16,
  kSelect = 32,
  kWhere = 128,
  kHaving = 256,
};

/// Checks a clause against a table, and rewrites it for the table's database.
struct ISQLClauseCheck : IUnknown {
  static constexpr GUID kId = "{95DC576A-F4E5-5C3C-8586-AE735698B592}"_guid;

  /// `columns`, which may be null, receives the names that the clause refers to.
  virtual HRESULT CheckClause(IWorkspace* workspace, ITable* table, TextView clause,
                              SqlClauseKind kind, IStringArray** columns, BSTR* rewritten) = 0;
};
using ISQLClauseCheckPtr = ComPtr<ISQLClauseCheck>;

}  // namespace morvath
