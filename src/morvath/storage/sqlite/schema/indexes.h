#pragma once

// The attribute indexes of a table. Their names need only differ within the table, while SQLite's
// must differ in the whole file, so an index is stored as "<table>$<name>".

#include <vector>

#include "morvath/model/schema/indexes.h"
#include "morvath/storage/sqlite/schema/table_directory.h"

namespace morvath::sqlite {

/// The index of the object id, and then the others in the order of their creation. Their fields are
/// taken from `fields`.
HRESULT ReadIndexes(Database& database, const TableSchema& table, IFields* fields,
                    IIndexes** indexes);

/// On a system table, an index that starts with a text also serves lookups through UPPER, and a
/// unique one takes nulls after its first field for equal. An index without a name is given one,
/// which `name` is told when it is given.
HRESULT CreateIndex(Database& database, const TableSchema& table, IIndex* index,
                    String* name = nullptr);

HRESULT DropIndex(Database& database, const TableSchema& table, TextView name);

/// Marks, for each column of `table`, whether writing it may move a row in some index of SQLite's,
/// or write other rows. All are marked when an index is on an expression or only on some rows, when
/// a column is computed from others, or when the table has triggers, its own or a connection's
/// temporary ones, since any write may then.
HRESULT FindColumnsThatMoveRows(Database& database, const TableSchema& table,
                                std::vector<bool>& moving);

}  // namespace morvath::sqlite
