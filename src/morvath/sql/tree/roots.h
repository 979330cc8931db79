#pragma once

// The trees that the parser hands out for a condition and for a value expression.

#include <cstdint>
#include <memory>
#include <span>

#include "morvath/platform/com/variant.h"
#include "morvath/sql/tree/node.h"
#include "morvath/sql/tree/symbol_table.h"

namespace morvath {

class SqlSubClauseEnumerator;

/// A tree with its symbol table.
class SqlRoot : public SqlNode {
 public:
  bool Write(String& out, bool qualify, SqlFormatHelper* helper) const override;

  // The result of the last build or check.
  bool IsValid() const { return returnCode_ == eSuccess; }
  SqlReturnCode GetReturnCode() const { return returnCode_; }

  SqlNodePtr root;
  std::unique_ptr<SqlSymbolTable> symbolTable;  ///< Null until it is built.

 protected:
  SqlRoot(NodeType nodeType, DataType dataType, SqlNodePtr root);

  SqlReturnCode BuildRoot(bool having);
  SqlReturnCode CheckRoot(bool having);
  bool EvaluateRoot(std::span<const Variant> values);

  SqlReturnCode returnCode_ = eSuccess;
};

/// A where or having clause, or the condition of a join.
///
///     where->symbolTable->GetColumnNames(names);
///     where->symbolTable->SetColumnType(i, fieldType, length);  // for each of them
///     if (auto failure = where->SemanticCheck()) return failure;
///     if (where->Evaluate(values)) { /* the row is selected */ }
class SqlNodeWhere final : public SqlRoot {
 public:
  explicit SqlNodeWhere(SqlNodePtr root = nullptr);

  SqlReturnCode BuildSymbolTable() { return BuildRoot(having); }
  SqlReturnCode SemanticCheck();
  /// Whether the condition is TRUE for a row, given as one value for each column of the symbol
  /// table. False also when it is UNKNOWN or can't be evaluated.
  bool Evaluate(std::span<const Variant> values);

  // Parameters count from 1, and are set after the check.
  int32_t GetParameterCount() const;
  bool SetParameterValue(int32_t index, const VARIANT& parameter);
  bool GetParameterValue(int32_t index, Variant& parameter) const;

  /// Always hands out the same enumerator, which stays this clause's.
  bool GetSubClauses(SqlSubClauseEnumerator** enumerator);

  // An extracted comparison has been answered elsewhere, and counts as TRUE.
  void Extract();
  void UnExtract();
  /// Whether nothing is left to evaluate.
  bool IsExtracted() const;

  bool having = false;

 private:
  std::shared_ptr<SqlSubClauseEnumerator> subClauses_;
};

/// A value expression. It is used as a where clause is.
class SqlExpression final : public SqlRoot {
 public:
  explicit SqlExpression(SqlNodePtr root = nullptr);

  SqlReturnCode BuildSymbolTable() { return BuildRoot(false); }
  SqlReturnCode SemanticCheck();
  /// Whether a value, or null, could be computed. A text result may borrow from `values`.
  bool Evaluate(std::span<const Variant> values);
  bool GetValue(Variant& result) const;
};

}  // namespace morvath
