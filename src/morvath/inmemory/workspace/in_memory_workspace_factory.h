#pragma once

#include "morvath/core/names/name_maps.h"
#include "morvath/model/workspace/workspace.h"
#include "morvath/model/workspace/workspace_factory.h"
#include "morvath/platform/com/implements.h"
#include "morvath/platform/com/weak_ptr.h"
#include "morvath/platform/framework/text/string.h"

namespace morvath {

/// Makes workspaces in memory and keeps every one that is open in a cache by its unique name, the
/// text of its "CLSID" connection property, which compares without regard to case. The cache
/// keeps each workspace alive until it is deleted or removed. Made by class id, it is one factory
/// for as long as anything holds it.
///
///     auto factory = CreateObject<IWorkspaceFactory>(kInMemoryWorkspaceFactoryClass);
///     IWorkspaceNamePtr name;
///     factory->Create(u"", u"scratch", nullptr, &name);
///     IWorkspacePtr workspace = OpenedWorkspace(name);  // through IName::Open
class InMemoryWorkspaceFactory final : public Implements<IWorkspaceFactory2, IWorkspaceFactoryImpl,
                                                         IInMemoryWorkspaceFactoryImpl, ILifetime> {
 public:
  std::weak_ptr<void> LifetimeToken() override { return lifetime_; }

  ~InMemoryWorkspaceFactory() override;

  // ---- IWorkspaceFactory, IWorkspaceFactory2
  HRESULT get_WorkspaceType(qeltWorkspaceType* type) override;
  HRESULT GetClassID(IUID** classId) override;
  HRESULT get_WorkspaceDescription(VARIANT_BOOL plural, BSTR* description) override;
  /// A new empty workspace called `name`, cached under a new unique name.
  HRESULT Create(TextView parentDirectory, TextView name, IPropertySet* properties,
                 IWorkspaceName** workspaceName) override;
  /// By the "CLSID" property; E_FAIL when no cached workspace has it.
  HRESULT Open(IPropertySet* properties, IWorkspace** workspace) override;
  /// The first cached workspace of that name; S_FALSE when there is none.
  HRESULT OpenFromFile(TextView path, IWorkspace** workspace) override;
  HRESULT IsWorkspace(TextView path, VARIANT_BOOL* isWorkspace) override;
  HRESULT ContainsWorkspace(TextView parentDirectory, IStringArray* fileNames,
                            VARIANT_BOOL* contains) override;
  HRESULT GetWorkspaceName(TextView parentDirectory, IStringArray* fileNames,
                           IWorkspaceName** workspaceName) override;
  HRESULT ReadConnectionPropertiesFromFile(TextView path, IPropertySet** properties) override;
  HRESULT Copy(IWorkspaceName* source, TextView destinationFolder, IWorkspaceName** copy,
               VARIANT_BOOL* copied) override;
  HRESULT Move(IWorkspaceName* source, TextView destinationFolder, VARIANT_BOOL* moved) override;
  HRESULT OpenFromString(TextView connection, IWorkspace** workspace) override;

  // ---- IWorkspaceFactoryImpl
  HRESULT RemoveFromCache(IWorkspace* workspace) override;
  HRESULT RemoveAllFromCache() override;
  HRESULT PrepareConnectionProperties(IPropertySet* properties) override;
  HRESULT ResetCanceledConnectionProperties() override { return S_OK; }
  HRESULT get_ConnectionString(IPropertySet* properties, BSTR* connection) override;
  HRESULT get_ConnectionProperties(TextView connection, IPropertySet** properties) override;

  // ---- IInMemoryWorkspaceFactoryImpl
  HRESULT AddToCache(IWorkspace* workspace) override;
  HRESULT get_UniqueName(BSTR* name) override;
  HRESULT OpenFromName(TextView uniqueName, IWorkspace** workspace) override;

 private:
  Lifetime lifetime_ = NewLifetime();
  SortedNameMap<IWorkspacePtr> cache_;  // by unique name, matched as names are
};

}  // namespace morvath
