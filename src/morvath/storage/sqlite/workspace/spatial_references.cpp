// The spatial references that the workspace keeps by id. Each is stored once, in its stream form,
// which holds its grid and tolerances to the last bit. The table is made for the first of them.

#include <string>

#include "morvath/core/errors/chain_error.h"
#include "morvath/core/persistence/blobs.h"
#include "morvath/model/errors/spatial.h"
#include "morvath/model/geometry/spatial_reference.h"
#include "morvath/platform/framework/bytes/persistence.h"
#include "morvath/platform/framework/text/format.h"
#include "morvath/storage/sqlite/sqlite_workspace.h"

namespace morvath::sqlite {
namespace {

const std::string kTable = "KIV_SpatialRefs";

// Definitions are matched byte for byte, so a reference saved twice with the same bytes gets the
// same id, and one differing bit makes a new row. It needs the caller's transaction: the column
// has no UNIQUE constraint, so another connection could otherwise add the same definition between
// the search and the insert.
HRESULT FindOrAdd(Database& database, std::span<const uint8_t> definition, int32_t& id) {
  RETURN_IF_FAILED(database.Execute("CREATE TABLE IF NOT EXISTS " + kTable +
                                    " (SRID INTEGER PRIMARY KEY, Definition BLOB NOT NULL)"));
  Statement statement;
  RETURN_IF_FAILED(
      database.Prepare("SELECT SRID FROM " + kTable + " WHERE Definition = ?", statement));
  statement.BindBytes(1, definition);
  const HRESULT found = statement.Step();
  if (found == S_OK) id = static_cast<int32_t>(statement.Column(0).Integer());
  // Leaves both with a match and with an error; only S_FALSE, meaning no row, goes on to the
  // insert.
  if (found != S_FALSE) return found;

  RETURN_IF_FAILED(
      database.Prepare("INSERT INTO " + kTable + " (Definition) VALUES (?)", statement));
  statement.BindBytes(1, definition);
  RETURN_IF_FAILED(statement.Run());
  // SRID is an INTEGER PRIMARY KEY, which SQLite makes an alias of the rowid, so the last inserted
  // rowid is the new id.
  id = static_cast<int32_t>(database.LastInsertedId());
  return S_OK;
}

/// `definition` stays null when no spatial reference has the id.
HRESULT ReadDefinition(Database& database, int32_t id, IMemoryBlobStreamPtr& definition) {
  Statement statement;
  RETURN_IF_FAILED(
      database.Prepare("SELECT Definition FROM " + kTable + " WHERE SRID = ?", statement));
  statement.BindInteger(1, id);
  return statement.ForEachRow([&] {
    definition = NewBlob(statement.Column(0).Bytes());
    // A blob that can't be made has to fail here, or its null would read as an unknown id.
    return definition ? S_OK : REGDB_E_CLASSNOTREG;
  });
}

}  // namespace

HRESULT SqliteWorkspace::CreateSpatialReference(ISpatialReference* spatialReference, int32_t* id) {
  RETURN_IF_FAILED(ClearOut(id));
  if (!spatialReference) return E_POINTER;
  const IMemoryBlobStreamPtr definition = NewBlob();
  // Saved before the transaction starts, so a reference that can't be saved leaves the database
  // untouched.
  RETURN_IF_FAILED(SaveObject(definition, spatialReference, false));
  return database_.Atomically([&] { return FindOrAdd(database_, BlobBytes(definition), *id); });
}

HRESULT SqliteWorkspace::ReadSpatialReference(int32_t id, ISpatialReference** spatialReference) {
  RETURN_IF_FAILED(ClearOut(spatialReference));
  VARIANT_BOOL hasTable = VARIANT_FALSE;
  RETURN_IF_FAILED(HasTable(FromUtf8(kTable), &hasTable));
  IMemoryBlobStreamPtr definition;
  // Before the first reference is stored there is no table to query; the null definition then
  // leads to the same error as an unknown id.
  if (hasTable) RETURN_IF_FAILED(ReadDefinition(database_, id, definition));
  if (!definition) {
    return FdaCoreUtil::ChainError(kErrorNoSpatialReference, IFeatureWorkspaceImpl::kId,
                                   Format(u"No spatial reference has the id %d.", id));
  }
  return LoadObject(definition, spatialReference);
}

}  // namespace morvath::sqlite
