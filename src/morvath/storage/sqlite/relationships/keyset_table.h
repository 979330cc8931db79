#pragma once

// The workspace's keyset table: groups of keys, each under its own keyset id, that a search can
// join with in place of long IN lists. It is a temporary table of the connection, so it never
// reaches the file, and the workspace clears it of old groups itself.

#include <cstdint>
#include <map>
#include <string>

#include "morvath/platform/framework/text/string.h"
#include "morvath/storage/sqlite/engine/database.h"

namespace morvath {
struct ITable;
}

namespace morvath::sqlite {

class SqliteWorkspace;

/// The table as SQL names it.
inline constexpr std::string_view kKeysetTableSql = "temp.\"KIV_Keyset\"";

/// Whether `column` is one of the table's value columns, which a join may compare with.
bool IsKeysetValueColumn(TextView column);

/// The rows of a group are those whose rowid lies in the group's own range, so that the table needs
/// no index: the fill costs one insertion per key, and a join reads a range of the table.
int64_t FirstRowIdOfGroup(int32_t keysetId);
int64_t LastRowIdOfGroup(int32_t keysetId);

/// Makes the table when it is not there, and hands out the ids of new groups.
class KeysetGroups {
 public:
  /// A fresh id. The rows of all but the most recent groups go: a group is needed only until the
  /// search that joins with it has started, and SQLite reads the whole group then.
  HRESULT NewKeysetID(Database& database, int32_t& id);
  HRESULT EnsureTable(Database& database);
  /// The rowid of the next row of a group; E_INVALIDARG for no valid group id, and
  /// kErrorNotSupported once the group's range is full.
  HRESULT NextRowId(int32_t keysetId, int64_t& rowId);

 private:
  int32_t lastId_ = 0;
  std::map<int32_t, int64_t> nextRows_;  ///< of the groups that have rows
};

/// The keyset table as an ITable: its fields, row buffers and a buffered insert cursor. Other
/// operations are refused.
HRESULT MakeKeysetTable(SqliteWorkspace& workspace, ITable** table);

}  // namespace morvath::sqlite
