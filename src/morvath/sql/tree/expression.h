#pragma once

#include "morvath/sql/tree/node.h"

namespace morvath {

/// Arithmetic on numbers and dates, or a concatenation. Chains lean to the left.
class SqlNodeExpression final : public SqlOperatorNode {
 public:
  SqlNodeExpression(SqlOperator op, SqlNodePtr left, SqlNodePtr right = nullptr);

  SqlReturnCode SemanticCheck(SqlSymbolTable& table, bool having) override;
  /// The type rule, for operands that have been checked.
  SqlReturnCode DatatypeCheck();
  bool Evaluate(SqlSymbolTable& table) override;
  bool Write(String& out, bool qualify, SqlFormatHelper* helper) const override;
  double Epsilon() const override;

 private:
  SqlReturnCode DeriveArithmeticTypes(DataType result);
  bool Add();
  bool Subtract();
  bool MoveDate(const SqlNode& date, double days);

  String concatenation_;
};

}  // namespace morvath
