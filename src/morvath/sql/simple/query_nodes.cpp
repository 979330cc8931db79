// The life of a simple where clause and the store of its nodes and texts.

#include <algorithm>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "morvath/sql/simple/sql_query.h"
#include "morvath/sql/tree/node.h"

namespace morvath {
namespace {

// Room for this many nodes is reserved up front, so a short clause builds its tree without moving
// it.
constexpr size_t kNodeGrowth = 16;
constexpr size_t kPoolGrowth = 128;

}  // namespace

SqlQuery::SqlQuery(const String& whereClause) : clause_(whereClause) {
  try {
    nodes_ = std::make_unique<std::vector<SqlNode>>();
    nodes_->reserve(kNodeGrowth);
  } catch (const std::bad_alloc&) {
    status_ = eOutOfMemory;
    return;
  }
  // The header goes in before Parse() runs, because Parse() hangs the finished tree on it.
  AllocateNode(eHeaderNode);
  ReturnCode result = Parse();
  if (result == eSuccess) {
    result = SemanticCheck(ROOT_SQLNODE, false);
    if (result == eSuccess && unknownType_) result = eUnknownDataType;
  }
  status_ = result;
}

SqlQuery::~SqlQuery() {
  for (SqlSubClause* subClause : subClauses_) delete subClause;
  FreeTree();
}

// Nodes are named by index, since growth of the vector moves them: a pointer to a node holds only
// until the next call of this method.
int32_t SqlQuery::AllocateNode(NodeType kind) {
  if (!nodes_) return NO_SQLNODE;
  try {
    // Growing by a share of the size keeps a clause of many nodes, such as a long IN list, linear.
    nodes_->emplace_back().kind = kind;
  } catch (const std::bad_alloc&) {
    return NO_SQLNODE;
  }
  return static_cast<int32_t>(nodes_->size() - 1);
}

int32_t SqlQuery::AllocateSpace(int32_t characters) {
  if (characters < 0) return NO_STRING;
  try {
    if (pool_.empty()) {
      pool_.reserve(kPoolGrowth);
      pool_.push_back(0);  // index 0 is never handed out
    }
    const size_t first = pool_.size();
    if (first + characters >= pool_.capacity()) {
      // With a capacity of 128, 100 characters in use and 50 asked for, this reserves max(256,
      // 278) = 278.
      pool_.reserve(std::max(2 * pool_.capacity(), first + characters + kPoolGrowth));
    }
    pool_.resize(first + characters);
    return static_cast<int32_t>(first);
  } catch (const std::bad_alloc&) {
    // A failed growth gives up the texts stored so far as well, and ToString() then returns an
    // empty view for their indices.
    pool_.clear();
    pool_.shrink_to_fit();
    return NO_STRING;
  }
}

int32_t SqlQuery::AllocateString(TextView text) {
  const int32_t first = AllocateSpace(static_cast<int32_t>(text.size()) + 1);
  if (first == NO_STRING) return NO_STRING;
  std::copy(text.begin(), text.end(), pool_.begin() + first);
  pool_[first + text.size()] = 0;
  return first;
}

TextView SqlQuery::ToString(int32_t index) const {
  // Index 0 and indices past the pool give an empty text, so a caller need not test for a missing
  // string first.
  if (index <= 0 || static_cast<size_t>(index) >= pool_.size()) return {};
  const char16_t* start = pool_.data() + index;
  return TextView(start, std::char_traits<char16_t>::length(start));
}

// After this AllocateNode() returns NO_SQLNODE, since it tests nodes_ for null.
void SqlQuery::FreeTree() {
  pool_.clear();
  pool_.shrink_to_fit();
  nodes_.reset();
  rootIndex_ = NO_SQLNODE;
}

}  // namespace morvath
