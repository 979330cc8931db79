// Creating, opening, copying and closing a database file.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "morvath/platform/os/descriptor.h"
#include "morvath/platform/os/file_error.h"
#include "morvath/platform/os/file_system_path.h"
#include "morvath/platform/os/file_system_util.h"
#include "morvath/platform/sqlite/connection.h"
#include "morvath/platform/sqlite/statement_stops.h"

namespace morvath::sqlite {
namespace {

/// Ends the name of a file that is still being made.
constexpr char16_t kDraftExtension[] = u"draft";

/// The file's own schema is not trusted, and a misspelt name in double quotes is no text.
constexpr std::pair<int, int> kSwitches[] = {
    {SQLITE_DBCONFIG_DEFENSIVE, 1},
    {SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0},
    {SQLITE_DBCONFIG_DQS_DML, 0},
    {SQLITE_DBCONFIG_DQS_DDL, 0},
};

constexpr const char* kSettings[] = {
    "PRAGMA synchronous = FULL",
    "PRAGMA case_sensitive_like = ON",
    "PRAGMA cache_size = -32768",
    "PRAGMA journal_size_limit = 67108864",
    // The journal of an edit session grows with the session: it belongs in files, not in memory,
    // but with a cache as large as the database's own, so that the pages of the rows that a session
    // copies are not written out and read back again at every step.
    "PRAGMA temp_store = FILE",
    "PRAGMA temp.cache_size = -32768",
};

using enum ConnectionFailure::Kind;

HRESULT FailOnFile(const ConnectionTerms& terms, ConnectionFailure::Kind kind, TextView path,
                   const char* why) {
  return terms.Report({.kind = kind, .path = path, .reason = why});
}

HRESULT FailWithErrno(const ConnectionTerms& terms, TextView path) {
  const int error = errno;
  const ConnectionFailure::Kind kind = error == EEXIST                     ? kNameTaken
                                       : error == ENOENT                   ? kFileNotFound
                                       : error == EACCES || error == EROFS ? kNoPermission
                                                                           : kFileIO;
  return FailOnFile(terms, kind, path, std::strerror(error));
}

HRESULT CreateEmptyFile(const ConnectionTerms& terms, TextView path) {
  const Descriptor file(
      ::open(NativePath(path).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
  return file ? S_OK : FailWithErrno(terms, path);
}

/// A new empty file beside `path`, hidden, to be given that name once it is whole. A name that is
/// taken is refused before anything is made.
HRESULT CreateEmptyDraft(const ConnectionTerms& terms, TextView path, String& draft) {
  struct stat status {};
  if (::lstat(NativePath(path).c_str(), &status) == 0) {
    errno = EEXIST;
    return FailWithErrno(terms, path);
  }
  const FileSystemPath target(path);
  draft = FileSystemUtil::GenerateFileName(target.GetPath(), u"." + target.GetFile() + u"-",
                                           kDraftExtension);
  return CreateEmptyFile(terms, draft);
}

/// SQLite gives some names a meaning of their own, such as ":memory:" and "file:...".
std::string PlainFileName(TextView path) {
  const std::string name = NativePath(path);
  return name.starts_with('/') ? name : "./" + name;
}

/// Whether nobody can change the file, and no log waits to be folded into it.
bool IsFrozen(const std::string& name) {
  if (::access(name.c_str(), W_OK) == 0) return false;
  const bool readOnlyMedium = errno == EROFS;
  struct stat status {};
  const bool writeProtected = ::stat(name.c_str(), &status) == 0 && (status.st_mode & 0222) == 0;
  return (readOnlyMedium || writeProtected) && ::access((name + "-wal").c_str(), F_OK) != 0;
}

/// A frozen file is read without the log's files, which its folder may not take, and which would
/// inherit its mode and so bar writers later.
std::string UriOf(const std::string& name) {
  std::string uri = name.starts_with('/') ? "file://" : "file:";
  for (const char c : name) {
    uri += c == '%' ? "%25" : c == '?' ? "%3F" : c == '#' ? "%23" : std::string(1, c);
  }
  return IsFrozen(name) ? uri + "?immutable=1" : uri;
}

}  // namespace

HRESULT Connection::Connect(TextView path, std::chrono::milliseconds busyTimeout, Access access) {
  Close();
  path_ = path;
  if (::access(NativePath(path).c_str(), R_OK) != 0) return FailWithErrno(terms_, path);

  constexpr int kFlags = SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_EXRESCODE;
  const int flags =
      kFlags | (access == Access::kReadOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE);
  int code = sqlite3_open_v2(UriOf(PlainFileName(path)).c_str(), &connection_, flags, nullptr);
  for (const auto& [option, value] : kSwitches) {
    if (code == SQLITE_OK) code = sqlite3_db_config(connection_, option, value, nullptr);
  }
  // The defensive switch forbids a connection to turn its journal off.
  if (code == SQLITE_OK && !terms_.KeepsJournal()) {
    code = sqlite3_db_config(connection_, SQLITE_DBCONFIG_DEFENSIVE, 0, nullptr);
  }
  if (code == SQLITE_OK) code = terms_.AddFunctions(connection_);
  if (code != SQLITE_OK) return Fail(code);
  busyTimeout_ = busyTimeout;
  sqlite3_busy_timeout(connection_, static_cast<int>(busyTimeout_.count()));
  sqlite3_set_authorizer(connection_, NoteTableUse, this);
  WatchForStops(connection_);
  return S_OK;
}

HRESULT Connection::Configure() {
  for (const char* setting : kSettings) RETURN_IF_FAILED(RunOnce(setting));
  if (IsReadOnly()) return S_OK;
  return RunOnce(terms_.KeepsJournal() ? "PRAGMA journal_mode = WAL" : "PRAGMA journal_mode = OFF");
}

HRESULT Connection::CreateDraft(TextView path, String& draft,
                                std::chrono::milliseconds busyTimeout) {
  RETURN_IF_FAILED(CreateEmptyDraft(terms_, path, draft));
  const HRESULT result = [&] {
    RETURN_IF_FAILED(Connect(draft, busyTimeout));
    RETURN_IF_FAILED(RunOnce("PRAGMA application_id = " + std::to_string(terms_.ApplicationId())));
    // The draft keeps the rollback journal: once its transaction is committed the file holds all of
    // it, with no log that would keep the draft's name. The published file takes the log on
    // opening.
    for (const char* setting : kSettings) RETURN_IF_FAILED(RunOnce(setting));
    return S_OK;
  }();
  if (FAILED(result)) {
    Close();
    ::unlink(NativePath(draft).c_str());
  }
  return result;
}

HRESULT Connection::Publish(const ConnectionTerms& terms, TextView draft, TextView path) {
  if (!FileSystemUtil::RenameFile(draft, path)) {
    const FileError error = FileSystemUtil::GetError();
    ::unlink(NativePath(draft).c_str());
    return FailOnFile(terms, error == kFileExists ? kNameTaken : kFileIO, path,
                      error == kFileExists ? "a file of that name was made meanwhile"
                                           : "the new file could not be given its name");
  }
  FileSystemUtil::FlushFolder(FileSystemPath(path).GetPath());
  return S_OK;
}

HRESULT Connection::Open(TextView path, std::chrono::milliseconds busyTimeout) {
  const HRESULT result = [&] {
    RETURN_IF_FAILED(Connect(path, busyTimeout));
    int64_t applicationId = 0;
    RETURN_IF_FAILED(QueryInteger("PRAGMA application_id", applicationId));
    if (applicationId == terms_.ApplicationId()) return Configure();
    return FailOnFile(terms_, kForeignFile, path, "the file was not made for these terms");
  }();
  if (FAILED(result)) Close();
  return result;
}

HRESULT Connection::OpenAsItStands(TextView path, Access access,
                                   std::chrono::milliseconds busyTimeout) {
  const HRESULT result = [&] {
    RETURN_IF_FAILED(Connect(path, busyTimeout, access));
    // SQLite reads the file only when it is first asked something.
    return RunOnce("SELECT count(*) FROM sqlite_schema");
  }();
  if (FAILED(result)) Close();
  return result;
}

void Connection::Close() {
  if (!connection_) return;
  WriteHeld();
  // SQLite keeps the connection until its last statement is gone; it must hold no lock meanwhile.
  for (auto* lent = sqlite3_next_stmt(connection_, nullptr); lent;
       lent = sqlite3_next_stmt(connection_, lent)) {
    sqlite3_reset(lent);
  }
  rowWatch_.Stop();
  rowWatch_.KeepTriggered(nullptr, false);
  rowWatch_.NoteTriggeredDeletions(nullptr, false);
  onTriggeredRows_ = nullptr;
  onTriggeredDeletions_ = nullptr;
  onSchemaAtBegin_ = nullptr;
  changesBeforeTriggeredRows_.reset();
  if (guardedWrite_) EndGuardOfUnfinishedWrite();
  ForgetSchemaAtFirstWrite();
  const bool rollsBack = EngineInTransaction();
  if (rollsBack) sqlite3_exec(connection_, "ROLLBACK", nullptr, nullptr, nullptr);
  keptSavepoints_.clear();
  writeGuard_ = {};
  idleBySql_.clear();
  idle_.clear();
  sqlite3_close_v2(std::exchange(connection_, nullptr));
  ++localSchemaChanges_;
  ++ownSchemaChanges_;  // the file opened next may be another
  NoteBatchLost();
  batchOpen_ = transactionLost_ = false;
  // A step of the batch ends with it; its owner learns so as it ends the step.
  if (batchStepOpen_) EndBatchStepHere();
  if (rollsBack) NoteRollback(true);
}

bool Connection::IsReadOnly() const {
  return connection_ && sqlite3_db_readonly(connection_, "main") == 1;
}

HRESULT Connection::CheckOpen() const { return connection_ ? S_OK : Fail(SQLITE_MISUSE); }

HRESULT Connection::CopyTo(TextView path) {
  Statement copy;
  RETURN_IF_FAILED(Prepare("VACUUM INTO ?", copy));
  // The copy is written as a draft, so that a process that dies meanwhile leaves no part of one
  // under the name.
  String draft;
  RETURN_IF_FAILED(CreateEmptyDraft(terms_, path, draft));
  const std::string name = PlainFileName(draft);
  copy.BindText(1, name);
  HRESULT result = copy.Run();
  // SQLite leaves it to the caller to bring such a copy to the disk.
  if (SUCCEEDED(result)) {
    const Descriptor file(::open(name.c_str(), O_RDONLY | O_CLOEXEC));
    if (!file || ::fsync(file.Get()) != 0) result = FailWithErrno(terms_, path);
  }
  if (FAILED(result)) {
    ::unlink(name.c_str());
    return result;
  }
  return Publish(terms_, draft, path);
}

}  // namespace morvath::sqlite
