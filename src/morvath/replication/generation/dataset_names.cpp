/*
 * Builds name objects for replica datasets and matches a replica's definitions with the entries of
 * its description. GetNameForDataset qualifies a name, then creates a name object or searches the
 * workspace for one, and GPReplicaDatasetsHelper applies it to its definitions. Both helpers turn
 * their lists into maps that share one form of key, which lets a rows type travel from a
 * definition to a dataset at a different position. The maps are kept after their first use, so
 * later changes to the lists do not show in them.
 */
#include "morvath/replication/generation/dataset_names.h"

#include "morvath/core/values/getters.h"
#include "morvath/model/class_ids/names.h"
#include "morvath/model/naming/dataset_name.h"
#include "morvath/model/naming/workspace_name.h"
#include "morvath/model/relationships/relationship_class.h"
#include "morvath/model/topology/topology.h"
#include "morvath/model/workspace/dataset.h"
#include "morvath/model/workspace/dataset_extensions.h"
#include "morvath/model/workspace/extensions.h"
#include "morvath/model/workspace/feature_workspace.h"
#include "morvath/model/workspace/feature_workspace_impl.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/platform/framework/text/case_folding.h"
#include "morvath/platform/framework/text/format.h"

namespace morvath::KIVReplicationUtil {
namespace {

/// The class of name object that a kind of dataset gets new; none for the kinds that the
/// workspace names itself.
const GUID* CreatedNameClass(qeltDatasetType type) {
  // A null result is a switch rather than an error: it sends GetNameForDataset to FoundName. A
  // kind handled in neither place ends in E_FAIL.
  switch (type) {
    case qeltDTFeatureDataset:
      return &kFeatureDatasetNameClass;
    case qeltDTFeatureClass:
      return &kFeatureClassNameClass;
    case qeltDTTable:
      return &kTableNameClass;
    case qeltDTRasterDataset:
      return &kRasterDatasetNameClass;
    case qeltDTRasterBand:
      return &kRasterBandNameClass;
    case qeltDTRasterCatalog:
      return &kRasterCatalogNameClass;
    case qeltDTMosaicDataset:
      return &kMosaicDatasetNameClass;
    default:
      return nullptr;
  }
}

/// The first name of the walk whose name is `sought` in any case.
IDatasetNamePtr FindIn(IEnumDatasetName* names, TextView sought, qeltDatasetType type) {
  if (!names) return nullptr;
  // The enumerator may have been read before, so the walk starts from the front again; otherwise
  // names already passed would be missed.
  names->Reset();
  IDatasetNamePtr name;
  while (names->Next(&name) == S_OK) {
    if (!name) continue;
    // qeltDTAny as the sought type turns this test off. It is also the fallback for a name whose
    // type cannot be read, so such a name is passed over when a particular type is wanted.
    if (type != qeltDTAny && ValueOf(name, &IDatasetName::get_Type, qeltDTAny) != type) continue;
    if (EqualsNoCase(NameOf(name), sought)) return name;
  }
  return nullptr;
}

/// Walks the workspace's feature datasets until `find` gives a name.
template <class Find>
HRESULT SearchFeatureDatasets(IWorkspace& workspace, Find find, IDatasetNamePtr& found) {
  IEnumDatasetNamePtr featureDatasets;
  RETURN_IF_FAILED(workspace.get_DatasetNames(qeltDTFeatureDataset, &featureDatasets));
  if (!featureDatasets) return E_FAIL;
  featureDatasets->Reset();
  IDatasetNamePtr featureDataset;
  while (featureDatasets->Next(&featureDataset) == S_OK) {
    // The condition stores the result of find and tests it in one step. Because find hands back
    // only a name, trouble inside it looks like no match and the walk goes on to the next feature
    // dataset.
    if (featureDataset && (found = find(featureDataset))) return S_OK;
  }
  return E_FAIL;
}

HRESULT FullNameOf(IUnknown* dataset, IDatasetNamePtr& name) {
  // Either step can come back null, for an object that is no dataset or a full name that is no
  // dataset name; the one test below covers both.
  const INamePtr fullName = ObjectOf(IDatasetPtr(dataset), &IDataset::get_FullName);
  name = IDatasetNamePtr(fullName);
  return name ? S_OK : E_FAIL;
}

HRESULT FoundName(IWorkspace& workspace, const String& name, qeltDatasetType type,
                  IDatasetNamePtr& found) {
  switch (type) {
    case qeltDTGeometricNetwork: {
      const IFeatureWorkspaceImplPtr impl(&workspace);
      if (!impl) return E_FAIL;
      return SearchFeatureDatasets(
          workspace,
          [&](IDatasetName* featureDataset) {
            IEnumDatasetNamePtr networks;
            // This list comes from a call for networks, so FindIn needs no type filter. If no list
            // is given, networks stays null and FindIn reports no match.
            impl->get_GeometricNetworkNames(featureDataset, &networks);
            return FindIn(networks, name, qeltDTAny);
          },
          found);
    }
    case qeltDTTopology: {
      const ITopologyWorkspacePtr topologies(&workspace);
      ITopologyPtr topology;
      // The topology is opened just to reach its full name. Each failure becomes E_FAIL here,
      // while the relationship class below passes on the code of its failed open.
      if (!topologies || FAILED(topologies->OpenTopology(name, &topology)) || !topology)
        return E_FAIL;
      return FullNameOf(topology, found);
    }
    case qeltDTRelationshipClass: {
      const IFeatureWorkspacePtr features(&workspace);
      if (!features) return E_NOINTERFACE;
      IRelationshipClassPtr relationshipClass;
      RETURN_IF_FAILED(features->OpenRelationshipClass(name, &relationshipClass));
      return FullNameOf(relationshipClass, found);
    }
    case qeltDTCadastralFabric:
    case qeltDTParcelDataset: {
      const IWorkspaceExtensionManagerImplPtr extensions(&workspace);
      if (!extensions) return E_NOINTERFACE;
      IWorkspaceExtensionPtr extension;
      RETURN_IF_FAILED(extensions->get_ExtensionDatasetByType(type, VARIANT_TRUE, &extension));
      if (!extension) return E_FAIL;
      // A feature dataset's name lists the members that its workspace keeps itself; those of
      // the extension's kind the extension lists.
      const IWorkspaceDatasetExtensionPtr served(extension);
      return SearchFeatureDatasets(
          workspace,
          [&](IDatasetName* featureDataset) {
            // The feature dataset's own list is tried first and the extension is asked only when
            // that gives no match. Both searches filter by type, so a member of another kind with
            // the same name is not taken.
            if (IDatasetNamePtr member =
                    FindIn(ObjectOf(featureDataset, &IDatasetName::get_SubsetNames), name, type))
              return member;
            IEnumDatasetNamePtr members;
            // An extension without IWorkspaceDatasetExtension leaves members null, and the search
            // then rests on the subset names alone.
            if (served) served->get_DatasetNamesIn(type, featureDataset, &members);
            return FindIn(members, name, type);
          },
          found);
    }
    default:
      return E_FAIL;
  }
}

}  // namespace

HRESULT GetNameForDataset(IWorkspace* workspace, TextView name, qeltDatasetType type,
                          IName** datasetName) {
  RETURN_IF_FAILED(ClearOut(datasetName));
  if (!workspace) return E_POINTER;
  const IWorkspaceSchemaImplPtr schema(workspace);
  if (!schema) return E_NOINTERFACE;
  BString qualified;
  // Both branches below need the qualified name, so a failure to qualify ends the call.
  // GetDatasetKeyToGPReplicaDatasetMap is more lenient and carries on with the plain name.
  RETURN_IF_FAILED(schema->GetFullyQualifiedName(name, &qualified));
  const String known(qualified);

  IDatasetNamePtr made;
  if (const GUID* nameClass = CreatedNameClass(type)) {
    if (FAILED(CreateObject(*nameClass, &made)) || !made) return E_FAIL;
    // A new name object starts without a name or a workspace, and both are set here. Nothing
    // checks that the dataset exists, so success for a table or feature class does not mean that
    // it can be opened.
    const INamePtr fullName = ObjectOf(IDatasetPtr(workspace), &IDataset::get_FullName);
    made->put_Name(known);
    made->putref_WorkspaceName(IWorkspaceNamePtr(fullName));
  } else {
    RETURN_IF_FAILED(FoundName(*workspace, known, type, made));
  }
  const INamePtr result(made);
  return result ? Answer(datasetName, result) : E_FAIL;
}

// Types are compared only when the names tie. Roads and ROADS, both tables, are one key since
// neither is less than the other; with a table and a feature class they are two keys.
bool DatasetKeyLessNoCase::operator()(const DatasetKey& a, const DatasetKey& b) const {
  const int32_t names = CompareNoCase(a.first, b.first);
  return names != 0 ? names < 0 : a.second < b.second;
}

const DatasetKeyMap& GPReplicaDatasetsHelper::GetDatasetKeyToGPReplicaDatasetMap() {
  // The test is on the pointer and not on the content, so an empty map also counts as made. The
  // returned reference is good for as long as the helper lives.
  if (keys_) return *keys_;
  keys_ = std::make_unique<DatasetKeyMap>();
  const IWorkspaceSchemaImplPtr schema(workspace_);
  const int32_t count = ValueOf(datasets_, &IGPReplicaDatasets::get_Count);
  for (int32_t i = 0; i < count; ++i) {
    IGPReplicaDatasetPtr element;
    datasets_->get_Element(i, &element);
    if (!element) continue;
    String name = TextOf(element, &IGPReplicaDataset::get_DatasetName);
    BString qualified;
    // Qualifying lets a definition named roads be keyed as gis.roads and so meet a description
    // that uses the longer form. When it fails, the plain name stays and the definition still gets
    // a key.
    if (schema && SUCCEEDED(schema->GetFullyQualifiedName(name, &qualified))) name = qualified;
    // try_emplace does not overwrite: if definitions 0 and 3 both become the table gis.roads, the
    // key leads to definition 0.
    keys_->try_emplace({name, ValueOf(element, &IGPReplicaDataset::get_DatasetType, qeltDTAny)},
                       element);
  }
  return *keys_;
}

IEnumNamePtr GPReplicaDatasetsHelper::GetEnumName() {
  const auto names = CreateObject<IEnumNameEdit>(kNamesEnumeratorClass);
  if (!names) return nullptr;
  const int32_t count = ValueOf(datasets_, &IGPReplicaDatasets::get_Count);
  for (int32_t i = 0; i < count; ++i) {
    IGPReplicaDatasetPtr element;
    datasets_->get_Element(i, &element);
    INamePtr name;
    // A definition that cannot be named is left out, so positions in the result need not match
    // those in datasets_: if the second of three fails, the list holds two names.
    if (element && SUCCEEDED(GetNameForDataset(
                       workspace_, TextOf(element, &IGPReplicaDataset::get_DatasetName),
                       ValueOf(element, &IGPReplicaDataset::get_DatasetType, qeltDTAny), &name)))
      names->Add(name);
  }
  return IEnumNamePtr(names);
}

const std::map<int32_t, DatasetKey>& ReplicaDescriptionHelper::GetDatasetIndexToDatasetKeyMap() {
  if (indexToKey_) return *indexToKey_;
  indexToKey_ = std::make_unique<std::map<int32_t, DatasetKey>>();
  const IReplicaDescriptionImplPtr types(description_);
  const int32_t count = ValueOf(description_, &IReplicaDescription::get_DatasetCount);
  for (int32_t i = 0; i < count; ++i) {
    INamePtr name;
    description_->get_DatasetName(i, &name);
    const IDatasetNamePtr datasetName(name);
    qeltDatasetType type = qeltDTAny;
    // Without IReplicaDescriptionImpl the type stays qeltDTAny, and the key then matches only a
    // definition keyed with that same type.
    if (types) types->get_DatasetType(i, &type);
    indexToKey_->emplace(
        i, DatasetKey{datasetName ? NameOf(datasetName) : Format(u"Dataset[%ld]", i), type});
  }
  return *indexToKey_;
}

const std::map<DatasetKey, int32_t, DatasetKeyLessNoCase>&
ReplicaDescriptionHelper::GetDatasetKeyToDatasetIndexMap() {
  if (keyToIndex_) return *keyToIndex_;
  keyToIndex_ = std::make_unique<std::map<DatasetKey, int32_t, DatasetKeyLessNoCase>>();
  // The source map is ordered by index, so for equal keys at 2 and 5 the 2 goes in first and
  // try_emplace ignores the 5.
  for (const auto& [index, key] : GetDatasetIndexToDatasetKeyMap())
    keyToIndex_->try_emplace(key, index);
  return *keyToIndex_;
}

bool ReplicaDescriptionHelper::TransferRowsTypesFromGPReplicaDatasets(
    GPReplicaDatasetsHelper& datasets) {
  const IReplicaFilterDescriptionEditPtr rows(description_);
  if (!rows) return false;
  const DatasetKeyMap& definitions = datasets.GetDatasetKeyToGPReplicaDatasetMap();
  bool everyOne = true;
  for (const auto& [index, key] : GetDatasetIndexToDatasetKeyMap()) {
    const auto found = definitions.find(key);
    if (found == definitions.end()) {
      // A miss does not end the pass. The remaining datasets still get their rows types, so a
      // result of false can come with a description that has been partly updated.
      everyOne = false;
      continue;
    }
    // The definition is found by key but the write goes by index, so two datasets with one key
    // both receive its rows type.
    rows->put_RowsType(index,
                       ValueOf(found->second, &IGPReplicaDataset::get_RowsType, qeltRowsTypeAll));
  }
  return everyOne;
}

}  // namespace morvath::KIVReplicationUtil
