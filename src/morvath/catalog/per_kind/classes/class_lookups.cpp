/*
 * Finds the feature dataset that holds a class, network or topology, and lists registered classes
 * by dataset, by model name or all together. The three parent lookups run through FindParent and
 * differ in the MemberKind they hand it. FindParent asks the item catalog if the workspace has
 * one, then the schema caches, and queries the system tables last. GetObjectClassesInfo keeps the
 * same order, while the model name lookups go straight to the table of classes.
 */
#include "morvath/catalog/per_kind/classes/class_lookups.h"

#include "morvath/catalog/items/contents/dataset_names.h"
#include "morvath/catalog/items/item_lookups.h"
#include "morvath/catalog/per_kind/system_table.h"
#include "morvath/core/values/property_sets.h"
#include "morvath/core/workspaces/workspace_kinds.h"
#include "morvath/model/catalog/dataset_schema_caches.h"
#include "morvath/model/names/item_types.h"
#include "morvath/model/rows/cursor.h"
#include "morvath/platform/framework/text/format.h"

namespace morvath::KivCoreUtil {
namespace {

/// A kind of dataset that a feature dataset can hold.
struct MemberKind {
  qeltDatasetType type;
  TextView table;
  qeltVornastSystemTable cache;
  // Applies to the query of the tables alone; the cached lookups do not consult it.
  NameMatch match;
  /// Sets `datasetId` when the cache knows the name. E_NOINTERFACE for a cache of another kind.
  HRESULT (*findCached)(ISchemaCacheImpl* cache, TextView name, int32_t& datasetId);
};

// Whatever the cache returns other than S_OK becomes S_FALSE, which FindParent takes as a final
// answer. E_NOINTERFACE is kept for a cache that is null or of another kind, and sends FindParent
// on to the tables.
HRESULT FindCachedClass(ISchemaCacheImpl* cache, TextView name, int32_t& datasetId) {
  const IObjectClassSchemaCacheImplPtr classes(cache);
  if (!classes) return E_NOINTERFACE;
  CachedObjectClass record;
  if (classes->FindByName(name, &record) != S_OK) return S_FALSE;
  datasetId = record.datasetId;
  return S_OK;
}

HRESULT FindCachedNetwork(ISchemaCacheImpl* cache, TextView name, int32_t& datasetId) {
  const IGeometricNetworksSchemaCacheImplPtr networks(cache);
  if (!networks) return E_NOINTERFACE;
  return networks->FindByName(name, nullptr, &datasetId) == S_OK ? S_OK : S_FALSE;
}

// Unlike the other two, this hands on the cache's own result, so a failure of the lookup reaches
// the caller of FindParent.
HRESULT FindCachedTopology(ISchemaCacheImpl* cache, TextView name, int32_t& datasetId) {
  const ITopologiesSchemaCacheImplPtr topologies(cache);
  return topologies ? topologies->FindByName(name, nullptr, &datasetId) : E_NOINTERFACE;
}

constexpr MemberKind kClasses{qeltDTFeatureClass, c_tnObjectClasses, qeltSystemTableObjectClasses,
                              NameMatch::kExact, FindCachedClass};
constexpr MemberKind kNetworks{qeltDTGeometricNetwork, c_tnGeomNetworks,
                               qeltSystemTableGeomNetworks, NameMatch::kExact, FindCachedNetwork};
constexpr MemberKind kTopologies{qeltDTTopology, c_tnTopologies, qeltSystemTableTopologies,
                                 NameMatch::kFolded, FindCachedTopology};

HRESULT QueryParent(IWorkspace* workspace, const MemberKind& kind, TextView name, BSTR* parent) {
  SystemTable members(workspace, kind.table);
  SystemTable datasets(workspace, c_tnFeatureDatasets);
  // The dataset column's constant for the classes table serves for networks and topologies too.
  // The join drops a member whose dataset id matches no feature dataset, so a member that stands
  // alone finds no row.
  const String join = Format(u"%s = %s", members.Column(c_fnObjectClassesDatasetID),
                             datasets.Column(c_fnFeatureDatasetsID));
  const SystemQuery query{.columns = datasets.NameColumns(),
                          .where = SqlAnd({members.IsNamed(name, kind.match), join}),
                          .from = members.Name() + u", " + datasets.Name(),
                          .ifRefused = S_FALSE};
  // The select runs through `datasets`, so a failure held by `members` has to be asked for before
  // the query.
  RETURN_IF_FAILED(members.Status());
  SystemRow row;
  const HRESULT found = datasets.SelectFirst(query, row);
  return found == S_OK ? datasets.QualifiedName(row, parent) : found;
}

HRESULT FindParent(IWorkspace* workspace, const MemberKind& kind, TextView name, BSTR* parent) {
  // Cleared first, so that no early return leaves an old name in `parent`.
  RETURN_IF_FAILED(ClearOut(parent));
  if (const HRESULT result = CheckHasSystemTables(workspace); result != S_OK) return result;
  if (KivCatalogUtil::IsCatalogSchema(workspace)) {
    return KivCatalogUtil::GetParentFeatureDataset(workspace, kind.type, name, parent);
  }

  // Two caches must work together here: the member's own cache turns the name into a dataset id,
  // and this one turns that id into the dataset's name.
  if (const auto datasets =
          SchemaCacheOf<IFeatureDatasetSchemaCacheImpl>(workspace, qeltSystemTableFeatureDataset)) {
    int32_t datasetId = -1;
    const HRESULT found =
        kind.findCached(SchemaCacheOf<ISchemaCacheImpl>(workspace, kind.cache), name, datasetId);
    if (found == S_OK) return datasets->GetNameByID(datasetId, parent);
    // S_FALSE ends the search too: a cache that can be asked and does not know the name is
    // believed, and the tables are not queried.
    if (found != E_NOINTERFACE) return found;
  }
  return QueryParent(workspace, kind, name, parent);
}

}  // namespace

HRESULT GetParentFeatureDataset(IWorkspace* workspace, TextView className, BSTR* datasetName) {
  return FindParent(workspace, kClasses, className, datasetName);
}

HRESULT GetParentFeatureDatasetForGN(IWorkspace* workspace, TextView networkName,
                                     BSTR* datasetName) {
  return FindParent(workspace, kNetworks, networkName, datasetName);
}

HRESULT GetParentFeatureDatasetForT(IWorkspace* workspace, TextView topologyName,
                                    BSTR* datasetName) {
  return FindParent(workspace, kTopologies, topologyName, datasetName);
}

HRESULT GetFeatureClassNames(IWorkspace* workspace, int32_t datasetId, StringArray* names,
                             BaseArray<int32_t>* ids) {
  if (!names) return E_POINTER;
  if (KivCatalogUtil::IsCatalogSchema(workspace)) {
    return KivCatalogUtil::GetDatasetNamesInFeatureDataset(workspace, kFeatureClassItemType,
                                                           datasetId, *names, ids, false, true);
  }
  return SystemTable(workspace, c_tnObjectClasses)
      .ListNames(SqlEquals(c_fnObjectClassesDatasetID, datasetId), *names, ids);
}

// S_FALSE from the check for system tables is handed on as it is, and `names` is then left alone.
HRESULT GetClassNamesForModelName(IWorkspace* workspace, TextView modelName, StringArray* names) {
  if (!names) return E_POINTER;
  if (const HRESULT result = CheckHasSystemTables(workspace); result != S_OK) return result;
  SystemTable classes(workspace, c_tnObjectClasses);
  RETURN_IF_FAILED(classes.Status());
  IPropertySetPtr connection;
  RETURN_IF_FAILED(workspace->get_ConnectionProperties(&connection));

  String where = SqlEquals(classes.Column(c_fnObjectClassesModelName), modelName);
  // A connection without a USER property leaves the filter at the model name, and classes of every
  // owner are listed.
  if (const Variant user = PropertyOf(connection, u"USER"); !user.IsEmpty()) {
    where = SqlAnd({where, SqlEquals(classes.Column(c_fnObjectClassesOwner), TextOf(user))});
  }
  return classes.ListNames(where, *names);
}

HRESULT GetClassByModelName(IWorkspace* workspace, TextView modelName, int32_t* id,
                            TextView owner) {
  RETURN_IF_FAILED(Answer(id, -1));
  // An absent owner puts an empty condition into the list, so this relies on SqlAnd leaving empty
  // conditions out.
  const String where =
      SqlAnd({SqlEquals(c_fnObjectClassesModelName, modelName),
              owner.empty() ? String() : SqlEquals(c_fnObjectClassesOwner, owner)});
  SystemRow row;
  const HRESULT found =
      SystemTable(workspace, c_tnObjectClasses).SelectOnly({{c_fnObjectClassesID}, where}, row);
  *id = row.Int(c_fnObjectClassesID);
  // The id has been copied from the row whatever the outcome, so callers must go by this result
  // before they use the id.
  return found;
}

HRESULT GetObjectClassesInfo(IWorkspace* workspace, StringArray& names, StringArray& modelNames,
                             std::vector<int32_t>& ids) {
  if (KivCatalogUtil::IsCatalogSchema(workspace)) {
    return KivCatalogUtil::GetObjectClassesInfo(workspace, names, modelNames, ids);
  }
  // The other two lists should arrive empty if the indexes are to agree. With two old entries in
  // `modelNames` and three classes, `names` ends with 3 entries and `modelNames` with 5, so index
  // 0 no longer means the same class.
  names.clear();
  SystemTable classes(workspace, c_tnObjectClasses);
  // Serves the cached rows and the queried ones alike. The name goes first because it is the step
  // that can return a failure, and the other lists then gain no entry without a name.
  const auto append = [&](const SystemRow& row) -> HRESULT {
    RETURN_IF_FAILED(classes.AppendQualifiedName(row, names));
    modelNames.emplace_back(row.Text(c_fnObjectClassesModelName));
    ids.push_back(row.Int(c_fnObjectClassesID));
    return S_OK;
  };

  if (const auto cache = SchemaCacheOf<ISchemaCacheImpl>(workspace, qeltSystemTableObjectClasses)) {
    ICursorPtr rows;
    RETURN_IF_FAILED(cache->GetRows(&rows));
    // Rows from the cache come without a query, so the name columns that AppendQualifiedName needs
    // are spelled out here, where the select below gets them from NameColumns.
    return ForEachSystemRow(
        rows,
        {c_fnObjectClassesDatabaseName, c_fnObjectClassesOwner, c_fnObjectClassesName,
         c_fnObjectClassesModelName, c_fnObjectClassesID},
        append);
  }
  return classes.Select(
      {.columns = classes.NameColumns({c_fnObjectClassesModelName, c_fnObjectClassesID}),
       .ifRefused = S_FALSE},
      append);
}

}  // namespace morvath::KivCoreUtil
