#pragma once

#include <memory>

#include "morvath/sql/tree/node.h"

namespace morvath {

class SqlSelectStatement;

/// The list or subquery of IN, the two bounds of BETWEEN, the arguments of COALESCE, or the values
/// of INSERT and UPDATE. It is null when any of its elements is.
class SqlNodeValues final : public SqlNode {
 public:
  SqlNodeValues();
  ~SqlNodeValues() override;

  SqlReturnCode BuildSymbolTable(SqlSymbolTable& table, bool having) override;
  SqlReturnCode SemanticCheck(SqlSymbolTable& table, bool having) override;
  /// Derives the list's types from its elements, which have been checked.
  SqlReturnCode DatatypeCheck();
  bool Evaluate(SqlSymbolTable& table) override;
  bool Write(String& out, bool qualify, SqlFormatHelper* helper) const override;

  /// Appends a null, a number, a date or a text: a row of the subquery, which the caller runs.
  bool InsertValue(const VARIANT& element);

  // Whether an element that is not null equals the argument, after an evaluation.
  bool HasNumber(double number, double epsilon) const;
  bool HasInteger(double number) const;
  bool HasDate(DATE date, double epsilon) const;
  bool HasText(TextView text) const;

  /// Check the tree again after replacing an element.
  SqlNodeList elements;
  std::unique_ptr<SqlSelectStatement> subquery;

 private:
  /// The values of a list of nothing but literals, sorted at its first evaluation.
  struct SortedLiterals;

  template <class Equal>
  bool HasNear(double number, Equal equal) const;

  std::unique_ptr<SortedLiterals> sorted_;
};

}  // namespace morvath
