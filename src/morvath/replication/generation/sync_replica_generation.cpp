/*
 * Builds a sync replica and its dataset list in memory, for the parent's or the child's side. The
 * three entry points each fill a Generation, the state that the helpers share, and then make the
 * replica, name it and add its datasets in that order, since each step leaves values in the
 * Generation that later ones read. With a replica description, each mapping is looked up in the
 * description; with a geoprocessing description, its entries are matched to the mappings instead.
 */
#include "morvath/replication/generation/sync_replica_generation.h"

#include <map>
#include <unordered_map>

#include "morvath/core/values/getters.h"
#include "morvath/core/workspaces/schema_predicates.h"
#include "morvath/model/class_ids/replicas.h"
#include "morvath/model/naming/dataset_name.h"
#include "morvath/model/naming/name.h"
#include "morvath/model/replicas/sync_data_options.h"
#include "morvath/model/values/value_arrays.h"
#include "morvath/model/workspace/database_connection.h"
#include "morvath/model/workspace/dataset.h"
#include "morvath/model/workspace/feature_workspace_impl.h"
#include "morvath/model/workspace/sql_syntax.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/platform/com/variant.h"
#include "morvath/replication/generation/controller_datasets.h"
#include "morvath/replication/generation/dataset_identity.h"
#include "morvath/replication/generation/dataset_names.h"
#include "morvath/replication/records/name_mappings.h"

