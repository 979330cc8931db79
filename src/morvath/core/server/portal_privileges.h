#pragma once

#include "morvath/model/json/json_object.h"

namespace morvath::KivCoreUtil {

/// What the portal allows the user of the current request.
struct PortalPrivileges {
  /// Outside a federated server this changes nothing. A failure keeps the flags set before it.
  HRESULT ReadFromRequestEnvironment();

  bool canEdit = false;
  bool canFullEdit = false;
  bool canManageVersions = false;
  bool canEditUtilityNetwork = false;
  bool canEditTraceNetwork = false;
  bool canEditParcelFabric = false;
  bool canAdvancedEdit = false;
  bool isTrustedAdmin = false;
  bool isFederatedServer = false;  ///< Whether privileges apply at all.
  bool canEditVindrelSpaces = false;
  bool canEditVindrelMaps = false;
  IJSONArrayPtr privileges;  ///< The texts as they were read; may be null.
};

/// Whether the service's administrative endpoint grants a request in the caller's name.
bool IsServiceAdminUrlAccessible();

/// Whether the current request may run an administrative operation; false outside a server.
bool CanRunVornastAdminOperationInServer();

}  // namespace morvath::KivCoreUtil
