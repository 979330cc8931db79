#include "morvath/core/server/portal_privileges.h"

#include "morvath/core/logging/server_log.h"
#include "morvath/core/server/request_properties.h"
#include "morvath/core/server/server_environment.h"
#include "morvath/core/values/lists.h"
#include "morvath/core/values/property_sets.h"
#include "morvath/model/class_ids/serialization.h"
#include "morvath/model/class_ids/services.h"
#include "morvath/model/names/properties.h"
#include "morvath/model/server/http_request.h"
#include "morvath/platform/framework/text/format.h"

namespace morvath::KivCoreUtil {

namespace {

constexpr struct {
  const char16_t* text;
  bool PortalPrivileges::*flag;
} kPrivileges[] = {
    {u"features:user:edit", &PortalPrivileges::canEdit},
    {u"features:user:fullEdit", &PortalPrivileges::canFullEdit},
    {u"features:user:manageVersions", &PortalPrivileges::canManageVersions},
    {u"utilityNetwork", &PortalPrivileges::canEditUtilityNetwork},
    {u"traceNetwork", &PortalPrivileges::canEditTraceNetwork},
    {u"parcelFabric", &PortalPrivileges::canEditParcelFabric},
    {u"advediting", &PortalPrivileges::canAdvancedEdit},
    {u"features:admin:trusted", &PortalPrivileges::isTrustedAdmin},
    {u"features:user:editVindrelSpaces", &PortalPrivileges::canEditVindrelSpaces},
    {u"features:user:editVindrelMaps", &PortalPrivileges::canEditVindrelMaps},
};

constexpr char16_t kMethod[] = u"KivCoreUtil::PortalPrivileges::ReadFromRequestEnvironment";
constexpr int32_t kAdminTimeoutMilliseconds = 60000;

void Log(TextView text) { AddServerLog(kServerLogDebug, kMethod, qeltServerMessageDebug, text); }

HRESULT ReadFromInProcessHost(TextView json, PortalPrivileges& user) {
  Log(u"Read the portal privileges from in-proc environment.");
  RETURN_IF_FAILED(CreateObject(kJSONArrayClass, &user.privileges));
  user.privileges->ParseString(json);  // What can't be read grants nothing.
  return S_OK;
}

HRESULT ReadFromRequest(PortalPrivileges& user) {
  IJSONObjectPtr request;
  if (const HRESULT result = GetServerEnvironmentRequestProperties(&request); FAILED(result)) {
    AddServerLog(kServerLogError, kMethod, qeltServerMessageError,
                 u"Failed to read environment requestProperties.");
    return result;
  }

  request->TryGetArray(u"privileges", &user.privileges);
  BString role;
  request->TryGetString(u"privilege", &role);
  if (EqualsNoCase(role, u"ADMINISTER")) user.isTrustedAdmin = true;
  return S_OK;
}

String AdminAddress(IPropertySet* server) {
  const auto text = [&](TextView name) { return String(TextOf(PropertyOf(server, name))); };
  return Format(u"%s/services/%s.%s?f=json", text(u"adminUrl"), text(u"cfgName"), text(u"cfgType"));
}

HRESULT MakeRequestAsCaller(IServerEnvironment* environment, IHttpRequest** request) {
  BString token, referer;
  RETURN_IF_FAILED(GetCurrRequestIdentity(environment, &token, &referer));
  const IPropertySetPtr identity = MakePropertySet();
  if (!identity) return E_FAIL;
  if (!token.empty()) RETURN_IF_FAILED(identity->SetProperty(u"externalToken", Variant(token)));
  if (!referer.empty())
    RETURN_IF_FAILED(identity->SetProperty(u"externalReferer", Variant(referer)));

  RETURN_IF_FAILED(CreateObject(kHttpRequestClass, request));
  RETURN_IF_FAILED((*request)->putref_Properties(identity));
  return (*request)->put_Timeout(kAdminTimeoutMilliseconds);
}

/// A server may refuse with a status of success, and say so only in the body.
bool IsGranted(int32_t status, TextView body) {
  const auto response = CreateObject<IJSONObject>(kJSONObjectClass);
  VARIANT_BOOL hasError = VARIANT_TRUE;
  return status / 100 == 2 && response && SUCCEEDED(response->ParseString(body)) &&
         SUCCEEDED(response->MemberExists(u"error", &hasError)) && !hasError;
}

}  // namespace

HRESULT PortalPrivileges::ReadFromRequestEnvironment() {
  if (!RunningInAFederatedServer()) {
    Log(u"Not a federated server, not checking portal privileges.");
    return S_OK;
  }
  isFederatedServer = true;

  const IPropertySetPtr server = ServerProperties();
  if (!server) return E_UNEXPECTED;
  const String inProcess = TextOf(PropertyOf(server, c_portalPrivilegesInproc));
  RETURN_IF_FAILED(inProcess.empty() ? ReadFromRequest(*this)
                                     : ReadFromInProcessHost(inProcess, *this));
  if (!privileges) Log(u"Environment requestProperties do not have privileges array.");

  return ForEachIndex(CountOf(privileges), [&](int32_t index) {
    Variant privilege;
    privileges->get_Value(index, &privilege);
    for (const auto& [text, flag] : kPrivileges) {
      if (EqualsNoCase(TextOf(privilege), text)) this->*flag = true;
    }
  });
}

bool IsServiceAdminUrlAccessible() {
  IServerEnvironmentPtr environment;
  IHttpRequestPtr request;
  if (FAILED(GetServerEnvironment(&environment)) ||
      FAILED(MakeRequestAsCaller(environment, &request)))
    return false;

  int32_t status = 0;
  BString body;
  const HRESULT sent = request->Send(AdminAddress(ServerProperties()), HttpMethod::kPost,
                                     MakePropertySet({{u"f", u"json"}}), &status, &body);
  return SUCCEEDED(sent) && IsGranted(status, body);
}

bool CanRunVornastAdminOperationInServer() {
  bool known = false, isOwner = false;
  IsServiceOwnerBasedOnEnvironmentProperties(known, isOwner);
  if (known) return isOwner;

  PortalPrivileges user;
  if (SUCCEEDED(user.ReadFromRequestEnvironment()) &&
      (user.isTrustedAdmin || user.canManageVersions))
    return true;
  return RunningInAFederatedServer() && IsServiceAdminUrlAccessible();
}

}  // namespace morvath::KivCoreUtil
