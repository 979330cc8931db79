/*
 * Collects, from a replica's name mappings, those of the signpost, street and turn classes of
 * network datasets. GetWorkspaceExtensions gathers a workspace's dataset extensions;
 * GetSignPostStreetAndTurnClasses picks one of them, flattens the mappings and tests the leaves.
 * For the simple model the work is done here, by opening feature classes and reading table names
 * from network definitions; for other models the extension decides. Matches are appended to the
 * caller's vector, which is not cleared and keeps what was found before a failure.
 */
#include "morvath/replication/generation/network_side_classes.h"

#include "morvath/core/values/for_each.h"
#include "morvath/core/values/getters.h"
#include "morvath/model/class_ids/extensions.h"
#include "morvath/model/classes/feature_class.h"
#include "morvath/model/data_elements/data_element.h"
#include "morvath/model/datasets/feature_dataset_extensions.h"
#include "morvath/model/naming/dataset_name.h"
#include "morvath/model/naming/name.h"
#include "morvath/model/networks/network_elements.h"
#include "morvath/model/values/collections.h"
#include "morvath/model/values/value_arrays.h"
#include "morvath/model/workspace/dataset.h"
#include "morvath/model/workspace/feature_workspace_impl.h"
#include "morvath/platform/com/class_registry.h"

