#pragma once

// Subqueries inside conditions and expressions. The library doesn't run them: the caller does, and
// stores the answer in the node. Each builds and checks itself with symbol tables of its own.

#include <memory>

#include "morvath/sql/tree/node.h"

namespace morvath {

class SqlSelectStatement;

class SqlNodeExists final : public SqlNode {
 public:
  explicit SqlNodeExists(std::unique_ptr<SqlSelectStatement> subquery);
  ~SqlNodeExists() override;

  SqlReturnCode BuildSymbolTable(SqlSymbolTable& table, bool having) override;
  SqlReturnCode SemanticCheck(SqlSymbolTable& table, bool having) override;
  bool Write(String& out, bool qualify, SqlFormatHelper* helper) const override;

  /// Stores, from a VT_BOOL, whether the subquery found a row.
  bool SetValue(const VARIANT& found);

  std::unique_ptr<SqlSelectStatement> subquery;
};

class SqlNodeScalarSubquery final : public SqlNode {
 public:
  explicit SqlNodeScalarSubquery(std::unique_ptr<SqlSelectStatement> subquery);
  ~SqlNodeScalarSubquery() override;

  SqlReturnCode BuildSymbolTable(SqlSymbolTable& table, bool having) override;
  SqlReturnCode SemanticCheck(SqlSymbolTable& table, bool having) override;
  /// Fails until there is a result.
  bool Evaluate(SqlSymbolTable& table) override;
  bool Write(String& out, bool qualify, SqlFormatHelper* helper) const override;

  /// Stores the result: a null, a number, a date, a text or a timestamp with offset.
  bool SetValue(const VARIANT& answer);

  std::unique_ptr<SqlSelectStatement> subquery;
  SqlNodePtr result;  ///< A literal; null until it is set.
};

/// Checks a subquery that stands for values of one column, and gives `node` that column's types.
SqlReturnCode CheckValueSubquery(SqlSelectStatement& subquery, SqlNode& node);

}  // namespace morvath
