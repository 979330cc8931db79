#include "morvath/core/server/server_environment.h"

#include "morvath/core/values/uids.h"
#include "morvath/model/class_ids/services.h"
#include "morvath/platform/com/class_registry.h"

namespace morvath::KivCoreUtil {

HRESULT GetServerEnvironment(IServerEnvironment** environment) {
  RETURN_IF_FAILED(ClearOut(environment));
  IEnvironmentManagerPtr manager;
  RETURN_IF_FAILED(CreateObject(kEnvironmentManagerClass, &manager));
  const IUIDPtr id = MakeUID(IServerEnvironment::kId);
  if (!id) return REGDB_E_CLASSNOTREG;

  IUnknownPtr found;
  RETURN_IF_FAILED(manager->GetEnvironment(id, &found));
  *environment = IServerEnvironmentPtr(found).Detach();
  return *environment ? S_OK : E_POINTER;
}

bool RunsInServer() {
  IServerEnvironmentPtr environment;
  return SUCCEEDED(GetServerEnvironment(&environment)) && environment;
}

}  // namespace morvath::KivCoreUtil
