#include "morvath/catalog/items/item_paths.h"

#include "morvath/catalog/items/catalog_access.h"
#include "morvath/catalog/items/item_lookups.h"
#include "morvath/core/names/catalog_path.h"
#include "morvath/core/values/getters.h"
#include "morvath/core/workspaces/workspace_kinds.h"
#include "morvath/model/workspace/workspace.h"

namespace morvath::KivCatalogUtil {
namespace {

HRESULT AskRootFolder(IWorkspace* workspace, HRESULT (ICatalogItem::*getter)(BSTR*), BSTR* text) {
  RETURN_IF_FAILED(ClearOut(text));
  ICatalogSearchPtr catalog;
  RETURN_IF_FAILED(GetCatalog(workspace, &catalog));
  ICatalogItemPtr root;
  RETURN_IF_FAILED(catalog->GetRootFolder(&root));
  return (root->*getter)(text);
}

String WithoutKind(const String& component) { return component.Mid(component.Find(u'=') + 1); }

}  // namespace

HRESULT GetRootFolder(IWorkspace* workspace, BSTR* name) {
  return AskRootFolder(workspace, &ICatalogItem::get_Name, name);
}

HRESULT GetRootFolderPath(IWorkspace* workspace, BSTR* path) {
  if (!IsCatalogSchema(workspace)) return Answer(path, u"");
  return AskRootFolder(workspace, &ICatalogItem::get_Path, path);
}

void MakeStandardPath(TextView path, BSTR* standardPath) {
  const GPCatalogPath full(path);
  const String parent = GPCatalogPath(full.GetPath(false)).GetFile();
  const bool isOfAnotherKind = Contains(parent, u'=') && !StartsWithNoCase(parent, u"FD=");

  GPCatalogPath standard;
  if (!isOfAnotherKind && !WithoutKind(parent).empty()) standard.AppendFile(WithoutKind(parent));
  Answer(standardPath, standard.AppendFile(WithoutKind(full.GetFile())).GetText());
}

void ParseCatalogPath(TextView path, BSTR* parentPath, BSTR* name) {
  const GPCatalogPath full(path);
  String parent = full.GetPath(true);
  if (parent.size() > 1 && parent.ends_with(u'\\')) parent.pop_back();
  Answer(parentPath, parent);
  Answer(name, full.GetFile());
}

HRESULT ExtractRelativePath(TextView fullPath, TextView basePath, BSTR* relativePath) {
  if (fullPath.starts_with(basePath)) fullPath.remove_prefix(basePath.size());
  if (fullPath.ends_with(u'\\')) fullPath.remove_suffix(1);
  return Answer(relativePath, String(fullPath));
}

HRESULT GetNewPhysicalNameAndPathExists(IWorkspace* workspace, const GUID& itemType,
                                        TextView currentName, TextView newName,
                                        VARIANT_BOOL* isTaken) {
  RETURN_IF_FAILED(ClearOut(isTaken));
  ICatalogSearchPtr catalog;
  RETURN_IF_FAILED(GetCatalog(workspace, &catalog));
  RETURN_IF_FAILED(DatasetExists(workspace, itemType, newName, isTaken));
  if (*isTaken) return S_OK;

  ICatalogItemPtr item;
  RETURN_IF_FAILED(catalog->GetItemByPhysicalName(itemType, currentName, &item));
  GPCatalogPath path(TextOf(item, &ICatalogItem::get_Path));
  ICatalogItemPtr rival;
  RETURN_IF_FAILED(
      FalseIfNotFound(catalog->GetItemByPath(itemType, path.SetFile(newName).GetText(), &rival)));
  return Answer(isTaken, rival.Get() != nullptr);
}

}  // namespace morvath::KivCatalogUtil
