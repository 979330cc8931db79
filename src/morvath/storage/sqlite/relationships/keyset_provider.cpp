// The keyset table of a SQLite workspace, as its relationship classes ask for it.

#include "morvath/storage/sqlite/relationships/keyset_table.h"
#include "morvath/storage/sqlite/sqlite_workspace.h"

namespace morvath::sqlite {

HRESULT SqliteWorkspace::NewKeysetID(int32_t* keysetId) {
  if (!keysetId) return E_POINTER;
  *keysetId = -1;
  if (!database_.IsOpen()) return E_UNEXPECTED;
  return keysets_.NewKeysetID(database_, *keysetId);
}

HRESULT SqliteWorkspace::get_KeysetTable(ITable** table) {
  RETURN_IF_FAILED(ClearOut(table));
  if (!database_.IsOpen()) return E_UNEXPECTED;
  RETURN_IF_FAILED(keysets_.EnsureTable(database_));
  return MakeKeysetTable(*this, table);
}

}  // namespace morvath::sqlite
