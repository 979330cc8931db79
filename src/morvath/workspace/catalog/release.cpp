// The release of the system tables, and whether it keeps the schema in the item catalog.

#include <algorithm>

#include "morvath/catalog/items/catalog_access.h"
#include "morvath/catalog/items/release_item.h"
#include "morvath/catalog/per_kind/system_table.h"
#include "morvath/core/errors/chain_error.h"
#include "morvath/core/names/server_names.h"
#include "morvath/core/persistence/xml_form.h"
#include "morvath/core/values/getters.h"
#include "morvath/core/workspaces/releases.h"
#include "morvath/model/classes/table.h"
#include "morvath/model/data_elements/data_element.h"
#include "morvath/model/errors/fields.h"
#include "morvath/model/errors/general.h"
#include "morvath/model/names/catalog_columns.h"
#include "morvath/model/names/item_types.h"
#include "morvath/model/names/system_columns.h"
#include "morvath/model/names/system_tables.h"
#include "morvath/model/rows/cursor.h"
#include "morvath/model/workspace/query_def.h"
#include "morvath/platform/com/error_info.h"
#include "morvath/platform/com/guid_text.h"
#include "morvath/workspace/catalog/workspace_catalog.h"
#include "morvath/workspace/catalog/workspace_release.h"
#include "morvath/workspace/fdb_workspace.h"

