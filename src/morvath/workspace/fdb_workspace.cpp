// The life of a workspace, and the answers that hold until a storage module gives its own.

#include "morvath/workspace/fdb_workspace.h"

#include "morvath/core/settings/user_settings.h"
#include "morvath/model/classes/feature_class.h"
#include "morvath/model/classes/table.h"
#include "morvath/model/data_elements/data_element_mapper.h"
#include "morvath/platform/com/declared_ids.h"
#include "morvath/platform/com/guid_text.h"
#include "morvath/workspace/caches/schema_caches.h"
#include "morvath/workspace/catalog/workspace_catalog.h"
#include "morvath/workspace/catalog/workspace_release.h"
#include "morvath/workspace/domains/domain_cache.h"
#include "morvath/workspace/extensions/workspace_extensions.h"
#include "morvath/workspace/open_datasets.h"
#include "morvath/workspace/replicas/replica_registry.h"

namespace morvath {
// Sets up and tears down the concern objects of a workspace, routes interface queries, and gives
// default answers that a derived storage module can override. The constructor passes *this to
// every concern object except OpenDatasets while the derived part does not exist yet, so their
// constructors must not rely on the module's overrides. The initializers follow the order in which
// the members are declared, which is also the order in which they are built.
FdbWorkspace::FdbWorkspace()
    : openDatasets_(std::make_unique<OpenDatasets>()),
      release_(std::make_unique<WorkspaceRelease>(*this)),
      extensions_(std::make_unique<WorkspaceExtensions>(*this)),
      schemaCaches_(std::make_unique<SchemaCaches>(*this)),
      catalog_(std::make_unique<WorkspaceCatalog>(*this)),
      replicas_(std::make_unique<ReplicaRegistry>(*this)),
      domains_(std::make_unique<DomainCache>(*this)) {}

// Defaulted here and not in the header, which only forward-declares the concern classes:
// unique_ptr needs their full types to delete them.
FdbWorkspace::~FdbWorkspace() = default;

HRESULT FdbWorkspace::InternalQueryInterface(const GUID& iid, void** object) {
  if (!object) return E_POINTER;
  // Most of the queries that a workspace turns down are for interfaces that it has none of.
  if (!DeclaredIds<FdbWorkspaceInterfaces>::Holds(iid)) {
    *object = nullptr;
    // An id outside the declared list skips the search through the interfaces and is left to the
    // base class alone.
    return qelt::Unknown::InternalQueryInterface(iid, object);
  }
  return FdbWorkspaceInterfaces::InternalQueryInterface(iid, object);
}

// ---- Probes

HRESULT FdbWorkspace::TableExists(TextView name, VARIANT_BOOL* exists,
                                  VARIANT_BOOL* isFeatureClass) {
  // Clearing comes first, so the S_FALSE exit below leaves both flags cleared.
  RETURN_IF_FAILED(ClearOut(exists, isFeatureClass));
  ITablePtr table;
  // The probe really opens the table, and a failed open becomes S_FALSE instead of the error.
  // S_FALSE passes SUCCEEDED, so a caller must read the flag or compare with S_OK.
  if (FAILED(OpenTable(name, &table))) return S_FALSE;
  *exists = VARIANT_TRUE;
  return Answer(isFeatureClass, Supports<IFeatureClass>(table));
}

// The dataset type is left unwritten; only the flag is answered.
HRESULT FdbWorkspace::RasterExists(TextView, qeltDatasetType*, VARIANT_BOOL* exists) {
  return Answer(exists, false);
}

// ---- GUIDs and settings

HRESULT FdbWorkspace::CreateGUID(BSTR* guid) { return Answer(guid, GuidToText(NewGuid())); }

// Text that does not parse is an answer, not an error: the flag is false. Only null text gives
// E_INVALIDARG.
HRESULT FdbWorkspace::ValidateGUID(TextView guid, VARIANT_BOOL* valid) {
  if (guid.IsNull()) return E_INVALIDARG;
  GUID parsed;
  return Answer(valid, SUCCEEDED(CLSIDFromString(guid, &parsed)));
}

// An empty map marks the settings as not yet read, so entries that a storage module puts there
// first keep the registry from being read. An unknown name gives E_FAIL with the value cleared.
HRESULT FdbWorkspace::get_ConfigurableParameter(TextView name, VARIANT* value) {
  if (name.IsNull()) return E_POINTER;
  RETURN_IF_FAILED(ClearOut(value));
  // The per-user settings, read once, with the default of each that is not set.
  if (configurableParameters_.empty()) KivCoreUtil::ReadVornastRegistry(configurableParameters_);
  const auto found = configurableParameters_.find(name);
  return found == configurableParameters_.end() ? E_FAIL : Answer(value, found->second);
}

// ---- Fixed answers

HRESULT FdbWorkspace::ConnectedAsDBA(VARIANT_BOOL* isAdministrator) {
  return Answer(isAdministrator, false);
}

HRESULT FdbWorkspace::SupportsContingentValues(VARIANT_BOOL* supported) {
  return Answer(supported, false);
}

// Forwards to the virtual method, so a module that overrides SupportsContingentValues changes both
// answers.
HRESULT FdbWorkspace::get_SupportsContingentValues(VARIANT_BOOL* supported) {
  return SupportsContingentValues(supported);
}

HRESULT FdbWorkspace::IsValidSpatialIndex(IGeometryDef*, TextView, IWorkspace*,
                                          VARIANT_BOOL* valid) {
  return Answer(valid, false);
}

HRESULT FdbWorkspace::GetFunctionFormat(qeltSQLFunctionName, qeltGeometryStorage, int32_t,
                                        BSTR* format) {
  // With S_FALSE the call still counts as a success, so a caller that tests only FAILED goes on
  // with a cleared string.
  RETURN_IF_FAILED(ClearOut(format));
  return S_FALSE;
}

HRESULT FdbWorkspace::get_CanUpgrade(VARIANT_BOOL* can) { return Answer(can, false); }
// There is no output flag here: the HRESULT itself is the verdict.
HRESULT FdbWorkspace::CanUpgradeToCatalog() { return S_OK; }
HRESULT FdbWorkspace::get_CanEditMetadata(VARIANT_BOOL* can) { return Answer(can, true); }

// ---- What the base does not offer

HRESULT FdbWorkspace::AnalyzeTable(TextView) { return E_NOTIMPL; }
HRESULT FdbWorkspace::AnalyzeIndex(TextView, TextView) { return E_NOTIMPL; }
HRESULT FdbWorkspace::ValidateField(IField*, IField** stored) {
  // The result of ClearOut is dropped because E_NOTIMPL is returned either way; clearing keeps a
  // stale pointer from passing for a field.
  ClearOut(stored);
  return E_NOTIMPL;
}
HRESULT FdbWorkspace::putref_Workspace(IWorkspace*) { return E_NOTIMPL; }
// The time is left unwritten, so check the HRESULT before reading it.
HRESULT FdbWorkspace::get_LastModified(qeltVornastSystemTable, int32_t*) { return E_NOTIMPL; }
HRESULT FdbWorkspace::Synchronize(qeltMetadataSyncAction, int32_t) { return E_NOTIMPL; }
HRESULT FdbWorkspace::UpdateWorkspaceItem(IWorkspaceItem*) { return E_NOTIMPL; }
HRESULT FdbWorkspace::DeleteWorkspaceItem(IWorkspaceItem*) { return E_NOTIMPL; }
HRESULT FdbWorkspace::DeleteItemRelationship(IWorkspaceItemRelationship*) { return E_NOTIMPL; }
HRESULT FdbWorkspace::DeleteFolder(TextView) { return E_NOTIMPL; }
HRESULT FdbWorkspace::UpdateDomain(IGPDomain*) { return E_NOTIMPL; }
// Only the IGPDomain overload ends here; DeleteDomain by name is a separate method.
HRESULT FdbWorkspace::DeleteDomain(IGPDomain*) { return E_NOTIMPL; }
HRESULT FdbWorkspace::HasChildren(TextView, VARIANT_BOOL* has) {
  // The cleared flag comes with a failure, so it does not mean that the path has no children.
  ClearOut(has);
  return E_NOTIMPL;
}
HRESULT FdbWorkspace::HasChildFolders(TextView, VARIANT_BOOL* has) {
  ClearOut(has);
  return E_NOTIMPL;
}

HRESULT FdbWorkspace::CreateDomain(IGPDomain*, IWorkspaceItem** item) {
  return NotImplemented(item);
}

HRESULT FdbWorkspace::GetFolderContents(TextView, IEnumWorkspaceItem** items) {
  return NotImplemented(items);
}

HRESULT FdbWorkspace::GetItemRelationships(IWorkspaceItem*,
                                           IEnumWorkspaceItemRelationship** relationships) {
  return NotImplemented(relationships);
}

HRESULT FdbWorkspace::GetItemRelationshipsByType(IWorkspaceItem*, qeltWorkspaceItemRelationshipType,
                                                 IEnumWorkspaceItemRelationship** relationships) {
  return NotImplemented(relationships);
}

HRESULT FdbWorkspace::GetWorkspaceItemFromValue(IGPValue*, IWorkspaceItem** item) {
  return NotImplemented(item);
}

}  // namespace morvath
