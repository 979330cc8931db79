#pragma once

// The statements that change rows. A clause that was not written is null.

#include <memory>

#include "morvath/sql/statements/select.h"
#include "morvath/sql/statements/statement.h"
#include "morvath/sql/statements/tables.h"
#include "morvath/sql/tree/column.h"
#include "morvath/sql/tree/roots.h"
#include "morvath/sql/tree/value_list.h"

namespace morvath {

class SqlInsertStatement final : public SqlStatement {
 public:
  SqlInsertStatement() : SqlStatement(eStatementInsert) {}

  bool Write(String& out, bool qualify, SqlFormatHelper* helper) const override;

  std::unique_ptr<SqlNodeTable> table;
  std::unique_ptr<SqlNodeColumns> columns;
  // One of these two.
  std::unique_ptr<SqlNodeValues> values;
  std::unique_ptr<SqlSelectStatement> query;
};

/// A statement on the rows of one table that a where clause selects. Only that clause is built and
/// checked.
class SqlSearchedStatement : public SqlStatement {
 public:
  SqlReturnCode BuildSymbolTable() override { return where ? where->BuildSymbolTable() : eSuccess; }
  SqlReturnCode SemanticCheck() override { return where ? where->SemanticCheck() : eSuccess; }

  std::unique_ptr<SqlNodeTable> table;
  std::unique_ptr<SqlNodeWhere> where;

 protected:
  using SqlStatement::SqlStatement;
};

class SqlUpdateStatement final : public SqlSearchedStatement {
 public:
  SqlUpdateStatement() : SqlSearchedStatement(eStatementUpdate) {}

  bool Write(String& out, bool qualify, SqlFormatHelper* helper) const override;

  // Value i goes to column i.
  std::unique_ptr<SqlNodeColumns> columns = std::make_unique<SqlNodeColumns>();
  std::unique_ptr<SqlNodeValues> values = std::make_unique<SqlNodeValues>();
};

class SqlDeleteStatement final : public SqlSearchedStatement {
 public:
  SqlDeleteStatement() : SqlSearchedStatement(eStatementDelete) {}

  bool Write(String& out, bool qualify, SqlFormatHelper* helper) const override;
};

}  // namespace morvath
