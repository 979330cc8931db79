// Creating datasets, folders and relationships in the item catalog.

#include "morvath/platform/framework/not_built_yet.h"
#include "morvath/workspace/fdb_workspace.h"

namespace morvath {

HRESULT FdbWorkspace::AddDataElementToCatalog(IDataElement*, TextView, VARIANT_BOOL, const GUID&,
                                              IWorkspaceItem**) {
  return NotBuiltYet(u"workspace items");
}

HRESULT FdbWorkspace::CreateWorkspaceItem(IWorkspaceItem*, IWorkspaceItem**) {
  return NotBuiltYet(u"workspace items");
}

HRESULT FdbWorkspace::CreateItemRelationship(IWorkspaceItem*, IWorkspaceItem*,
                                             qeltWorkspaceItemRelationshipType, IXMLSerialize*,
                                             IWorkspaceItemRelationship**) {
  return NotBuiltYet(u"workspace items");
}

HRESULT FdbWorkspace::CreateFolder(TextView, IWorkspaceItem**) {
  return NotBuiltYet(u"workspace items");
}

HRESULT FdbWorkspace::CreateDataset(IDataElement*, TextView, IDataElement**) {
  return NotBuiltYet(u"workspace items");
}

HRESULT FdbWorkspace::CreateDatasetBasic(IDataElement*, TextView, VARIANT_BOOL, GUID*) {
  return NotBuiltYet(u"workspace items");
}

HRESULT FdbWorkspace::UpdateDatasetInCatalog(IDataset*) { return NotBuiltYet(u"workspace items"); }

HRESULT FdbWorkspace::DeleteDatasetBasic(IDataElement*) { return NotBuiltYet(u"workspace items"); }

}  // namespace morvath
