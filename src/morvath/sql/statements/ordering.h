#pragma once

#include "morvath/sql/statements/clause_list.h"
#include "morvath/sql/tree/node.h"

namespace morvath {

/// One key of ORDER BY or of an index.
class SqlNodeSortSpecification final : public SqlNode {
 public:
  SqlNodeSortSpecification() : SqlNode(eNodeSortSpecification, eDataUnknown) {}

  SqlReturnCode BuildSymbolTable(SqlSymbolTable& table, bool having) override;
  SqlReturnCode SemanticCheck(SqlSymbolTable& table, bool having) override;
  bool Evaluate(SqlSymbolTable& table) override;
  bool Write(String& out, bool qualify, SqlFormatHelper* helper) const override;

  /// Appends a column's qualified name, or any other key as neutral SQL.
  bool GetColumnName(String& out) const;

  SqlNodePtr key;
  String collation;
  bool ascending = true;
};

/// It writes its own keywords, after a blank.
class SqlNodeOrderBy final : public SqlClauseList<SqlNodeSortSpecification> {
 public:
  SqlNodeOrderBy() : SqlClauseList(eNodeOrderBy) {}

  /// Checks every key, and tells the result of the last.
  SqlReturnCode SemanticCheck();
  bool Write(String& out, bool qualify, SqlFormatHelper* helper) const override;
};

/// It writes its own keywords, after a blank.
class SqlNodeGroupBy final : public SqlClauseList<SqlNode> {
 public:
  SqlNodeGroupBy() : SqlClauseList(eNodeGroupBy) {}

  /// Gives the items their types, but refuses none of them.
  SqlReturnCode SemanticCheck();
  bool Write(String& out, bool qualify, SqlFormatHelper* helper) const override;
};

}  // namespace morvath
