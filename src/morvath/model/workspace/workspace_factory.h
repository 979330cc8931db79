#pragma once

#include "morvath/model/enums/dataset_types.h"
#include "morvath/platform/com/interface.h"

namespace morvath {

struct IPropertySet;
struct IStringArray;
struct IUID;
struct IWorkspace;
struct IWorkspaceName;

/// Creates and opens the workspaces of one kind of storage.
struct IWorkspaceFactory : IUnknown {
  static constexpr GUID kId = "{7D79DD72-2ED3-503D-AC7D-6F75CB228B7E}"_guid;

  virtual HRESULT get_WorkspaceType(qeltWorkspaceType* type) = 0;
  virtual HRESULT GetClassID(IUID** classId) = 0;
  virtual HRESULT get_WorkspaceDescription(VARIANT_BOOL plural, BSTR* description) = 0;
  /// Creates an empty workspace, which must not exist yet. `properties` may be null.
  virtual HRESULT Create(TextView parentDirectory, TextView name, IPropertySet* properties,
                         IWorkspaceName** workspaceName) = 0;
  virtual HRESULT Open(IPropertySet* properties, IWorkspace** workspace) = 0;
  virtual HRESULT OpenFromFile(TextView path, IWorkspace** workspace) = 0;
  virtual HRESULT IsWorkspace(TextView path, VARIANT_BOOL* isWorkspace) = 0;
  /// Whether one of the files, or any file of the directory when `fileNames` is null, is one.
  virtual HRESULT ContainsWorkspace(TextView parentDirectory, IStringArray* fileNames,
                                    VARIANT_BOOL* contains) = 0;
  /// The name of the first of the files that is a workspace; S_FALSE when none is.
  virtual HRESULT GetWorkspaceName(TextView parentDirectory, IStringArray* fileNames,
                                   IWorkspaceName** workspaceName) = 0;
  virtual HRESULT ReadConnectionPropertiesFromFile(TextView path, IPropertySet** properties) = 0;
  virtual HRESULT Copy(IWorkspaceName* source, TextView destinationFolder, IWorkspaceName** copy,
                       VARIANT_BOOL* copied) = 0;
  virtual HRESULT Move(IWorkspaceName* source, TextView destinationFolder, VARIANT_BOOL* moved) = 0;
};
using IWorkspaceFactoryPtr = ComPtr<IWorkspaceFactory>;

struct IWorkspaceFactory2 : Extends<IWorkspaceFactory> {
  static constexpr GUID kId = "{0A0ED1A5-7FE9-5A58-B3D1-4D56D83AA574}"_guid;

  /// Opens by a connection string: "KEY=value;KEY=value".
  virtual HRESULT OpenFromString(TextView connection, IWorkspace** workspace) = 0;
};
using IWorkspaceFactory2Ptr = ComPtr<IWorkspaceFactory2>;

struct IWorkspaceFactoryImpl : IUnknown {
  static constexpr GUID kId = "{F173FC17-D63A-11D1-AA81-00C04FA33A15}"_guid;

  /// S_FALSE when the factory did not hold the workspace.
  virtual HRESULT RemoveFromCache(IWorkspace* workspace) = 0;
  virtual HRESULT RemoveAllFromCache() = 0;
  /// Completes the properties before a connection is made.
  virtual HRESULT PrepareConnectionProperties(IPropertySet* properties) = 0;
  virtual HRESULT ResetCanceledConnectionProperties() = 0;
  virtual HRESULT get_ConnectionString(IPropertySet* properties, BSTR* connection) = 0;
  virtual HRESULT get_ConnectionProperties(TextView connection, IPropertySet** properties) = 0;
};
using IWorkspaceFactoryImplPtr = ComPtr<IWorkspaceFactoryImpl>;

/// The cache that keeps in-memory workspaces alive, each under a unique name.
struct IInMemoryWorkspaceFactoryImpl : IUnknown {
  static constexpr GUID kId = "{4AED9A70-56C8-516E-BB89-51E17EFA05AA}"_guid;

  virtual HRESULT AddToCache(IWorkspace* workspace) = 0;
  virtual HRESULT get_UniqueName(BSTR* name) = 0;
  /// S_FALSE when no workspace has that unique name.
  virtual HRESULT OpenFromName(TextView uniqueName, IWorkspace** workspace) = 0;
};
using IInMemoryWorkspaceFactoryImplPtr = ComPtr<IInMemoryWorkspaceFactoryImpl>;

}  // namespace morvath
