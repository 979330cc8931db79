// Connecting, and what the workspace says about itself.

#include "morvath/storage/sqlite/sqlite_workspace.h"

#include <algorithm>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "morvath/core/errors/chain_error.h"
#include "morvath/core/values/cloning.h"
#include "morvath/core/values/property_sets.h"
#include "morvath/core/workspaces/workspace_kinds.h"
#include "morvath/datasets/feature_dataset/fdb_dataset.h"
#include "morvath/datasets/relationships/fdb_relationship_class.h"
#include "morvath/model/class_ids/workspaces.h"
#include "morvath/model/classes/table.h"
#include "morvath/model/errors/general.h"
#include "morvath/model/workspace/dataset.h"
#include "morvath/objectclass/editing/refusable_writes.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/platform/com/error_info.h"
#include "morvath/platform/com/guid_text.h"
#include "morvath/platform/com/implements.h"
#include "morvath/platform/os/file_system_path.h"
#include "morvath/platform/os/file_system_util.h"
#include "morvath/platform/sqlite/sql_names.h"
#include "morvath/storage/sqlite/connection_properties.h"
#include "morvath/storage/sqlite/schema/names.h"
#include "morvath/storage/sqlite/tables/sqlite_table.h"
#include "morvath/workspace/open_datasets.h"

