#pragma once

#include <memory>
#include <vector>

#include "morvath/sql/tree/node.h"
#include "morvath/sql/tree/symbol_table.h"

namespace morvath {

/// A list in a query that has a symbol table of its own.
template <class Item>
class SqlClauseList : public SqlNode {
 public:
  SqlReturnCode BuildSymbolTable() {
    if (!symbolTable) symbolTable = std::make_unique<SqlSymbolTable>();
    return BuildEach(items, *symbolTable, true);
  }

  std::vector<std::unique_ptr<Item>> items;
  std::unique_ptr<SqlSymbolTable> symbolTable;  ///< Null until it is built.

 protected:
  explicit SqlClauseList(NodeType nodeType) : SqlNode(nodeType, eDataNone) {}
};

}  // namespace morvath
