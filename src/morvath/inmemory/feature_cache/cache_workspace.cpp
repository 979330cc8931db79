/*
 * Locates, opens and empties the file workspace that holds the caches of one data source.
 * Initialize turns the source's path into a hashed file name, refuses an empty result, and opens
 * the workspace while holding the mutex named after that file. Empty relies on the workspace and
 * path that Initialize stored: it lists the feature classes, marks each one unfilled in the
 * registry, and only then truncates their tables.
 */
#include "morvath/inmemory/feature_cache/cache_workspace.h"

#include <vector>

#include "morvath/core/errors/chain_error.h"
#include "morvath/core/values/getters.h"
#include "morvath/inmemory/feature_cache/feature_cache_registry.h"
#include "morvath/model/class_ids/workspaces.h"
#include "morvath/model/editing/table_write.h"
#include "morvath/model/enums/dataset_types.h"
#include "morvath/model/workspace/dataset.h"
#include "morvath/model/workspace/workspace_edit.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/platform/framework/crypto/digest.h"
#include "morvath/platform/os/file_error.h"
#include "morvath/platform/os/folders.h"
#include "morvath/platform/services/event_log_timer.h"

namespace morvath {
namespace {

constexpr TextView kCategory = u"Vornast.FeatureCache";

}  // namespace

FileSystemPath CacheWorkspacePath(TextView dataSourcePath) {
  String lower(dataSourcePath);
  lower.MakeLower();
  std::vector<uint8_t> bytes;
  bytes.reserve(lower.size() * 2);
  // Each UTF-16 unit goes in low byte first, so `a` gives 61 00. Another order would change the
  // digest, and existing workspaces would no longer be found.
  for (const char16_t unit : lower) {
    bytes.push_back(static_cast<uint8_t>(unit & 0xFF));
    bytes.push_back(static_cast<uint8_t>(unit >> 8));
  }
  static constexpr char16_t kDigits[] = u"0123456789abcdef";
  String name;
  // Each byte gives two digits, high half first: 0x3F becomes `3f`. The 16 bytes of an MD5 digest
  // make 32 characters.
  for (const uint8_t byte : Md5Digest(bytes)) {
    name.push_back(kDigits[byte >> 4]);
    name.push_back(kDigits[byte & 0x0F]);
  }
  name += u"_CACHE";
  FileSystemPath path = QeltOSDir::GetTempPathW();
  // Returned before the name is appended, because CheckCacheWorkspacePath recognises a missing
  // folder by the path being empty.
  if (path.IsEmpty()) return path;
  path.AppendFile(name);
  path.SetExtension(u".kiv");
  return path;
}

HRESULT CheckCacheWorkspacePath(const FileSystemPath& workspacePath) {
  if (!workspacePath.IsEmpty()) return S_OK;
  return FdaCoreUtil::ChainError(
      ToResult(kFilePathNotFound), IWorkspaceFactory::kId,
      u"There is no private temporary folder to keep feature caches in.");
}

HRESULT CreateCacheWorkspaceFactory(IWorkspaceFactory** factory) {
  return CreateObject(kFileKIVWorkspaceFactoryClass, factory);
}

HRESULT OpenCacheWorkspaceAt(const FileSystemPath& workspacePath, IWorkspace** workspace) {
  RETURN_IF_FAILED(ClearOut(workspace));
  IWorkspaceFactoryPtr factory;
  RETURN_IF_FAILED(CreateCacheWorkspaceFactory(&factory));
  return factory->OpenFromFile(workspacePath.GetPathName(), workspace);
}

// The mutex is named by the file name alone and is created unowned; the wait that follows takes
// it, with no time limit.
CacheWorkspaceLock::CacheWorkspaceLock(const FileSystemPath& workspacePath)
    : mutex_(false, workspacePath.GetFile()) {
  mutex_.Wait(PumKernel::kForever);
}

HRESULT FeatureCacheWorkspace::Initialize(TextView path) {
  path_ = String(path);
  const FileSystemPath workspacePath = CacheWorkspacePath(path);
  RETURN_IF_FAILED(CheckCacheWorkspacePath(workspacePath));
  // Held until Initialize returns, so it covers the opening but not later use of the workspace.
  const CacheWorkspaceLock lock(workspacePath);
  IWorkspacePtr opened;
  RETURN_IF_FAILED(OpenCacheWorkspaceAt(workspacePath, &opened));
  workspace_ = opened;
  return S_OK;
}

HRESULT FeatureCacheWorkspace::Empty() {
  if (!workspace_) return E_UNEXPECTED;
  const EventLogTimer timer(
      {.type = EventLog::kInformation, .category = kCategory, .label = u"EmptyCaches"},
      [&] { return TextOf(workspace_, &IWorkspace::get_PathName); });
  if (const IWorkspaceEditPtr edit{workspace_};
      edit && FlagOf(edit, &IWorkspaceEdit::IsBeingEdited)) {
    // An edit session still open is ended without saving, as its rows are about to go anyway.
    edit->StopEditing(VARIANT_FALSE);
  }
  IEnumDatasetPtr datasets;
  RETURN_IF_FAILED(workspace_->get_Datasets(qeltDTFeatureClass, &datasets));
  std::vector<IDatasetPtr> classes;
  IDatasetPtr dataset;
  HRESULT next = S_FALSE;
  while (datasets && (next = datasets->Next(&dataset)) == S_OK && dataset) {
    classes.push_back(std::move(dataset));
  }
  // The normal end of the list is S_FALSE, which passes. A real failure returns here, before any
  // state or row has been touched.
  if (FAILED(next)) return next;
  // Every cache reads as unfilled before its rows go, so that none trusts rows being removed.
  for (const IDatasetPtr& cacheClass : classes) {
    // The key is the path as given to Initialize, a colon and the class name.
    FeatureCacheRegistry::Write(path_ + u":" + NameOf(cacheClass), true,
                                [](FeatureCacheState& state) {
                                  if (state.extent) state.extent->SetEmpty();
                                  state.mode = CacheModeNone;
                                  ++state.emptyings;
                                });
  }
  HRESULT lastFailure = S_OK;
  for (const IDatasetPtr& cacheClass : classes) {
    const ITableWrite2Ptr table(cacheClass);
    const HRESULT truncated = table ? table->Truncate() : HRESULT(E_NOINTERFACE);
    // One failing class doesn't stop the rest: if the first of three fails, the other two are
    // still truncated and the first's code is returned.
    if (FAILED(truncated)) lastFailure = truncated;
  }
  return lastFailure;
}

}  // namespace morvath
