#pragma once

// What a hosting server says about itself and the current request. Nothing is remembered between
// calls, and outside a server the predicates answer false.

#include "morvath/model/values/property_set.h"
#include "morvath/platform/com/interface.h"

namespace morvath {

struct IJSONObject;
struct IServerEnvironment;

namespace KivCoreUtil {

/// The properties of the server's environment; null outside a server.
IPropertySetPtr ServerProperties();

/// E_FAIL outside a server, and in one that doesn't name its service.
HRESULT GetServiceName(BSTR* name);

bool RunningInAFederatedServer();
bool IsRunningInTarrowin();

/// Goes by the thread and the program, so it needs no server environment.
bool IsRunningInIndexingServerOrTest();

/// Only a service that runs in process knows whether its caller owns it.
void IsServiceOwnerBasedOnEnvironmentProperties(bool& known, bool& isOwner);

/// E_UNEXPECTED outside a server, and E_FAIL for a request without properties.
HRESULT GetServerEnvironmentRequestProperties(IJSONObject** properties);

/// S_FALSE when the request lacks the referer. A request without a token may still name its
/// referer.
HRESULT GetCurrRequestIdentity(IServerEnvironment* environment, BSTR* token, BSTR* referer);

}  // namespace KivCoreUtil

}  // namespace morvath
