#include "morvath/core/server/user_identity.h"

#include "morvath/core/server/server_environment.h"
#include "morvath/core/values/getters.h"
#include "morvath/core/values/property_sets.h"
#include "morvath/core/workspaces/workspace_kinds.h"
#include "morvath/model/class_ids/services.h"
#include "morvath/model/classes/table.h"
#include "morvath/model/names/properties.h"
#include "morvath/model/workspace/database_connection.h"
#include "morvath/model/workspace/dataset.h"
#include "morvath/model/workspace/storage_kinds.h"
#include "morvath/model/workspace/workspace.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/platform/framework/text/format.h"
#include "morvath/platform/os/process.h"

namespace morvath::KivCoreUtil {

namespace {

/// Empty unless the property is a text.
String TextProperty(IPropertySet* properties, TextView name) {
  return TextOf(PropertyOf(properties, name));
}

String Qualify(TextView user, TextView realm) {
  if (user.empty() || EqualsNoCase(user, u"null") || user == u"?") return kAnonymousUser;
  if (realm.empty() || Contains(user, u'@')) return user;
  return Format(realm.starts_with(u'@') ? u"%s%s" : u"%s@%s", user, realm);
}

HRESULT GetProperties(IServerEnvironment* environment, IPropertySet** properties) {
  if (!environment) return E_POINTER;
  RETURN_IF_FAILED(environment->get_Properties(properties));
  return *properties ? S_OK : E_POINTER;
}

String RequestUser(IServerEnvironment* environment, IPropertySet* properties) {
  const String inProcess = TextProperty(properties, c_serverLoggedInUserInProc);
  if (!inProcess.empty()) return Qualify(inProcess, TextProperty(properties, c_realmInproc));

  const IServerUserInfoPtr info = ObjectOf(environment, &IServerEnvironment::get_UserInfo);
  return info ? Qualify(NameOf(info), TextProperty(properties, c_realm)) : String();
}

String WorkspaceUser(IWorkspace* workspace) {
  if (!Supports<IEnterpriseWorkspaceImpl>(workspace)) return GetUserNameW();

  const IPropertySetPtr connection = ObjectOf(workspace, &IWorkspace::get_ConnectionProperties);
  if (EqualsNoCase(TextProperty(connection, u"AUTHENTICATION_MODE"), u"OSA")) return GetUserNameW();

  String realm;
  if (KivCatalogUtil::IsCatalogSchema(workspace)) {
    realm = TextOf(IDatabaseSessionInfoPtr(workspace), &IDatabaseSessionInfo::get_UserRealm);
  }
  return Qualify(TextProperty(connection, kUserProperty), realm);
}

HRESULT GetPortalUserOfRequest(IServerEnvironment* environment, BSTR* user) {
  IPropertySetPtr properties;
  RETURN_IF_FAILED(environment->get_Properties(&properties));
  const String inProcess = TextProperty(properties, c_serverLoggedInUserInProc);
  if (!inProcess.empty()) return Answer(user, inProcess);

  IServerUserInfoPtr info;
  RETURN_IF_FAILED(environment->get_UserInfo(&info));
  if (!info) return S_OK;
  BString name;
  RETURN_IF_FAILED(info->get_Name(&name));
  return Answer(user, Qualify(name, {}));
}

}  // namespace

bool IsUserAnonymous(TextView user) { return user.empty() || EqualsNoCase(user, kAnonymousUser); }

HRESULT GetQualifiedUserName(TextView user, TextView realm, BSTR* qualified) {
  return Answer(qualified, Qualify(user, realm));
}

HRESULT GetLoggedInUsername(ITable* table, BSTR* user) {
  RETURN_IF_FAILED(ClearOut(user));

  if (IServerEnvironmentPtr environment; SUCCEEDED(GetServerEnvironment(&environment))) {
    GetLoggedInServerUsername(environment, user);  // An edit goes ahead without a name.
    return S_OK;
  }

  IWorkspacePtr workspace;
  if (const IDatasetPtr dataset{table}) RETURN_IF_FAILED(dataset->get_Workspace(&workspace));
  return Answer(user, WorkspaceUser(workspace));
}

HRESULT GetLoggedInServerUsername(IServerEnvironment* environment, BSTR* user) {
  if (user) *user = nullptr;

  IPropertySetPtr properties;
  RETURN_IF_FAILED(GetProperties(environment, &properties));
  return user ? Answer(user, RequestUser(environment, properties)) : E_INVALIDARG;
}

HRESULT GetLoggedInPortalUserName(BSTR* user) {
  RETURN_IF_FAILED(ClearOut(user));

  if (IServerEnvironmentPtr environment; SUCCEEDED(GetServerEnvironment(&environment))) {
    return GetPortalUserOfRequest(environment, user);
  }

  const auto portal = CreateObject<IPortalService>(kPortalServiceClass);
  BString fullName;
  return portal ? portal->GetSignedInUser(0, u"", user, &fullName) : S_OK;
}

HRESULT GetInProcLoggedInUser(IPropertySet* connection, TextView user, BSTR* qualified) {
  if (!connection || !qualified) return E_INVALIDARG;
  return GetQualifiedUserName(user, TextProperty(connection, c_realmInproc), qualified);
}

HRESULT GetRealmFromServerEnv(IServerEnvironment* environment, BSTR* realm) {
  RETURN_IF_FAILED(ClearOut(realm));
  if (!environment) return E_POINTER;

  IPropertySetPtr properties;
  RETURN_IF_FAILED(environment->get_Properties(&properties));
  String found = TextProperty(properties, c_realmInproc);
  if (found.empty()) found = TextProperty(properties, c_realm);
  return found.empty() ? S_FALSE : Answer(realm, found);
}

HRESULT SetRealmInServerEnv(TextView realm) {
  IServerEnvironmentPtr environment;
  RETURN_IF_FAILED(GetServerEnvironment(&environment));
  IPropertySetPtr properties;
  RETURN_IF_FAILED(GetProperties(environment, &properties));

  RETURN_IF_FAILED(properties->SetProperty(c_realm, Variant(realm)));
  const IServerEnvironmentEditPtr edit(environment);
  return edit ? edit->putref_Properties(properties) : S_OK;
}

}  // namespace morvath::KivCoreUtil
