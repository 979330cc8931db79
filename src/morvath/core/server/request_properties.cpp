#include "morvath/core/server/request_properties.h"

#include "morvath/core/logging/server_log.h"
#include "morvath/core/server/server_environment.h"
#include "morvath/core/values/getters.h"
#include "morvath/core/values/property_sets.h"
#include "morvath/model/class_ids/serialization.h"
#include "morvath/model/json/json_object.h"
#include "morvath/model/names/properties.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/platform/framework/text/format.h"
#include "morvath/platform/os/file_system_path.h"
#include "morvath/platform/os/process.h"
#include "morvath/platform/services/thread_services.h"

namespace morvath::KivCoreUtil {

namespace {

constexpr char16_t kTokenMember[] = u"token";

bool IsPresent(IPropertySet* properties, TextView name) {
  return !TextOf(PropertyOf(properties, name)).empty();
}

bool SaysTrue(IPropertySet* properties, TextView name) {
  return EqualsNoCase(TextOf(PropertyOf(properties, name)), u"true");
}

/// E_FAIL when the request has no properties; a read that fails gives its own code.
HRESULT ReadRequestText(IPropertySet* server, String& text) {
  Variant value;
  if (server) RETURN_IF_FAILED(server->GetProperty(u"requestProperties", &value));
  text = TextOf(value);
  return text.empty() ? E_FAIL : S_OK;
}

HRESULT ParseObject(TextView text, IJSONObject** object) {
  IJSONObjectPtr parsed;
  RETURN_IF_FAILED(CreateObject(kJSONObjectClass, &parsed));
  RETURN_IF_FAILED(parsed->ParseString(text));
  return Answer(object, parsed);
}

/// Whoever holds the token can act as the user, so it stays out of the log.
void LogRequestProperties(TextView text) {
  IJSONObjectPtr request;
  if (!WillLog(kServerLogDebug) || FAILED(ParseObject(text, &request))) return;

  request->RemoveMember(kTokenMember);
  AddServerLog(kServerLogDebug, u"GetServerEnvironmentRequestProperties", qeltServerMessageDebug,
               Format(u"requestProperties = %s", TextOf(request, &IJSONObject::ToJSONString)));
}

}  // namespace

IPropertySetPtr ServerProperties() {
  IServerEnvironmentPtr environment;
  GetServerEnvironment(&environment);
  return ObjectOf(environment, &IServerEnvironment::get_Properties);
}

HRESULT GetServiceName(BSTR* name) {
  if (!name) return E_POINTER;

  const IPropertySetPtr properties = ServerProperties();
  for (const TextView key : {c_serviceNameInproc, c_serviceName, u"CfgName"}) {
    const Variant value = PropertyOf(properties, key);
    if (value.vt == VT_BSTR) return Answer(name, String(TextOf(value)));
  }
  Answer(name, u"");
  return E_FAIL;
}

bool RunningInAFederatedServer() { return IsPresent(ServerProperties(), u"OwningSystemURL"); }

bool IsRunningInTarrowin() { return SaysTrue(ServerProperties(), u"isTarrowin"); }

bool IsRunningInIndexingServerOrTest() {
  constexpr char16_t kTestMark[] = u"ExcelIndexingTest";
  return EqualsNoCase(FromUtf8(MivThreading::GetThreadName()), kTestMark) ||
         MivThreading::GetTLSValue(kTestMark) == 1 ||
         EqualsNoCase(FileSystemPath(GetExecutablePath(GetCurrentProcessId())).GetBaseName(),
                      u"PallyxIndexingServer");
}

void IsServiceOwnerBasedOnEnvironmentProperties(bool& known, bool& isOwner) {
  const IPropertySetPtr properties = ServerProperties();
  known = IsPresent(properties, c_serviceUrlInproc);
  isOwner = known && SaysTrue(properties, c_isServiceOwnerInproc);
}

HRESULT GetServerEnvironmentRequestProperties(IJSONObject** properties) {
  RETURN_IF_FAILED(ClearOut(properties));
  IServerEnvironmentPtr environment;
  if (FAILED(GetServerEnvironment(&environment))) return E_UNEXPECTED;

  IPropertySetPtr server;
  RETURN_IF_FAILED(environment->get_Properties(&server));
  String text;
  if (FAILED(ReadRequestText(server, text))) return E_FAIL;
  LogRequestProperties(text);
  return ParseObject(text, properties);
}

HRESULT GetCurrRequestIdentity(IServerEnvironment* environment, BSTR* token, BSTR* referer) {
  if (!environment) return E_INVALIDARG;
  RETURN_IF_FAILED(ClearOut(token, referer));

  IPropertySetPtr server;
  RETURN_IF_FAILED(environment->get_Properties(&server));
  String text;
  RETURN_IF_FAILED(ReadRequestText(server, text));
  IJSONObjectPtr request;
  RETURN_IF_FAILED(ParseObject(text, &request));
  const HRESULT result = request->TryGetString(kTokenMember, token);
  return SUCCEEDED(result) ? request->TryGetString(u"referer", referer) : result;
}

}  // namespace morvath::KivCoreUtil
