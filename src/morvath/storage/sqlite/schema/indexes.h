#pragma once

// The attribute indexes of a table. Their names need only differ within the table, while SQLite's
// must differ in the whole file, so an index is stored as "<table>$<name>".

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

}  // namespace morvath::sqlite