namespace morvath::KIVReplicationUtil {
namespace {

/// The mappings of one level: those without children, and each feature dataset's children, are
/// leaves; a mapping with a list of children, even an empty one, is also a parent.
struct SplitMappings {
  std::vector<INameMappingPtr> leaves;
  std::vector<INameMappingPtr> parents;
};

// Flattens one level of nesting. A table T beside a feature dataset F with classes A and B gives
// the leaves T, A and B and the parent F. Children of children are not looked at.
HRESULT Split(IEnumNameMapping& mappings, SplitMappings& split) {
  RETURN_IF_FAILED(mappings.Reset());
  return ForEach(&mappings, [&](INameMapping* mapping) -> HRESULT {
    IEnumNameMappingPtr children;
    RETURN_IF_FAILED(mapping->get_Children(&children));
    if (!children) {
      split.leaves.emplace_back(mapping);
      return S_OK;
    }
    RETURN_IF_FAILED(children->Reset());
    RETURN_IF_FAILED(
        ForEach(children, [&](INameMapping* child) { split.leaves.emplace_back(child); }));
    split.parents.emplace_back(mapping);
    return S_OK;
  });
}

/// The last extension that serves network datasets.
IWorkspaceDatasetExtensionPtr ChooseExtension(
    const std::vector<IWorkspaceDatasetExtensionPtr>& extensions) {
  // Walking backwards makes the last suitable entry win: if entries 0 and 2 of three serve network
  // datasets, entry 2 is returned. An extension that cannot be asked, or whose answer fails, is
  // passed over.
  for (auto it = extensions.rbegin(); it != extensions.rend(); ++it) {
    const IDatasetTypeExtensionPtr types(*it);
    if (!types) continue;
    VARIANT_BOOL serves = VARIANT_FALSE;
    if (SUCCEEDED(types->get_ServesDatasetType(qeltDTNetworkDataset, &serves)) && serves)
      return *it;
  }
  return nullptr;
}

/// Appends the mapping of the table of that name; nothing when none is mapped.
HRESULT AppendTable(IEnumNameMapping& mappings, TextView name,
                    std::vector<INameMappingPtr>& sideClasses) {
  if (name.empty()) return S_OK;
  INameMappingPtr found;
  RETURN_IF_FAILED(mappings.FindNameMapping(name, &found));
  if (!found) return S_OK;
  const IDatasetNamePtr source{ObjectOf(found, &INameMapping::get_SourceObject)};
  // The mapping was found by name alone, so the type of its source is checked as well. A feature
  // class of that name is left out without an error.
  if (ValueOf(source, &IDatasetName::get_Type, qeltDTAny) != qeltDTTable) return S_OK;
  sideClasses.push_back(found);
  return S_OK;
}

/// The side tables that a network dataset's definition names.
HRESULT AppendTablesOf(IDataset& network, IEnumNameMapping& mappings,
                       std::vector<INameMappingPtr>& sideClasses) {
  const IDatasetDefinitionElementPtr definition(&network);
  if (!definition) return E_NOINTERFACE;
  IDataElementPtr element;
  RETURN_IF_FAILED(definition->get_DataElement(&element));
  const IDENetworkDatasetSideTablesPtr tables(element);
  if (!tables) return E_NOINTERFACE;
  BString signposts, streets, turns;
  RETURN_IF_FAILED(tables->get_SignpostsName(&signposts));
  RETURN_IF_FAILED(tables->get_SignpostStreetsName(&streets));
  RETURN_IF_FAILED(tables->get_TurnTableName(&turns));
  // The streets table counts only when the definition also names signposts. The signposts name
  // serves just as that condition; the feature class itself is left to the leaf test in
  // SearchSimpleModel.
  if (!signposts.empty()) RETURN_IF_FAILED(AppendTable(mappings, streets.View(), sideClasses));
  RETURN_IF_FAILED(AppendTable(mappings, turns.View(), sideClasses));
  IStringArrayPtr names;
  // Turn tables can be given as a single name, handled above, and as a list, handled here. A null
  // list counts as empty.
  RETURN_IF_FAILED(tables->get_TurnTableNames(&names));
  const int32_t count = ValueOf(names, &IStringArray::get_Count, 0);
  for (int32_t i = 0; i < count; ++i) {
    BString name;
    RETURN_IF_FAILED(names->get_Element(i, &name));
    RETURN_IF_FAILED(AppendTable(mappings, name.View(), sideClasses));
  }
  return S_OK;
}

HRESULT SearchSimpleModel(const SplitMappings& split, IEnumNameMapping& mappings,
                          std::vector<INameMappingPtr>& sideClasses) {
  INetworkSideClassTestPtr test;
  RETURN_IF_FAILED(CreateObject(kNetworkSideClassTestClass, &test));
  for (const INameMappingPtr& leaf : split.leaves) {
    const INamePtr source{ObjectOf(leaf, &INameMapping::get_SourceObject)};
    // Leaves are treated leniently: a source that is no dataset name, does not open or opens as
    // something other than a feature class is skipped. Plain tables drop out this way and come in
    // through the network definitions below. An error from the test itself is returned.
    if (!IDatasetNamePtr(source)) continue;
    IUnknownPtr opened;
    if (FAILED(source->Open(&opened))) continue;
    const IFeatureClassPtr featureClass(opened);
    if (!featureClass) continue;
    VARIANT_BOOL isSideClass = VARIANT_FALSE;
    RETURN_IF_FAILED(test->IsSideClass(featureClass, &isSideClass));
    if (isSideClass) sideClasses.push_back(leaf);
  }
  for (const INameMappingPtr& parent : split.parents) {
    const INamePtr source{ObjectOf(parent, &INameMapping::get_SourceObject)};
    if (!source) return E_POINTER;
    IUnknownPtr opened;
    // Parents are treated more strictly than leaves: one that cannot be opened ends the search
    // with its error, because the tables its networks name could not be learned.
    RETURN_IF_FAILED(source->Open(&opened));
    const IFeatureDatasetExtensionContainerPtr container(opened);
    if (!container) return E_NOINTERFACE;
    IFeatureDatasetExtensionPtr extension;
    RETURN_IF_FAILED(container->FindExtension(qeltDTNetworkDataset, &extension));
    const IExtensionDatasetContainerPtr datasets(extension);
    if (!datasets) return E_FAIL;
    IEnumDatasetPtr networks;
    RETURN_IF_FAILED(datasets->get_Datasets(qeltDTNetworkDataset, &networks));
    if (!networks) continue;
    RETURN_IF_FAILED(ForEach(networks, [&](IDataset* network) -> HRESULT {
      // The search covers the whole set of mappings and not just this parent's children, so a side
      // table need not be mapped under the feature dataset whose network names it.
      return AppendTablesOf(*network, mappings, sideClasses);
    }));
  }
  return S_OK;
}

}  // namespace

HRESULT GetWorkspaceExtensions(IWorkspace* workspace,
                               std::vector<IWorkspaceDatasetExtensionPtr>& extensions) {
  const IFeatureWorkspaceImplPtr features(workspace);
  if (!features) return S_FALSE;
  ISetPtr set;
  RETURN_IF_FAILED(features->get_WorkspaceDatasetExtensions(&set));
  if (!set) return S_OK;
  for (;;) {
    IUnknownPtr member;
    if (set->Next(&member) != S_OK) return S_OK;
    // A member without the extension interface is still appended, as a null entry, which
    // ChooseExtension passes over.
    extensions.emplace_back(member);
  }
}

HRESULT GetSignPostStreetAndTurnClasses(
    std::vector<INameMappingPtr>& sideClasses, IEnumNameMapping* mappings,
    const std::vector<IWorkspaceDatasetExtensionPtr>& extensions, qeltReplicaModelType modelType) {
  // The extension is sought before the mappings are checked, so without one the answer is S_FALSE
  // even when mappings is null. The simple model also depends on it being there, although its
  // search does not call it.
  const IDatasetExtensionReplicationPtr replication(ChooseExtension(extensions));
  if (!replication) return S_FALSE;
  if (!mappings) return E_POINTER;
  SplitMappings split;
  RETURN_IF_FAILED(Split(*mappings, split));
  if (split.leaves.empty()) return S_OK;
  if (modelType == qeltModelTypeSimple) return SearchSimpleModel(split, *mappings, sideClasses);
  for (const INameMappingPtr& leaf : split.leaves) {
    VARIANT_BOOL isSideClass = VARIANT_FALSE;
    // No source is opened for these models. The extension judges each leaf with the full set of
    // mappings at hand.
    RETURN_IF_FAILED(replication->IsSideClass(leaf, mappings, &isSideClass));
    if (isSideClass) sideClasses.push_back(leaf);
  }
  return S_OK;
}

}  // namespace morvath::KIVReplicationUtil
