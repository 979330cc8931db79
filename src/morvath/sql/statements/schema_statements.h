/*
 * Holds each CREATE, ALTER and DROP statement as a tree that owns its nodes through unique_ptr.
 * Every class passes its statement kind to SqlStatement and overrides Write. Only the two that
 * carry column definitions override SemanticCheck as well, to compare defaults with their column
 * types. The fields are public and start out null, empty or false, so they must be filled in
 * before Write is called.
 */
#pragma once

// The statements that define tables, indexes and views.

#include <memory>
#include <vector>

#include "morvath/sql/statements/definitions.h"
#include "morvath/sql/statements/ordering.h"
#include "morvath/sql/statements/select.h"
#include "morvath/sql/statements/statement.h"
#include "morvath/sql/statements/tables.h"
#include "morvath/sql/tree/column.h"

namespace morvath {

class SqlCreateTableStatement final : public SqlStatement {
 public:
  SqlCreateTableStatement() : SqlStatement(eStatementCreateTable) {}

  // A null list passes. Otherwise the first column whose default has another data type than the
  // column decides the result.
  SqlReturnCode SemanticCheck() override { return columns ? columns->SemanticCheck() : eSuccess; }
  bool Write(String& out, bool qualify, SqlFormatHelper* helper) const override;

  std::unique_ptr<SqlNodeTable> table;
  std::unique_ptr<SqlNodeColumnDefinitions> columns;
};

class SqlAlterTableStatement final : public SqlStatement {
 public:
  SqlAlterTableStatement() : SqlStatement(eStatementAlterTable) {}

  // Dropped columns are names without defaults, so a statement that only drops them passes at
  // once.
  SqlReturnCode SemanticCheck() override { return added ? added->SemanticCheck() : eSuccess; }
  bool Write(String& out, bool qualify, SqlFormatHelper* helper) const override;

  std::unique_ptr<SqlNodeTable> table;
  // One of these two.
  std::unique_ptr<SqlNodeColumnDefinitions> added;
  std::unique_ptr<SqlNodeColumns> dropped;
};

class SqlDropTableStatement final : public SqlStatement {
 public:
  SqlDropTableStatement() : SqlStatement(eStatementDropTable) {}

  bool Write(String& out, bool qualify, SqlFormatHelper* helper) const override;

  std::unique_ptr<SqlNodeTable> table;
};

class SqlCreateIndexStatement final : public SqlStatement {
 public:
  SqlCreateIndexStatement() : SqlStatement(eStatementCreateIndex) {}

  bool Write(String& out, bool qualify, SqlFormatHelper* helper) const override;

  String indexName;
  // A plain name here, not a table node as in the table statements.
  String tableName;
  // Chooses between CREATE UNIQUE INDEX and CREATE INDEX.
  bool unique = false;
  // These are the same nodes as the keys of ORDER BY, so each has a direction and may have a
  // collation.
  std::vector<std::unique_ptr<SqlNodeSortSpecification>> keys;
};

/// DROP INDEX table.index
class SqlDropIndexStatement final : public SqlStatement {
 public:
  SqlDropIndexStatement() : SqlStatement(eStatementDropIndex) {}

  bool Write(String& out, bool qualify, SqlFormatHelper* helper) const override;

  String tableName;
  // Written after the table name and a dot, whereas CREATE INDEX puts the index name first.
  String indexName;
};

class SqlCreateViewStatement final : public SqlStatement {
 public:
  SqlCreateViewStatement() : SqlStatement(eStatementCreateView) {}

  bool Write(String& out, bool qualify, SqlFormatHelper* helper) const override;

  // A view is named by the same kind of node as a table.
  std::unique_ptr<SqlNodeTable> view;
  std::unique_ptr<SqlNodeColumns> columns;  ///< Null when none are named.
  // The text after AS comes from this query.
  std::unique_ptr<SqlSelectStatement> query;
};

class SqlDropViewStatement final : public SqlStatement {
 public:
  SqlDropViewStatement() : SqlStatement(eStatementDropView) {}

  bool Write(String& out, bool qualify, SqlFormatHelper* helper) const override;

  std::unique_ptr<SqlNodeTable> view;
};

}  // namespace morvath
