/*
 * Finds out whether the connected user owns a dataset, going by the owner part of its qualified
 * name. The workspace's schema interface is asked first; without it, the owner is compared with
 * the USER connection property. S_FALSE stands for another owner, and RequireOwner turns it into
 * an error.
 */
#include "morvath/core/names/ownership.h"

#include "morvath/core/errors/chain_error.h"
#include "morvath/core/values/getters.h"
#include "morvath/model/errors/general.h"
#include "morvath/model/naming/dataset_name.h"
#include "morvath/model/naming/name.h"
#include "morvath/model/naming/workspace_name.h"
#include "morvath/model/values/property_set.h"
#include "morvath/model/workspace/feature_workspace_impl.h"
#include "morvath/model/workspace/sql_syntax.h"
#include "morvath/model/workspace/workspace.h"
#include "morvath/platform/com/variant.h"

namespace morvath::FdaCoreUtil {

HRESULT UserIsOwner(IWorkspace* workspace, TextView qualifiedName) {
  const ISQLSyntaxPtr syntax(workspace);
  if (!syntax) return E_POINTER;

  BString database, owner, table;
  RETURN_IF_FAILED(syntax->ParseTableName(qualifiedName, &database, &owner, &table));
  if (const IWorkspaceSchemaImplPtr schema{workspace}) {
    VARIANT_BOOL isOwner = VARIANT_FALSE;
    RETURN_IF_FAILED(schema->IsConnectedUser(owner, &isOwner));
    return isOwner ? S_OK : S_FALSE;
  }

  IPropertySetPtr connection;
  RETURN_IF_FAILED(workspace->get_ConnectionProperties(&connection));
  Variant user;
  const bool hasUser =
      connection && SUCCEEDED(connection->GetProperty(u"USER", &user)) && !user.IsEmpty();
  // A name without an owner part counts as the user's own only when the connection names no user.
  // With an owner part, GIS.ROADS belongs to the user gis, since case does not count.
  const bool isOwner = owner.empty() ? !hasUser : EqualsNoCase(TextOf(user), owner);
  return isOwner ? S_OK : S_FALSE;
}

bool UserIsOwner(IDatasetName* name) {
  const INamePtr workspaceName(ObjectOf(name, &IDatasetName::get_WorkspaceName));
  const IWorkspacePtr workspace(ObjectOf(workspaceName, &IName::Open));
  // A check that fails counts as not being the owner.
  return UserIsOwner(workspace, NameOf(name)) == S_OK;
}

HRESULT RequireOwner(IWorkspace* workspace, TextView qualifiedName, const GUID& iid) {
  // This must come before UserIsOwner, which gives E_POINTER for a workspace without SQL syntax;
  // here such a workspace passes.
  if (!ISQLSyntaxPtr(workspace)) return S_OK;
  const HRESULT owns = UserIsOwner(workspace, qualifiedName);
  RETURN_IF_FAILED(owns);
  return owns == S_FALSE ? ChainError(kErrorMustBeOwner, iid) : S_OK;
}

}  // namespace morvath::FdaCoreUtil
