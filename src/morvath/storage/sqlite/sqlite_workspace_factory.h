#pragma once

#include "morvath/model/class_ids/workspaces.h"
#include "morvath/model/workspace/workspace_factory.h"
#include "morvath/platform/com/implements.h"

namespace morvath::sqlite {

class SqliteWorkspace;

/// Creates and opens workspaces that are SQLite files; connection_properties.h lists what it takes.
/// Every open is a new connection, so the factory holds no workspace.
class SqliteWorkspaceFactory : public Implements<IWorkspaceFactory2, IWorkspaceFactoryImpl> {
 public:
  explicit SqliteWorkspaceFactory(const GUID& classId = kSqliteWorkspaceFactoryClass)
      : classId_(classId) {}

  HRESULT GetCLSID(GUID* classId) override { return Answer(classId, classId_); }

  HRESULT get_WorkspaceType(qeltWorkspaceType* type) override;
  HRESULT GetClassID(IUID** classId) override;
  HRESULT get_WorkspaceDescription(VARIANT_BOOL plural, BSTR* description) override;
  HRESULT Create(TextView parentDirectory, TextView name, IPropertySet* properties,
                 IWorkspaceName** workspaceName) override;
  HRESULT Open(IPropertySet* properties, IWorkspace** workspace) override;
  HRESULT OpenFromFile(TextView path, IWorkspace** workspace) override;
  HRESULT OpenFromString(TextView connection, IWorkspace** workspace) override;
  HRESULT IsWorkspace(TextView path, VARIANT_BOOL* isWorkspace) override;
  HRESULT ContainsWorkspace(TextView parentDirectory, IStringArray* fileNames,
                            VARIANT_BOOL* contains) override;
  HRESULT GetWorkspaceName(TextView parentDirectory, IStringArray* fileNames,
                           IWorkspaceName** workspaceName) override;
  HRESULT ReadConnectionPropertiesFromFile(TextView path, IPropertySet** properties) override;
  HRESULT Copy(IWorkspaceName* source, TextView destinationFolder, IWorkspaceName** copy,
               VARIANT_BOOL* copied) override;
  /// Refused while the workspace is open anywhere.
  HRESULT Move(IWorkspaceName* source, TextView destinationFolder, VARIANT_BOOL* moved) override;

  HRESULT RemoveFromCache(IWorkspace* workspace) override;
  HRESULT RemoveAllFromCache() override;
  HRESULT PrepareConnectionProperties(IPropertySet* properties) override;
  HRESULT ResetCanceledConnectionProperties() override;
  HRESULT get_ConnectionString(IPropertySet* properties, BSTR* connection) override;
  HRESULT get_ConnectionProperties(TextView connection, IPropertySet** properties) override;

 private:
  /// A workspace that is ready to be created or connected. `properties` may be null.
  HRESULT SetUpWorkspace(TextView path, IPropertySet* properties, SqliteWorkspace** workspace);
  HRESULT NameOfFile(TextView path, IWorkspaceName** workspaceName);

  const GUID classId_;
};

}  // namespace morvath::sqlite