namespace morvath::KIVSyncReplicationUtil {
namespace {

using KIVReplicationUtil::ReplicaDatasetValues;

using LayerGenerations = std::unordered_map<int32_t, int64_t>;

/// What every dataset of one generation shares.
struct Generation {
  /// Over existing data: one workspace, named and read as a parent's, generations given.
  bool existingData = false;
  // Keyed by layer id and filled by ReadLayerGenerations, for existing data under the per-layer
  // model. A layer that is absent from a map has that generation left unset on its dataset.
  LayerGenerations layerServerGens;
  LayerGenerations layerSiblingGens;
  // Plain pointers that hold no reference, so the caller's workspaces must outlive the run. Over
  // existing data both point to the same workspace.
  IWorkspace* parent;
  IWorkspace* child;
  // This and the next three are views of one description through different interfaces. Each may be
  // null, when the description lacks the interface or RunFor was given none, and has to be tested
  // before a direct call.
  IReplicaDescriptionDatasetLookupPtr lookup;
  IReplicaDescriptionSyncValuesPtr syncValues;
  IReplicaDescriptionImplPtr settings;
  IReplicaDescriptionLayersPtr layers;
  // Null until NameTheReplica sets it. AddDataset leaves out every controller dataset while it is
  // null.
  IGPSyncDatasetsPtr controllers;
  // The members from here to `secondGen` have no usable default, so a Generation should be made by
  // RunFor, which sets them all.
  qeltReplicaRole role;
  qeltSyncModel syncModel;
  qeltReplicaTargetType targetType;
  qeltSyncDirection syncDirection;
  int64_t firstGen;
  int64_t secondGen;
  /// Datasets read on the parent's side whose first sync flag is 0.
  int32_t unflagged = 0;
};

bool IsUnflagged(IUnknown* dataset) {
  const IDatasetSyncFlagsPtr flags(dataset);
  int16_t first = 0;
  // Only a flag that was read and is 0 counts. An object without flags, or one whose flag can't be
  // read, is not taken as unflagged.
  return flags && SUCCEEDED(flags->get_FirstFlag(&first)) && first == 0;
}

String Qualify(ISQLSyntax& syntax, TextView database, TextView owner, TextView table) {
  BString name;
  syntax.QualifyTableName(database, owner, table, &name);
  return String(name);
}

/// The dataset's name parts, type and id, and its qualified name, on this side.
HRESULT IdentifyDataset(const Generation& run, IUnknown* dataset, TextView outputName,
                        ReplicaDatasetValues& values, String& qualified) {
  // Existing data takes this way even in the child role. The name is put together from the
  // database, owner and table found in the parent workspace.
  if (run.role == qeltReplicaRoleParent || run.existingData) {
    const ISQLSyntaxPtr syntax(run.parent);
    if (!syntax) return E_NOINTERFACE;
    RETURN_IF_FAILED(KIVReplicationUtil::GetReplicaDatasetSourceInfo(dataset, run.parent, values));
    qualified = Qualify(*syntax, values.parentDB, values.parentOwner, values.name);
    return S_OK;
  }
  RETURN_IF_FAILED(KIVReplicationUtil::GetReplicaDatasetTargetInfo(dataset, outputName, run.parent,
                                                                   run.child, values));
  // Stands as the answer when the child workspace can't give a fully qualified name, so a failure
  // to qualify does not fail the dataset.
  qualified = values.name;
  BString childName;
  if (const IWorkspaceSchemaImplPtr naming{run.child};
      naming && SUCCEEDED(naming->GetFullyQualifiedName(values.name, &childName)))
    qualified = String(childName);
  return S_OK;
}

void SetLayerGenerations(const Generation& run, IGPSyncDataset& dataset,
                         IGPSyncDatasetSettings& settings);

/// The per-dataset values of the description at `index`, onto a dataset that is no controller.
void CarryDatasetValues(const Generation& run, int32_t index, IGPSyncDataset& dataset,
                        qeltDatasetType type, const ReplicaDatasetValues& values) {
  const IGPSyncDatasetSettingsPtr settings(&dataset);
  if (!settings) return;
  // These defaults are what gets written when the description lacks the matching interface: zero
  // flags, an empty text and all rows.
  int32_t layerId = -1, layerValue = 0, setting = 0, rowsType = qeltRowsTypeAll;
  int16_t layerFlag = 0, syncFlag = 0;
  BString layerText, text;
  // The layer id and text come back with the same call but are not used here, as AddDataset has
  // already set both.
  if (run.layers && index >= 0)
    run.layers->GetDatasetLayer(index, &layerId, &layerText, &layerFlag, &layerValue);
  if (run.settings && index >= 0) run.settings->get_DatasetSetting(index, &setting);
  if (run.syncValues && index >= 0)
    run.syncValues->GetDatasetSyncValues(index, &syncFlag, &text, &rowsType);

  // The numbered flags come from different places: 1 is the layer value, 2 the dataset setting, 3
  // the sync flag and 4 the layer flag. AddDescribedDataset fills the same four from its entry, so
  // a change of meaning concerns both.
  settings->put_Flag(1, static_cast<int16_t>(layerValue));
  settings->put_Flag(2, static_cast<int16_t>(setting));
  // Reads the layer id back from the dataset, so AddDataset must have put it there before.
  SetLayerGenerations(run, dataset, *settings);
  settings->put_Flag(3, syncFlag);
  settings->put_Text(text);
  settings->put_Flag(4, layerFlag);
  settings->put_RowsType(static_cast<qeltRowsType>(rowsType));
  settings->put_SyncDirection(run.syncDirection);
  int32_t code = -1;
  // Compared with S_OK and not merely tested for success, so that an S_FALSE answer writes no
  // code.
  if (type == qeltDTRelationshipClass && run.lookup &&
      run.lookup->FindRelationshipCode(values.name, values.parentDB, values.parentOwner, &code) ==
          S_OK)
    settings->put_RelationshipCode(code);
}

/// The generations of a dataset of a replica that counts them by layer.
void SetLayerGenerations(const Generation& run, IGPSyncDataset& dataset,
                         IGPSyncDatasetSettings& settings) {
  // Under any other sync model neither branch runs and the dataset's generations stay untouched.
  if (run.syncModel == qeltSyncModelPerLayer && run.existingData) {
    // The fallback of -1 can't match, because ReadLayerGenerations stores no negative layer id.
    // With stored generations 100 for layer 0 and 250 for layer 3, a dataset on layer 3 gets 250
    // and one on layer 5 gets none.
    const int32_t layer = ValueOf(&dataset, &IGPSyncDataset::get_LayerID, -1);
    if (const auto found = run.layerServerGens.find(layer); found != run.layerServerGens.end())
      dataset.put_LayerServerGen(found->second);
    if (const auto found = run.layerSiblingGens.find(layer); found != run.layerSiblingGens.end())
      dataset.put_LayerServerSiblingGen(found->second);
  } else if (run.syncModel == qeltSyncModelPerLayer) {
    // New data starts with the same generation on every layer. The sibling generation starts at 0
    // if the other side is a server and is otherwise not written; a child also starts its three
    // local generations at the second number.
    dataset.put_LayerServerGen(run.firstGen);
    if (run.targetType == qeltReplicaTargetTypeServer) dataset.put_LayerServerSiblingGen(0);
    if (run.role == qeltReplicaRoleChild)
      for (int32_t which = 1; which <= 3; ++which) settings.put_LocalGen(which, run.secondGen);
  }
}

/// Appends the sync dataset of one mapping, or nothing for a dataset that the replica leaves out.
HRESULT AddDataset(Generation& run, IName* input, TextView outputName, IGPSyncDatasets& list) {
  if (!input) return E_POINTER;
  IUnknownPtr opened;
  RETURN_IF_FAILED(input->Open(&opened));
  ReplicaDatasetValues values;
  String qualified;
  // Has to come before the lookups: the name parts serve to find the dataset in the description,
  // the qualified name to find it among the controllers.
  RETURN_IF_FAILED(IdentifyDataset(run, opened, outputName, values, qualified));
  // Counted before the dataset may be left out: only the parent's side is read for the flag.
  if ((run.role == qeltReplicaRoleParent || run.existingData) && IsUnflagged(opened))
    ++run.unflagged;
  const qeltDatasetType type = values.datasetType;
  const bool controller = ControllerDatasetSupportsSync(type);

  // Stays -1 when there is no lookup or no match. An ordinary dataset is then left out with S_OK,
  // whereas a controller dataset may still be found in the controller list.
  int32_t index = -1;
  if (run.lookup)
    run.lookup->FindDatasetByParts(values.name, values.parentDB, values.parentOwner, type, &index);
  if (index < 0 && !controller) return S_OK;
  int32_t layerId = -1;
  BString layerText;
  // A controller must be in the list, with a layer id of 0 or more and a layer text; otherwise it
  // is left out, even if the description knows it.
  if (controller) {
    if (!run.controllers) return S_OK;
    // Searched by the name as qualified on this side, which is why NameTheReplica translates the
    // list for a child beforehand.
    FindControllerSyncDataset(run.controllers, qualified, type, &layerId, layerText);
    if (layerId < 0 || layerText.empty()) return S_OK;
  }
  // For an ordinary dataset this is where the layer id and text come from. For a controller that
  // the description holds too, the description's values replace those just found in the list.
  if (index >= 0 && run.layers) {
    int16_t flag = 0;
    int32_t value = 0;
    run.layers->GetDatasetLayer(index, &layerId, &layerText, &flag, &value);
  }

  IGPSyncDatasetPtr dataset;
  RETURN_IF_FAILED(CreateObject(kGPSyncDatasetClass, &dataset));
  dataset->put_DatasetName(qualified);
  dataset->put_DatasetID(values.datasetID);
  dataset->put_DatasetType(type);
  dataset->put_LayerID(layerId);
  dataset->put_LayerText(layerText);
  // A controller goes without flags, text, rows type, sync direction and layer generations; its
  // name, id, type and layer are all that is set.
  if (!controller) CarryDatasetValues(run, index, *dataset, type, values);
  return list.Add(dataset);
}

/// Sets the replica's name, qualified on this side, and makes a child's list of controllers.
HRESULT NameTheReplica(IGPSyncReplica& replica, TextView name, Generation& run,
                       IGPSyncDatasets* controllers, TextView thirdText, TextView fourthText,
                       bool withControllers = true) {
  // The same choice of side as in IdentifyDataset. The two must agree, or the replica and its
  // datasets would be named by different workspaces.
  const bool asParent = run.role == qeltReplicaRoleParent || run.existingData;
  IWorkspace* thisSide = asParent ? run.parent : run.child;
  const String user =
      TextOf(IConnectedUserInfoPtr(thisSide), &IConnectedUserInfo::get_ConnectedUser);
  String qualified;
  // A null name is not parsed at all and goes to the replica as it is; an empty name that is not
  // null still goes through the parser.
  if (!name.IsNull()) {
    const ISQLSyntaxPtr syntax(thisSide);
    if (!syntax) return E_NOINTERFACE;
    BString database, owner, table;
    RETURN_IF_FAILED(syntax->ParseTableName(name, &database, &owner, &table));
    // A child drops whatever owner the name has and takes its own connected user. So
    // "alice.Inspect", given to a child connected as "bob", becomes bob's Inspect, while a parent
    // keeps alice as the owner and adds its user only to a name without one.
    if (!asParent) {
      qualified = Qualify(*syntax, u"", user, table);
    } else {
      qualified = owner.empty() ? Qualify(*syntax, u"", user, name) : String(name);
    }
  }
  // A parent, or existing data, uses the caller's list as it stands. A new child gets a list
  // translated into its own workspace's terms; if that yields no list, AddDataset leaves the
  // controllers out. The geoprocessing way asks for none.
  if (!withControllers) {
    run.controllers = nullptr;
  } else if (!asParent) {
    run.controllers = nullptr;
    TranslateControllerDatasetsToChild(controllers, run.parent, run.child, &run.controllers);
  } else {
    run.controllers = controllers;
  }
  replica.put_ItemInfo(thirdText, fourthText);
  // Falls back on the given name when qualifying gave nothing, which covers the null name as well.
  return replica.put_Name(qualified.empty() ? String(name) : qualified);
}

/// The replica's own values but its name and generations.
HRESULT MakeReplica(Generation& run, IReplicaDescription* description, double firstDate,
                    double secondDate, TextView secondText, IGPSyncReplicaPtr& made) {
  RETURN_IF_FAILED(CreateObject(kGPSyncReplicaClass, &made));
  const IGPSyncReplicaSettingsPtr settings(made);
  // Tested once here; Complete and SetReplicaGenerations rely on it and use the same interface
  // without another test.
  if (!settings) return E_NOINTERFACE;
  made->put_Role(run.role);
  settings->put_FirstDate(Variant::Date(firstDate));
  settings->put_SecondDate(Variant::Date(secondDate));
  settings->putref_ReplicaObject(
      ObjectOf(run.syncValues, &IReplicaDescriptionSyncValues::get_ReplicaObject));
  made->put_SyncModel(run.syncModel);
  settings->put_SyncDirection(run.syncDirection);

  if (run.settings) {
    // An object that the description doesn't have is not put, so the replica is never handed a
    // null for it.
    if (const IUnknownPtr first =
            ObjectOf(run.settings, &IReplicaDescriptionImpl::get_FirstDescriptionObject))
      settings->putref_FirstDescriptionObject(first);
    if (const IUnknownPtr second =
            ObjectOf(run.settings, &IReplicaDescriptionImpl::get_SecondDescriptionObject))
      settings->putref_SecondDescriptionObject(second);
    // Kept in the run and not just on the replica, because the sibling generations and the mark at
    // the end of Complete depend on it. Without these settings it stays undefined.
    run.targetType = ValueOf(run.settings, &IReplicaDescriptionImpl::get_TargetType,
                             qeltReplicaTargetTypeUndefined);
  }
  made->put_TargetType(run.targetType);
  int64_t options = 0;
  if (const ISyncDataOptionsImplPtr from{description}) from->get_SyncDataOptions(&options);
  if (const ISyncDataOptionsImplPtr to{made}) to->put_SyncDataOptions(options);
  if (!secondText.empty()) settings->put_SecondText(secondText);
  return S_OK;
}

/// The rest of the replica's values, its name and its datasets.
HRESULT Complete(Generation& run, IGPSyncReplica& made, TextView name, IEnumNameMapping* mappings,
                 IGPSyncDatasets* controllers, int16_t shortValue, TextView thirdText,
                 TextView fourthText) {
  const IGPSyncReplicaSettingsPtr settings(&made);
  settings->put_ShortValue(shortValue);
  settings->put_AttachmentsSyncDirection(
      ValueOf(run.settings, &IReplicaDescriptionImpl::get_AttachmentsSyncDirection,
              qeltAttachmentsSyncDirectionUndefined));
  settings->put_ReplicaCode(
      ValueOf(run.syncValues, &IReplicaDescriptionSyncValues::get_ReplicaCode));
  // Must come before the datasets are added, since it sets the controller list that AddDataset
  // searches.
  RETURN_IF_FAILED(NameTheReplica(made, name, run, controllers, thirdText, fourthText));

  IGPSyncDatasetsPtr datasets;
  RETURN_IF_FAILED(CreateObject(kGPSyncDatasetsClass, &datasets));
  KIVReplicationUtil::InputOutputNames names;
  RETURN_IF_FAILED(KIVReplicationUtil::GetInputOutputNames(mappings, names, VARIANT_FALSE));
  // A dataset that is left out returns S_OK and the loop goes on; a real failure ends the
  // generation, and the replica is not handed out.
  for (size_t i = 0; i < names.inputNames.size(); ++i)
    RETURN_IF_FAILED(AddDataset(run, names.inputNames[i], names.outputNames[i], *datasets));
  made.putref_SyncDatasets(datasets);
  // A single unflagged dataset withholds the mark, even one that was left out of the list. For a
  // new child nothing is counted, so one whose target is a server gets the mark whatever flags its
  // datasets have.
  const bool marked = run.existingData || run.role == qeltReplicaRoleParent ||
                      run.targetType == qeltReplicaTargetTypeServer;
  if (marked && run.unflagged == 0) settings->put_NoUnflaggedDatasets(-1);
  return S_OK;
}

// The description may be null, as it is for a geoprocessing description; the four views are then
// null too. `existingData` keeps its default of false, and the one caller that needs it sets it
// afterwards.
Generation RunFor(IWorkspace* parent, IWorkspace* child, IReplicaDescription* description,
                  qeltReplicaRole role, qeltSyncModel syncModel, qeltSyncDirection direction,
                  int64_t firstGen, int64_t secondGen) {
  Generation run;
  run.parent = parent;
  run.child = child;
  run.lookup = IReplicaDescriptionDatasetLookupPtr(description);
  run.syncValues = IReplicaDescriptionSyncValuesPtr(description);
  run.settings = IReplicaDescriptionImplPtr(description);
  run.layers = IReplicaDescriptionLayersPtr(description);
  run.role = role;
  run.syncModel = syncModel;
  run.targetType = qeltReplicaTargetTypeUndefined;
  run.syncDirection = direction;
  run.firstGen = firstGen;
  run.secondGen = secondGen;
  return run;
}

/// The generations of a replica that counts them for the whole replica.
void SetReplicaGenerations(const Generation& run, IGPSyncReplica& made) {
  // Under the per-layer model the numbers go onto the datasets instead, through
  // SetLayerGenerations.
  if (run.syncModel != qeltSyncModelPerReplica) return;
  made.put_ServerGen(run.firstGen);
  // Needs the target type from the description, so the replica must have been made from it before
  // this is called.
  if (run.targetType == qeltReplicaTargetTypeServer) made.put_ServerSiblingGen(0);
  if (run.role == qeltReplicaRoleChild) {
    const IGPSyncReplicaSettingsPtr settings(&made);
    for (int32_t which = 1; which <= 3; ++which) settings->put_LocalGen(which, run.secondGen);
  }
}

/// The generations of each layer, when the three arrays agree; the first of a layer id stays.
void ReadLayerGenerations(ILongArray* layerIds, ILongLongArray* serverGens,
                          ILongLongArray* siblingGens, Generation& run) {
  // The arrays are parallel, so they are taken together or not at all. A null array or unequal
  // lengths leave both maps empty, and that is not reported as an error.
  if (!layerIds || !serverGens || !siblingGens) return;
  const int32_t count = ValueOf(layerIds, &ILongArray::get_Count);
  if (count <= 0 || ValueOf(serverGens, &ILongLongArray::get_Count) != count ||
      ValueOf(siblingGens, &ILongLongArray::get_Count) != count)
    return;
  for (int32_t i = 0; i < count; ++i) {
    int32_t layer = -1;
    layerIds->get_Element(i, &layer);
    if (layer < 0) continue;
    int64_t gen = -1;
    serverGens->get_Element(i, &gen);
    // try_emplace keeps the first value. Layer ids 2, 2, 5 with server generations 10, 20, -1 and
    // sibling generations 7, 8, 9 give 2 to 10 for the server, and 2 to 7 and 5 to 9 for the
    // sibling.
    if (gen >= 0) run.layerServerGens.try_emplace(layer, gen);
    // Reset so that a failed read of the sibling generation can't pass off the server generation
    // as its value.
    gen = -1;
    siblingGens->get_Element(i, &gen);
    if (gen >= 0) run.layerSiblingGens.try_emplace(layer, gen);
  }
}

/// What a sync dataset takes from the entry of a geoprocessing description.
struct EntryValues {
  int32_t layerId = -1;
  String layerText;
  String text;
  qeltRowsType rowsType = qeltRowsTypeAll;
  // Positions 0 to 3 hold what the sync dataset's settings number as flags 1 to 4.
  int16_t flags[4] = {0, 0, 0, 0};
  int32_t relationshipCode = -1;
};

/// The datasets of a geoprocessing description: its replica datasets when it has them, else its
/// sync datasets.
class DescribedDatasets {
 public:
  // Must succeed before the other methods are used. It sets exactly one of the two lists on
  // success, and which one is set decides how KeyOf and ValuesOf read an entry.
  HRESULT Open(IGPReplicaDescription& description) {
    RETURN_IF_FAILED(description.get_ReplicaDatasets(&definitions_));
    // A list that is present but empty still wins: the sync datasets are then not looked at and
    // the count is 0.
    if (definitions_) return definitions_->get_Count(&count_);
    if (const IGPReplicaDescriptionSyncDatasetsPtr listed{&description})
      RETURN_IF_FAILED(listed->get_SyncDatasets(&syncDatasets_));
    if (!syncDatasets_) return E_FAIL;
    return syncDatasets_->get_Count(&count_);
  }

