#pragma once

// The stored form of a sibling workspace: its connection string, then ";ProgID=" and the ProgID of
// its factory. The password travels only in the protected form that connection strings carry.

#include "morvath/model/naming/workspace_name.h"
#include "morvath/model/workspace/workspace.h"
#include "morvath/platform/com/bstring.h"

namespace morvath::KIVReplicationUtil {

/// A new workspace name from the stored text, split at its first "ProgID=", in any case.
HRESULT GetWorkspaceFromConnectionString(TextView text, IWorkspaceName** name);

/// Opens `name` with the connection properties persisted in `stream`, and leaves the name with
/// the properties it came with. A stream that does not load is its failure, and the name is
/// untouched.
HRESULT OpenWorkspaceFromConnectionInfo(IWorkspaceName* name, IUnknown* stream,
                                        IWorkspace** workspace);

/// The stored text of a name; S_FALSE and no text for a null name. Without `keepCredentials`
/// "USER" and "PASSWORD" are left out, and the name keeps them. An empty connection string is
/// E_FAIL.
HRESULT GetConnectionInfo(IWorkspaceName* name, VARIANT_BOOL keepCredentials, BSTR* text);

}  // namespace morvath::KIVReplicationUtil
