#pragma once

#include <memory>

#include "morvath/sql/statements/ordering.h"
#include "morvath/sql/statements/select_list.h"
#include "morvath/sql/statements/statement.h"
#include "morvath/sql/statements/tables.h"
#include "morvath/sql/tree/literals.h"
#include "morvath/sql/tree/roots.h"

namespace morvath {

class SqlWriter;

class SqlSelectStatement : public SqlStatement {
 public:
  SqlSelectStatement() : SqlStatement(eStatementSelect) {}

  // Both look at the having clause only when there is a GROUP BY.
  SqlReturnCode BuildSymbolTable() override;
  SqlReturnCode SemanticCheck() override;
  bool Write(String& out, bool qualify, SqlFormatHelper* helper) const override;

  bool distinct = false;
  std::unique_ptr<SqlNodeSelectList> selectList;
  std::unique_ptr<SqlNodeTables> tables;
  // Null when absent.
  std::unique_ptr<SqlNodeWhere> where;
  std::unique_ptr<SqlNodeGroupBy> groupBy;
  std::unique_ptr<SqlNodeWhere> having;
  std::unique_ptr<SqlNodeOrderBy> orderBy;

 protected:
  // What stands before the select list, and what from there on.
  void WriteHead(SqlWriter& writer) const;
  bool WriteBody(SqlWriter& writer) const;

 private:
  SqlReturnCode CheckGrouping();
};

/// A query that may limit its rows, from QueryBuilderSqlParse.
class SqlSelectTopStatement final : public SqlSelectStatement {
 public:
  bool Write(String& out, bool qualify, SqlFormatHelper* helper) const override;

  std::unique_ptr<SqlNodeNumeric> top;  ///< Null without TOP.
  bool percent = false;
};

}  // namespace morvath