  int32_t Count() const { return count_; }

  // Gives name and type in the form in which MatchMappings keys the mappings, so both sides have
  // to be changed together.
  HRESULT KeyOf(int32_t index, KIVReplicationUtil::DatasetKey& key) const {
    BString name;
    if (definitions_) {
      IGPReplicaDatasetPtr entry;
      RETURN_IF_FAILED(DefinitionAt(index, entry));
      RETURN_IF_FAILED(entry->get_DatasetName(&name));
      RETURN_IF_FAILED(entry->get_DatasetType(&key.second));
    } else {
      IGPSyncDatasetPtr entry;
      RETURN_IF_FAILED(SyncDatasetAt(index, entry));
      RETURN_IF_FAILED(entry->get_DatasetName(&name));
      RETURN_IF_FAILED(entry->get_DatasetType(&key.second));
    }
    key.first = String(name);
    return S_OK;
  }

  HRESULT ValuesOf(int32_t index, EntryValues& values) const {
    return definitions_ ? DefinitionValues(index, values) : SyncDatasetValues(index, values);
  }

 private:
  HRESULT DefinitionAt(int32_t index, IGPReplicaDatasetPtr& entry) const {
    if (index < 0) return E_INVALIDARG;
    RETURN_IF_FAILED(definitions_->get_Element(index, &entry));
    // Turns a success without an entry into a failure, so that callers can use the entry untested.
    return entry ? S_OK : E_POINTER;
  }

