#pragma once

#include <cstdint>
#include <vector>

#include "morvath/sql/text/spelling.h"
#include "morvath/sql/tree/node.h"

namespace morvath {

/// A reference to a column: [[[database.]owner.]table.]column, where the column may be "*".
class SqlNodeColumn final : public SqlNode {
 public:
  SqlNodeColumn() : SqlNode(eNodeColumn, eDataUnknown) {}
  /// From one to four parts, the column last.
  explicit SqlNodeColumn(std::vector<SqlNamePart> parts);
  /// The copy that a symbol table keeps: it has neither a written form nor a value.
  SqlNodeColumn(const SqlNodeColumn& other);

  SqlReturnCode BuildSymbolTable(SqlSymbolTable& table, bool having) override;
  SqlReturnCode SemanticCheck(SqlSymbolTable& table, bool having) override;
  bool Evaluate(SqlSymbolTable& table) override;
  bool Write(String& out, bool qualify, SqlFormatHelper* helper) const override;
  double Epsilon() const override;

  /// Sets `out` to the qualifier and the name, without quotes.
  bool GetQualifiedName(String& out) const;
  bool IsStar() const { return name == u"*"; }

  String name;         ///< Without quotes.
  String qualifier;    ///< The parts before the name, without quotes, joined by ".".
  String writtenForm;  ///< All parts, the quoted ones in double quotes.
  int32_t index = -1;  ///< Of its entry in the symbol table.
  bool selected = false;

 private:
  /// Puts the qualifier before `text`.
  bool Qualify(String& text, SqlFormatHelper* helper) const;

  std::vector<SqlNamePart> qualifierParts_;
};

/// Whether a node is a column reference named "*".
inline bool IsStarColumn(const SqlNode& node) {
  return node.nodeType == eNodeColumn && static_cast<const SqlNodeColumn&>(node).IsStar();
}

/// Appends the name under which a result shows `item`: a column's qualified name without quotes,
/// or else the item as neutral SQL.
bool AppendResultName(const SqlNode& item, String& out);

/// A list of column references.
class SqlNodeColumns final : public SqlNode {
 public:
  SqlNodeColumns() : SqlNode(eNodeColumns, eDataNone) {}

  SqlReturnCode BuildSymbolTable(SqlSymbolTable& table, bool having) override;
  SqlReturnCode SemanticCheck(SqlSymbolTable& table, bool having) override;
  bool Write(String& out, bool qualify, SqlFormatHelper* helper) const override;

  SqlNodeList items;
};

/// A name that is no column.
class SqlNodeIdentifier final : public SqlNode {
 public:
  explicit SqlNodeIdentifier(TextView name = {}, bool quoted = false)
      : SqlNode(eNodeIdentifier, eDataNone), name(name), quoted(quoted) {}

  bool Write(String& out, bool qualify, SqlFormatHelper* helper) const override;

  String name;
  bool quoted;
};

}  // namespace morvath
