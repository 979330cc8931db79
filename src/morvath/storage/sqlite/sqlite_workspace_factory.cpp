/*
 * Finds, makes, opens, copies and moves workspaces that are SQLite files, and answers with a
 * workspace or just its name. The ways of opening by file or by string become a property set and
 * meet in Open. Creating, opening and naming share SetUpWorkspace, which builds an unconnected
 * object around an absolute path; what the caller does next decides whether the file is made,
 * connected to or merely named. Questions about a folder go through one search that tries its
 * candidates in turn. Class ids are registered when the module's statics are initialised, and the
 * id given to the constructor is the state a factory keeps.
 */
#include "morvath/storage/sqlite/sqlite_workspace_factory.h"

#include <filesystem>

#include "morvath/core/connections/connect_string.h"
#include "morvath/core/errors/chain_error.h"
#include "morvath/core/values/cloning.h"
#include "morvath/core/values/lists.h"
#include "morvath/core/values/property_sets.h"
#include "morvath/core/values/uids.h"
#include "morvath/model/errors/general.h"
#include "morvath/model/naming/name.h"
#include "morvath/model/naming/workspace_name.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/platform/com/error_info.h"
#include "morvath/platform/os/directory_cursor.h"
#include "morvath/platform/os/entry_names.h"
#include "morvath/platform/os/file_error.h"
#include "morvath/platform/os/file_system_path.h"
#include "morvath/platform/os/file_system_util.h"
#include "morvath/storage/sqlite/connection_properties.h"
#include "morvath/storage/sqlite/sqlite_workspace.h"

