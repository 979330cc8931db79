// Creating a topology in a feature dataset: its row or catalog item first, then its object.

#include <cmath>

#include "morvath/catalog/items/catalog_access.h"
#include "morvath/catalog/items/item_lookups.h"
#include "morvath/catalog/items/item_placement.h"
#include "morvath/catalog/per_kind/controllers/topology_properties.h"
#include "morvath/catalog/per_kind/object_names.h"
#include "morvath/catalog/per_kind/system_table.h"
#include "morvath/core/errors/chain_error.h"
#include "morvath/core/names/catalog_path.h"
#include "morvath/core/names/name_validation.h"
#include "morvath/core/names/ownership.h"
#include "morvath/core/values/getters.h"
#include "morvath/core/values/uids.h"
#include "morvath/core/workspaces/releases.h"
#include "morvath/core/workspaces/workspace_kinds.h"
#include "morvath/datasets/feature_dataset/dataset_members.h"
#include "morvath/datasets/feature_dataset/fdb_dataset.h"
#include "morvath/model/catalog/catalog_item.h"
#include "morvath/model/catalog/item_catalog.h"
#include "morvath/model/class_ids/data_elements.h"
#include "morvath/model/class_ids/datasets.h"
#include "morvath/model/class_ids/extensions.h"
#include "morvath/model/data_elements/controller_elements.h"
#include "morvath/model/data_elements/data_element.h"
#include "morvath/model/errors/catalog.h"
#include "morvath/model/errors/editing.h"
#include "morvath/model/errors/general.h"
#include "morvath/model/errors/spatial.h"
#include "morvath/model/errors/topology.h"
#include "morvath/model/names/item_types.h"
#include "morvath/model/names/system_columns.h"
#include "morvath/model/names/system_tables.h"
#include "morvath/model/networks/geometric_network.h"
#include "morvath/model/streams/blob_stream.h"
#include "morvath/model/workspace/extension_events.h"
#include "morvath/model/workspace/extensions.h"
#include "morvath/model/workspace/feature_workspace.h"
#include "morvath/model/workspace/feature_workspace_impl.h"
#include "morvath/model/workspace/sql_syntax.h"
#include "morvath/model/workspace/workspace.h"
#include "morvath/model/workspace/workspace_edit.h"
#include "morvath/platform/com/bstring.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/platform/framework/text/case_folding.h"