namespace morvath::sqlite {
namespace {

constexpr TextView kDescription = u"SQLite Workspace";

/// VT_EMPTY for a property that the workspace does not have.
Variant ValueOfProperty(qeltWorkspacePropertyGroupType group, int32_t type) {
  if (group == qeltWorkspacePropertyGroup) {
    if (type == kWorkspacePropertyHighPrecision) return true;
    if (type == kWorkspacePropertyServerVersion) return EngineVersion();
  } else if (group == kWorkspaceTablePropertyGroup) {
    if (type == kTablePropertyMaxFieldNameLength) return kLongestFieldName;
    if (type == kTablePropertyAttributeRules) return true;
  }
  return {};
}

}  // namespace

String DatabasePathOf(IPropertySet* properties) {
  String escaped = TextOf(PropertyOf(properties, kEscapedPathProperty));
  escaped.Replace(u"%3A", u":");
  return escaped.empty() ? String(TextOf(PropertyOf(properties, kDatabaseProperty))) : escaped;
}

// ---- The connection

HRESULT SqliteWorkspace::put_ConnectionProperties(IPropertySet* properties) {
  if (!properties) return E_POINTER;
  IPropertySetPtr copy;
  RETURN_IF_FAILED(CloneObject(properties, &copy));
  connectionProperties_ = std::move(copy);
  return S_OK;
}

String SqliteWorkspace::Path() {
  BString path;
  get_PathName(&path);
  return path;
}

std::chrono::milliseconds SqliteWorkspace::BusyTimeout() const {
  const Variant given = PropertyOf(connectionProperties_, kBusyTimeoutProperty);
  const int32_t milliseconds = given.IsNullOrEmpty() ? -1 : given.AsInt32(-1);
  return milliseconds < 0 ? Database::kDefaultBusyTimeout : std::chrono::milliseconds(milliseconds);
}

HRESULT SqliteWorkspace::Create() {
  if (database_.IsOpen()) return E_UNEXPECTED;
  const String path = Path();
  const String form = TextOf(PropertyOf(connectionProperties_, kSchemaProperty));
  if (connectionProperties_) connectionProperties_->RemoveProperty(kSchemaProperty);

  // The system tables are made in a draft, which takes the workspace's name only when they are
  // all there: a process that dies meanwhile leaves no workspace without them.
  String draft;
  RETURN_IF_FAILED(database_.CreateDraft(path, draft, BusyTimeout()));
  HRESULT result = locks_.Open(draft, false);
  if (SUCCEEDED(result)) result = database_.Atomically([&] { return CreateSchema(form); });
  Disconnect();
  if (FAILED(result)) {
    FileSystemUtil::DeleteFileW(draft);
    return result;
  }
  RETURN_IF_FAILED(Database::Publish(draft, path));
  return Connect();
}

HRESULT SqliteWorkspace::Connect() {
  if (database_.IsOpen()) return S_FALSE;
  database_.OnRollback(
      [this](bool wholeTransaction, uint64_t since) { NoteRollback(wholeTransaction, since); });
  database_.OnSavepoint([this] { return nextPutBack_; });
  // The writes that may still be refused open before the work are denied steps within it.
  database_.OnAtomicWork([] { return RefusableWrite::OpenEpoch(); });
  database_.OnCommit([this] {
    if (batchNoted_) [[unlikely]]
      ForgetBatchNotes();
    putBacks_.clear();
    inserted_.clear();
    tablesNamed_.clear();
    database_.ForgetGivenIds();
    database_.AfterCommit();
    locks_.Settle();
  });
  const HRESULT result = [&] {
    RETURN_IF_FAILED(database_.Open(Path(), BusyTimeout()));
    // Ids that could not be kept from being given again, as the disk was full or the file closed:
    // their sequences are raised now, or else before the next write, which that failure then fails.
    if (FAILED(database_.RaiseUnraisedIds())) SetErrorInfo(0, nullptr);
    EditJournal::KeepGivenIds(database_, std::exchange(givenAtDisconnection_, {}));
    RETURN_IF_FAILED(locks_.Open(Path(), database_.IsReadOnly()));
    RETURN_IF_FAILED(InitializeCatalog());
    RETURN_IF_FAILED(RetireRelationshipClassesChangedMeanwhile());
    if (Registries().tables.All().empty()) {
      relatedToRetired_.clear();
    } else {
      RETURN_IF_FAILED(RetireTablesChangedMeanwhile());
    }
    // Tables, relationship classes and feature datasets that stayed open over a disconnection have
    // lost their locks.
    return ReacquireSchemaLocks();
  }();
  if (FAILED(result)) Disconnect();
  return result;
}

HRESULT SqliteWorkspace::Disconnect() {
  // An edit session still open ends unsaved, as a stop without saving ends it: its classes let go
  // of the rows that it stored, which they would otherwise write once connected again.
  if (journal_) StopEditing(VARIANT_FALSE);
  // So does a transaction of the caller's, taken back as its abort takes it back: the classes let
  // go of the rows stored in it, which they too would write once connected again, and the ids
  // given in it are not given out again.
  const bool takesBack = database_.InTransaction();
  // Outside a transaction, what classes in update mode keep pending was stored for good: it is
  // written before the connection closes, as a commit writes it, since a class let go of while
  // disconnected could write it nowhere. A disconnection that can't write it is refused, and the
  // rows stay pending.
  if (!takesBack && database_.IsOpen()) RETURN_IF_FAILED(FlushPendingRows());
  if (takesBack) EditJournal::ReadGivenIds(database_, givenAtDisconnection_);
  // Taken back before the records are kept, so that they are the file's: the rollback puts back
  // in memory too what the transaction changed of a class. Should it fail, the close takes the
  // transaction back, and a class whose records it changed is retired at the reconnection.
  const HRESULT rolledBack = takesBack ? database_.Rollback() : S_FALSE;
  // The classes let go of the rows stored in the transaction while the connection is open, so
  // that a row the caller holds reads what storage holds again. After a failed rollback storage
  // still holds the transaction's values, and only the close takes them back.
  if (takesBack && SUCCEEDED(rolledBack)) ForgetRowsOfRollback();
  if (database_.IsOpen()) KeepStoredRecordsOfOpenTables();
  const HRESULT closed = CloseConnection();
  if (takesBack && FAILED(rolledBack)) ForgetRowsOfRollback();
  return closed;
}

// Without a connection a class holds no schema lock, and another connection may have changed its
// table or deleted it and made another of its name. A class that no longer describes its table
// would write its rows' values to columns that mean something else now, or over rows of another
// table that have their ids: it answers that it is deleted, as after a deletion, and opening it
// again gives the table as it is.
//
// What was kept of each table, and the names of the classes of the relationship classes retired,
// go only once every retirement is done: a reconnection that fails before, as one whose read of the
// system tables fails, leaves them all for the next one, which would otherwise find a table that it
// compared kept as it is now, and leave it open.
HRESULT SqliteWorkspace::RetireTablesChangedMeanwhile() {
  struct Changed {
    ITablePtr table;
    String name;
    IUnknownPtr parent;
  };
  std::vector<Changed> changed;
  std::vector<std::pair<String, Changed>> matching;
  std::vector<SqliteTable*> compared;  // held by `changed` and `matching`
  for (const auto& [name, table] : Registries().tables.All()) {
    SqliteTable* const open = ImplementationOf<SqliteTable>(table);
    if (!open || !open->Identity().exists) continue;
    bool matches = false;
    RETURN_IF_FAILED(open->MatchesStoredTable(matches));
    compared.push_back(open);
    Changed each{table, open->Identity().name, IUnknownPtr(open->Parent())};
    if (matches) {
      matching.emplace_back(name, std::move(each));
      continue;
    }
    // The table of an attributed relationship class takes the class along, and so the classes it
    // relates, as when the class itself changed. Kept with the others: once the table is retired,
    // no later reconnection compares it again to find them.
    const IRelationshipClassPtr relationshipClass(table);
    if (FdbRelationshipClass* const owner =
            ImplementationOf<FdbRelationshipClass>(relationshipClass)) {
      relatedToRetired_.push_back(TextOf(owner, &FdbRelationshipClass::get_OriginClassName));
      relatedToRetired_.push_back(TextOf(owner, &FdbRelationshipClass::get_DestinationClassName));
    }
    changed.push_back(std::move(each));
  }
  for (auto& [name, each] : matching) {
    const auto isRelated = [&name](const String& relatedName) {
      return EqualsNoCase(relatedName, name);
    };
    if (std::ranges::any_of(relatedToRetired_, isRelated)) changed.push_back(std::move(each));
  }
  for (const auto& [table, name, parent] : changed) {
    RETURN_IF_FAILED(IDatasetImplPtr(table)->DeleteInMemoryInstance());
    // One that a feature dataset opened is registered still, and the dataset would hand it out.
    BString qualified;
    if (SUCCEEDED(GetFullyQualifiedName(name, &qualified))) UnregisterTable(qualified);
    if (FdbDataset* const dataset = ImplementationOf<FdbDataset>(parent)) {
      dataset->LetGoOfRetiredClass(IObjectClassPtr(table));
    }
  }
  for (SqliteTable* const open : compared) open->ForgetStoredRecords();
  relatedToRetired_.clear();
  return S_OK;
}

// A class reads what the system tables say of it when it opens, and without a connection it holds
// no schema lock that keeps another connection from changing that either.
void SqliteWorkspace::KeepStoredRecordsOfOpenTables() {
  for (const auto& [name, table] : Registries().tables.All()) {
    SqliteTable* const open = ImplementationOf<SqliteTable>(table);
    if (open && open->Identity().exists) open->KeepStoredRecords();
  }
  // So does a relationship class read its definition: another connection may make it composite,
  // or change its notification or its keys, and a class that holds the definition as it was would
  // handle the related rows by the wrong rule.
  // Those kept at an earlier disconnection, which no reconnection has compared yet, stay.
  for (const auto& [name, relationshipClass] : Registries().relationshipClasses.All()) {
    const auto isKept = [&name](const auto& kept) { return EqualsNoCase(kept.first, name); };
    if (std::ranges::any_of(relationshipRecordsAtDisconnection_, isKept)) continue;
    std::string records;
    if (SUCCEEDED(ReadStoredRecords(relationshipClass, records))) {
      relationshipRecordsAtDisconnection_.emplace_back(name, std::move(records));
    }
  }
}

// The classes that it relates hold it among their relationship classes, and worked out from its
// definition what their rows ask for: they are retired with it, and open again with the new one.
// What was kept of a class goes once it has been compared: a reconnection that fails before leaves
// it for the next one.
HRESULT SqliteWorkspace::RetireRelationshipClassesChangedMeanwhile() {
  auto& kept = relationshipRecordsAtDisconnection_;
  while (!kept.empty()) {
    const auto& [name, records] = kept.back();
    const IRelationshipClassPtr held(Registries().relationshipClasses.Peek(name));
    FdbRelationshipClass* const open = ImplementationOf<FdbRelationshipClass>(held);
    if (open && !FlagOf(open, &FdbRelationshipClass::get_IsDeleted)) {
      std::string now;
      RETURN_IF_FAILED(ReadStoredRecords(held, now));
      if (now != records) {
        relatedToRetired_.push_back(TextOf(open, &FdbRelationshipClass::get_OriginClassName));
        relatedToRetired_.push_back(TextOf(open, &FdbRelationshipClass::get_DestinationClassName));
        RETURN_IF_FAILED(open->DeleteInMemoryInstance());
        UnregisterRelationshipClass(name);
      }
    }
    kept.pop_back();
  }
  return S_OK;
}

namespace {

/// What the system tables say of one relationship class. Each statement takes the class's id as
/// ?1 and its catalog item's id as ?2, as many of them as it names.
constexpr std::string_view kRelationshipCatalogRecords[] = {
    "SELECT Name, Definition FROM KIV_Items WHERE UUID = ?2",
    "SELECT OriginID, DestID, Type, Attributes FROM KIV_ItemRelationships "
    "WHERE OriginID = ?2 OR DestID = ?2 ORDER BY ObjectID",
};
/// The older tables keep the rules apart from the record, under the class's id.
constexpr std::string_view kRelationshipOlderRecords[] = {
    "SELECT * FROM KIV_RelClasses WHERE ID = ?1",
    "SELECT v.*, r.* FROM KIV_ValidRules v JOIN KIV_RelRules r ON r.RuleID = v.ID "
    "WHERE v.ClassID = ?1 ORDER BY v.ID",
};

}  // namespace

HRESULT SqliteWorkspace::ReadStoredRecords(IRelationshipClass* relationshipClass,
                                           std::string& records) {
  records.clear();
  FdbRelationshipClass* const open = ImplementationOf<FdbRelationshipClass>(relationshipClass);
  if (!open) return E_INVALIDARG;
  int32_t id = -1;
  GUID catalogId{};
  RETURN_IF_FAILED(open->get_RelationshipClassID(&id));
  RETURN_IF_FAILED(open->get_CatalogID(&catalogId));
  const std::string catalogText = ToUtf8(GuidToText(catalogId));
  const bool inCatalog = FlagOf(this, &SqliteWorkspace::get_CatalogSchemaSupported);
  for (const std::string_view sql :
       inCatalog ? std::span<const std::string_view>(kRelationshipCatalogRecords)
                 : std::span<const std::string_view>(kRelationshipOlderRecords)) {
    RETURN_IF_FAILED(database_.AppendRowsAsText(sql, {id, catalogText}, records));
  }
  return S_OK;
}

HRESULT SqliteWorkspace::CloseConnection() {
  if (!database_.IsOpen()) return S_FALSE;
  FreeDatasetExtensions();
  FreeWorkspaceExtensions();
  DehydrateKIVCatalog();
  // An edit session that is still open ends unsaved.
  database_.SetJournal(nullptr);
  journal_.reset();
  journalTables_ = {};  // the temporary tables go with the connection
  database_.NoteTriggeredDeletions(nullptr);
  const HRESULT flushed = database_.Flush();
  database_.Close();
  database_.ForgetGivenIds();  // a disconnection that took them back has read them
  locks_.Close();
  keysets_ = {};  // the keyset table went with the connection
  return flushed;
}

HRESULT SqliteWorkspace::get_IsConnected(VARIANT_BOOL* connected) {
  return Answer(connected, database_.IsOpen());
}

HRESULT SqliteWorkspace::IsConnectedAs(IPropertySet* properties, VARIANT_BOOL* same) {
  if (!properties) return E_POINTER;
  std::error_code ignored;
  return Answer(same, std::filesystem::equivalent(NativePath(DatabasePathOf(properties)),
                                                  NativePath(Path()), ignored));
}

// ---- What it is

HRESULT SqliteWorkspace::get_Name(BSTR* name) {
  return Answer(name, FileSystemPath(Path()).GetBaseName());
}

HRESULT SqliteWorkspace::get_Category(BSTR* category) { return Answer(category, kDescription); }

HRESULT SqliteWorkspace::get_WorkspaceDescription(BSTR* description) {
  return Answer(description, kDescription);
}

HRESULT SqliteWorkspace::get_Type(qeltWorkspaceType* type) {
  return Answer(type, qeltLocalDatabaseWorkspace);
}

HRESULT SqliteWorkspace::get_StorageKind(int32_t* kind) { return Answer(kind, kMobileStorageKind); }
HRESULT SqliteWorkspace::IsDirectory(VARIANT_BOOL* isDirectory) {
  return Answer(isDirectory, false);
}

HRESULT SqliteWorkspace::Exists(VARIANT_BOOL* exists) {
  return Answer(exists, FileSystemUtil::FileExists(Path()));
}

// An open database must keep its name: its log is found by it.
HRESULT SqliteWorkspace::Rename(TextView) {
  return FdaCoreUtil::ChainError(kErrorObjectInUse, IDataset::kId, Path());
}

HRESULT SqliteWorkspace::get_ConnectedDatabase(BSTR* database) { return Answer(database, u""); }
HRESULT SqliteWorkspace::get_ConnectedUser(BSTR* user) { return Answer(user, u""); }
HRESULT SqliteWorkspace::get_ConnectionDBMS(int32_t* code) { return Answer(code, kDbmsCodeSqlite); }

HRESULT SqliteWorkspace::ConnectedAsDBA(VARIANT_BOOL* isAdministrator) {
  return Answer(isAdministrator, true);
}

HRESULT SqliteWorkspace::SupportsContingentValues(VARIANT_BOOL* supported) {
  return Answer(supported, KivCatalogUtil::IsCatalogSchema(static_cast<IWorkspace*>(this)));
}

HRESULT SqliteWorkspace::get_UseGenericCursors(VARIANT_BOOL* use) { return Answer(use, true); }

HRESULT SqliteWorkspace::get_Property(qeltWorkspacePropertyGroupType group, int32_t type,
                                      IWorkspaceProperty** property) {
  RETURN_IF_FAILED(ClearOut(property));
  RETURN_IF_FAILED(CreateObject(kWorkspacePropertyClass, property));
  const Variant value = ValueOfProperty(group, type);
  (*property)->put_IsReadOnly(VARIANT_TRUE);
  (*property)->put_IsSupported(ToVariantBool(!value.IsEmpty()));
  (*property)->put_PropertyValue(value);
  return value.IsEmpty() ? S_FALSE : S_OK;
}

HRESULT SqliteWorkspace::put_Property(qeltWorkspacePropertyGroupType, int32_t,
                                      IWorkspaceProperty*) {
  return FdaCoreUtil::ChainError(kErrorNotSupported, IWorkspaceProperties::kId);
}

// ---- What it does not hold: logical networks and rasters

HRESULT SqliteWorkspace::IsNetworkTable(TextView, VARIANT_BOOL* isNetworkTable) {
  return Answer(isNetworkTable, false);
}

HRESULT SqliteWorkspace::CreateRasterCatalogFromElement(IDataElement*, TextView, VARIANT_BOOL,
                                                        IDataset** catalog) {
  ClearOut(catalog);
  return FdaCoreUtil::ChainError(kErrorNotSupported, IManageWorkspaceContents::kId);
}

}  // namespace morvath::sqlite
