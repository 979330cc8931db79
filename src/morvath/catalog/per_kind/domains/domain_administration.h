#pragma once

// Altering and deleting a workspace's domains, in either form of schema.

#include "morvath/platform/com/interface.h"

namespace morvath {

struct IDomain;
struct ISchemaLock;
struct IWorkspace;

namespace KivCoreUtil {

/// Rewrites, and may rename, the domain that is stored as `storedName`, all or nothing. Its type
/// and its field type cannot change. `lock`, which may be null, is exclusive meanwhile and shared
/// afterwards. With `restoreOwner`, a user who may not give the domain away finds its owner put
/// back.
HRESULT AlterDomain(IWorkspace* workspace, IDomain* domain, TextView storedName, ISchemaLock* lock,
                    bool restoreOwner);

/// With `check`, only when CanDeleteDomain agrees. It opens no transaction of its own.
HRESULT DeleteDomain(IWorkspace* workspace, TextView unused, TextView name, bool check);

/// A domain that may not be deleted gives the failure that tells why.
HRESULT CanDeleteDomain(IWorkspace* workspace, TextView unused, TextView name, VARIANT_BOOL* can);

/// A connection without a user owns what has no owner.
HRESULT IsConnectedUserOwner(IWorkspace* workspace, TextView owner, VARIANT_BOOL* isOwner);
HRESULT IsConnectedUserDomainOwner(IWorkspace* workspace, IDomain* domain, VARIANT_BOOL* isOwner);

}  // namespace KivCoreUtil

}  // namespace morvath
