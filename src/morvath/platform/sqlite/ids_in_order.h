#pragma once

// A table of row ids in ascending order, which a statement reads as it runs:
//
//     SELECT t.a, t.b FROM ids_in_order(?1) AS c CROSS JOIN t ON t._rowid_ = c.id
//
// with ?1 bound by `BindIdsInOrder`. The ids are those that another query of the connection gives,
// run when the statement starts reading the table, so that both see the same state of the file.
// Ordered here, they reach the rows in the order of their ids without the temporary index that
// SQLite builds for `_rowid_ IN (SELECT ...)`.
//
// That query hands them over through an aggregate, in one step of its own:
//
//     SELECT ids_gather(?1, id) FROM u WHERE ...
//
// with ?1 left for the list that the aggregate puts them into, and the query's other parameters
// after it.

#include <cstdint>
#include <vector>

#include "morvath/platform/com/hresult.h"
#include "morvath/platform/sqlite/statement.h"

namespace morvath::sqlite {

/// The name of the table, as statements use it.
inline constexpr char kIdsInOrderTable[] = "ids_in_order";
/// The name of the aggregate that gathers them.
inline constexpr char kIdsGather[] = "ids_gather";

/// The query that gathers the ids, with its parameters bound but the first.
class IdsInOrder {
 public:
  explicit IdsInOrder(Statement source) : source_(std::move(source)) {}
  IdsInOrder(const IdsInOrder&) = delete;
  IdsInOrder& operator=(const IdsInOrder&) = delete;

  /// Runs the query to its end, and puts what it gave into `ids` in ascending order. An id that
  /// comes twice stays twice.
  HRESULT Gather(std::vector<int64_t>& ids);

 private:
  Statement source_;
};

/// Binds `ids` to a parameter of `statement`, which must not run after `ids` is gone.
void BindIdsInOrder(Statement& statement, int parameter, IdsInOrder& ids);

/// Adds the table and the aggregate to a connection. An SQLite result code.
int AddIdsInOrder(sqlite3* connection);

}  // namespace morvath::sqlite