namespace morvath::sqlite {
namespace {

HRESULT Refuse(HRESULT code, TextView why) {
  return FdaCoreUtil::ChainError(code, IWorkspaceFactory::kId, why);
}

/// So that a workspace's name opens it again from any working directory.
String AbsolutePath(TextView path) {
  // The error_code overload reports failure without throwing; the path then stays as given. With
  // /data as the working directory, a.db becomes /data/a.db, whether or not that file exists.
  std::error_code error;
  const std::string absolute = std::filesystem::absolute(ToUtf8(path), error);
  return error ? String(path) : FromUtf8(absolute);
}

bool IsWorkspaceFile(TextView path) {
  if (!FileSystemUtil::FileExists(path)) return false;
  Database database;
  if (SUCCEEDED(database.Open(path))) return true;
  // A file that won't open is an answer here, not a failure, so the error information the attempt
  // may have left on the thread is cleared.
  SetErrorInfo(0, nullptr);
  return false;
}

/// The path of the first workspace among the files, or in the folder; empty when there is none.
HRESULT FindWorkspaceFile(TextView folder, IStringArray* fileNames, String& path) {
  std::vector<String> names;
  RETURN_IF_FAILED(ReadAll(fileNames, names));
  // Only a null list means the folder itself. An empty list that isn't null finds nothing,
  // whatever the folder holds.
  if (!fileNames) {
    for (DirectoryCursor entry(folder, u"*"); entry.Next();) names.push_back(entry.GetName());
  }
  for (const String& name : names) {
    // A name that starts with a slash is taken whole; another is joined to the folder, so a.db in
    // /data is tried as /data/a.db.
    path = name.starts_with(u'/') ? name : (FileSystemPath(folder) / name).GetPathName();
    if (IsWorkspaceFile(path)) return S_OK;
  }
  // The path still holds the last candidate that failed, and callers take an empty path to mean
  // that none was found.
  path.clear();
  return S_OK;
}

HRESULT NameOfWorkspace(SqliteWorkspace& workspace, IWorkspaceName** workspaceName) {
  INamePtr name;
  RETURN_IF_FAILED(workspace.get_FullName(&name));
  return Answer(workspaceName, name);
}

// The name's own path wins, and the connection properties supply one only when it is empty. They
// are fetched in both cases, so a failure to get them fails the call even when the path is there.
HRESULT PathOfName(IWorkspaceName* name, String& path) {
  if (!name) return E_POINTER;
  BString given;
  RETURN_IF_FAILED(name->get_PathName(&given));
  IPropertySetPtr properties;
  RETURN_IF_FAILED(name->get_ConnectionProperties(&properties));
  path = given.empty() ? DatabasePathOf(properties) : String(given);
  return S_OK;
}

// Keeps the file's name and changes its folder: /a/x.db in /b gives /b/x.db.
FileSystemPath SameFileIn(TextView folder, TextView path) {
  return FileSystemPath(folder) / FileSystemPath(path).GetFile();
}

const auto kRegistered = RegisterClass<SqliteWorkspaceFactory>(
    kSqliteWorkspaceFactoryClass, {.progId = u"Morvath.SqliteWorkspaceFactory"});

/// The factory of file workspaces, whose files this module keeps: its tables keep the ids they
/// are given and refuse one that is taken, and its SQL takes the standard date literals.
class FileWorkspaceFactory final : public SqliteWorkspaceFactory {
 public:
  FileWorkspaceFactory() : SqliteWorkspaceFactory(kFileKIVWorkspaceFactoryClass) {}
};

// The id registered here must be the one the constructor passes on, so that an object made by this
// id also reports it from GetClassID.
const auto kFileRegistered = RegisterClass<FileWorkspaceFactory>(kFileKIVWorkspaceFactoryClass);

}  // namespace

HRESULT SqliteWorkspaceFactory::get_WorkspaceType(qeltWorkspaceType* type) {
  return Answer(type, qeltLocalDatabaseWorkspace);
}

HRESULT SqliteWorkspaceFactory::GetClassID(IUID** classId) {
  return Answer(classId, MakeUID(classId_));
}

HRESULT SqliteWorkspaceFactory::get_WorkspaceDescription(VARIANT_BOOL plural, BSTR* description) {
  return Answer(description, plural ? u"SQLite Workspaces" : u"SQLite Workspace");
}

// ---- Creating and opening

HRESULT SqliteWorkspaceFactory::SetUpWorkspace(TextView path, IPropertySet* properties,
                                               SqliteWorkspace** workspace) {
  if (path.empty()) return Refuse(E_INVALIDARG, u"No database file was named.");
  IPropertySetPtr own = MakePropertySet();
  // The properties are copied because the path entries are rewritten below, and the caller's set
  // must not change with them.
  if (properties) RETURN_IF_FAILED(CloneObject(properties, &own));
  if (!own) return REGDB_E_CLASSNOTREG;
  const String absolute = AbsolutePath(path);
  // Leaves the absolute path as the one that counts; an escaped path kept beside it could name
  // another file.
  RETURN_IF_FAILED(own->RemoveProperty(kEscapedPathProperty));
  RETURN_IF_FAILED(own->SetProperty(kDatabaseProperty, Variant(absolute)));

  auto made = MakeObject<SqliteWorkspace>();
  RETURN_IF_FAILED(made->put_ConnectionProperties(own));
  made->putref_WorkspaceFactory(this);
  made->put_PathName(absolute);
  made->put_BrowseName(FileSystemPath(absolute).GetBaseName());
  *workspace = made.Detach();
  return S_OK;
}

HRESULT SqliteWorkspaceFactory::Create(TextView parentDirectory, TextView name,
                                       IPropertySet* properties, IWorkspaceName** workspaceName) {
  RETURN_IF_FAILED(ClearOut(workspaceName));
  if (name.empty()) return Refuse(E_INVALIDARG, u"The new workspace has no name.");
  if (!FileSystemUtil::IsNameInFolder(name))
    return Refuse(E_INVALIDARG, u"The name of a new workspace must not leave its folder.");
  ComPtr<SqliteWorkspace> workspace;
  RETURN_IF_FAILED(SetUpWorkspace(FileSystemPath(parentDirectory) / name, properties, &workspace));
  // The workspace object is let go on return and only its name goes out, so a caller who wants to
  // work in it opens it through that name.
  RETURN_IF_FAILED(workspace->Create());
  return NameOfWorkspace(*workspace, workspaceName);
}

HRESULT SqliteWorkspaceFactory::Open(IPropertySet* properties, IWorkspace** workspace) {
  RETURN_IF_FAILED(ClearOut(workspace));
  if (!properties) return E_POINTER;
  ComPtr<SqliteWorkspace> opened;
  RETURN_IF_FAILED(SetUpWorkspace(DatabasePathOf(properties), properties, &opened));
  // The workspace is handed out only once connected; when connecting fails, the output stays
  // cleared.
  RETURN_IF_FAILED(opened->Connect());
  return Answer(workspace, opened);
}

HRESULT SqliteWorkspaceFactory::OpenFromFile(TextView path, IWorkspace** workspace) {
  return Open(MakePropertySet({{kDatabaseProperty, path}}), workspace);
}

HRESULT SqliteWorkspaceFactory::OpenFromString(TextView connection, IWorkspace** workspace) {
  // Cleared here as well as in Open, since parsing can fail before Open is reached.
  RETURN_IF_FAILED(ClearOut(workspace));
  IPropertySetPtr properties;
  RETURN_IF_FAILED(get_ConnectionProperties(connection, &properties));
  return Open(properties, workspace);
}

// ---- Files

HRESULT SqliteWorkspaceFactory::NameOfFile(TextView path, IWorkspaceName** workspaceName) {
  ComPtr<SqliteWorkspace> workspace;
  RETURN_IF_FAILED(SetUpWorkspace(path, nullptr, &workspace));
  return NameOfWorkspace(*workspace, workspaceName);
}

HRESULT SqliteWorkspaceFactory::IsWorkspace(TextView path, VARIANT_BOOL* isWorkspace) {
  return Answer(isWorkspace, IsWorkspaceFile(path));
}

HRESULT SqliteWorkspaceFactory::ContainsWorkspace(TextView parentDirectory, IStringArray* fileNames,
                                                  VARIANT_BOOL* contains) {
  RETURN_IF_FAILED(ClearOut(contains));
  String path;
  RETURN_IF_FAILED(FindWorkspaceFile(parentDirectory, fileNames, path));
  return Answer(contains, !path.empty());
}

HRESULT SqliteWorkspaceFactory::GetWorkspaceName(TextView parentDirectory, IStringArray* fileNames,
                                                 IWorkspaceName** workspaceName) {
  RETURN_IF_FAILED(ClearOut(workspaceName));
  String path;
  RETURN_IF_FAILED(FindWorkspaceFile(parentDirectory, fileNames, path));
  // S_FALSE passes a SUCCEEDED test, so callers must look for it, or for a null name, before using
  // the result.
  return path.empty() ? S_FALSE : NameOfFile(path, workspaceName);
}

HRESULT SqliteWorkspaceFactory::ReadConnectionPropertiesFromFile(TextView path,
                                                                 IPropertySet** properties) {
  RETURN_IF_FAILED(ClearOut(properties));
  // The temporary database only proves that the file opens, and is closed again before the answer
  // is made.
  RETURN_IF_FAILED(Database().Open(path));
  return Answer(properties, MakePropertySet({{kDatabaseProperty, AbsolutePath(path)}}));
}

HRESULT SqliteWorkspaceFactory::Copy(IWorkspaceName* source, TextView destinationFolder,
                                     IWorkspaceName** copy, VARIANT_BOOL* copied) {
  RETURN_IF_FAILED(ClearOut(copy, copied));
  String path;
  RETURN_IF_FAILED(PathOfName(source, path));
  const FileSystemPath target = SameFileIn(destinationFolder, path);
  Database database;
  RETURN_IF_FAILED(database.Open(path));
  RETURN_IF_FAILED(database.CopyTo(target));
  *copied = VARIANT_TRUE;
  // The copy exists by now, so copied stays true even if naming it fails.
  return NameOfFile(target, copy);
}

HRESULT SqliteWorkspaceFactory::Move(IWorkspaceName* source, TextView destinationFolder,
                                     VARIANT_BOOL* moved) {
  RETURN_IF_FAILED(ClearOut(moved));
  String path;
  RETURN_IF_FAILED(PathOfName(source, path));
  // The last connection to close folds the log into the file and removes it.
  RETURN_IF_FAILED(Database().Open(path));
  // With this connection closed, a log still beside the file, such as x.db-wal for x.db, means
  // another connection holds it. Renaming the file alone would part it from changes that are only
  // in the log.
  if (FileSystemUtil::FileExists(path + u"-wal")) return Refuse(kErrorObjectInUse, path);
  if (!FileSystemUtil::RenameFile(path, SameFileIn(destinationFolder, path))) {
    return Refuse(ToResult(FileSystemUtil::GetError()), path + u" could not be moved.");
  }
  return Answer(moved, true);
}

// ---- Connection strings

HRESULT SqliteWorkspaceFactory::get_ConnectionString(IPropertySet* properties, BSTR* connection) {
  RETURN_IF_FAILED(ClearOut(connection));
  if (!properties) return E_POINTER;
  std::vector<NamedValue> pairs;
  RETURN_IF_FAILED(ReadAll(properties, pairs));
  String text;
  for (const auto& [key, value] : pairs) {
    // One value that can't be written refuses the whole string, as leaving it out would describe a
    // different connection. Credentials are removed only afterwards, so they can cause a refusal
    // too.
    if (!AppendConnectPair(text, key, value.AsString())) {
      return Refuse(E_INVALIDARG, key + u" has a value that no connection string can hold.");
    }
  }
  // The module has no use for credentials, so it repeats none.
  String withoutCredentials;
  RemoveCredentialsFromConnectString(text, withoutCredentials);
  return Answer(connection, withoutCredentials);
}

HRESULT SqliteWorkspaceFactory::get_ConnectionProperties(TextView connection,
                                                         IPropertySet** properties) {
  RETURN_IF_FAILED(ClearOut(properties));
  const IPropertySetPtr parsed = MakePropertySet();
  if (!parsed) return REGDB_E_CLASSNOTREG;
  std::vector<ConnectStrToken> pairs;
  ParseConnectString(connection, pairs);
  // A string that yields no pairs gives an empty set and success; a missing path is a matter for
  // opening.
  for (const auto& [key, value] : pairs) RETURN_IF_FAILED(parsed->SetProperty(key, Variant(value)));
  return Answer(properties, parsed);
}

// ---- Nothing is cached, and no login is asked for

HRESULT SqliteWorkspaceFactory::RemoveFromCache(IWorkspace* workspace) {
  // S_FALSE reports success with nothing done, while a null argument is still an error.
  return workspace ? S_FALSE : E_POINTER;
}

HRESULT SqliteWorkspaceFactory::RemoveAllFromCache() { return S_FALSE; }

HRESULT SqliteWorkspaceFactory::PrepareConnectionProperties(IPropertySet* properties) {
  return properties ? S_FALSE : E_POINTER;
}

HRESULT SqliteWorkspaceFactory::ResetCanceledConnectionProperties() { return S_FALSE; }

}  // namespace morvath::sqlite
