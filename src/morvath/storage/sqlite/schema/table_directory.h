#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "morvath/core/names/name_maps.h"
#include "morvath/storage/sqlite/engine/database.h"
#include "morvath/storage/sqlite/schema/column.h"

namespace morvath::sqlite {

/// A table as the database has it.
struct TableSchema {
  /// In the case that it was created with.
  String name;
  Columns columns;
  /// -1 when the table has no object-id field.
  int32_t idColumn = -1;
  /// Without row ids, as in a view, rows can only be read.
  bool hasRowIds = true;
};

/// The tables and views of a database, by name whatever its case. It follows the changes of this
/// connection and of all others.
class TableDirectory {
 public:
  explicit TableDirectory(Database& database) : database_(database) {}

  HRESULT Contains(TextView name, bool& contains);
  /// Fails with kErrorTableNotFound.
  HRESULT Describe(TextView name, TableSchema& schema);
  /// In the order of the names, without SQLite's own tables.
  HRESULT ListNames(std::vector<String>& names);

  HRESULT Create(TextView name, const Columns& columns);
  HRESULT Drop(TextView name);
  HRESULT Rename(TextView oldName, TextView newName);

 private:
  struct Entry {
    bool isView = false;
    bool hasShortIds = false;
    std::optional<TableSchema> schema;  ///< read on first use
  };
  using Entries = NameMap<Entry>;

  HRESULT Refresh();
  HRESULT Find(TextView name, Entries::iterator& found);
  HRESULT CheckNewName(TextView name);
  HRESULT ReadSchema(TextView name, const Entry& entry, TableSchema& schema);

  Database& database_;
  Entries entries_;
  std::optional<Database::SchemaMark> readAt_;
};

}  // namespace morvath::sqlite
