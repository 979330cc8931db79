#pragma once

#include "morvath/model/workspace/feature_workspace.h"
#include "morvath/model/workspace/workspace.h"
#include "morvath/model/workspace/workspace_factory.h"
#include "morvath/platform/com/text_view.h"
#include "morvath/platform/framework/text/string.h"
#include "morvath/platform/os/file_system_path.h"
#include "morvath/platform/os/mutex.h"

namespace morvath {

/// Where the cache workspace of a data source lives: the user's private temporary folder, under a
/// name made from the digest of the lower-cased path, so that every spelling of a path finds the
/// same one. Empty when the user has no such folder.
FileSystemPath CacheWorkspacePath(TextView dataSourcePath);

/// Refuses an empty cache workspace path: a cache is kept nowhere but in the private folder.
HRESULT CheckCacheWorkspacePath(const FileSystemPath& workspacePath);

/// The factory of file workspaces, made anew for each use.
HRESULT CreateCacheWorkspaceFactory(IWorkspaceFactory** factory);

/// Opens the cache workspace at `workspacePath` through a new factory; it never makes one. The
/// caller holds its lock.
HRESULT OpenCacheWorkspaceAt(const FileSystemPath& workspacePath, IWorkspace** workspace);

/// Holds the system mutex of one cache workspace, which every process caching the same data source
/// shares, from its construction to its end.
class CacheWorkspaceLock {
 public:
  explicit CacheWorkspaceLock(const FileSystemPath& workspacePath);
  CacheWorkspaceLock(const CacheWorkspaceLock&) = delete;
  CacheWorkspaceLock& operator=(const CacheWorkspaceLock&) = delete;
  ~CacheWorkspaceLock() { mutex_.Release(); }

 private:
  PumMutex mutex_;
};

/// The cache workspace of one data source, through which every cache of it is emptied at once.
class FeatureCacheWorkspace {
 public:
  FeatureCacheWorkspace() = default;
  FeatureCacheWorkspace(const FeatureCacheWorkspace&) = default;
  FeatureCacheWorkspace& operator=(const FeatureCacheWorkspace&) = default;
  ~FeatureCacheWorkspace() = default;

  /// Opens the cache workspace of the data source; it never makes one. On failure the object keeps
  /// what it held.
  HRESULT Initialize(TextView path);

  /// Removes the rows of every cache class and marks every cache of this path spelling as unfilled.
  /// The code of the last failing truncation, if any. E_UNEXPECTED before a successful Initialize.
  HRESULT Empty();

 private:
  IWorkspacePtr workspace_;
  String path_;
};

}  // namespace morvath