  HRESULT SyncDatasetAt(int32_t index, IGPSyncDatasetPtr& entry) const {
    if (index < 0) return E_INVALIDARG;
    RETURN_IF_FAILED(syncDatasets_->get_Element(index, &entry));
    return entry ? S_OK : E_POINTER;
  }

  /// A definition has no layer text, and no fourth flag: that is -1.
  HRESULT DefinitionValues(int32_t index, EntryValues& values) const {
    IGPReplicaDatasetPtr entry;
    RETURN_IF_FAILED(DefinitionAt(index, entry));
    // The layer, sync values and flags are optional: a definition without one of these interfaces
    // leaves the defaults of EntryValues in place. The rows type is asked of the definition
    // itself, and a failure there fails the entry.
    if (const IGPReplicaDatasetLayerPtr layer{entry})
      RETURN_IF_FAILED(layer->get_LayerID(&values.layerId));
    BString text;
    if (const IGPReplicaDatasetSyncValuesPtr sync{entry}) {
      RETURN_IF_FAILED(sync->get_Text(&text));
      RETURN_IF_FAILED(sync->get_Flag(&values.flags[2]));
      RETURN_IF_FAILED(sync->get_RelationshipCode(&values.relationshipCode));
    }
    values.text = String(text);
    RETURN_IF_FAILED(entry->get_RowsType(&values.rowsType));
    values.flags[3] = -1;
    if (const IGPReplicaDatasetFlagsPtr flags{entry})
      RETURN_IF_FAILED(flags->GetFlags(&values.flags[0], &values.flags[1]));
    return S_OK;
  }

