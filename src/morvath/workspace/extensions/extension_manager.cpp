// Finding, counting, registering and freeing extensions.

#include "morvath/catalog/items/catalog_access.h"
#include "morvath/catalog/items/contents/extension_items.h"
#include "morvath/catalog/per_kind/extension_records.h"
#include "morvath/catalog/per_kind/system_table.h"
#include "morvath/core/errors/chain_error.h"
#include "morvath/core/values/getters.h"
#include "morvath/core/values/uids.h"
#include "morvath/model/errors/workspace.h"
#include "morvath/workspace/catalog/workspace_catalog.h"
#include "morvath/workspace/extensions/workspace_extensions.h"
#include "morvath/workspace/fdb_workspace.h"

namespace morvath {
namespace {

// A failure to find out is returned as it is. Only a clear no becomes kErrorMustBeAdministrator.
HRESULT CheckIsAdministrator(FdbWorkspace& workspace) {
  VARIANT_BOOL isAdministrator = VARIANT_FALSE;
  RETURN_IF_FAILED(workspace.ConnectedAsDBA(&isAdministrator));
  if (isAdministrator) return S_OK;
  return FdaCoreUtil::ChainError(kErrorMustBeAdministrator, IWorkspaceExtensionManager::kAlsoId);
}

// Registering, unregistering and withdrawing all choose by this flag, so a record is removed from
// the same store it was written to: the catalog, or else the table of extensions.
bool RegistersInCatalog(FdbWorkspace& workspace) {
  return FlagOf(&workspace, &FdbWorkspace::get_CatalogSchemaSupported);
}

/// By its id, so that an earlier registration of the same class stays.
HRESULT WithdrawRegistration(FdbWorkspace& workspace, int32_t id) {
  if (!RegistersInCatalog(workspace)) {
    return SystemTable(&workspace, c_tnExtensions).DeleteByID(c_fnExtensionsID, id);
  }
  ICatalogEditPtr catalog;
  RETURN_IF_FAILED(KivCatalogUtil::GetCatalog(&workspace, &catalog));
  ICatalogItemPtr item;
  // The catalog deletes by UUID while the caller knows only the numeric id, so the item has to be
  // looked up first.
  RETURN_IF_FAILED(workspace.Catalog().Search()->GetItemByDatasetID(id, &item));
  return catalog->DeleteItem(ValueOf(item, &ICatalogItem::get_UUID));
}

// An index past the end gives E_INVALIDARG. Callers turn negative numbers away before they convert
// to size_t.
HRESULT ExtensionAt(const WorkspaceExtensions::List& list, size_t index,
                    IWorkspaceExtension** extension) {
  return index < list.size() ? list[index].site->get_Extension(extension) : E_INVALIDARG;
}

}  // namespace

// Answers S_FALSE with a null extension when nothing matches. That is a success code, so callers
// compare with S_OK, as LoadKivWorkspaceExtension does.
HRESULT FdbWorkspace::FindExtension(IUID* classId, IWorkspaceExtension** extension) {
  RETURN_IF_FAILED(ClearOut(extension));
  if (!classId) return E_POINTER;

  const GUID wanted = GuidOf(classId);
  const auto take = [&](IWorkspaceExtension* candidate) {
    // Compares the id that the extension itself reports, not the class id kept in its entry. An
    // extension that reports none is passed over.
    const IUIDPtr own = ObjectOf(candidate, &IWorkspaceExtension::get_GUID);
    if (!own || GuidOf(own) != wanted) return S_OK;
    Answer(extension, candidate);
    return kStopLoop;
  };
  RETURN_IF_FAILED(extensions_->ForEachWorkspaceExtension<IWorkspaceExtension>(take));
  // A walk ended by kStopLoop does not look different from a finished one, so the out value tells
  // whether the dataset extensions still need searching.
  if (*extension) return S_OK;
  RETURN_IF_FAILED(extensions_->ForEachDatasetExtension<IWorkspaceExtension>(false, take));
  return *extension ? S_OK : S_FALSE;
}

HRESULT FdbWorkspace::get_ExtensionCount(int32_t* count) {
  return FdbWorkspace::get_ExtensionCountEx(VARIANT_FALSE, VARIANT_FALSE, count);
}

HRESULT FdbWorkspace::get_Extension(int32_t index, IWorkspaceExtension** extension) {
  return FdbWorkspace::get_ExtensionEx(index, VARIANT_FALSE, VARIANT_FALSE, extension);
}

// With three workspace and two dataset extensions the count is 5, or 2 with
// `datasetExtensionsOnly`, which also spares loading the workspace ones. `onlyPresent` is handed
// to the dataset load and filters nothing here.
HRESULT FdbWorkspace::get_ExtensionCountEx(VARIANT_BOOL onlyPresent,
                                           VARIANT_BOOL datasetExtensionsOnly, int32_t* count) {
  RETURN_IF_FAILED(ClearOut(count));
  if (!datasetExtensionsOnly) RETURN_IF_FAILED(extensions_->LoadWorkspaceExtensions());
  RETURN_IF_FAILED(extensions_->LoadDatasetExtensions(onlyPresent));
  const size_t before = datasetExtensionsOnly ? 0 : extensions_->OfWorkspace().size();
  return Answer(count, static_cast<int32_t>(before + extensions_->OfDatasets().size()));
}

// Indexes run through the workspace extensions first and then the dataset extensions, in step with
// get_ExtensionCountEx for the same flags. With three and two of them, index 4 becomes position 1,
// the second dataset extension, and index 5 becomes position 2, which is E_INVALIDARG.
HRESULT FdbWorkspace::get_ExtensionEx(int32_t index, VARIANT_BOOL onlyPresent,
                                      VARIANT_BOOL datasetExtensionsOnly,
                                      IWorkspaceExtension** extension) {
  RETURN_IF_FAILED(ClearOut(extension));
  if (index < 0) return E_INVALIDARG;

  size_t position = index;
  if (!datasetExtensionsOnly) {
    // The list must be loaded before its size is used, because that size decides where the dataset
    // extensions begin.
    RETURN_IF_FAILED(extensions_->LoadWorkspaceExtensions());
    const WorkspaceExtensions::List& first = extensions_->OfWorkspace();
    if (position < first.size()) return ExtensionAt(first, position, extension);
    position -= first.size();
  }
  RETURN_IF_FAILED(extensions_->LoadDatasetExtensions(onlyPresent));
  return ExtensionAt(extensions_->OfDatasets(), position, extension);
}

// The index covers workspace extensions only, so one that get_Extension resolves to a dataset
// extension gives E_INVALIDARG here. The list is taken as it stands, without loading it.
HRESULT FdbWorkspace::get_IsPersistedWorkspaceExtension(int32_t index, VARIANT_BOOL* persisted) {
  RETURN_IF_FAILED(ClearOut(persisted));
  const WorkspaceExtensions::List& list = extensions_->OfWorkspace();
  if (index < 0 || index >= std::ssize(list)) return E_INVALIDARG;
  return Answer(persisted, list[index].persisted);
}

HRESULT FdbWorkspace::RegisterExtension(TextView name, IUID* classId) {
  RETURN_IF_FAILED(CheckIsAdministrator(*this));
  if (!classId) return E_INVALIDARG;
  // The others first, so that the new one is started once. Their failure is not this one's.
  extensions_->LoadWorkspaceExtensions();

  // Filled in by the write, and needed to take back exactly this record if the extension fails to
  // start.
  int32_t id = -1;
  RETURN_IF_FAILED(RegistersInCatalog(*this)
                       ? KivCatalogUtil::WriteKivExtensionsRecord(this, name, classId, &id)
                       : KivCoreUtil::WriteKivExtensionsRecord(this, name, classId, &id));
  // The text stays empty because the class id is given directly. If the class is already held,
  // this succeeds without a second instance and the new record stays.
  const HRESULT loaded = extensions_->LoadKivWorkspaceExtension(name, {}, classId);
  // Left behind, it would fail every later load of this database.
  if (FAILED(loaded)) WithdrawRegistration(*this, id);
  return loaded;
}

HRESULT FdbWorkspace::UnRegisterExtension(IUID* classId) {
  RETURN_IF_FAILED(CheckIsAdministrator(*this));
  if (!classId) return E_INVALIDARG;
  // The record goes first. If that fails, the extension stays loaded and registered. A class that
  // is registered but not loaded still ends in S_OK.
  RETURN_IF_FAILED(RegistersInCatalog(*this)
                       ? KivCatalogUtil::DeleteKivExtensionsRecord(this, classId)
                       : KivCoreUtil::DeleteKivExtensionsRecord(this, classId));
  return extensions_->UnloadKivWorkspaceExtension(classId);
}

// Also clears the loaded mark once all have shut down, so the next load starts them anew.
HRESULT FdbWorkspace::FreeWorkspaceExtensions() { return extensions_->FreeWorkspaceExtensions(); }
HRESULT FdbWorkspace::FreeDatasetExtensions() { return extensions_->FreeDatasetExtensions(); }

}  // namespace morvath
