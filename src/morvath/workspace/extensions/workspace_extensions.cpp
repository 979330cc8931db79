// Loading and unloading the workspace extensions.

#include "morvath/workspace/extensions/workspace_extensions.h"

#include <algorithm>

#include "morvath/catalog/items/catalog_access.h"
#include "morvath/catalog/per_kind/system_table.h"
#include "morvath/core/errors/chain_error.h"
#include "morvath/core/names/server_names.h"
#include "morvath/core/values/getters.h"
#include "morvath/core/values/uids.h"
#include "morvath/model/catalog/extension_records.h"
#include "morvath/model/class_ids/extensions.h"
#include "morvath/model/errors/tables.h"
#include "morvath/model/errors/workspace.h"
#include "morvath/model/names/item_types.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/platform/com/error_info.h"
#include "morvath/platform/com/guid_text.h"
#include "morvath/platform/framework/text/format.h"
#include "morvath/workspace/catalog/workspace_release.h"
#include "morvath/workspace/fdb_workspace.h"

namespace morvath {
namespace {

using FdaCoreUtil::ChainError;
using KivCoreUtil::GetUnQualifiedNameForServer;

// Named as the source of errors about required and registered extensions. Those about extensions
// from the component category name IWorkspace instead.
constexpr GUID kManagerSource = IWorkspaceExtensionManager::kAlsoId;

HRESULT ShutDown(WorkspaceExtensions::List& extensions) {
  // Walks a copy, so the loop stays valid if an extension changes the list while it shuts down.
  // The list itself is emptied only when every one has succeeded.
  for (const auto& entry : WorkspaceExtensions::List(extensions)) {
    RETURN_IF_FAILED(entry.site->Shutdown());
  }
  extensions.clear();
  return S_OK;
}

/// What it means that the table of registrations could not be read.
HRESULT JudgeUnreadableTable(FdbWorkspace& workspace, HRESULT failure) {
  const HRESULT known = workspace.QueryReleaseInfo();
  // S_FALSE counts as success further up: the load then goes on as if nothing were registered.
  if (FAILED(known)) return known == kErrorTableNotFound ? S_FALSE : known;
  const WorkspaceRelease& release = workspace.ReleaseInfo();
  // Pairs compare the major number first, so 1.0 is below 1.1 and the missing table is excused,
  // while for 1.1 or 2.0 the original failure stands.
  const bool predatesTable = std::pair(release.major, release.minor) < std::pair(1, 1);
  return predatesTable ? S_OK : failure;
}

}  // namespace

// Falls back from the extension's own name to the ProgID and then to the text of the GUID, so an
// error can name a class that could not be created. Without `classId`, an empty name is returned
// as it is.
String GetWorkspaceExtensionName(IWorkspaceExtension* extension, const GUID* classId) {
  String name = NameOf(extension);
  if (!name.empty() || !classId) return name;
  BString progId;
  ProgIDFromCLSID(*classId, &progId);
  return progId.empty() ? GuidToText(*classId) : String(progId);
}

// Looks in both lists by the class that an entry was created from, which need not be the id that
// the extension reports and FindExtension compares.
bool WorkspaceExtensions::Holds(const GUID& classId) const {
  return std::ranges::count(workspaceExtensions_, classId, &Entry::classId) ||
         std::ranges::count(datasetExtensions_, classId, &Entry::classId);
}

// The entry joins the list only after its site is bound, so a failed start leaves nothing behind.
// A plain E_FAIL means that no site could be made, and the category load tells it apart from a
// failed Bind, which is chained.
HRESULT WorkspaceExtensions::Attach(List& list, IWorkspaceExtension* extension, Entry entry,
                                    const GUID& source, TextView description) {
  entry.site = CreateObject<IWorkspaceExtensionSite>(kWorkspaceExtensionSiteClass);
  if (!entry.site) return E_FAIL;
  if (FAILED(entry.site->Bind(&workspace_, extension))) {
    return ChainError(kErrorExtensionInitFailed, source, description);
  }
  list.push_back(std::move(entry));
  return S_OK;
}

HRESULT WorkspaceExtensions::LoadWorkspaceExtensions() {
  // An extension may ask for the workspace's extensions while it is being started. The `loading_`
  // mark answers such a call at once, with the list as far as it has come, instead of starting a
  // second load inside the first.
  if (loaded_ || loading_) return S_OK;
  // Holds a reference during the load, so the workspace outlives any release made by a starting
  // extension.
  const IWorkspacePtr keptAlive(&workspace_);
  loading_ = true;
  // The order matters, as each step passes over classes already held: required ones come first,
  // then the component category, then the registered ones.
  HRESULT result = LoadRequiredKivWorkspaceExtensions();
  if (SUCCEEDED(result)) result = LoadComponentCategoryWorkspaceExtensions();
  if (SUCCEEDED(result)) result = LoadKivWorkspaceExtensions();
  loading_ = false;
  // After a failure the next call tries again, and Holds keeps the extensions that did start from
  // being attached twice. An S_FALSE from the last step becomes S_OK.
  loaded_ = SUCCEEDED(result);
  return loaded_ ? S_OK : result;
}

HRESULT WorkspaceExtensions::LoadRequired(List& list, const GUID& classId) {
  if (Holds(classId)) return S_OK;
  return Attach(list, CreateObject<IWorkspaceExtension>(classId), {.site = {}, .classId = classId},
                kManagerSource);
}

HRESULT WorkspaceExtensions::LoadRequiredKivWorkspaceExtensions() {
  RETURN_IF_FAILED(LoadRequired(workspaceExtensions_, kTopologyWorkspaceExtensionClass));
  // The catalog's extension goes into the dataset list although it is loaded along with the
  // workspace extensions.
  if (!FlagOf(&workspace_, &FdbWorkspace::get_CatalogSchemaSupported)) return S_OK;
  return LoadRequired(datasetExtensions_, kCatalogDatasetWorkspaceExtensionClass);
}

// A load that ran before the catalog was there has left its extension out, so it is added now. If
// no load has finished, nothing is needed, because the load checks for the catalog itself.
HRESULT WorkspaceExtensions::OnCatalogHydrated() {
  if (!loaded_) return S_OK;
  return LoadRequired(datasetExtensions_, kCatalogDatasetWorkspaceExtensionClass);
}

HRESULT WorkspaceExtensions::LoadComponentCategoryWorkspaceExtensions() {
  const CategoryMgr category(kWorkspaceExtensionCategory);
  for (const GUID& classId : category.ClassIds()) {
    if (Holds(classId)) continue;
    const auto extension = CreateObject<IWorkspaceExtension>(classId);
    const String name = GetUnQualifiedNameForServer(GetWorkspaceExtensionName(extension, &classId));
    // A class that cannot be created or bound is chained as an error and the loop goes on. One bad
    // component on the machine thus does not stop the load, unlike a bad registration.
    if (!extension) {
      ChainError(kErrorExtensionCreateFailed, IWorkspace::kId, name);
    } else if (Attach(workspaceExtensions_, extension, {.site = {}, .classId = classId},
                      IWorkspace::kId, name) == E_FAIL) {
      return E_FAIL;
    }
  }
  return S_OK;
}

HRESULT WorkspaceExtensions::LoadKivWorkspaceExtensions() {
  VARIANT_BOOL inCatalog = VARIANT_FALSE;
  // Asked directly rather than through FlagOf, so that a failure is returned and not taken for a
  // yes or no.
  RETURN_IF_FAILED(workspace_.get_CatalogSchemaSupported(&inCatalog));
  return inCatalog ? LoadRegisteredInCatalog() : LoadRegisteredInTable();
}

HRESULT WorkspaceExtensions::LoadRegisteredInCatalog() {
  ICatalogQueryPtr catalog;
  RETURN_IF_FAILED(KivCatalogUtil::GetCatalog(&workspace_, &catalog));
  CatalogItems items;
  RETURN_IF_FAILED(catalog->GetAllItemsByType(kWorkspaceExtensionItemType, &items));
  for (ICatalogItem* item : items) {
    IGPWorkspaceExtensionPtr definition;
    RETURN_IF_FAILED(KivCatalogUtil::ReadDefinition(item, &definition));
    const GUID classId = ValueOf(definition, &IGPWorkspaceExtension::get_ExtensionClassID);
    // Passed as text with a null id, the same form that the table's rows use. The first
    // registration that fails ends the whole load.
    RETURN_IF_FAILED(LoadKivWorkspaceExtension(NameOf(definition), GuidToText(classId), nullptr));
  }
  return S_OK;
}

HRESULT WorkspaceExtensions::LoadRegisteredInTable() {
  // Read whole first: an extension may write to the database while it starts.
  std::vector<SystemRow> rows;
  const HRESULT read = SystemTable(&workspace_, c_tnExtensions)
                           .Select({{c_fnExtensionsName, c_fnExtensionsCLSID}},
                                   [&](const SystemRow& row) { rows.push_back(row); });
  if (FAILED(read)) {
    const HRESULT result = JudgeUnreadableTable(workspace_, read);
    // The failed read has been excused, so the error information it left on the thread is cleared
    // and cannot be mistaken for a later call's.
    if (SUCCEEDED(result)) SetErrorInfo(0, nullptr);
    return result;
  }
  for (const SystemRow& row : rows) {
    RETURN_IF_FAILED(LoadKivWorkspaceExtension(row.Text(c_fnExtensionsName),
                                               row.Text(c_fnExtensionsCLSID), nullptr));
  }
  return S_OK;
}

// `classId` wins when given, as in RegisterExtension. Otherwise the text is parsed, and text that
// is no class id is reported as a failed creation.
HRESULT WorkspaceExtensions::LoadKivWorkspaceExtension(TextView name, TextView classIdText,
                                                       IUID* classId) {
  GUID id = GuidOf(classId);
  const String description = Format(u"%s, %s", GetUnQualifiedNameForServer(name),
                                    classId ? GuidToText(id) : String(classIdText));
  if (!classId && FAILED(CLSIDFromString(classIdText, &id))) {
    return ChainError(kErrorExtensionCreateFailed, kManagerSource, description);
  }

  IWorkspaceExtensionPtr extension;
  // Both tests are needed: FindExtension goes by the id that extensions report, Holds by the class
  // they were created from. Either match is a success and leaves the existing entry untouched.
  if (workspace_.FindExtension(MakeUID(id), &extension) == S_OK || Holds(id)) return S_OK;

  extension = CreateObject<IWorkspaceExtension>(id);
  if (!extension) {
    // Drops what the failed creation left, so that the chain starts with the error below.
    SetErrorInfo(0, nullptr);
    return ChainError(kErrorExtensionCreateFailed, kManagerSource, description);
  }
  // Only entries made here are marked as persisted, which is what
  // get_IsPersistedWorkspaceExtension reports.
  return Attach(workspaceExtensions_, extension, {.site = {}, .classId = id, .persisted = true},
                kManagerSource, description);
}

// Matches the id that the extension reports, and succeeds when none matches. The loop runs over a
// copy, so `entry` stays valid after its original is erased.
HRESULT WorkspaceExtensions::UnloadKivWorkspaceExtension(IUID* classId) {
  for (const Entry& entry : List(workspaceExtensions_)) {
    IWorkspaceExtensionPtr extension;
    RETURN_IF_FAILED(entry.site->get_Extension(&extension));
    if (!extension) continue;
    IUIDPtr own;
    RETURN_IF_FAILED(extension->get_GUID(&own));
    if (GuidOf(own) != GuidOf(classId)) continue;

    // Shut down before it is erased, so an extension that refuses stays in the list.
    RETURN_IF_FAILED(entry.site->Shutdown());
    // Found again by its site, not by position, since the list may have changed during Shutdown.
    std::erase_if(workspaceExtensions_, [&](const Entry& each) { return each.site == entry.site; });
    break;
  }
  return S_OK;
}

HRESULT WorkspaceExtensions::FreeWorkspaceExtensions() {
  RETURN_IF_FAILED(ShutDown(workspaceExtensions_));
  // Reached only when all have shut down. The dataset extensions keep their own list and mark, so
  // either kind can be freed without the other.
  loaded_ = false;
  return S_OK;
}

HRESULT WorkspaceExtensions::FreeDatasetExtensions() {
  RETURN_IF_FAILED(ShutDown(datasetExtensions_));
  datasetExtensionsLoaded_ = false;
  return S_OK;
}

}  // namespace morvath
