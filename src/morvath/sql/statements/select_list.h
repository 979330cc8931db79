#pragma once

#include <cstdint>

#include "morvath/sql/statements/clause_list.h"
#include "morvath/sql/tree/node.h"

namespace morvath {

class SqlNodeFunction;

/// One item of a select list. A plain column is neither entered in the symbol table nor checked.
class SqlNodeSelectSublist final : public SqlNode {
 public:
  SqlNodeSelectSublist() : SqlNode(eNodeSelectSublist, eDataUnknown) {}

  SqlReturnCode BuildSymbolTable(SqlSymbolTable& table, bool having) override;
  SqlReturnCode SemanticCheck(SqlSymbolTable& table, bool having) override;
  bool Evaluate(SqlSymbolTable& table) override;
  bool Write(String& out, bool qualify, SqlFormatHelper* helper) const override;

  /// Sets `out` to the alias. Without one it appends a column's qualified name, or any other item
  /// as neutral SQL.
  bool GetColumnName(String& out) const;
  bool GetColumnType(qeltFieldType& type, int32_t& columnLength) const;

  /// Anything but a plain column.
  bool IsDerivedColumn() const { return item->nodeType != eNodeColumn; }
  // These ask about the item itself, not about calls inside it.
  bool IsSetFunction() const;
  bool IsSpatialFunction() const;
  bool IsWindowFunction() const;
  /// COUNT of anything but a column.
  bool IsCountStar() const;
  bool IsCountDistinctFunction() const;
  bool IsPercentileFunction() const;

  SqlNodePtr item;
  String alias;

 private:
  const SqlNodeFunction* Call() const;
};

class SqlNodeSelectList final : public SqlClauseList<SqlNodeSelectSublist> {
 public:
  SqlNodeSelectList() : SqlClauseList(eNodeSelectList) {}

  SqlReturnCode SemanticCheck();
  bool Evaluate(SqlSymbolTable& table) override;
  bool Write(String& out, bool qualify, SqlFormatHelper* helper) const override;

  bool HasDerivedColumn() const;
  bool HasSetFunction() const;

  /// The list is "*"; its one item is a column of that name.
  bool selectAll = false;
};

}  // namespace morvath
