// Which datasets a replica holds, and which of their rows.

#include "morvath/model/replicas/replica_description.h"
#include "morvath/model/replicas/gp_replica_description.h"
#include "morvath/model/replicas/replica.h"
#include "morvath/model/replicas/sync_data_options.h"

#include "morvath/components/replicas/replica_datasets.h"
#include "morvath/model/class_ids/names.h"
#include "morvath/model/naming/class_names.h"
#include "morvath/model/naming/dataset_name.h"
#include "morvath/model/naming/name.h"
#include "morvath/model/workspace/sql_syntax.h"
#include "morvath/platform/framework/text/case_folding.h"

namespace morvath {
namespace {

// Everything a description stores. The six relationship vectors run in parallel: index 2 in each
// of them is about the same relationship class. Code that adds or removes an entry must do so in
// all six, since the lookups check an index against relationshipNames alone and then use it in the
// others. TakeState refuses a state whose lengths differ.
struct ReplicaDescriptionState {
  std::vector<IGPReplicaDatasetPtr> datasets;
  bool fetchRelatedObjects = false;
  // The relationship classes that travel with the replica, one entry at each position.
  std::vector<IRelationshipClassNamePtr> relationshipNames;
  std::vector<int32_t> relationshipDirections;
  std::vector<int32_t> relationshipTargets;
  // The table, database and owner are empty when a relationship class is added, and are filled
  // later through SetRelationshipInfoByName or SetRelationshipInfoByID.
  std::vector<String> relationshipTables;
  std::vector<String> relationshipDatabases;
  std::vector<String> relationshipOwners;
  // A separate list given from outside. It is not kept in step with datasets, and the dataset
  // lookups do not search it.
  IGPReplicaDatasetsPtr nameMappings;
  qeltReplicaTargetType targetType = qeltReplicaTargetTypeUndefined;
  qeltAttachmentsSyncDirection attachmentsSyncDirection = qeltAttachmentsSyncDirectionUndefined;
  int64_t syncDataOptions = 0;
  int32_t replicaCode = 0;
  qeltReplicaModelType modelType = qeltModelTypeFullVornast;
  bool oneWayArchive = false;

