#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "morvath/sql/text/spelling.h"
#include "morvath/sql/tree/node.h"

namespace morvath {

class SqlSelectStatement;

/// A SqlNodeTable or a SqlNodeTableSubquery.
class SqlNodeTableReference : public SqlNode {
 public:
  String correlationName;

  // The parentheses around joins that don't begin at the first table, which change their order.
  bool opensGroup = false;
  int32_t groupsClosedBeforeCondition = 0;
  int32_t groupsClosedAfterCondition = 0;

 protected:
  explicit SqlNodeTableReference(NodeType nodeType) : SqlNode(nodeType, eDataNone) {}
};

/// [[database.]owner.]table
class SqlNodeTable final : public SqlNodeTableReference {
 public:
  /// From one to three parts, the table last.
  explicit SqlNodeTable(const std::vector<SqlNamePart>& parts);

  bool Write(String& out, bool qualify, SqlFormatHelper* helper) const override;

  /// Sets `out` to the written form.
  bool GetQualifiedName(String& out) const;

  String name;         ///< Without quotes.
  String qualifier;    ///< The parts before the name, without quotes, joined by ".".
  String writtenForm;  ///< All parts with their own quotes.
};

/// A derived table.
class SqlNodeTableSubquery final : public SqlNodeTableReference {
 public:
  SqlNodeTableSubquery();
  ~SqlNodeTableSubquery() override;

  SqlReturnCode BuildSymbolTable();
  SqlReturnCode SemanticCheck();
  bool Write(String& out, bool qualify, SqlFormatHelper* helper) const override;

  std::unique_ptr<SqlSelectStatement> subquery;
};

enum class SqlJoinKind : int32_t {
  kComma = 1,
  kCross,
  kInner,
  kLeftOuter,
  kRightOuter,
  kFullOuter
};

class SqlNodeJoinOperator final : public SqlNode {
 public:
  explicit SqlNodeJoinOperator(SqlJoinKind kind)
      : SqlNode(eNodeJoinOperator, eDataNone), kind(kind) {}

  SqlJoinKind kind;
  SqlNodePtr condition;  ///< A SqlNodeWhere whose symbol table is not built, or null.
};

/// A FROM list.
class SqlNodeTables final : public SqlNode {
 public:
  SqlNodeTables() : SqlNode(eNodeTables, eDataNone) {}

  bool Write(String& out, bool qualify, SqlFormatHelper* helper) const override;

  /// The written form of each table, and the neutral SQL of each derived table.
  bool GetTables(std::vector<String>& names) const;

  std::vector<std::unique_ptr<SqlNodeTableReference>> references;
  /// Join i stands between the references i and i + 1.
  std::vector<std::unique_ptr<SqlNodeJoinOperator>> joins;
};

}  // namespace morvath
