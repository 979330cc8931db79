// Relationship classes created in a feature dataset, and datasets of the workspace moved into it.

#include <algorithm>
#include <utility>

#include "morvath/catalog/elements/element_builders.h"
#include "morvath/catalog/items/item_placement.h"
#include "morvath/catalog/per_kind/classes/object_class_records.h"
#include "morvath/catalog/per_kind/controllers/topology_records.h"
#include "morvath/core/errors/chain_error.h"
#include "morvath/core/names/ownership.h"
#include "morvath/core/values/for_each.h"
#include "morvath/core/values/getters.h"
#include "morvath/core/workspaces/edit_environment.h"
#include "morvath/core/workspaces/workspace_kinds.h"
#include "morvath/datasets/feature_dataset/dataset_members.h"
#include "morvath/datasets/feature_dataset/fdb_dataset.h"
#include "morvath/model/catalog/catalog_workspace.h"
#include "morvath/model/classes/controller_membership.h"
#include "morvath/model/classes/feature_class.h"
#include "morvath/model/classes/feature_class_internals.h"
#include "morvath/model/data_elements/relationship_class_element.h"
#include "morvath/model/errors/datasets.h"
#include "morvath/model/errors/general.h"
#include "morvath/model/errors/relationships.h"
#include "morvath/model/errors/sources.h"
#include "morvath/model/errors/spatial.h"
#include "morvath/model/geometry/precision.h"
#include "morvath/model/geometry/spatial_reference.h"
#include "morvath/model/naming/controller_names.h"
#include "morvath/model/naming/dataset_name.h"
#include "morvath/model/naming/name.h"
#include "morvath/model/relationships/relationship_class_impl.h"
#include "morvath/model/topology/topology.h"
#include "morvath/model/values/clone.h"
#include "morvath/model/workspace/extension_events.h"
#include "morvath/model/workspace/feature_workspace_impl.h"
#include "morvath/model/workspace/release.h"
#include "morvath/model/workspace/schema_lock.h"
#include "morvath/model/workspace/sql_syntax.h"
#include "morvath/model/workspace/storage_kinds.h"
#include "morvath/model/workspace/transactions.h"
#include "morvath/model/workspace/workspace.h"
#include "morvath/model/workspace/workspace_edit.h"
#include "morvath/platform/com/bstring.h"
#include "morvath/platform/framework/text/case_folding.h"
#include "morvath/platform/services/event_log_timer.h"