  // Lists what is stored. The objects that the description holds for its replicas, and the flag
  // that tells the two kinds of description apart, are members of the class and so are not in this
  // table.
  static constexpr auto Members() {
    using S = ReplicaDescriptionState;
    return std::tuple{Member{u"Dataset", &S::datasets},
                      Member{u"FetchRelatedObjects", &S::fetchRelatedObjects},
                      Member{u"RelationshipName", &S::relationshipNames},
                      Member{u"RelationshipDirection", &S::relationshipDirections},
                      Member{u"RelationshipTargetID", &S::relationshipTargets},
                      Member{u"RelationshipTable", &S::relationshipTables},
                      Member{u"RelationshipDatabase", &S::relationshipDatabases},
                      Member{u"RelationshipOwner", &S::relationshipOwners},
                      Member{u"NameMappings", &S::nameMappings},
                      Member{u"TargetType", &S::targetType},
                      Member{u"AttachmentsSyncDirection", &S::attachmentsSyncDirection},
                      Member{u"SyncDataOptions", &S::syncDataOptions},
                      Member{u"ReplicaCode", &S::replicaCode},
                      Member{u"ModelType", &S::modelType, kOwned, 2},
                      Member{u"OneWayArchive", &S::oneWayArchive, kOwned, 2}};
  }
};

/// The class of name object that stands for a dataset of a type.
GUID NameClassOf(qeltDatasetType type) {
  // A type without a case of its own, qeltDTAny among them, gets a table name, so the function has
  // an answer for every value.
  switch (type) {
    case qeltDTFeatureClass:
      return kFeatureClassNameClass;
    case qeltDTRelationshipClass:
      return kRelationshipClassNameClass;
    case qeltDTTopology:
      return kTopologyNameClass;
    case qeltDTFeatureDataset:
      return kFeatureDatasetNameClass;
    default:
      return kTableNameClass;
  }
}

/// A replica's description, and under a class id of its own the geoprocessing description that
/// holds the same and is made from a replica for its other side.
class ReplicaDescription final
    : public ValueObject<ReplicaDescription, ReplicaDescriptionState, IReplicaDescription,
                         IReplicaDescriptionImpl, IReplicaFilterDescriptionEdit,
                         ISyncDataOptionsImpl, IReplicaDescriptionDatasetLookup,
                         IReplicaDescriptionSyncValues, IReplicaDescriptionLayers,
                         IGPReplicaDescription, IGPReplicaDescriptionSetup> {
 public:
  static constexpr GUID kClassId = kReplicaDescriptionClass;
  static constexpr TextView kTypeName = u"ReplicaDescription";
  static constexpr TextView kGPTypeName = u"GPReplicaDescription";

  ReplicaDescription() = default;
  explicit ReplicaDescription(bool geoprocessing) : geoprocessing_(geoprocessing) {}

  // The class id and the type name depend on the object, not on the C++ class: both kinds of
  // description share this code and differ by the flag given to the constructor.
  GUID ClassId() const { return geoprocessing_ ? kGPReplicaDescriptionClass : kClassId; }
  TextView TypeName() const { return geoprocessing_ ? kGPTypeName : kTypeName; }
  // Passes the flag on, so that an empty object made from a geoprocessing description is one as
  // well.
  ComPtr<ReplicaDescription> NewEmpty() const {
    return MakeObject<ReplicaDescription>(geoprocessing_);
  }

  // ---- IReplicaDescription

  HRESULT get_DatasetCount(int32_t* count) override { return AnswerCount(count, state_.datasets); }

  HRESULT get_DatasetName(int32_t index, IName** name) override {
    RETURN_IF_FAILED(ClearOut(name));
    GPReplicaDatasetState* entry = At(index);
    if (!entry) return E_INVALIDARG;
    // The name object the caller once gave is preferred, because the dataset can be opened through
    // it. The one made below knows only its class and its text. It is used for a description that
    // was read back, or for an entry whose name or type has changed since it was added.
    if (IsHeldNameCurrent(*entry)) return Answer(name, INamePtr(entry->sourceName));
    IDatasetNamePtr made;
    RETURN_IF_FAILED(CreateObject(NameClassOf(entry->type), &made));
    RETURN_IF_FAILED(made->put_Name(entry->name));
    return Answer(name, made);
  }

  // Compares by name and type, not by the identity of the name object. A dataset that is not
  // listed gives S_OK with index -1, so the caller must look at the index.
  HRESULT FindDataset(IName* name, int32_t* index) override {
    RETURN_IF_FAILED(ClearOut(index));
    const IDatasetNamePtr dataset(name);
    // Null here means either that no name was given or that the object is not the name of a
    // dataset.
    if (!dataset) return E_INVALIDARG;
    BString text;
    qeltDatasetType type = qeltDTAny;
    RETURN_IF_FAILED(dataset->get_Name(&text));
    RETURN_IF_FAILED(dataset->get_Type(&type));
    return FindDatasetByName(text, type, index);
  }

  HRESULT get_IsExcluded(int32_t index, VARIANT_BOOL* excluded) override {
    GPReplicaDatasetState* entry = At(index);
    return entry ? Answer(excluded, entry->excluded) : E_INVALIDARG;
  }

  // ---- IReplicaDescriptionImpl

  HRESULT FindDatasetByID(int32_t datasetId, qeltDatasetType type, int32_t* index) override {
    // The id alone does not decide; the type must agree too. Entries start with id -1, so a search
    // for -1 finds the first entry of that type whose id has not been set.
    return FindWhere(index, [&](const GPReplicaDatasetState& entry) {
      return entry.datasetId == datasetId && entry.type == type;
    });
  }

  HRESULT FindDatasetByName(TextView qualifiedName, qeltDatasetType type, int32_t* index) override {
    // The name is the full text the dataset was added under, compared without regard to case. A
    // table and a feature class of the same name are two different entries.
    return FindWhere(index, [&](const GPReplicaDatasetState& entry) {
      return entry.type == type && EqualsNoCase(entry.name, qualifiedName);
    });
  }

  /// A dataset that the description lists already keeps its place.
  HRESULT AddDataset(IDatasetName* name, ISQLSyntax* syntax, int32_t* index) override {
    RETURN_IF_FAILED(ClearOut(index));
    if (!name) return E_INVALIDARG;
    BString text;
    qeltDatasetType type = qeltDTAny;
    RETURN_IF_FAILED(name->get_Name(&text));
    RETURN_IF_FAILED(name->get_Type(&type));
    RETURN_IF_FAILED(FindDatasetByName(text, type, index));
    // The search above has written either the position or -1. For a dataset that is listed, the
    // entry is left untouched, so it also keeps its earlier name object and not the one passed in
    // now.
    if (*index >= 0) return S_OK;

    const auto entry = MakeObject<GPReplicaDataset>();
    GPReplicaDatasetState& state = entry->State();
    state.name = text;
    state.type = type;
    // Kept for get_DatasetName, which hands it out again while it still matches the entry.
    state.sourceName = name;
    BString database, owner, table;
    // If the syntax splits the text into database gdb, owner own and table roads, these go into
    // the three fields, and the searches by parts find the entry under them. Without a syntax, or
    // when the split fails, the whole text becomes the table, and the database and owner stay
    // empty. A search by parts must then pass the same whole text and two empty parts.
    if (syntax && SUCCEEDED(syntax->ParseTableName(text, &database, &owner, &table))) {
      state.table = table;
      state.parentDatabase = database;
      state.parentOwner = owner;
    } else {
      state.table = text;
    }
    // A new dataset goes to the end, so its index is the new size less one: 0 for the first.
    state_.datasets.emplace_back(entry);
    *index = static_cast<int32_t>(state_.datasets.size()) - 1;
    return S_OK;
  }

  HRESULT RemoveDataset(TextView table, TextView parentDatabase, TextView parentOwner,
                        qeltDatasetType type) override {
    int32_t index = -1;
    // Matches on the parts and the type, not on the full name, and takes the first entry that
    // fits.
    RETURN_IF_FAILED(FindWhere(&index, [&](const GPReplicaDatasetState& entry) {
      return entry.type == type && EqualsNoCase(entry.table, table) &&
             EqualsNoCase(entry.parentDatabase, parentDatabase) &&
             EqualsNoCase(entry.parentOwner, parentOwner);
    }));
    // S_FALSE is a success code, so a check with FAILED does not notice that nothing was removed.
    if (index < 0) return S_FALSE;
    // The entries behind the removed one move up. After index 1 of three is removed, the former
    // index 2 is index 1, so indexes that a caller obtained earlier have to be looked up again.
    state_.datasets.erase(state_.datasets.begin() + index);
    return S_OK;
  }

  HRESULT get_DatasetID(int32_t index, int32_t* datasetId) override {
    GPReplicaDatasetState* entry = At(index);
    return entry ? Answer(datasetId, entry->datasetId) : E_INVALIDARG;
  }
  HRESULT get_DatasetType(int32_t index, qeltDatasetType* type) override {
    GPReplicaDatasetState* entry = At(index);
    return entry ? Answer(type, entry->type) : E_INVALIDARG;
  }
  HRESULT get_DatasetSetting(int32_t index, int32_t* value) override {
    GPReplicaDatasetState* entry = At(index);
    return entry ? Answer(value, entry->setting) : E_INVALIDARG;
  }
  HRESULT put_DatasetSetting(int32_t index, int32_t value) override {
    return Change(index, [&](GPReplicaDatasetState& entry) { entry.setting = value; });
  }

  // ---- IReplicaDescriptionDatasetLookup

  HRESULT FindDatasetByParts(TextView table, TextView database, TextView owner,
                             qeltDatasetType type, int32_t* index) override {
    // The same test as in RemoveDataset; the two should stay alike, so that what is found by its
    // parts can also be removed by them.
    return FindWhere(index, [&](const GPReplicaDatasetState& entry) {
      return entry.type == type && EqualsNoCase(entry.table, table) &&
             EqualsNoCase(entry.parentDatabase, database) && EqualsNoCase(entry.parentOwner, owner);
    });
  }
  // Answers the target id given to AddRelationshipClass for the class with these parts. When there
  // is none, the code is -1 and the result is S_FALSE, unlike the dataset searches, which answer
  // S_OK with -1.
  HRESULT FindRelationshipCode(TextView table, TextView database, TextView owner,
                               int32_t* code) override {
    if (!code) return E_POINTER;
    *code = -1;
    // A relationship class whose table information has not been set has three empty parts, so a
    // search for a real table name passes over it.
    for (size_t i = 0; i < state_.relationshipNames.size(); ++i) {
      if (EqualsNoCase(state_.relationshipTables[i], table) &&
          EqualsNoCase(state_.relationshipDatabases[i], database) &&
          EqualsNoCase(state_.relationshipOwners[i], owner)) {
        *code = state_.relationshipTargets[i];
        return S_OK;
      }
    }
    return S_FALSE;
  }

  // ---- IReplicaDescriptionSyncValues

  HRESULT get_ReplicaObject(IUnknown** object) override { return Answer(object, replicaObject_); }
  HRESULT putref_ReplicaObject(IUnknown* object) override { return Keep(replicaObject_, object); }
  HRESULT get_ReplicaCode(int32_t* code) override { return Answer(code, state_.replicaCode); }
  HRESULT put_ReplicaCode(int32_t code) override { return Keep(state_.replicaCode, code); }
  HRESULT GetDatasetSyncValues(int32_t index, int16_t* flag, BSTR* text,
                               int32_t* rowsType) override {
    // The pointers are checked before anything is written. On an index out of range, the text has
    // been cleared, but the flag and the rows type keep the caller's values.
    if (!flag || !rowsType) return E_POINTER;
    RETURN_IF_FAILED(ClearOut(text));
    GPReplicaDatasetState* entry = At(index);
    if (!entry) return E_INVALIDARG;
    *flag = entry->syncFlag;
    *rowsType = entry->rowsType;
    return Answer(text, entry->syncText);
  }
  HRESULT SetDatasetSyncValues(int32_t index, int16_t flag, TextView text,
                               int32_t rowsType) override {
    return Change(index, [&](GPReplicaDatasetState& entry) {
      entry.syncFlag = flag;
      entry.syncText = text;
      // The rows type travels as a plain number through this interface, but it is the same field
      // that put_RowsType sets, so the later of the two calls decides.
      entry.rowsType = static_cast<qeltRowsType>(rowsType);
    });
  }

  // ---- IReplicaDescriptionLayers

  HRESULT GetDatasetLayer(int32_t index, int32_t* layerId, BSTR* layerText, int16_t* flag,
                          int32_t* value) override {
    // Follows the same order as GetDatasetSyncValues: on an index out of range the text is cleared
    // and the three numbers are left alone.
    if (!layerId || !flag || !value) return E_POINTER;
    RETURN_IF_FAILED(ClearOut(layerText));
    GPReplicaDatasetState* entry = At(index);
    if (!entry) return E_INVALIDARG;
    *layerId = entry->layerId;
    *flag = entry->layerFlag;
    *value = entry->layerValue;
    return Answer(layerText, entry->layerText);
  }
  HRESULT SetDatasetLayer(int32_t index, int32_t layerId, TextView layerText, int16_t flag,
                          int32_t value) override {
    return Change(index, [&](GPReplicaDatasetState& entry) {
      // The same field that the dataset definition gives out as its LayerID, so the change also
      // shows there.
      entry.layerId = layerId;
      entry.layerText = layerText;
      entry.layerFlag = flag;
      entry.layerValue = value;
    });
  }
  HRESULT put_DatasetID(int32_t index, int32_t datasetId) override {
    return Change(index, [&](GPReplicaDatasetState& entry) { entry.datasetId = datasetId; });
  }
  HRESULT putref_Selection(int32_t index, IFIDSet* selection) override {
    // Replaces the set of row ids only. Whether the selection is to be used is a flag of its own,
    // set through put_UseSelection.
    return Change(index, [&](GPReplicaDatasetState& entry) { entry.selection = selection; });
  }
  // Changes the type and the parts but leaves the full name alone. FindDatasetByName therefore
  // still goes by the old name, now under the new type. If the type differs from that of the held
  // name object, get_DatasetName makes a new one.
  HRESULT SetTableInfo(int32_t index, qeltDatasetType type, TextView table, TextView parentDatabase,
                       TextView parentOwner) override {
    return Change(index, [&](GPReplicaDatasetState& entry) {
      entry.type = type;
      entry.table = table;
      entry.parentDatabase = parentDatabase;
      entry.parentOwner = parentOwner;
    });
  }

  HRESULT put_FetchRelatedObjects(VARIANT_BOOL value) override {
    return Keep(state_.fetchRelatedObjects, !!value);
  }
  HRESULT get_FetchRelatedObjects(VARIANT_BOOL* value) override {
    return Answer(value, state_.fetchRelatedObjects);
  }

  /// A relationship class that is there already takes the new direction and target.
  HRESULT AddRelationshipClass(IRelationshipClassName* name, qeltRelExtractDirection direction,
                               int32_t targetId) override {
    if (!name) return E_INVALIDARG;
    const int32_t found = FindRelationship(NameOfEntry(name));
    // The position and the table, database and owner stay; the name object, the direction and the
    // target are replaced. The match is by name without regard to case, so a second call for one
    // class does not lengthen the vectors.
    if (found >= 0) {
      state_.relationshipNames[found] = name;
      state_.relationshipDirections[found] = direction;
      state_.relationshipTargets[found] = targetId;
      return S_OK;
    }
    state_.relationshipNames.emplace_back(name);
    state_.relationshipDirections.push_back(direction);
    state_.relationshipTargets.push_back(targetId);
    // The empty entries keep the six vectors equally long, so that the new class has the same
    // index in each.
    state_.relationshipTables.emplace_back();
    state_.relationshipDatabases.emplace_back();
    state_.relationshipOwners.emplace_back();
    return S_OK;
  }

  HRESULT SetRelationshipInfoByName(TextView name, TextView table, TextView parentDatabase,
                                    TextView parentOwner) override {
    return SetRelationshipInfo(FindRelationship(name), table, parentDatabase, parentOwner);
  }

  // The id is the target id from AddRelationshipClass. If several classes share one, the first of
  // them gets the information.
  HRESULT SetRelationshipInfoByID(int32_t datasetId, TextView table, TextView parentDatabase,
                                  TextView parentOwner) override {
    const auto& targets = state_.relationshipTargets;
    const auto found = std::ranges::find(targets, datasetId);
    // The -1 for an id that is not there is passed on, and SetRelationshipInfo turns it into
    // E_INVALIDARG.
    const int32_t index = found == targets.end() ? -1 : int32_t(found - targets.begin());
    return SetRelationshipInfo(index, table, parentDatabase, parentOwner);
  }

  HRESULT get_RelationshipCount(int32_t* count) override {
    return AnswerCount(count, state_.relationshipNames);
  }

  HRESULT GetRelationship(int32_t index, IRelationshipClassName** name,
                          qeltRelExtractDirection* direction, int32_t* targetId) override {
    RETURN_IF_FAILED(ClearOut(name));
    if (!direction || !targetId) return E_POINTER;
    // Checking against the names is enough for the other vectors too, because they are equally
    // long.
    if (!HasIndex(state_.relationshipNames, index)) return E_INVALIDARG;
    *direction = static_cast<qeltRelExtractDirection>(state_.relationshipDirections[index]);
    *targetId = state_.relationshipTargets[index];
    return Answer(name, state_.relationshipNames[index]);
  }

  HRESULT putref_NameMappings(IGPReplicaDatasets* mappings) override {
    return Keep(state_.nameMappings, mappings);
  }
  HRESULT get_NameMappings(IGPReplicaDatasets** mappings) override {
    return Answer(mappings, state_.nameMappings);
  }

  HRESULT get_ReplicaDatasets(IGPReplicaDatasets** datasets) override {
    RETURN_IF_FAILED(ClearOut(datasets));
    IGPReplicaDatasetsPtr list;
    RETURN_IF_FAILED(CreateObject(kGPReplicaDatasetsClass, &list));
    // The list is new on each call, but its elements are the description's own entries. Changing a
    // dataset through the list changes the description, while adding one to the list does not.
    for (const IGPReplicaDatasetPtr& entry : state_.datasets) RETURN_IF_FAILED(list->Add(entry));
    return Answer(datasets, list);
  }

  /// A definition of another class is copied into one of this description's own.
  HRESULT putref_ReplicaDatasets(IGPReplicaDatasets* datasets) override {
    if (!datasets) return E_POINTER;
    int32_t count = 0;
    RETURN_IF_FAILED(datasets->get_Count(&count));
    // The new entries are gathered here, and the old ones are replaced only when the last element
    // has been read. An error or a null element on the way leaves the description with the
    // datasets it had.
    std::vector<IGPReplicaDatasetPtr> entries;
    for (int32_t i = 0; i < count; ++i) {
      IGPReplicaDatasetPtr element;
      RETURN_IF_FAILED(datasets->get_Element(i, &element));
      if (!element) return E_INVALIDARG;
      // An element of the expected class is shared, not copied, so the caller and the description
      // then hold the same object. Another class has to be converted, since At relies on the
      // concrete type.
      if (ImplementationOf<GPReplicaDataset>(element)) {
        entries.push_back(element);
        continue;
      }
      const auto copy = MakeObject<GPReplicaDataset>();
      RETURN_IF_FAILED(CopyDefinition(*element, copy->State()));
      entries.emplace_back(copy);
    }
    state_.datasets = std::move(entries);
    return S_OK;
  }

  // ---- IReplicaFilterDescriptionEdit

  HRESULT put_UseGeometry(int32_t index, VARIANT_BOOL use) override {
    // The filter setters from here on each change one field and have no effect on the others.
    return Change(index, [&](GPReplicaDatasetState& entry) { entry.useGeometry = use; });
  }
  HRESULT put_UseSelection(int32_t index, VARIANT_BOOL use) override {
    return Change(index, [&](GPReplicaDatasetState& entry) { entry.useSelection = use; });
  }
  HRESULT put_UseDefinitionQuery(int32_t index, VARIANT_BOOL use) override {
    return Change(index, [&](GPReplicaDatasetState& entry) { entry.useDefinitionQuery = use; });
  }
  // Storing a query does not turn it on; put_UseDefinitionQuery does that, and the two may be
  // called in either order.
  HRESULT put_DefinitionQuery(int32_t index, TextView query) override {
    return Change(index, [&](GPReplicaDatasetState& entry) { entry.definitionQuery = query; });
  }
  HRESULT put_RowsType(int32_t index, qeltRowsType type) override {
    return Change(index, [&](GPReplicaDatasetState& entry) { entry.rowsType = type; });
  }
  HRESULT put_IsExcluded(int32_t index, VARIANT_BOOL excluded) override {
    return Change(index, [&](GPReplicaDatasetState& entry) { entry.excluded = excluded; });
  }

  // ---- What a replica made from the description carries over

  HRESULT get_FirstDescriptionObject(IUnknown** object) override {
    return Answer(object, firstObject_);
  }
  // This object and the second one are kept outside the stored state, so taking over another
  // description's state leaves them in place.
  HRESULT putref_FirstDescriptionObject(IUnknown* object) override {
    return Keep(firstObject_, object);
  }
  HRESULT get_SecondDescriptionObject(IUnknown** object) override {
    return Answer(object, secondObject_);
  }
  HRESULT putref_SecondDescriptionObject(IUnknown* object) override {
    return Keep(secondObject_, object);
  }
  HRESULT get_TargetType(qeltReplicaTargetType* type) override {
    return Answer(type, state_.targetType);
  }
  HRESULT put_TargetType(qeltReplicaTargetType type) override {
    return Keep(state_.targetType, type);
  }
  HRESULT get_AttachmentsSyncDirection(qeltAttachmentsSyncDirection* direction) override {
    return Answer(direction, state_.attachmentsSyncDirection);
  }
  HRESULT put_AttachmentsSyncDirection(qeltAttachmentsSyncDirection direction) override {
    return Keep(state_.attachmentsSyncDirection, direction);
  }

  HRESULT get_ModelType(qeltReplicaModelType* type) override {
    return Answer(type, state_.modelType);
  }
  HRESULT put_ModelType(qeltReplicaModelType type) override { return Keep(state_.modelType, type); }

  // ---- IGPReplicaDescriptionSetup

  /// A description of another class than this one cannot be read, and is refused.
  HRESULT InitFromReplica(IReplica* replica) override {
    if (!replica) return E_POINTER;
    IReplicaDescriptionPtr own;
    RETURN_IF_FAILED(replica->get_Description(&own));
    ReplicaDescriptionState taken;
    // A replica without a description is not an error: the result is an empty description with
    // default values.
    if (own) {
      const ReplicaDescription* source = ImplementationOf<ReplicaDescription>(own);
      if (!source) return E_INVALIDARG;
      // The plain copy still shares its dataset objects with the replica's description, so
      // UnshareMembers runs before the state is taken. Otherwise a change made here would reach
      // the replica too.
      taken = source->state_;
      RETURN_IF_FAILED(UnshareMembers(taken));
    }
    // This flag comes from the present object and not from the replica, so a caller may set it
    // before this call and find it unchanged afterwards.
    taken.oneWayArchive = state_.oneWayArchive;
    return TakeState(std::move(taken));
  }
  HRESULT get_IsOneWayArchive(VARIANT_BOOL* value) override {
    return Answer(value, state_.oneWayArchive);
  }
  HRESULT put_IsOneWayArchive(VARIANT_BOOL value) override {
    return Keep(state_.oneWayArchive, !!value);
  }

  // ---- ISyncDataOptionsImpl

  HRESULT put_SyncDataOptions(int64_t options) override {
    return Keep(state_.syncDataOptions, options);
  }
  HRESULT get_SyncDataOptions(int64_t* options) override {
    return Answer(options, state_.syncDataOptions);
  }

 private:
  /// Every entry is a GPReplicaDataset: the setters and the loaders allow no other.
  HRESULT TakeState(ReplicaDescriptionState state) override {
    // At dereferences the concrete dataset without a test of its own, so an entry of another class
    // must be stopped here.
    for (const IGPReplicaDatasetPtr& entry : state.datasets) {
      if (!ImplementationOf<GPReplicaDataset>(entry)) return E_INVALIDARG;
    }
    // Compares the other five lengths with the number of names. A stored state with three names
    // but two directions is refused, since index 2 would read past the end of the directions.
    const size_t count = state.relationshipNames.size();
    for (const size_t size : {state.relationshipDirections.size(), state.relationshipTargets.size(),
                              state.relationshipTables.size(), state.relationshipDatabases.size(),
                              state.relationshipOwners.size()}) {
      if (size != count) return E_INVALIDARG;
    }
    // Reached only after both checks, so a refused state leaves the present one in place.
    state_ = std::move(state);
    return S_OK;
  }

  /// Whether the name object the dataset was added with still names it: the entry's name or type
  /// may have been changed since.
  static bool IsHeldNameCurrent(const GPReplicaDatasetState& entry) {
    if (!entry.sourceName) return false;
    BString text;
    qeltDatasetType type = qeltDTAny;
    // A name object that cannot answer counts as outdated, and the caller makes a new one instead
    // of failing.
    if (FAILED(entry.sourceName->get_Name(&text)) || FAILED(entry.sourceName->get_Type(&type))) {
      return false;
    }
    // This comparison respects case, unlike the searches: an entry renamed from Roads to roads is
    // still found by either spelling, but it no longer uses the held name object.
    return type == entry.type && text.View() == TextView(entry.name);
  }

  // Gives the live values of an entry, or null for an index out of range. The pointer leads into
  // the dataset object, not into the vector, so it holds as long as that object does and must not
  // be used after the entry is removed.
  GPReplicaDatasetState* At(int32_t index) {
    if (!HasIndex(state_.datasets, index)) return nullptr;
    return &ImplementationOf<GPReplicaDataset>(state_.datasets[index])->State();
  }

  // Runs the test over the entries in order and stops at the first that passes. Finding nothing is
  // S_OK with -1, and E_POINTER is the only error.
  template <class Test>
  HRESULT FindWhere(int32_t* index, Test test) {
    if (!index) return E_POINTER;
    *index = -1;
    for (size_t i = 0; i < state_.datasets.size(); ++i) {
      if (test(*At(static_cast<int32_t>(i)))) {
        *index = static_cast<int32_t>(i);
        break;
      }
    }
    return S_OK;
  }

  // The shared path of the setters that take a dataset index: it checks the index first, so the
  // edit runs on an entry that exists or not at all.
  template <class Edit>
  HRESULT Change(int32_t index, Edit edit) {
    GPReplicaDatasetState* entry = At(index);
    if (!entry) return E_INVALIDARG;
    edit(*entry);
    return S_OK;
  }

  // Reads the text from the name object at the moment of the call. An object that is not a dataset
  // name gives empty text.
  static String NameOfEntry(IRelationshipClassName* name) {
    BString text;
    const IDatasetNamePtr dataset(name);
    if (dataset) dataset->get_Name(&text);
    return String(text);
  }

  // No copy of the names is kept, so a class whose name object has been renamed is found under its
  // new name. The answer is -1 when none matches.
  int32_t FindRelationship(TextView name) const {
    for (size_t i = 0; i < state_.relationshipNames.size(); ++i) {
      if (EqualsNoCase(NameOfEntry(state_.relationshipNames[i]), name)) return int32_t(i);
    }
    return -1;
  }

  HRESULT SetRelationshipInfo(int32_t index, TextView table, TextView parentDatabase,
                              TextView parentOwner) {
    // Also catches the -1 that the two searches pass on for a class that is not there.
    if (!HasIndex(state_.relationshipNames, index)) return E_INVALIDARG;
    state_.relationshipTables[index] = table;
    state_.relationshipDatabases[index] = parentDatabase;
    state_.relationshipOwners[index] = parentOwner;
    return S_OK;
  }

  // Fills a fresh entry through the interfaces alone, for a definition whose class is not known
  // here. A failure can leave the entry partly filled, which does no harm because
  // putref_ReplicaDatasets then drops it.
  static HRESULT CopyDefinition(IGPReplicaDataset& from, GPReplicaDatasetState& to) {
    BString name, owner, database, target;
    RETURN_IF_FAILED(from.get_DatasetName(&name));
    RETURN_IF_FAILED(from.get_DatasetType(&to.type));
    RETURN_IF_FAILED(from.get_DatasetID(&to.datasetId));
    RETURN_IF_FAILED(from.get_ParentOwner(&owner));
    RETURN_IF_FAILED(from.get_ParentDatabase(&database));
    // The target name is on an interface that a definition need not have; without it the target
    // name stays empty.
    if (const IGPReplicaDatasetTargetPtr named(&from); named) named->get_TargetName(&target);
    to.name = name;
    // No syntax is at hand to split the name, so the table takes the full text: gdb.own.roads is
    // kept whole, while the owner and database come from their own getters. Fields that are not
    // set here keep their defaults, such as -1 for the layer id.
    to.table = name;
    to.parentOwner = owner;
    to.parentDatabase = database;
    to.targetName = target;
    return S_OK;
  }

  // Held for the replicas made from the description; a copy does not carry them.
  IUnknownPtr firstObject_;
  IUnknownPtr secondObject_;
  IUnknownPtr replicaObject_;
  // Set by the constructor and not changed afterwards. It is not part of the state, so taking over
  // the state of the other kind does not change what this object is.
  bool geoprocessing_ = false;
};

const ValueClassRegistration<ReplicaDescription> kRegistered;
// The second class id needs a creator of its own, because the object has to be constructed with
// the flag set.
const ClassRegistration kGPRegistered(kGPReplicaDescriptionClass,
                                      [](IUnknown* outer, const GUID& iid, void** object) {
                                        // The object cannot be made part of an outer one, so a
                                        // request that names one is refused before anything is
                                        // created.
                                        if (outer) return CLASS_E_NOAGGREGATION;
                                        // The temporary pointer owns the first reference and
                                        // releases it at the end of the statement. If the
                                        // requested interface is not there, the new object is
                                        // thereby destroyed; otherwise the caller's reference
                                        // keeps it.
                                        return IUnknownPtr::Adopt(
                                                   (new ReplicaDescription(true))->InnerUnknown())
                                            ->QueryInterface(iid, object);
                                      });
// Ties the second type name to the second class id, so that the name leads to the geoprocessing
// kind and not to the plain description.
const bool kGPTypeNameRegistered =
    RegisterTypeName(ReplicaDescription::kGPTypeName, kGPReplicaDescriptionClass);

}  // namespace
}  // namespace morvath
