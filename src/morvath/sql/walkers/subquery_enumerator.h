#pragma once

#include <cstddef>
#include <vector>

#include "morvath/platform/com/automation.h"

namespace morvath {

class SqlNode;
class SqlStatement;

/// The subqueries of a statement or a tree, in the order in which they are written: EXISTS, scalar
/// and table subqueries and value lists made by a query. What lies inside a subquery is not
/// searched. The nodes stay the tree's.
class SqlSubQueryEnumerator {
 public:
  /// Searches the parts of a delete, insert, select or update; other statements have none.
  explicit SqlSubQueryEnumerator(const SqlStatement* statement);
  explicit SqlSubQueryEnumerator(const SqlNode* node);

  HRESULT Reset();
  /// S_FALSE, with a null node, after the last.
  HRESULT Next(const SqlNode** node);

  bool Empty() const { return found_.empty(); }

 protected:
  void Traverse(const SqlNode* node);

 private:
  std::vector<const SqlNode*> found_;
  size_t cursor_ = 0;
};

}  // namespace morvath
