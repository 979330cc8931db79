#pragma once

#include <memory>

#include "morvath/sql/tree/node.h"

namespace morvath {

/// NOT, AND or OR, in three-valued logic. Chains lean to the right.
class SqlNodeBoolean final : public SqlOperatorNode {
 public:
  SqlNodeBoolean(SqlOperator op, SqlNodePtr left, SqlNodePtr right = nullptr);

  SqlReturnCode SemanticCheck(SqlSymbolTable& table, bool having) override;
  bool Evaluate(SqlSymbolTable& table) override;
  bool Write(String& out, bool qualify, SqlFormatHelper* helper) const override;
};

/// A predicate on two operands. The right one is a SqlNodeValues for IN and BETWEEN, and a
/// SqlNodeNull for IS NULL.
class SqlNodeComparison final : public SqlOperatorNode {
 public:
  SqlNodeComparison(SqlOperator op, SqlNodePtr left, SqlNodePtr right, char16_t escape = 0);
  ~SqlNodeComparison() override;

  SqlReturnCode SemanticCheck(SqlSymbolTable& table, bool having) override;
  /// The type rule, for operands that have been checked.
  SqlReturnCode DatatypeCheck();
  bool Evaluate(SqlSymbolTable& table) override;
  bool Write(String& out, bool qualify, SqlFormatHelper* helper) const override;

  const char16_t escape;  ///< Of a LIKE pattern; 0 for none.
  /// It has been answered elsewhere: it is TRUE, and so is a NOT directly above it.
  bool extracted = false;

 private:
  struct Pattern;

  /// The right operand as a compiled pattern, which is kept for as long as its text stays the same.
  const Pattern& CompiledPattern();
  bool MatchesPattern();
  bool CompareValues();

  std::unique_ptr<Pattern> pattern_;
};

inline bool IsExtractedComparison(const SqlNode& node) {
  return node.nodeType == eNodeComparison && static_cast<const SqlNodeComparison&>(node).extracted;
}

}  // namespace morvath