  HRESULT SyncDatasetValues(int32_t index, EntryValues& values) const {
    IGPSyncDatasetPtr entry;
    RETURN_IF_FAILED(SyncDatasetAt(index, entry));
    BString layerText, text;
    RETURN_IF_FAILED(entry->get_LayerID(&values.layerId));
    RETURN_IF_FAILED(entry->get_LayerText(&layerText));
    values.layerText = String(layerText);
    const IGPSyncDatasetSettingsPtr settings(entry);
    // Unlike a definition, a sync dataset must have its settings, since text, rows type, flags and
    // relationship code all come from there.
    if (!settings) return E_NOINTERFACE;
    RETURN_IF_FAILED(settings->get_Text(&text));
    values.text = String(text);
    RETURN_IF_FAILED(settings->get_RowsType(&values.rowsType));
    // The settings number their flags from 1, the array from 0.
    for (int32_t which = 1; which <= 4; ++which)
      RETURN_IF_FAILED(settings->get_Flag(which, &values.flags[which - 1]));
    return settings->get_RelationshipCode(&values.relationshipCode);
  }

  IGPReplicaDatasetsPtr definitions_;
  IGPSyncDatasetsPtr syncDatasets_;
  int32_t count_ = 0;
};

/// For each index of the description's datasets that the mappings hold, the index of the mapping;
/// of two mappings with one key the later counts.
HRESULT MatchMappings(const KIVReplicationUtil::InputOutputNames& names,
                      const DescribedDatasets& described, std::map<int32_t, size_t>& matched) {
  std::map<KIVReplicationUtil::DatasetKey, size_t, KIVReplicationUtil::DatasetKeyLessNoCase> mapped;
  for (size_t i = 0; i < names.inputNames.size(); ++i) {
    const IDatasetNamePtr name(names.inputNames[i]);
    // A mapping whose input is no dataset name, or is null, can't be matched and is skipped
    // without an error.
    if (!name) continue;
    KIVReplicationUtil::DatasetKey key;
    BString text;
    RETURN_IF_FAILED(name->get_Name(&text));
    RETURN_IF_FAILED(name->get_Type(&key.second));
    key.first = String(text);
    mapped.insert_or_assign(std::move(key), i);
  }
  for (int32_t index = 0; index < described.Count(); ++index) {
    KIVReplicationUtil::DatasetKey key;
    RETURN_IF_FAILED(described.KeyOf(index, key));
    // An entry without a mapping is passed over. Entries Roads and Parcels with mappings Parcels,
    // Roads give 0 to 1 and 1 to 0; as the map is sorted by entry, the datasets later follow the
    // description's order and not that of the mappings.
    if (const auto found = mapped.find(key); found != mapped.end())
      matched.emplace(index, found->second);
  }
  return S_OK;
}

/// Appends the sync dataset of the description's entry at `index`, made from the mapping at
/// `mapping`; nothing for a relationship class that keeps no table of its own.
HRESULT AddDescribedDataset(const Generation& run, const DescribedDatasets& described,
                            int32_t index, IName* input, TextView outputName,
                            IGPSyncDatasets& list) {
  if (!input) return E_POINTER;
  IUnknownPtr opened;
  RETURN_IF_FAILED(input->Open(&opened));
  ReplicaDatasetValues values;
  String qualified;
  RETURN_IF_FAILED(IdentifyDataset(run, opened, outputName, values, qualified));
  const qeltDatasetType type = values.datasetType;
  // Asked of the input name and not of the opened object, and before the entry is read, so a class
  // left out here can't fail on its entry's values.
  if (type == qeltDTRelationshipClass && !KivCoreUtil::IsRelationshipClassInTable(input))
    return S_OK;
  EntryValues entry;
  RETURN_IF_FAILED(described.ValuesOf(index, entry));

  IGPSyncDatasetPtr dataset;
  RETURN_IF_FAILED(CreateObject(kGPSyncDatasetClass, &dataset));
  const IGPSyncDatasetSettingsPtr settings(dataset);
  if (!settings) return E_NOINTERFACE;
  dataset->put_DatasetName(qualified);
  dataset->put_DatasetID(values.datasetID);
  dataset->put_DatasetType(type);
  // Has to precede SetLayerGenerations, which reads the layer id back from the dataset.
  dataset->put_LayerID(entry.layerId);
  dataset->put_LayerText(entry.layerText);
  settings->put_Flag(1, entry.flags[0]);
  settings->put_Flag(2, entry.flags[1]);
  // The run is not over existing data on this way, so under the per-layer model each dataset
  // starts at the run's first generation, whatever its layer.
  SetLayerGenerations(run, *dataset, *settings);
  settings->put_Flag(3, entry.flags[2]);
  settings->put_Text(entry.text);
  settings->put_Flag(4, entry.flags[3]);
  settings->put_RowsType(entry.rowsType);
  settings->put_SyncDirection(run.syncDirection);
  // The entry's code is written as it stands, -1 included, whereas CarryDatasetValues writes a
  // code only when one was found.
  if (type == qeltDTRelationshipClass) settings->put_RelationshipCode(entry.relationshipCode);
  return list.Add(dataset);
}

/// The replica's own values from a geoprocessing description, but its name and datasets.
HRESULT MakeLayerCentricReplica(Generation& run, IGPReplicaDescription& description,
                                double firstDate, double secondDate, TextView secondText,
                                int16_t shortValue, qeltAttachmentsSyncDirection attachments,
                                IGPSyncReplicaPtr& made) {
  // Both are read before the replica is created, and a failure of either ends the call.
  IUnknownPtr replicaObject;
  int32_t replicaCode = 0;
  RETURN_IF_FAILED(description.get_ReplicaObject(&replicaObject));
  RETURN_IF_FAILED(description.get_ReplicaCode(&replicaCode));
  RETURN_IF_FAILED(CreateObject(kGPSyncReplicaClass, &made));
  const IGPSyncReplicaSettingsPtr settings(made);
  if (!settings) return E_NOINTERFACE;
  made->put_Role(run.role);
  settings->put_FirstDate(Variant::Date(firstDate));
  settings->put_SecondDate(Variant::Date(secondDate));
  settings->putref_ReplicaObject(replicaObject);
  made->put_SyncModel(run.syncModel);
  settings->put_SyncDirection(run.syncDirection);
  if (const IGPReplicaDescriptionSettingsPtr other{&description}) {
    if (const IUnknownPtr first =
            ObjectOf(other, &IGPReplicaDescriptionSettings::get_FirstDescriptionObject))
      settings->putref_FirstDescriptionObject(first);
    // Goes into the run first, because SetReplicaGenerations below and SetLayerGenerations later
    // decide by it whether to write a sibling generation. A description without this interface
    // leaves the type undefined and the replica's own target type unset.
    RETURN_IF_FAILED(other->get_TargetType(&run.targetType));
    made->put_TargetType(run.targetType);
  }
  int64_t options = 0;
  if (const ISyncDataOptionsImplPtr from{&description}) from->get_SyncDataOptions(&options);
  if (const ISyncDataOptionsImplPtr to{made}) to->put_SyncDataOptions(options);
  if (!secondText.empty()) settings->put_SecondText(secondText);
  SetReplicaGenerations(run, *made);
  settings->put_ShortValue(shortValue);
  settings->put_AttachmentsSyncDirection(attachments);
  settings->put_ReplicaCode(replicaCode);
  return S_OK;
}

}  // namespace

HRESULT GenerateLayerCentricSyncReplica(
    TextView name, IWorkspace* parentWorkspace, IWorkspace* childWorkspace,
    IGPReplicaDescription* description, IEnumNameMapping* mappings, double firstDate,
    double secondDate, int64_t firstGen, int64_t secondGen, int16_t shortValue,
    qeltSyncModel syncModel, qeltReplicaRole role, TextView secondText, TextView thirdText,
    TextView fourthText, qeltSyncDirection syncDirection,
    qeltAttachmentsSyncDirection attachmentsSyncDirection, IGPSyncReplica** replica) {
  if (!replica) return E_POINTER;
  *replica = nullptr;
  if (!description) return E_INVALIDARG;
  // No replica description is passed: this one is of another kind, and its entries are read
  // through DescribedDatasets instead of the lookup views.
  Generation run = RunFor(parentWorkspace, childWorkspace, nullptr, role, syncModel, syncDirection,
                          firstGen, secondGen);
  IGPSyncReplicaPtr made;
  RETURN_IF_FAILED(MakeLayerCentricReplica(run, *description, firstDate, secondDate, secondText,
                                           shortValue, attachmentsSyncDirection, made));
  RETURN_IF_FAILED(NameTheReplica(*made, name, run, nullptr, thirdText, fourthText, false));

  KIVReplicationUtil::InputOutputNames names;
  RETURN_IF_FAILED(KIVReplicationUtil::GetInputOutputNames(mappings, names, VARIANT_FALSE));
  DescribedDatasets described;
  // Before this call the count is 0, so matching first would find nothing.
  RETURN_IF_FAILED(described.Open(*description));
  std::map<int32_t, size_t> matched;
  RETURN_IF_FAILED(MatchMappings(names, described, matched));
  IGPSyncDatasetsPtr datasets;
  RETURN_IF_FAILED(CreateObject(kGPSyncDatasetsClass, &datasets));
  // Mappings that no entry of the description matches are never visited, so they add nothing to
  // the replica.
  for (const auto& [index, mapping] : matched) {
    RETURN_IF_FAILED(AddDescribedDataset(run, described, index, names.inputNames[mapping],
                                         names.outputNames[mapping], *datasets));
  }
  made->putref_SyncDatasets(datasets);
  return Answer(replica, made);
}

HRESULT GenerateSyncReplica(TextView name, IWorkspace* parentWorkspace, IWorkspace* childWorkspace,
                            IReplicaDescription* description, IEnumNameMapping* mappings,
                            IGPSyncDatasets* controllers, double firstDate, double secondDate,
                            int64_t firstGen, int64_t secondGen, int16_t shortValue,
                            qeltSyncModel syncModel, qeltReplicaRole role, TextView secondText,
                            TextView thirdText, TextView fourthText,
                            qeltSyncDirection syncDirection, IGPSyncReplica** replica) {
  if (!replica) return E_POINTER;
  *replica = nullptr;
  if (!description) return E_INVALIDARG;
  Generation run = RunFor(parentWorkspace, childWorkspace, description, role, syncModel,
                          syncDirection, firstGen, secondGen);
  IGPSyncReplicaPtr made;
  RETURN_IF_FAILED(MakeReplica(run, description, firstDate, secondDate, secondText, made));
  // Placed after MakeReplica, which has read the target type, and before the replica is completed.
  SetReplicaGenerations(run, *made);
  RETURN_IF_FAILED(
      Complete(run, *made, name, mappings, controllers, shortValue, thirdText, fourthText));
  return Answer(replica, made);
}

HRESULT GenerateSyncReplicaForExistingData(
    TextView name, IWorkspace* workspace, IReplicaDescription* description,
    IEnumNameMapping* mappings, IGPSyncDatasets* controllers, double firstDate, double secondDate,
    int64_t serverGen, int64_t serverSiblingGen, ILongArray* layerIds,
    ILongLongArray* layerServerGens, ILongLongArray* layerServerSiblingGens, int16_t shortValue,
    qeltSyncModel syncModel, qeltReplicaRole role, TextView secondText, TextView thirdText,
    TextView fourthText, qeltSyncDirection syncDirection, IGPSyncReplica** replica) {
  if (!replica) return E_POINTER;
  *replica = nullptr;
  if (!description) return E_INVALIDARG;
  // The two generations of -1 are placeholders that must not reach the replica. They don't,
  // because the per-layer values come from the maps and SetReplicaGenerations is not called here.
  Generation run =
      RunFor(workspace, workspace, description, role, syncModel, syncDirection, -1, -1);
  // Must be set before Complete, where naming, reading the datasets and the layer generations all
  // branch on it.
  run.existingData = true;
  // The three arrays are ignored under any other model.
  if (syncModel == qeltSyncModelPerLayer)
    ReadLayerGenerations(layerIds, layerServerGens, layerServerSiblingGens, run);

  IGPSyncReplicaPtr made;
  RETURN_IF_FAILED(MakeReplica(run, description, firstDate, secondDate, secondText, made));
  if (syncModel == qeltSyncModelPerReplica) {
    // The limits differ: a server generation of 0 is not written, while a sibling generation of 0
    // is a valid start and is written if the target is a server.
    if (serverGen > 0) made->put_ServerGen(serverGen);
    if (run.targetType == qeltReplicaTargetTypeServer && serverSiblingGen >= 0)
      made->put_ServerSiblingGen(serverSiblingGen);
  }
  RETURN_IF_FAILED(
      Complete(run, *made, name, mappings, controllers, shortValue, thirdText, fourthText));
  return Answer(replica, made);
}

}  // namespace morvath::KIVSyncReplicationUtil