namespace morvath {
namespace {

// Names `IDatasetContainer` as the source of the error, so that the refusals of a move report
// alike.
HRESULT RefuseAddition(HRESULT code) {
  return FdaCoreUtil::ChainError(code, IDatasetContainer::kId);
}

/// The owner test: a workspace without SQL syntax has no owners, and any other failure refuses.
/// Whether a class lies in the dataset that has the name; a class of none never does.
bool LiesIn(IObjectClass* objectClass, TextView datasetName) {
  // The parent is compared by name without regard to case, not by object identity, so another open
  // instance of the same dataset also matches.
  const IFeatureClassPtr featureClass(objectClass);
  const IFeatureDatasetPtr dataset = ObjectOf(featureClass, &IFeatureClass::get_FeatureDataset);
  return dataset && EqualsNoCase(TextOf(dataset, &IDataset::get_Name), datasetName);
}

/// Tells a storage that keeps a dataset's classes together of a class that moved in, before it is
/// listed: its partner is the dataset's first class, when it has one.
HRESULT PairWithFirstClass(FdbDataset& dataset, IUnknown* workspace, IFeatureClass& moved) {
  // Class 0 must be fetched while the moved class is still unlisted; in an empty dataset it would
  // otherwise be paired with itself. Storage without pairing, or a dataset without a first class,
  // has nothing to do and succeeds.
  const IWorkspaceClassPairingPtr pairing(workspace);
  if (!pairing) return S_OK;
  IFeatureClassPtr first;
  if (FAILED(dataset.get_Class(0, &first)) || !first) return S_OK;
  return pairing->PairClasses(NameOf(IDatasetPtr(first)), NameOf(IDatasetPtr(&moved)));
}

/// The datasets that bar a class from moving, in the order they are asked about.
constexpr qeltDatasetType kBarringControllers[] = {qeltDTUtilityNetwork, qeltDTTraceNetwork,
                                                   qeltDTNetworkDataset, qeltDTTopology};

}  // namespace

// ---- Relationship classes -----------------------------------------------------------------------

HRESULT FdbDataset::CreateRelationshipClass(
    TextView name, IObjectClass* originClass, IObjectClass* destinationClass, TextView forwardLabel,
    TextView backwardLabel, qeltRelCardinality cardinality, qeltRelNotification notification,
    VARIANT_BOOL isComposite, VARIANT_BOOL isAttributed, IFields* attributeFields,
    TextView originPrimaryKey, TextView destinationPrimaryKey, TextView originForeignKey,
    TextView destinationForeignKey, IRelationshipClass** created) {
  RETURN_IF_FAILED(ClearOut(created));
  IWorkspacePtr workspace;
  RETURN_IF_FAILED(get_Workspace(&workspace));
  RETURN_IF_FAILED(FdaCoreUtil::RequireOwner(workspace, identity_.name, IFeatureDataset::kId));
  // One end inside the dataset is enough: a class here may be related to a table outside it. The
  // call is refused only when both ends lie elsewhere.
  if (!LiesIn(originClass, identity_.name) && !LiesIn(destinationClass, identity_.name)) {
    return kErrorRelationshipClassOutsideDataset;
  }

  IRelationshipClassPtr made;
  // There are two ways to create the class. With a catalog schema, and when `IsVornAst` holds, the
  // arguments are packed into a data element that is created directly under this dataset's catalog
  // item. Otherwise the workspace creates it from the bare arguments. Both ways meet again at
  // `made`.
  if (IsVornAst() && KivCatalogUtil::IsCatalogSchema(workspace)) {
    const IWorkspaceSchemaImplPtr schema(workspace);
    const ICatalogWorkspaceImplPtr catalog(workspace);
    if (!schema || !catalog || !originClass || !destinationClass) return E_NOINTERFACE;
    BString qualified;
    RETURN_IF_FAILED(schema->GetFullyQualifiedName(name, &qualified));
    // An empty primary key stands for the object id field of its class. If the origin's id field
    // is called ID and no key is given, `originKey` becomes ID. The foreign keys are passed on as
    // they came, even when empty.
    const String originKey = originPrimaryKey.empty()
                                 ? TextOf(originClass, &IObjectClass::get_OIDFieldName)
                                 : String(originPrimaryKey);
    const String destinationKey = destinationPrimaryKey.empty()
                                      ? TextOf(destinationClass, &IObjectClass::get_OIDFieldName)
                                      : String(destinationPrimaryKey);
    BString parentPath;
    RETURN_IF_FAILED(get_CatalogPath(&parentPath));
    IDERelationshipClassEx2Ptr element;
    KivCoreUtil::DERelationshipClassFromArgumentList(
        parentPath.View(), qualified.View(), NameOf(IDatasetPtr(originClass)),
        NameOf(IDatasetPtr(destinationClass)), forwardLabel, backwardLabel, cardinality,
        notification, isComposite, isAttributed, VARIANT_FALSE, attributeFields, originKey,
        destinationKey, originForeignKey, destinationForeignKey, &element);
    // The builder's result isn't used, so an element left null is the sign of failure tested here.
    if (!element) return E_UNEXPECTED;
    RETURN_IF_FAILED(catalog->CreateRelationshipClassFromElement(
        IDataElementPtr(element), qualified.View(), VARIANT_TRUE, identity_.catalogId, &made));
  } else {
    RETURN_IF_FAILED(identity_.workspace->CreateRelationshipClass(
        name, originClass, destinationClass, forwardLabel, backwardLabel, cardinality, notification,
        isComposite, isAttributed, attributeFields, originPrimaryKey, destinationPrimaryKey,
        originForeignKey, destinationForeignKey, &made));
  }
  if (!made) return E_UNEXPECTED;
  // Both ways of creation need this step, which writes the dataset's name and id into the
  // relationship class. Without it the class made by the workspace call would not have been told
  // its parent here.
  RETURN_IF_FAILED(AddRelationshipClass(made));
  // Brings the new class into the edit state this dataset is already in, including whether it was
  // started with undo and redo.
  RETURN_IF_FAILED(KivCoreUtil::InitializeEditEnvironment(
      IWorkspaceEditPtr(workspace), IDatasetPtr(made), ToVariantBool(editState_.withUndoRedo)));
  // The result is handed out before the event is broadcast. A failing broadcast is returned to the
  // caller although the class exists and `created` is already filled.
  RETURN_IF_FAILED(Answer(created, made));
  if (const IWorkspaceEventsImplPtr events{workspace}) {
    return events->BroadcastDatasetCreated(IDatasetPtr(made));
  }
  return S_OK;
}

// Tells the relationship class its parent and keeps no entry in `members_`, since
// `get_RelationshipClasses` asks the name object each time. It serves both new classes and those
// moved in.
HRESULT FdbDataset::AddRelationshipClass(IRelationshipClass* relationshipClass) {
  if (!relationshipClass) return E_POINTER;
  const IRelationshipClassImplPtr impl(relationshipClass);
  if (!impl) return E_NOINTERFACE;
  return impl->put_FeatureDataset(identity_.name, identity_.id);
}

// ---- Moving datasets in -------------------------------------------------------------------------

HRESULT FdbDataset::AddDataset(IDataset* dataset) {
  // Checks first, then locks this dataset, then the added one, and moves last. Both locks go back
  // to shared whether or not the move worked, so a new early return between locking and unlocking
  // would leave a dataset locked exclusively.
  if (!dataset) return E_INVALIDARG;
  const IDatasetPtr added(dataset);
  const EventLogTimer timer({.type = EventLog::kDebug,
                             .category = u"Vornast.FeatureDataset",
                             .beginLabel = u"BeginAddDataset",
                             .label = u"EndAddDataset"},
                            [added] { return NameOf(added); });
  // The checks come before the membership test, so a dataset that is already a member but fails
  // one of them is refused rather than quietly accepted.
  RETURN_IF_FAILED(CheckCanAdd(*dataset));
  // A member would have to be locked twice over; it is left alone anyway.
  if (IsMember(*dataset)) return S_OK;

  // S_OK is what marks a lock to be given back below. With any other success code the lock is left
  // as it is, since this call isn't taken to have changed it.
  const HRESULT lockedHere = ChangeSchemaLock(qeltExclusiveSchemaLock);
  RETURN_IF_FAILED(lockedHere);
  const ISchemaLockPtr addedLocks(dataset);
  // A dataset without schema locks yields S_FALSE, which is neither a failure nor S_OK: the move
  // goes on, and the unlocking below doesn't touch the null `addedLocks`.
  const HRESULT lockedThere =
      addedLocks ? addedLocks->ChangeSchemaLock(qeltExclusiveSchemaLock) : S_FALSE;
  if (FAILED(lockedThere)) {
    // This dataset must not stay locked exclusively when the other can't be locked.
    if (lockedHere == S_OK) ChangeSchemaLock(qeltSharedSchemaLock);
    return lockedThere;
  }

  HRESULT result = DoAddDataset(*dataset);
  // A failure to return to the shared lock replaces the result of the move. An error therefore
  // doesn't prove that the dataset stayed where it was.
  if (lockedHere == S_OK) {
    if (const HRESULT shared = ChangeSchemaLock(qeltSharedSchemaLock); FAILED(shared)) {
      result = shared;
    }
  }
  if (lockedThere == S_OK) {
    if (const HRESULT shared = addedLocks->ChangeSchemaLock(qeltSharedSchemaLock); FAILED(shared)) {
      result = shared;
    }
  }
  return result;
}

// Runs the tests that need no lock and change nothing: the type, the ownership of both sides, the
// workspace, and then the spatial reference. `DoAddDataset` adds the tests that depend on the kind
// of dataset.
HRESULT FdbDataset::CheckCanAdd(IDataset& dataset) {
  qeltDatasetType type = qeltDTAny;
  RETURN_IF_FAILED(dataset.get_Type(&type));
  if (type != qeltDTFeatureClass && type != qeltDTGeometricNetwork && type != qeltDTTopology &&
      type != qeltDTRelationshipClass) {
    return RefuseAddition(kErrorNotSupported);
  }
  IWorkspacePtr workspace, theirs;
  RETURN_IF_FAILED(get_Workspace(&workspace));
  RETURN_IF_FAILED(FdaCoreUtil::RequireOwner(workspace, identity_.name, IDataset::kId));
  RETURN_IF_FAILED(FdaCoreUtil::RequireOwner(workspace, NameOf(&dataset), IDataset::kId));
  RETURN_IF_FAILED(dataset.get_Workspace(&theirs));
  // The workspaces must be the same object. Equal connection settings in two open workspaces
  // aren't enough, because the move only changes the parent within one storage and copies no data.
  if (!IsSameObject(workspace, theirs)) return RefuseAddition(kErrorNotSupported);
  if (const IEnterpriseWorkspaceImplPtr enterprise{workspace}) {
    VARIANT_BOOL barred = VARIANT_FALSE;
    // Only a successful answer of true refuses the move; a workspace that can't answer doesn't bar
    // it.
    if (SUCCEEDED(enterprise->IsBarredFromFeatureDatasets(NameOf(&dataset), &barred)) && barred) {
      return RefuseAddition(kErrorDatasetCannotBeMoved);
    }
  }

  // A dataset without geometry of its own, such as a relationship class, has no spatial reference
  // to compare and passes here.
  const IGeoDatasetPtr geo(&dataset);
  if (!geo) return S_OK;
  const ISpatialReferencePtr theirReference = ObjectOf(geo, &IGeoDataset::get_SpatialReference);
  ISpatialReferencePtr ours;
  // The result is left unread because `ours` stays null on failure, and the next line turns a
  // missing reference on either side into an error.
  get_SpatialReference(&ours);
  if (!theirReference || !ours) return E_POINTER;
  // A shared reference object is equal to itself, so the comparisons below can be skipped.
  if (IsSameObject(theirReference, ours)) return S_OK;
  const IClonePtr comparable(theirReference);
  const ISpatialReferencePrecisionComparePtr precision(theirReference);
  VARIANT_BOOL equal = VARIANT_FALSE, sameGrid = VARIANT_FALSE;
  if (!comparable || FAILED(comparable->IsEqual(IClonePtr(ours), &equal))) return E_FAIL;
  if (!precision || FAILED(precision->IsXYPrecisionEqual(ours, &sameGrid))) return E_FAIL;
  // Both tests are needed: two references may describe the same coordinate system and still store
  // XY on different grids, and members of one dataset have to share the grid.
  if (!equal || !sameGrid) return RefuseAddition(kErrorSpatialReferenceMismatch);
  const IFeatureClassImplPtr featureClass(&dataset);
  // A feature class without Z values has no heights to disagree about, so its vertical system
  // doesn't matter. Anything that isn't a feature class, such as a network or a topology, goes on
  // to the vertical comparison.
  if (featureClass && !FlagOf(featureClass, &IFeatureClassImpl::get_HasZs)) return S_OK;
  const IVerticalSystemComparePtr vertical(theirReference);
  VARIANT_BOOL sameVertical = VARIANT_FALSE;
  if (!vertical) return E_FAIL;
  RETURN_IF_FAILED(vertical->IsSameVerticalSystem(ours, &sameVertical));
  return sameVertical ? S_OK
                      : FdaCoreUtil::ChainError(kErrorVerticalCoordinateSystemMismatch,
                                                kVerticalSystemErrorSource);
}

// Every kind of move goes through here in the same order. `store` changes the records inside a
// transaction; `list` changes the lists in memory, and only after that succeeded, so a failed
// store leaves `members_` as it was. The versioned status comes last because it has to take the
// new member into account.
HRESULT FdbDataset::MoveIn(const std::function<HRESULT()>& store,
                           const std::function<HRESULT()>& list) {
  RETURN_IF_FAILED(InTransaction(store));
  RETURN_IF_FAILED(list());
  UpdateVersionedStatus();
  return S_OK;
}

// Classes and relationship classes are asked for their parent dataset, which must be this very
// object. A geometric network is looked up by name in the list instead.
bool FdbDataset::IsMember(IDataset& dataset) {
  const auto isOurs = [this](IUnknown* parent) {
    return parent && IsSameObject(parent, AsUnknown());
  };
  if (const IFeatureClassPtr featureClass{&dataset}) {
    return isOurs(ObjectOf(featureClass, &IFeatureClass::get_FeatureDataset));
  }
  if (const IRelationshipClassPtr relationship{&dataset}) {
    return isOurs(ObjectOf(relationship, &IRelationshipClass::get_FeatureDataset));
  }
  if (Supports<IGeometricNetwork>(&dataset)) {
    const String name = NameOf(&dataset);
    return std::ranges::any_of(members_->networkNames,
                               [&](const String& listed) { return EqualsNoCase(listed, name); });
  }
  return false;
}

HRESULT FdbDataset::DoAddDataset(IDataset& dataset) {
  if (IsMember(dataset)) return S_OK;
  qeltDatasetType type = qeltDTAny;
  RETURN_IF_FAILED(dataset.get_Type(&type));
  switch (type) {
    case qeltDTFeatureClass: {
      const IFeatureClassPtr featureClass(&dataset);
      if (!featureClass) return E_NOINTERFACE;
      // A class that takes part in a network can't leave it alone. It moves when the whole network
      // does, because `AddGeometricNetwork_UpdateMetadata` calls the class steps directly and
      // doesn't pass through this test.
      if (Supports<INetworkClass>(featureClass)) return RefuseAddition(kErrorNotSupported);
      INamePtr fullName;
      RETURN_IF_FAILED(dataset.get_FullName(&fullName));
      if (const IDatasetNameControllersPtr controllers{fullName}) {
        // The first name listed under any of these kinds is enough to refuse. The classes of a
        // topology still move together with it, since `AddTopology_UpdateMetadata` also goes round
        // this test. A kind that can't be queried doesn't bar the move.
        for (const qeltDatasetType barring : kBarringControllers) {
          IEnumDatasetNamePtr names;
          IDatasetNamePtr first;
          if (SUCCEEDED(controllers->get_ControllerNames(barring, &names)) && names &&
              SUCCEEDED(names->Reset()) && names->Next(&first) == S_OK && first) {
            return RefuseAddition(kErrorNotSupported);
          }
        }
      }
      return MoveIn([&] { return AddFeatureClass_UpdateMetadata(*featureClass); },
                    [&] {
                      // The move is stored: the class is listed here whatever the pairing says.
                      const HRESULT paired =
                          PairWithFirstClass(*this, identity_.workspace, *featureClass);
                      // Listing comes after the pairing, which looks for the dataset's first
                      // class. The outcome of the pairing is held back and returned once the class
                      // is listed.
                      RETURN_IF_FAILED(AddFeatureClass_UpdateInMemoryInstance(*featureClass));
                      return paired;
                    });
    }
    case qeltDTGeometricNetwork: {
      const IGeometricNetworkPtr network(&dataset);
      if (!network) return E_NOINTERFACE;
      return MoveIn([&] { return AddGeometricNetwork_UpdateMetadata(*network); },
                    [&] { return AddGeometricNetwork_UpdateInMemoryInstance(*network); });
    }
    case qeltDTRelationshipClass: {
      const IRelationshipClassPtr relationship(&dataset);
      if (!relationship) return E_NOINTERFACE;
      // The stored parent is all there is to change, so the listing step is empty.
      return MoveIn([&] { return AddRelationshipClass(relationship); }, [] { return S_OK; });
    }
    case qeltDTTopology: {
      const ITopologyPtr topology(&dataset);
      if (!topology) return E_NOINTERFACE;
      return MoveIn([&] { return AddTopology_UpdateMetadata(*topology); },
                    [&] { return AddTopology_UpdateInMemoryInstance(*topology); });
    }
    default:
      return RefuseAddition(kErrorNotSupported);
  }
}

// Runs inside the transaction of `MoveIn`, for single classes as well as for those of a network or
// topology. A catalog schema changes the parent of the class's item; the older tables instead get
// this dataset's id in the record found by the class id.
HRESULT FdbDataset::AddFeatureClass_UpdateMetadata(IFeatureClass& featureClass) {
  const IWorkspacePtr workspace(identity_.workspace);
  if (KivCatalogUtil::IsCatalogSchema(workspace)) {
    return KivCatalogUtil::ChangeParent(workspace, this, IDatasetImplPtr(&featureClass));
  }
  return KivCoreUtil::AlterObjectClassesRecord_DatasetID(
      workspace, ValueOf(&featureClass, &IObjectClass::get_ObjectClassID, -1), identity_.id);
}

HRESULT FdbDataset::AddFeatureClass_UpdateInMemoryInstance(IFeatureClass& featureClass) {
  // The name and id are read before `DeleteInMemoryInstance`, while the object still stands for
  // the class. They are all that the new entry is made from.
  const String name = NameOf(IDatasetPtr(&featureClass));
  const int32_t classId = ValueOf(&featureClass, &IObjectClass::get_ObjectClassID, -1);
  const IDatasetImplPtr impl(&featureClass);
  if (!impl) return E_NOINTERFACE;
  // The object passed in was opened outside this dataset, so it is retired here. The new entry
  // gets just a name and an id, and the class is opened afresh as a member when it is next needed.
  RETURN_IF_FAILED(impl->DeleteInMemoryInstance());
  // A class that moved out while the dataset was open left its retired object in its slot.
  if (const std::optional<size_t> former = members_->FindClass(name);
      former && IsMemberDeleted(members_->classes[*former].object)) {
    // The old slot has to go before the new one is added. With two entries of the same name,
    // `ListsLive` would stop at the retired one and `ContainsDataset` would deny a class that has
    // just moved in. A live entry isn't removed.
    members_->RemoveClass(*former);
  }
  members_->AddClass(name, classId);
  // The shared lock is held on behalf of this dataset, under its own pointer. The put-back below
  // frees it with the same name and pointer, so the two calls must stay matched.
  if (const IWorkspaceSchemaLockImplPtr locks{identity_.workspace}) {
    locks->AcquireSchemaLockFor(name, qeltSharedSchemaLock, this);
  }
  // The workspace keeps the put-back, so it must hold no reference to the workspace.
  UnlistOnRollback([this, name] {
    // The class is looked up again by name because its index may have shifted since it was added.
    // If it has been unlisted meanwhile, there is nothing to remove and no lock to free.
    const std::optional<size_t> listed = members_->FindClass(name);
    if (!listed) return;
    members_->RemoveClass(*listed);
    if (const IWorkspaceSchemaLockImplPtr locks{identity_.workspace}) {
      locks->FreeSchemaLockOf(name, this);
    }
  });
  return S_OK;
}

HRESULT FdbDataset::AddGeometricNetwork_UpdateMetadata(IGeometricNetwork& network) {
  // The classes are stored first and the network after them, each under this dataset. A network
  // that isn't a class container skips the first step.
  const IFeatureClassContainerPtr container(&network);
  IEnumFeatureClassPtr classes;
  if (container) RETURN_IF_FAILED(container->get_Classes(&classes));
  if (classes) {
    RETURN_IF_FAILED(ForEach(classes, [&](IFeatureClass* featureClass) {
      return AddFeatureClass_UpdateMetadata(*featureClass);
    }));
  }
  const IWorkspacePtr workspace(identity_.workspace);
  // The older tables keep no parent of a network, so the move can't be stored there.
  if (!KivCatalogUtil::IsCatalogSchema(workspace)) return E_FAIL;
  return KivCatalogUtil::ChangeParent(workspace, this, IDatasetImplPtr(&network));
}

HRESULT FdbDataset::AddGeometricNetwork_UpdateInMemoryInstance(IGeometricNetwork& network) {
  // The classes are listed before their network, each with a put-back of its own. The one
  // registered below therefore has only the network itself to remove.
  const IFeatureClassContainerPtr container(&network);
  IEnumFeatureClassPtr classes;
  if (container) RETURN_IF_FAILED(container->get_Classes(&classes));
  if (classes) {
    RETURN_IF_FAILED(ForEach(classes, [&](IFeatureClass* featureClass) {
      return AddFeatureClass_UpdateInMemoryInstance(*featureClass);
    }));
  }
  const IDatasetImplPtr impl(&network);
  if (!impl) return E_NOINTERFACE;
  // The id, catalog id and name must be taken before the instance is deleted, as the new entry is
  // built from these alone.
  const int32_t id = ValueOf(impl, &IDatasetImpl::get_ID, -1);
  // The network keeps its own catalog item, under which it is opened again.
  const GUID catalogId = ValueOf(impl, &IDatasetImpl::get_CatalogID);
  const String name = NameOf(IDatasetPtr(&network));
  RETURN_IF_FAILED(impl->DeleteInMemoryInstance());
  members_->AddNetwork(name, id, catalogId);
  UnlistOnRollback([this, name] {
    if (const std::optional<size_t> listed = members_->FindNetwork(name)) {
      members_->RemoveNetwork(*listed);
    }
  });
  return S_OK;
}

// The classes of a topology: its members, its dirty areas and its error classes.
HRESULT FdbDataset::ForEachTopologyClass(ITopology& topology,
                                         const std::function<HRESULT(IFeatureClass&)>& visit) {
  // The order is members, dirty areas, error classes, and the first visit that fails ends the
  // walk. Storing and listing both use this walk, so that the two always cover the same set of
  // classes.
  IEnumFeatureClassPtr classes;
  if (const IFeatureClassContainerPtr container{&topology}) {
    RETURN_IF_FAILED(container->get_Classes(&classes));
  }
  if (classes) {
    RETURN_IF_FAILED(
        ForEach(classes, [&](IFeatureClass* featureClass) { return visit(*featureClass); }));
  }
  // The dirty area class is fetched through its own interface. A topology that has none is passed
  // over without an error.
  if (const IFeatureClassPtr dirtyAreas =
          ObjectOf(ITopologyDirtyAreasPtr(&topology), &ITopologyDirtyAreas::get_DirtyAreaClass)) {
    RETURN_IF_FAILED(visit(*dirtyAreas));
  }
  const ITopologyErrorClassesPtr errors(&topology);
  if (!errors) return S_OK;
  for (const qeltGeometryType type :
       {qeltGeometryPoint, qeltGeometryPolyline, qeltGeometryPolygon}) {
    IFeatureClassPtr errorClass;
    // A topology need not have an error class for each shape, so one that is missing or can't be
    // fetched is skipped; just a failing visit counts.
    if (SUCCEEDED(errors->get_ErrorClass(type, &errorClass)) && errorClass) {
      RETURN_IF_FAILED(visit(*errorClass));
    }
  }
  return S_OK;
}

// Stores the parent of each class first and then that of the topology. As with a class, a catalog
// schema changes the item's parent, while the older tables get the dataset's id in the topology's
// record.
HRESULT FdbDataset::AddTopology_UpdateMetadata(ITopology& topology) {
  RETURN_IF_FAILED(ForEachTopologyClass(topology, [&](IFeatureClass& featureClass) {
    return AddFeatureClass_UpdateMetadata(featureClass);
  }));
  const IWorkspacePtr workspace(identity_.workspace);
  const IDatasetImplPtr impl(&topology);
  if (!impl) return E_NOINTERFACE;
  if (KivCatalogUtil::IsCatalogSchema(workspace)) {
    return KivCatalogUtil::ChangeParent(workspace, this, impl);
  }
  RETURN_IF_FAILED(KivCoreUtil::AlterTopologyRecord_DatasetID(
      workspace, ValueOf(impl, &IDatasetImpl::get_ID, -1), identity_.id));
  return S_OK;
}

HRESULT FdbDataset::AddTopology_UpdateInMemoryInstance(ITopology& topology) {
  RETURN_IF_FAILED(ForEachTopologyClass(topology, [&](IFeatureClass& featureClass) {
    return AddFeatureClass_UpdateInMemoryInstance(featureClass);
  }));
  const IDatasetImplPtr impl(&topology);
  const ITopologyImplPtr internals(&topology);
  if (!impl || !internals) return E_NOINTERFACE;
  const String name = NameOf(IDatasetPtr(&topology));
  // The properties are collected in full while the topology object is still valid, because the
  // entry made below holds them in place of the object.
  TopologyProperties properties;
  properties.datasetId = ValueOf(impl, &IDatasetImpl::get_ID, -1);
  RETURN_IF_FAILED(topology.get_ClusterTolerance(&properties.clusterTolerance));
  RETURN_IF_FAILED(topology.get_ZClusterTolerance(&properties.zClusterTolerance));
  RETURN_IF_FAILED(topology.get_MaximumGeneratedErrorCount(&properties.maximumGeneratedErrorCount));
  VARIANT_BOOL nothingTrusted = VARIANT_FALSE;
  RETURN_IF_FAILED(internals->get_NothingTrusted(&nothingTrusted));
  RETURN_IF_FAILED(internals->get_TrustedArea(&properties.trustedArea));
  BString keyword;
  RETURN_IF_FAILED(internals->get_ConfigurationKeyword(&keyword));
  properties.nothingTrusted = nothingTrusted != VARIANT_FALSE;
  properties.configKeyword = std::u16string(keyword.View());
  // In the older tables a topology has one id that serves for both fields. With a catalog the
  // name's secondary id replaces it: id 7 and secondary id 12 give `datasetId` 7 and `topologyId`
  // 12, where the older tables give 7 twice.
  properties.topologyId = properties.datasetId;
  if (KivCatalogUtil::IsCatalogSchema(IWorkspacePtr(identity_.workspace))) {
    properties.catalogId = ValueOf(impl, &IDatasetImpl::get_CatalogID);
    const ITopologyNameImplPtr fullName(ObjectOf(IDatasetPtr(&topology), &IDataset::get_FullName));
    properties.topologyId = ValueOf(fullName, &ITopologyNameImpl::get_SecondaryID, -1);
  }
  // This has to follow the last read from `topology`. A property that can't be read returns
  // earlier, with the topology object untouched and not listed.
  RETURN_IF_FAILED(impl->DeleteInMemoryInstance());
  // `topologies` and `topologyNames` run in parallel, so an entry added to one needs its partner
  // in the other at the same index.
  members_->topologies.push_back({.properties = std::move(properties)});
  members_->topologyNames.push_back(name);
  UnlistOnRollback([this, name] {
    if (const std::optional<size_t> listed = members_->FindTopology(name)) {
      members_->RemoveTopology(*listed);
    }
  });
  return S_OK;
}

// Inside a transaction of the caller's that is then rolled back, storage keeps the moved dataset
// where it was, and so the dataset lists it no more. The dataset forgets the put-back before it
// goes away.
void FdbDataset::UnlistOnRollback(std::function<void()> unlist) {
  // The action may run long after the caller has returned, so it must own copies of what it needs,
  // such as the name, and not refer to locals. A workspace that offers no rollback notice drops
  // the action, and the member then stays listed.
  if (const ITransactionRollbackImplPtr rollback{identity_.workspace}) {
    rollback->PutBackOnRollback(AsUnknown(), std::move(unlist));
  }
}

}  // namespace morvath
