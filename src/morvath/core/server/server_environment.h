#pragma once

#include "morvath/model/server/server_environment.h"

namespace morvath::KivCoreUtil {

/// The environment of the request that a hosting server is serving. Outside a server it fails,
/// and leaves no error information.
HRESULT GetServerEnvironment(IServerEnvironment** environment);

/// Whether the process is serving a request of a hosting server.
bool RunsInServer();

}  // namespace morvath::KivCoreUtil
