// Data elements of the workspace and its datasets.

#include "morvath/platform/framework/not_built_yet.h"
#include "morvath/workspace/fdb_workspace.h"

namespace morvath {

HRESULT FdbWorkspace::GetWorkspaceDataElement(IDEBrowseOptions*, IDataElement**) {
  return NotBuiltYet(u"data element mapper");
}

HRESULT FdbWorkspace::GetDatasetDataElement(IUnknown*, IDEBrowseOptions*, IDataElement**) {
  return NotBuiltYet(u"data element mapper");
}

HRESULT FdbWorkspace::GetNameObject(IDataElement*, IName**) {
  return NotBuiltYet(u"data element mapper");
}

HRESULT FdbWorkspace::GetNameObjectEx(ICatalogItem*, IName**) {
  return NotBuiltYet(u"data element mapper");
}

}  // namespace morvath
