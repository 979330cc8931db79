// Finding workspace items, and converting between them and datasets.

#include "morvath/platform/framework/not_built_yet.h"
#include "morvath/workspace/fdb_workspace.h"

namespace morvath {

HRESULT FdbWorkspace::DeleteDataset(IDataElement*) { return NotBuiltYet(u"workspace items"); }

HRESULT FdbWorkspace::GetWorkspaceItemByPath(TextView, IWorkspaceItem**) {
  return NotBuiltYet(u"workspace items");
}

HRESULT FdbWorkspace::GetWorkspaceItemByID(const GUID&, IWorkspaceItem**) {
  return NotBuiltYet(u"workspace items");
}

HRESULT FdbWorkspace::SearchWorkspaceItems(IQueryFilter*, IEnumWorkspaceItem**) {
  return NotBuiltYet(u"workspace items");
}

HRESULT FdbWorkspace::GetWorkspaceItemsByType(qeltWorkspaceItemType, IEnumWorkspaceItem**) {
  return NotBuiltYet(u"workspace items");
}

HRESULT FdbWorkspace::GetRelatedWorkspaceItems(IWorkspaceItem*, qeltWorkspaceItemRelationshipType,
                                               qeltWorkspaceItemRelationshipRole,
                                               IEnumWorkspaceItem**) {
  return NotBuiltYet(u"workspace items");
}

HRESULT FdbWorkspace::GetDataElementFromDataset(IDataset*, IDataElement**) {
  return NotBuiltYet(u"workspace items");
}

HRESULT FdbWorkspace::GetDatasetFromDataElement(IDataElement*, IDataset**) {
  return NotBuiltYet(u"workspace items");
}

HRESULT FdbWorkspace::GetDatasetFromPath(TextView, IDataset**) {
  return NotBuiltYet(u"workspace items");
}

HRESULT FdbWorkspace::GetDatasetFromWorkspaceItem(IWorkspaceItem*, IDataset**) {
  return NotBuiltYet(u"workspace items");
}

HRESULT FdbWorkspace::GetWorkspaceItemFromDataset(IDataset*, IWorkspaceItem**) {
  return NotBuiltYet(u"workspace items");
}

HRESULT FdbWorkspace::GetWorkspaceItemDefinitionFromPath(TextView, IGPValue**) {
  return NotBuiltYet(u"workspace items");
}

HRESULT FdbWorkspace::GetDataElementFromObject(IUnknown*, IDEBrowseOptions*, IDataElement**) {
  return NotBuiltYet(u"workspace items");
}

}  // namespace morvath
