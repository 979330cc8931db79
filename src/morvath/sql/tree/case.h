#pragma once

#include "morvath/sql/tree/node.h"

namespace morvath {

/// CASE [operand] WHEN ... THEN ... ELSE ... END.
class SqlNodeCase final : public SqlNode {
 public:
  SqlNodeCase();

  SqlReturnCode BuildSymbolTable(SqlSymbolTable& table, bool having) override;
  SqlReturnCode SemanticCheck(SqlSymbolTable& table, bool having) override;
  bool Evaluate(SqlSymbolTable& table) override;
  bool Write(String& out, bool qualify, SqlFormatHelper* helper) const override;

  SqlNodePtr operand;  ///< Only the simple form has one. In the other, each WHEN is a condition.
  SqlNodeList whens;
  SqlNodeList thens;      ///< One for each WHEN.
  SqlNodePtr elseResult;  ///< NULL when none was written.

 private:
  SqlReturnCode CheckResult(SqlNode& result, SqlSymbolTable& table, bool having);
  bool Matches(const SqlNode& when) const;
};

}  // namespace morvath
