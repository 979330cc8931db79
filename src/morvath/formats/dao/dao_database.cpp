/*
 * Opens, creates, compacts, renames and deletes databases, and runs queries and table changes on
 * an open one. An engine hands out workspaces and databases, and a database hands out record sets
 * and tables, each fetched into a wrapper the caller passes in. Table work gets the collection of
 * definitions afresh for each call. Deleting and renaming go to the file system instead of the
 * engine, and their file errors are turned into the HRESULTs that callers of the other operations
 * already handle.
 */
#include "morvath/formats/dao/dao_database.h"

#include <filesystem>

#include "morvath/model/errors/data_access.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/platform/os/file_system_path.h"
#include "morvath/platform/os/file_system_util.h"

namespace morvath {
namespace {

namespace fs = std::filesystem;

constexpr int32_t kUseJet = 2;

HRESULT ResultOfFileError(FileError error) {
  return error == kFileAccessDenied ? kErrorDaoNoPermission : E_FAIL;
}

/// Files go one by one, so that one that is in use is noticed.
HRESULT DeleteFolder(const fs::path& folder) {
  // Stops at the first file that can't be deleted, and those before it are already gone by then.
  std::error_code error;
  if (!fs::exists(folder, error)) return E_FAIL;
  for (fs::recursive_directory_iterator entry(folder, error), end; !error && entry != end;
       entry.increment(error)) {
    // `symlink_status` doesn't follow a link, so a link isn't taken for a file here, and
    // `remove_all` below removes the link itself, not its target.
    const bool isFile = fs::is_regular_file(entry->symlink_status(error));
    if (isFile && !FileSystemUtil::DeleteFileW(FromUtf8(entry->path().native()))) {
      const FileError cause = FileSystemUtil::GetError();
      return cause == kFileSharingViolation ? kErrorDaoFileInUse : ResultOfFileError(cause);
    }
  }
  fs::remove_all(folder, error);
  return error ? ResultOfFileError(FileErrorFromErrno(error.value())) : S_OK;
}

/// False when either size can't be had.
bool LacksRoomFor(TextView source, TextView destination) {
  std::error_code noSize;
  std::error_code noSpace;
  const uintmax_t size = fs::file_size(ToUtf8(source), noSize);
  // A bare file name has no parent folder to ask about until it is made absolute.
  const fs::path folder = fs::absolute(ToUtf8(destination), noSpace).parent_path();
  const uintmax_t free = fs::space(folder, noSpace).free;
  // Equal counts as too little: a source of 4096 bytes with 4096 bytes free lacks room.
  return !noSize && !noSpace && free <= size;
}

}  // namespace

HRESULT DaoDatabase::OpenRecordset(DaoRecordset& records, TextView source, int32_t type,
                                   int32_t options, int32_t lockEdits) {
  if (source.IsNull()) return E_UNEXPECTED;
  return Fetch(records, &DAODatabase::OpenRecordset, source, DaoVariant::Option(type),
               DaoVariant::Option(options), DaoVariant::Option(lockEdits));
}

HRESULT DaoDatabase::Execute(TextView sql, int32_t options) {
  // Null text is refused only when there is an object, so that a missing object is still answered
  // with E_UNEXPECTED by `Call`. The checks below that put `object_` first keep the same order.
  if (object_ && sql.IsNull()) return E_INVALIDARG;
  return Call(&DAODatabase::Execute, sql, DaoVariant::Option(options));
}

HRESULT DaoDatabase::Refresh() {
  return With(&DAODatabase::get_TableDefs, [](DAOTableDefs& tables) { return tables.Refresh(); });
}

HRESULT DaoDatabase::GetNumTables(int32_t* count) const {
  RETURN_IF_FAILED(ClearOut(count));
  return With(&DAODatabase::get_TableDefs, [&](DAOTableDefs& tables) {
    // The collection counts in 16 bits, so the number is read into its own variable and widened
    // for the caller.
    int16_t counted = 0;
    RETURN_IF_FAILED(tables.get_Count(&counted));
    return Answer(count, counted);
  });
}

HRESULT DaoDatabase::get_Table(const DaoVariant& item, DaoTable& table) const {
  return FetchItem(&DAODatabase::get_TableDefs, item, table);
}

// Any failure reads as absence, a missing database object included.
bool DaoDatabase::TableExists(TextView name) const {
  DaoTable table;
  return SUCCEEDED(get_Table(name, table));
}

HRESULT DaoDatabase::CreateTable(DaoTable& table, TextView name) {
  const DaoVariant missing;
  return Fetch(table, &DAODatabase::CreateTableDef, DaoVariant(name), missing, missing, missing);
}

HRESULT DaoDatabase::AddTable(const DaoTable& table) {
  return With(&DAODatabase::get_TableDefs,
              [&](DAOTableDefs& tables) { return tables.Append(table.Get()); });
}

HRESULT DaoDatabase::DeleteTable(TextView name) {
  return With(&DAODatabase::get_TableDefs,
              [&](DAOTableDefs& tables) { return tables.Delete(name); });
}

HRESULT DaoWorkspace::OpenDatabase(DaoDatabase& database, TextView file, bool exclusive,
                                   bool readOnly) {
  if (object_ && file.IsNull()) return E_INVALIDARG;
  return Fetch(database, &DAOWorkspace::OpenDatabase, file, Variant(exclusive), Variant(readOnly),
               DaoVariant());
}

HRESULT DaoWorkspace::CreateDatabase(DaoDatabase& database, TextView file, TextView locale) {
  if (object_ && (file.IsNull() || locale.IsNull())) return E_INVALIDARG;
  return Fetch(database, &DAOWorkspace::CreateDatabase, file, locale, DaoVariant());
}

DaoEngine::DaoEngine() {
  // The HRESULT itself is thrown, so a handler for std::exception won't catch it.
  if (const HRESULT answer = CreateObject(kDaoEngineClass, &object_); FAILED(answer)) throw answer;
}

HRESULT DaoEngine::OpenDatabase(DaoDatabase& database, TextView file, bool exclusive,
                                bool readOnly) {
  if (object_ && file.IsNull()) return E_INVALIDARG;
  return Fetch(database, &_DAODBEngine::OpenDatabase, file, Variant(exclusive), Variant(readOnly),
               DaoVariant());
}

// Goes through the default workspace, whose `CreateDatabase` does the null checks on the file and
// the locale.
HRESULT DaoEngine::CreateDatabase(DaoDatabase& database, TextView file, TextView locale) {
  DaoWorkspace workspace;
  RETURN_IF_FAILED(GetDefaultWorkspace(workspace));
  return workspace.CreateDatabase(database, file, locale);
}

HRESULT DaoEngine::CreateWorkspace(DaoWorkspace& workspace, TextView name, TextView user,
                                   TextView password) {
  if (object_ && name.IsNull()) return E_INVALIDARG;
  return Fetch(workspace, &_DAODBEngine::CreateWorkspace, name, user, password, Variant(kUseJet));
}

HRESULT DaoEngine::GetDefaultWorkspace(DaoWorkspace& workspace) const {
  RETURN_IF_FAILED(FetchItem(&_DAODBEngine::get_Workspaces, 0, workspace));
  // A fetch that succeeds without handing out an object would otherwise pass for a usable
  // workspace.
  return workspace.Get() ? S_OK : E_UNEXPECTED;
}

HRESULT DaoEngine::DeleteDatabase(TextView path, bool isFolder) {
  if (!object_) return E_UNEXPECTED;
  // A C path ends at its first null character, so with one inside, a shorter path than the one
  // given could be deleted.
  if (path.empty() || Contains(path, u'\0')) return E_INVALIDARG;

  if (isFolder) {
    RETURN_IF_FAILED(DeleteFolder(ToUtf8(path)));
  } else if (!FileSystemUtil::DeleteFileW(path)) {
    return ResultOfFileError(FileSystemUtil::GetError());
  }
  // The database is gone by now, so the result is ignored: a lock file that doesn't exist must not
  // turn the deletion into a failure.
  FileSystemUtil::DeleteFileW(FileSystemPath(path).Sibling(u"ldb"));
  return S_OK;
}

HRESULT DaoEngine::RenameDatabase(TextView oldPath, TextView newPath) {
  if (!object_) return E_UNEXPECTED;
  if (oldPath.IsNull() || newPath.IsNull()) return E_INVALIDARG;
  if (FileSystemUtil::RenameFile(oldPath, newPath)) return S_OK;
  return ResultOfFileError(FileSystemUtil::GetError());
}

HRESULT DaoEngine::CompactDatabase(TextView source, TextView destination, TextView locale) {
  if (!object_) return E_UNEXPECTED;
  if (source.IsNull() || destination.IsNull()) return E_INVALIDARG;
  // Checked before the engine starts to write the copy. When the sizes can't be had, the engine is
  // left to try.
  if (LacksRoomFor(source, destination)) return kErrorDaoDiskFull;
  return object_->CompactDatabase(source, destination, DaoVariant(locale), DaoVariant(),
                                  DaoVariant());
}

}  // namespace morvath