namespace morvath {
namespace {

// The bugfix number can be negative: the upgrade steps go from 2.4.-2 to 2.4.-3 and on to 2.4.-5,
// so there the lower number is the later state. Leave comparisons to HasReached instead of
// comparing the fields one by one.
struct Release {
  int32_t major, minor, bugfix;
};

// Used both for the catalog schema and for the last row of kLaterDatasets, so the dataset types in
// that row become supported together with the catalog.
constexpr Release kFirstWithCatalog{2, 4, -2};

/// The first release that has datasets of these types.
const struct {
  // A type belongs in one row only, because get_DatasetSupported answers from the first row that
  // lists it.
  Release release;
  std::vector<qeltDatasetType> types;
} kLaterDatasets[] = {
    {{1, 3, 0}, {qeltDTTopology}},
    {{2, 0, 1},
     {qeltDTRasterDataset, qeltDTRasterBand, qeltDTRasterCatalog, qeltDTToolbox, qeltDTTool}},
    {{2, 2, -2}, {qeltDTExtension20, qeltDTExtension21, qeltDTCadastralFabric}},
    {kFirstWithCatalog,
     {qeltDTExtension25, qeltDTMosaicDataset, qeltDTUtilityNetwork, qeltDTParcelDataset,
      qeltDTLocationReferencing, qeltDTTraceNetwork}},
};
constexpr qeltDatasetType kDatasetsOfEveryRelease[] = {
    qeltDTFeatureDataset, qeltDTFeatureClass, qeltDTGeometricNetwork,
    qeltDTText,           qeltDTTable,        qeltDTRelationshipClass};
// Asking about one of these is an invalid argument, which differs from the plain "not supported"
// that a type missing from all the lists gets.
constexpr qeltDatasetType kNeverStored[] = {qeltDTAny,         qeltDTContainer, qeltDTGeo,
                                            qeltDTPlanarGraph, qeltDTTin,       qeltDTCadDrawing,
                                            qeltDTBIMFile};

/// A release that can't be read counts as not reached. That is an answer, not a failure: it
/// leaves no error information behind for a later failure to chain onto.
bool HasReached(IWorkspace* workspace, const Release& release) {
  VARIANT_BOOL reached = VARIANT_FALSE;
  if (FAILED(KivCoreUtil::IsAtOrAboveRelease(workspace, release.major, release.minor,
                                             release.bugfix, &reached))) {
    SetErrorInfo(0, nullptr);
    return false;
  }
  return reached;
}

/// S_FALSE when the workspace has no catalog, or no release in it.
HRESULT ReadFromCatalog(WorkspaceRelease& release) {
  SystemRow row;
  // S_FALSE is a success code, so a refused query passes this check and goes on to the test for a
  // missing value below, which sends the caller to the release table.
  RETURN_IF_FAILED(
      SystemTable(&release.workspace, c_tnCatalogItems)
          .SelectFirst(
              {.columns = {c_fnCatalogItemsDefinition},
               .where = SqlAnd({SqlEquals(c_fnCatalogItemsName, KivCatalogUtil::kWorkspaceItemName),
                                SqlEquals(c_fnCatalogItemsType, GuidToText(kWorkspaceItemType))}),
               .ifRefused = S_FALSE},
              row));
  const Variant& stored = row.Value(c_fnCatalogItemsDefinition);
  if (stored.IsNullOrEmpty()) return S_FALSE;
  // The definition has to be a byte array. Another type is a real failure and not S_FALSE, so
  // QueryReleaseInfo does not turn to the release table for it.
  if (stored.vt != (VT_ARRAY | VT_UI1)) return E_UNEXPECTED;

  IUnknownPtr object;
  RETURN_IF_FAILED(ObjectFromXml(stored, &object));
  const IDEWorkspaceReleasePtr definition(object);
  if (!definition) return KivCatalogUtil::DefinitionIsUnreadable();
  definition->get_MajorVersion(&release.major);
  definition->get_MinorVersion(&release.minor);
  definition->get_BugfixVersion(&release.bugfix);
  return S_OK;
}

// Selects all columns, so a table that lacks one of the release columns can still be opened; the
// lack shows only when the rows are read.
HRESULT OpenReleaseRows(FdbWorkspace& workspace, TextView baseName, ICursor** cursor) {
  BString table;
  IQueryDefPtr query;
  RETURN_IF_FAILED(workspace.GetSystemTableName(baseName, &table));
  RETURN_IF_FAILED(workspace.CreateQueryDef(&query));
  RETURN_IF_FAILED(query->put_Tables(table));
  RETURN_IF_FAILED(query->put_SubFields(u"*"));
  return query->Evaluate(cursor);
}

HRESULT ReadFromReleaseTable(WorkspaceRelease& release) {
  IWorkspace* workspace = &release.workspace;
  ICursorPtr cursor;
  if (const HRESULT opened = OpenReleaseRows(release.workspace, c_tnRelease, &cursor);
      FAILED(opened)) {
    // Only workspaces other than remote databases get a second try, with c_tnReleaseInfo. For a
    // remote database the first failure is final.
    if (ValueOf(workspace, &IWorkspace::get_Type) == qeltRemoteDatabaseWorkspace) return opened;
    // The first failure is dealt with at this point, so its error information must not linger
    // while the second table is tried.
    SetErrorInfo(0, nullptr);
    RETURN_IF_FAILED(OpenReleaseRows(release.workspace, c_tnReleaseInfo, &cursor));
  }

  const HRESULT read = ForEachSystemRow(
      cursor, {c_fnReleaseMajor, c_fnReleaseMinor, c_fnReleaseBugfix}, [&](const SystemRow& row) {
        release.major = row.Int(c_fnReleaseMajor);
        release.minor = row.Int(c_fnReleaseMinor);
        release.bugfix = row.Int(c_fnReleaseBugfix);
        // The first row holds all that is needed, so further rows are not read.
        return kStopLoop;
      });
  // This error is singled out so that its message can name the table, without qualifiers; other
  // failures go back as they are.
  if (read == kErrorFieldNotFound) {
    const String table = SystemTable(workspace, c_tnRelease).Name();
    return FdaCoreUtil::ChainError(read, IWorkspace::kId,
                                   KivCoreUtil::GetUnQualifiedNameForServer(table));
  }
  RETURN_IF_FAILED(read);
  // Without a row the lambda never runs and the major number stays at kNotRead. S_FALSE then says
  // that nothing failed but nothing was read.
  return release.major == WorkspaceRelease::kNotRead ? S_FALSE : S_OK;
}

/// For a while their table was optional.
bool SupportsNetworkDatasets(WorkspaceRelease& release) {
  IWorkspace* workspace = &release.workspace;
  // Below 2.0.1 the answer is no, and from 2.2.-1 on it is yes, both without touching the table.
  // In between the table itself decides: 2.1.0 passes the first test, fails the second, and so the
  // table is opened as a probe. A yes is remembered in the release; a no is worked out again on
  // the next call.
  if (!release.supportsNetworkDatasets && HasReached(workspace, {2, 0, 1})) {
    ITablePtr table;
    release.supportsNetworkDatasets = HasReached(workspace, {2, 2, -1});
    if (!release.supportsNetworkDatasets) {
      // A table that can't be opened means there are none, and leaves no error behind.
      release.supportsNetworkDatasets =
          SUCCEEDED(SystemTable(workspace, c_tnNetDatasets).Open(&table));
      if (!release.supportsNetworkDatasets) SetErrorInfo(0, nullptr);
    }
  }
  return release.supportsNetworkDatasets;
}

}  // namespace

HRESULT FdbWorkspace::QueryReleaseInfo() {
  WorkspaceRelease& release = ReleaseInfo();
  const int32_t numbers[] = {release.major, release.minor, release.bugfix};
  // One unread number is enough to read all three again. With all of them known, no query is made,
  // which is why the getters can call this each time.
  if (std::ranges::count(numbers, WorkspaceRelease::kNotRead) == 0) return S_OK;

  const HRESULT fromCatalog = ReadFromCatalog(release);
  // Only S_FALSE leads to the release table. A catalog that is there but fails to give its release
  // returns its own error, so older numbers from the table can't hide the problem.
  return fromCatalog == S_FALSE ? ReadFromReleaseTable(release) : fromCatalog;
}

// Only forgets the numbers. The next QueryReleaseInfo reads them, so a read error shows up there
// and not here.
HRESULT FdbWorkspace::RequeryReleaseInfo() {
  ReleaseInfo().major = ReleaseInfo().minor = ReleaseInfo().bugfix = WorkspaceRelease::kNotRead;
  return S_OK;
}

HRESULT FdbWorkspace::CreateReleaseInfo(int32_t major, int32_t minor, int32_t bugfix) {
  return KivCatalogUtil::CreateReleaseInfo(this, major, minor, bugfix, nullptr);
}

// The three number getters share one pattern: clear the result, make sure the release is read,
// answer from memory. S_FALSE from the query passes the check, so the answer is kNotRead when no
// release was found.
HRESULT FdbWorkspace::get_MajorVersion(int32_t* major) {
  RETURN_IF_FAILED(ClearOut(major));
  RETURN_IF_FAILED(QueryReleaseInfo());
  return Answer(major, ReleaseInfo().major);
}

HRESULT FdbWorkspace::get_MinorVersion(int32_t* minor) {
  RETURN_IF_FAILED(ClearOut(minor));
  RETURN_IF_FAILED(QueryReleaseInfo());
  return Answer(minor, ReleaseInfo().minor);
}

HRESULT FdbWorkspace::get_BugfixVersion(int32_t* bugfix) {
  RETURN_IF_FAILED(ClearOut(bugfix));
  RETURN_IF_FAILED(QueryReleaseInfo());
  return Answer(bugfix, ReleaseInfo().bugfix);
}

HRESULT FdbWorkspace::get_CurrentRelease(VARIANT_BOOL* isCurrent) {
  return isCurrent ? KivCoreUtil::IsCurrentRelease(this, isCurrent) : E_POINTER;
}

HRESULT FdbWorkspace::get_VornastCurrent(VARIANT_BOOL* isCurrent) {
  // The qualified name bypasses virtual dispatch, so this always runs the implementation above,
  // while get_ForceCurrentRelease calls it unqualified.
  return FdbWorkspace::get_CurrentRelease(isCurrent);
}

HRESULT FdbWorkspace::get_ForceCurrentRelease(VARIANT_BOOL* isCurrent) {
  return get_CurrentRelease(isCurrent);
}

HRESULT FdbWorkspace::Upgrade() {
  return FdaCoreUtil::ChainError(kErrorNotSupported, IVornastRelease::kId);
}

HRESULT FdbWorkspace::get_DatasetSupported(qeltDatasetType type, VARIANT_BOOL* supported) {
  RETURN_IF_FAILED(ClearOut(supported));
  // Comes before the check of the type, so an unreadable release is reported first, even for a
  // type that would be refused.
  RETURN_IF_FAILED(QueryReleaseInfo());
  if (std::ranges::count(kNeverStored, type)) return E_INVALIDARG;
  if (type == qeltDTNetworkDataset)
    return Answer(supported, SupportsNetworkDatasets(ReleaseInfo()));

  // For qeltDTTopology the first row matches, and the answer is whether the workspace has reached
  // 1.3.0. The later rows are not looked at.
  for (const auto& [release, types] : kLaterDatasets) {
    if (std::ranges::count(types, type)) return Answer(supported, HasReached(this, release));
  }
  return Answer(supported, std::ranges::count(kDatasetsOfEveryRelease, type) > 0);
}

HRESULT FdbWorkspace::get_CatalogSchemaSupported(VARIANT_BOOL* supported) {
  // Only a yes is kept. While the flag is false the release is asked on each call, so a workspace
  // that reaches 2.4.-2 later is noticed. An unreadable release counts as no here and gives no
  // error.
  if (!catalog_->HoldsSchema()) catalog_->SetHoldsSchema(HasReached(this, kFirstWithCatalog));
  return Answer(supported, catalog_->HoldsSchema());
}

HRESULT FdbWorkspace::get_CurrentlyUpgrading(VARIANT_BOOL* upgrading) {
  return Answer(upgrading, VARIANT_BOOL{ReleaseInfo().upgrading});
}

// The flag lives in memory beside the release numbers, and RequeryReleaseInfo leaves it alone.
HRESULT FdbWorkspace::put_CurrentlyUpgrading(VARIANT_BOOL upgrading) {
  ReleaseInfo().upgrading = upgrading;
  return S_OK;
}

// The element is not looked at. The version decides only between S_OK and E_INVALIDARG, and the
// result keeps its cleared value in both cases.
HRESULT FdbWorkspace::get_DataElementSupported(IDataElement*, qeltPallyxVersion version,
                                               VARIANT_BOOL* supported) {
  RETURN_IF_FAILED(ClearOut(supported));
  return version == qeltPallyxVersion93 || version == qeltPallyxVersion10 ? S_OK : E_INVALIDARG;
}

}  // namespace morvath
