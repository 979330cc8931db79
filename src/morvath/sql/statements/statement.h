#pragma once

#include <cstdint>

#include "morvath/platform/framework/text/string.h"
#include "morvath/sql/return_code.h"

namespace morvath {

class SqlFormatHelper;

/// Tells the class of a statement, to which it may be cast.
enum StatementType : int32_t {
  eStatementAlterTable = 0,
  eStatementCreateIndex = 1,
  eStatementCreateTable = 2,
  eStatementCreateView = 3,
  eStatementDelete = 4,
  eStatementDropIndex = 5,
  eStatementDropTable = 6,
  eStatementDropView = 7,
  eStatementInsert = 8,
  eStatementSelect = 9,
  eStatementUpdate = 10,
};

/// A whole statement. It owns its parts and can't be copied. Each clause has a symbol table of its
/// own, in which the caller sets the column types between the build and the check.
class SqlStatement {
 public:
  SqlStatement(const SqlStatement&) = delete;
  SqlStatement& operator=(const SqlStatement&) = delete;
  virtual ~SqlStatement() = default;

  virtual SqlReturnCode BuildSymbolTable() { return eSuccess; }
  virtual SqlReturnCode SemanticCheck() { return eSuccess; }
  /// As SqlNode::Write.
  virtual bool Write(String& out, bool qualify, SqlFormatHelper* helper) const = 0;

  const StatementType statementType;

 protected:
  explicit SqlStatement(StatementType statementType) : statementType(statementType) {}
};

}  // namespace morvath
