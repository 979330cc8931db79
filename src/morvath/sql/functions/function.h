#pragma once

#include <array>

#include "morvath/sql/functions/function_table.h"
#include "morvath/sql/tree/node.h"

namespace morvath {

/// A function call.
///
/// COUNT, SUM, AVG, MIN and MAX keep a running value over all evaluations and skip nulls; for AVG
/// that is the sum. The other set functions and the window and spatial ones can't be evaluated.
class SqlNodeFunction final : public SqlNode {
 public:
  explicit SqlNodeFunction(const SqlFunction& function)
      : SqlNode(eNodeFunction, eDataUnknown), function(function) {}

  SqlReturnCode BuildSymbolTable(SqlSymbolTable& table, bool having) override;
  SqlReturnCode SemanticCheck(SqlSymbolTable& table, bool having) override;
  bool Evaluate(SqlSymbolTable& table) override;
  bool Write(String& out, bool qualify, SqlFormatHelper* helper) const override;

  qeltSQLFunctionName FunctionName() const { return function.id; }
  bool IsSetFunction() const { return function.IsSetFunction(); }
  bool IsWindowFunction() const { return function.IsWindowFunction(); }
  bool IsSpatialFunction() const { return function.IsSpatialFunction(); }
  bool IsCountDistinct() const;
  /// What a percentile is ordered by; null for any other function.
  SqlNode* PercentileKey() const;

  const SqlFunction& function;
  /// The slots. Of those that the function has, only an optional OVER clause may be null.
  ///
  ///     COUNT         argument, quantifier, OVER      TRIM      kind, character, text
  ///     PERCENTILE_*  fraction, ordering, OVER        EXTRACT   date part, date
  ///     COALESCE      one SqlNodeValues               CAST      operand, SqlNodeDataType
  std::array<SqlNodePtr, SqlFunction::kMaxSlots> arguments;
  /// DISTINCT before the argument of SUM, AVG, MIN, MAX, STDDEV or VAR; COUNT has a slot for it.
  /// SUM and AVG over distinct values are left to the database: they can't be evaluated here.
  bool distinct = false;

 private:
  bool LacksRequiredSlot() const;
  SqlReturnCode CheckSlot(size_t slot, SqlSymbolTable& table, bool having);
  SqlReturnCode DeriveTypes();

  bool Accumulate();
  bool NullIf();
  bool Coalesce();
  bool ComputeText();
  bool ComputeNumeric();
  bool ReadClock();

  String text_;  ///< Of the last result that is a text made here.
  bool hasRunningValue_ = false;
};

}  // namespace morvath