namespace morvath {
namespace {

// Creates a topology inside a feature dataset, from loose arguments or from a data element, and
// hands back the live object. CreateTopology and CreateTopologyEx build an element and end in
// CreateTopologyEx2, which reads it into NewTopology, runs the checks, clamps the tolerances and
// takes the exclusive schema lock. Under that lock StoreAndMakeTopology commits a table row or a
// catalog item in one transaction and makes the object in a second. The two steps are joined by a
// TopologyProperties, which the storing step fills with ids. Refuse ties an error code to an
// interface id, ITopologyContainer unless another is given.
HRESULT Refuse(HRESULT code, const GUID& source = ITopologyContainer::kId) {
  return FdaCoreUtil::ChainError(code, source);
}

/// A Z cluster tolerance whose whole part is -1 stands for none.
bool HasZTolerance(double tolerance) { return std::trunc(tolerance) != -1.0; }

}  // namespace

/// What a new topology is, as its data element tells it.
struct NewTopology {
  // On the CreateTopologyEx path this is the fully qualified name, since MakeMemberElement writes
  // that into the element before ReadElement reads it back.
  String name;
  String configKeyword;
  double clusterTolerance = 0;
  double zClusterTolerance = -1;
  // Carried unchanged from the element to the stored properties and to Init; unlike the
  // tolerances, it is not range-checked on the way.
  int32_t maximumGeneratedErrorCount = -1;
};

namespace {

// Takes one snapshot of the element for the later steps to work on. A numeric getter that fails
// stops the creation, whereas the text getters give no result to test here, so the name is judged
// by the checks in CreateTopologyEx2.
HRESULT ReadElement(IDETopology& element, NewTopology& topology) {
  topology.name = TextOf(IDataElementPtr(&element), &IDataElement::get_Name);
  topology.configKeyword =
      TextOf(IDEDatasetStoragePtr(&element), &IDEDatasetStorage::get_ConfigurationKeyword);
  RETURN_IF_FAILED(element.get_ClusterTolerance(&topology.clusterTolerance));
  RETURN_IF_FAILED(element.get_ZClusterTolerance(&topology.zClusterTolerance));
  return element.get_MaxGeneratedErrorCount(&topology.maximumGeneratedErrorCount);
}

}  // namespace

// ---- ITopologyContainer -------------------------------------------------------------------------

HRESULT FdbDataset::CreateTopology(TextView name, double clusterTolerance,
                                   int32_t maximumGeneratedErrorCount, TextView configKeyword,
                                   ITopology** created) {
  // -1 counts as no Z tolerance in HasZTolerance. The getter's result is not tested, so if it
  // fails without writing a value the topology is created with none.
  double zClusterTolerance = -1;
  get_DefaultZClusterTolerance(&zClusterTolerance);
  return CreateTopologyEx(name, clusterTolerance, zClusterTolerance, maximumGeneratedErrorCount,
                          configKeyword, created);
}

HRESULT FdbDataset::CreateTopologyEx(TextView name, double clusterTolerance,
                                     double zClusterTolerance, int32_t maximumGeneratedErrorCount,
                                     TextView configKeyword, ITopology** created) {
  RETURN_IF_FAILED(ClearOut(created));
  const IWorkspacePtr workspace(identity_.workspace);
  // S_FALSE is a success code, so RETURN_IF_FAILED lets it through and a badly formed name needs
  // its own test. This looks at the name as given, before it is qualified; CreateTopologyEx2
  // repeats the test on the name held by the element.
  const HRESULT valid = KivCoreUtil::IsValidNameString(workspace, name);
  RETURN_IF_FAILED(valid);
  if (valid == S_FALSE) return Refuse(kErrorTopologyInvalidName, IDataset::kId);
  IDataElementPtr made;
  String qualified;
  RETURN_IF_FAILED(MakeMemberElement(kDETopologyClass, name, configKeyword, &made, &qualified));
  const IDETopologyPtr element(made);
  if (!element) return E_NOINTERFACE;
  element->put_ClusterTolerance(clusterTolerance);
  element->put_ZClusterTolerance(zClusterTolerance);
  element->put_MaxGeneratedErrorCount(maximumGeneratedErrorCount);
  // The qualified name travels beside the element because AddTopologyItem writes it into the
  // element again before storing it in the catalog.
  return CreateTopologyEx2(element, qualified, created);
}

// ---- ITopologyContainerImpl ---------------------------------------------------------------------

HRESULT FdbDataset::CreateTopologyEx2(IDETopology* element, TextView qualifiedName,
                                      ITopology** created) {
  RETURN_IF_FAILED(ClearOut(created));
  if (!element) return E_INVALIDARG;
  NewTopology topology;
  RETURN_IF_FAILED(ReadElement(*element, topology));
  RETURN_IF_FAILED(EnsureTopologies());
  const IWorkspacePtr workspace(identity_.workspace);
  VARIANT_BOOL knowsTopologies = VARIANT_FALSE;
  RETURN_IF_FAILED(KivCoreUtil::IsAtOrAboveRelease(workspace, 1, 3, -1, &knowsTopologies));
  if (!knowsTopologies) return Refuse(kErrorTopologyNotSupportedInRelease);
  const HRESULT valid = KivCoreUtil::IsValidNameString(workspace, topology.name);
  RETURN_IF_FAILED(valid);
  if (valid == S_FALSE) return Refuse(kErrorTopologyInvalidName, IDataset::kId);
  NameParts parts;
  RETURN_IF_FAILED(
      CheckNewMember(topology.name, kErrorTopologyInvalidName, ITopologyContainer::kId, &parts));

  // Remains true for a workspace without a catalog; for one with a catalog the version check
  // inside CheckTopologyNameFree decides. The flag is handed through StoreAndMakeTopology to the
  // object's Init.
  VARIANT_BOOL managesDirtyAreas = VARIANT_TRUE;
  RETURN_IF_FAILED(CheckTopologyNameFree(*element, topology.name, parts.table, &managesDirtyAreas));
  // An open edit session blocks the creation. The test comes before the schema lock is changed, so
  // a refusal here has no lock to give back.
  if (FlagOf(IWorkspaceEditPtr(workspace), &IWorkspaceEdit::IsBeingEdited)) {
    return Refuse(kErrorEditSessionInProgress, ITopology::kId);
  }
  RETURN_IF_FAILED(ClampTolerances(*element, topology));

  // Between this line and the return to the shared lock there must be no early exit. The result of
  // StoreAndMakeTopology is therefore kept and tested only afterwards; returning at once on
  // failure would leave the exclusive lock in place.
  RETURN_IF_FAILED(ChangeSchemaLock(qeltExclusiveSchemaLock));
  const HRESULT made = StoreAndMakeTopology(*element, topology, qualifiedName, parts.database,
                                            parts.owner, parts.table, managesDirtyAreas, created);
  const HRESULT unlocked = ChangeSchemaLock(qeltSharedSchemaLock);
  // An error from the creation is reported ahead of one from the unlocking. The versioned status
  // is refreshed only when both have succeeded.
  RETURN_IF_FAILED(made);
  RETURN_IF_FAILED(unlocked);
  UpdateVersionedStatus();
  return S_OK;
}

// Runs under the exclusive lock, which the caller gives back whatever happens.
HRESULT FdbDataset::StoreAndMakeTopology(IDETopology& element, const NewTopology& topology,
                                         TextView qualifiedName, TextView database, TextView owner,
                                         TextView table, VARIANT_BOOL managesDirtyAreas,
                                         ITopology** created) {
  const IWorkspacePtr workspace(identity_.workspace);
  const bool inCatalog = KivCatalogUtil::IsCatalogSchema(workspace);
  // The ids are not known yet. The storing function fills them in through the reference it gets,
  // and InstantiateNewTopology refuses a topology id below 1, so storing has to come first.
  TopologyProperties properties{.clusterTolerance = topology.clusterTolerance,
                                .zClusterTolerance = topology.zClusterTolerance,
                                .maximumGeneratedErrorCount = topology.maximumGeneratedErrorCount,
                                .configKeyword = std::u16string(topology.configKeyword)};
  // Only one of the two functions runs: a workspace with a catalog schema gets an item, another
  // gets a row in the topologies table. Neither opens a transaction itself, so a failure inside is
  // left to InTransaction.
  RETURN_IF_FAILED(InTransaction([&] {
    return inCatalog ? AddTopologyItem(element, qualifiedName, properties)
                     : AddTopologyRecord(database, owner, table, identity_.id, properties);
  }));

  // The row or item is committed; a topology that can't be made is taken away again.
  bool started = false;
  RETURN_IF_FAILED(StartTransaction(&started));
  ITopologyPtr made;
  const HRESULT instantiated =
      InstantiateNewTopology(properties, topology.name, managesDirtyAreas, &made);
  if (FAILED(instantiated)) {
    // The abort reaches back only to the second StartTransaction, while the row or item was
    // committed before it and has to be deleted by name. The error returned is the one from making
    // the object, whatever the deletion answers.
    AbortTransaction(started);
    if (const IFeatureWorkspaceManageImplPtr manage{workspace}) {
      manage->DeleteByName(table, qeltDTTopology);
    }
    return instantiated;
  }
  if (const HRESULT committed = CommitTransaction(started); FAILED(committed)) {
    GiveUpMemberObject(made);
    return committed;
  }

  const IWorkspaceExtensionManagerImplPtr extensions(workspace);
  if (!extensions) {
    GiveUpMemberObject(made);
    return Refuse(kErrorTopologyExtensionUnavailable);
  }
  IWorkspaceExtensionPtr extension;
  extensions->FindExtension(MakeUID(kTopologyWorkspaceExtensionClass), &extension);
  // The in-memory record is added before listeners hear of the new dataset, and the out parameter
  // is filled last, so an error from either step returns no object.
  RETURN_IF_FAILED(AddInMemTopologyRecord(made, topology.name, properties));
  if (const IWorkspaceEventsImplPtr events{workspace}) {
    RETURN_IF_FAILED(events->BroadcastDatasetCreated(IDatasetPtr(made)));
  }
  return Answer(created, made);
}

// Folds two outcomes of ValidateSpatialReference into one error: a failed call, and a successful
// call that counts at least one mismatch. The names it collected are passed along with the error;
// the code of a failed call is not kept.
HRESULT FdbDataset::CheckMembersShareSpatialReference() {
  BString names;
  int32_t count = 0;
  const HRESULT checked = ValidateSpatialReference(&names, &count);
  if (FAILED(checked) || count > 0) {
    return FdaCoreUtil::ChainError(kErrorSpatialReferenceMismatch, IFeatureDataset::kId, names);
  }
  return S_OK;
}

// Gate for a new member, with the error code and source interface chosen by the caller. Ownership
// is tested against the dataset's own name; then the new name is split, and its database and owner
// must match the dataset's. The parts may already be filled when that last test fails, so use them
// only after success.
HRESULT FdbDataset::CheckNewMember(TextView name, HRESULT invalidName, const GUID& source,
                                   NameParts* parts) {
  RETURN_IF_FAILED(CheckMembersShareSpatialReference());
  const IWorkspacePtr workspace(identity_.workspace);
  const ISQLSyntaxPtr syntax(workspace);
  if (!syntax || !IWorkspaceSchemaImplPtr(workspace) || !workspace) return E_NOINTERFACE;
  RETURN_IF_FAILED(FdaCoreUtil::RequireOwner(workspace, identity_.name, source));
  RETURN_IF_FAILED(syntax->ParseTableName(name, &parts->database, &parts->owner, &parts->table));
  if (!OwnerAndDatabaseNameValid(*syntax, parts->database, parts->owner)) {
    return FdaCoreUtil::ChainError(invalidName, source);
  }
  return S_OK;
}

// Makes an element of the given class for a member of this dataset. The name is first qualified by
// the workspace, and the element's path is the dataset's catalog path joined with that qualified
// name. The qualified name is written out before the object is created, so it can be set even when
// the call fails.
HRESULT FdbDataset::MakeMemberElement(const GUID& classId, TextView name, TextView configKeyword,
                                      IDataElement** element, String* qualified) {
  const IWorkspaceSchemaImplPtr schema(identity_.workspace);
  if (!schema) return E_NOINTERFACE;
  BString path;
  RETURN_IF_FAILED(get_CatalogPath(&path));
  BString full;
  RETURN_IF_FAILED(schema->GetFullyQualifiedName(name, &full));
  *qualified = full;
  IDataElementPtr made;
  RETURN_IF_FAILED(CreateObject(classId, &made));
  // The setters' answers don't matter: the element is read back before anything is stored.
  made->put_Name(*qualified);
  made->put_CatalogPath(KivCoreUtil::MakePath(path, *qualified));
  if (const IDEDatasetStoragePtr storage{made}) storage->put_ConfigurationKeyword(configKeyword);
  return Answer(element, made);
}

// Compares the given parts with those parsed from the dataset's own name, ignoring case. For a
// dataset owned by GIS, the owner gis matches, while MAPS or an empty owner does not. If the
// dataset's own name can't be parsed the answer is false, which CheckNewMember reports as an
// invalid name.
bool FdbDataset::OwnerAndDatabaseNameValid(ISQLSyntax& syntax, TextView database, TextView owner) {
  BString ownDatabase, ownOwner, ownTable;
  if (FAILED(syntax.ParseTableName(identity_.name, &ownDatabase, &ownOwner, &ownTable))) {
    return false;
  }
  // An empty part is one that the name lacks, and matches only another that lacks it.
  const auto matches = [](TextView given, TextView own) {
    if (given.empty() || own.empty()) return given.empty() && own.empty();
    return EqualsNoCase(given, own);
  };
  return matches(database, ownDatabase.View()) && matches(owner, ownOwner.View());
}

// S_OK from FindStoredMember means the name is taken, and a failure is passed on with this
// container as its source. Any other success code means the name is free. Only a catalog workspace
// then goes on to the version check that sets the dirty area flag.
HRESULT FdbDataset::CheckTopologyNameFree(IDETopology& element, TextView name, TextView table,
                                          VARIANT_BOOL* managesDirtyAreas) {
  *managesDirtyAreas = VARIANT_TRUE;
  const bool inCatalog = KivCatalogUtil::IsCatalogSchema(IWorkspacePtr(identity_.workspace));
  const HRESULT found = FindStoredMember(c_tnTopologies, kTopologyItemType, name, table);
  if (found == S_OK) {
    return Refuse(kErrorTopologyAlreadyExists,
                  inCatalog ? INetworkCollection::kId : ITopologyContainer::kId);
  }
  if (FAILED(found)) return Refuse(found);
  if (!inCatalog) return S_OK;
  return CheckParcelFabricVersionForDirtyAreaManager(managesDirtyAreas, &element);
}

// Each tolerance that moves is written back into the element, which so reports what was used.
HRESULT FdbDataset::ClampTolerances(IDETopology& element, NewTopology& topology) {
  double minimum = 0, maximum = 0;
  RETURN_IF_FAILED(get_MinimumClusterTolerance(&minimum));
  RETURN_IF_FAILED(get_MaximumClusterTolerance(&maximum));
  // With a minimum of 0.001 and a maximum of 10, a tolerance of 0 becomes 0.001 and one of 25
  // becomes 10; neither is refused.
  if (topology.clusterTolerance < minimum) topology.clusterTolerance = minimum;
  if (topology.clusterTolerance > maximum) topology.clusterTolerance = maximum;
  element.put_ClusterTolerance(topology.clusterTolerance);

  bool zApplies = false;
  RETURN_IF_FAILED(ZTolerancesApply(&zApplies));
  // Where Z tolerances don't apply, a given one is refused and not silently dropped. No tolerance
  // at all is accepted, and the element's Z value is then left as it was.
  if (!zApplies) {
    return HasZTolerance(topology.zClusterTolerance) ? Refuse(kErrorZClusterToleranceNotSupported)
                                                     : S_OK;
  }
  double zMinimum = 0, zMaximum = 0;
  RETURN_IF_FAILED(get_MinimumZClusterTolerance(&zMinimum));
  RETURN_IF_FAILED(get_MaximumZClusterTolerance(&zMaximum));
  // The HasZTolerance test keeps "none" from being raised to the minimum. With a minimum of 0.001,
  // -1 stays as it is, and so does -1.7, whose whole part is -1; -3 and 0.0002 both become 0.001.
  if (HasZTolerance(topology.zClusterTolerance) && topology.zClusterTolerance < zMinimum) {
    topology.zClusterTolerance = zMinimum;
  }
  if (topology.zClusterTolerance > zMaximum) topology.zClusterTolerance = zMaximum;
  element.put_ZClusterTolerance(topology.zClusterTolerance);
  return S_OK;
}

// Stores the topology as a row for workspaces without a catalog schema. The tolerances, error
// count and keyword go into one encoded blob, made before the table is opened, while the names and
// the dataset id have columns of their own.
HRESULT FdbDataset::AddTopologyRecord(TextView database, TextView owner, TextView table,
                                      int32_t datasetId, TopologyProperties& properties) {
  const IWorkspacePtr workspace(identity_.workspace);
  IMemoryBlobStreamPtr blob;
  RETURN_IF_FAILED(KivCoreUtil::EncodeTopologyPropertiesInfo(
      nullptr, properties.clusterTolerance, properties.zClusterTolerance,
      properties.maximumGeneratedErrorCount, VARIANT_FALSE, properties.configKeyword, &blob));
  SystemTable topologies(workspace, c_tnTopologies);
  ITablePtr opened;
  RETURN_IF_FAILED(topologies.Open(&opened));
  int32_t id = -1;
  RETURN_IF_FAILED(topologies.Insert({{c_fnTopologiesDatabaseName, TextIfAny(database)},
                                      {c_fnTopologiesOwner, OwnerValue(*opened, owner)},
                                      {c_fnTopologiesName, String(table)},
                                      {c_fnTopologiesDatasetID, Variant(datasetId)},
                                      {c_fnTopologiesProperties, Variant(blob)}},
                                     &id));
  // The id of the inserted row serves as both dataset id and topology id, so a row with id 12
  // gives 12 for each. There is no catalog item, hence the zero GUID.
  properties.datasetId = properties.topologyId = id;
  properties.catalogId = GUID{};
  return S_OK;
}

HRESULT FdbDataset::AddTopologyItem(IDETopology& element, TextView qualifiedName,
                                    TopologyProperties& properties) {
  const IWorkspacePtr workspace(identity_.workspace);
  const IDataElementPtr data(&element);
  const IDETopologyImplPtr ids(&element);
  if (!data || !ids) return E_NOINTERFACE;
  RETURN_IF_FAILED(data->put_Name(qualifiedName));
  int32_t highest = 0;
  // The new id is one above the highest in the catalog: 7 in use gives 8, and a highest of 0 gives
  // 1, the lowest id InstantiateNewTopology accepts. It must be in the element before the element
  // is added to the catalog.
  RETURN_IF_FAILED(KivCatalogUtil::GetMaxTopologyID(workspace, &highest));
  RETURN_IF_FAILED(ids->put_TopologyID(highest + 1));
  ICatalogItemPtr item;
  RETURN_IF_FAILED(KivCatalogUtil::AddDataElementToCatalog(
      workspace, data, qualifiedName, -1, VARIANT_TRUE, identity_.catalogId, &item));
  properties.catalogId = ValueOf(item, &ICatalogItem::get_UUID);
  // The catalog gives the item its dataset id, which the element may not have been told.
  properties.datasetId = ValueOf(item, &ICatalogItem::get_DatasetID, -1);
  properties.topologyId = highest + 1;
  return S_OK;
}

// Makes the live object from properties that a storing function has completed. Init receives this
// dataset as the parent, and each failure from there on goes through GiveUpMemberObject before the
// error is returned.
HRESULT FdbDataset::InstantiateNewTopology(const TopologyProperties& properties, TextView name,
                                           VARIANT_BOOL managesDirtyAreas, ITopology** created) {
  RETURN_IF_FAILED(ClearOut(created));
  if (properties.topologyId < 1) return E_INVALIDARG;
  ITopologyImplPtr made;
  RETURN_IF_FAILED(CreateObject(kTopologyClass, &made));
  if (const HRESULT initialised =
          made->Init(this, properties.datasetId, properties.catalogId, properties.topologyId, name,
                     properties.clusterTolerance, properties.zClusterTolerance,
                     properties.maximumGeneratedErrorCount, nullptr, VARIANT_FALSE, VARIANT_TRUE,
                     properties.configKeyword, managesDirtyAreas);
      FAILED(initialised)) {
    GiveUpMemberObject(made);
    return initialised;
  }
  // Attached by now, the object must be let go of here, or it would live as long as the dataset.
  const ITopologyPtr topology(made);
  if (!topology) {
    GiveUpMemberObject(made);
    return E_NOINTERFACE;
  }
  return Answer(created, topology);
}

}  // namespace morvath
