/*
 * Turns dataset names into open datasets and into lists of member names. OpenNamedDataset opens
 * the name's workspace first, then picks the opening operation by dataset type; small helpers
 * query the container for the needed interface, call the operation and treat success without an
 * object as a failure. ListMemberNames also starts from the workspace but asks it for names,
 * gathers them in one vector and wraps them in MemberNames. That enumerator closes the circle: it
 * opens relationship classes from their names through the same OpenAs helper.
 */
#include "morvath/components/naming/dataset_opening.h"

#include <array>
#include <utility>
#include <vector>

#include "morvath/core/enumerators/simple_enumerator.h"
#include "morvath/core/errors/chain_error.h"
#include "morvath/core/values/for_each.h"
#include "morvath/core/values/getters.h"
#include "morvath/model/classes/feature_class.h"
#include "morvath/model/classes/table.h"
#include "morvath/model/datasets/feature_dataset.h"
#include "morvath/model/errors/general.h"
#include "morvath/model/naming/name.h"
#include "morvath/model/naming/workspace_name.h"
#include "morvath/model/networks/geometric_network.h"
#include "morvath/model/relationships/relationship_class.h"
#include "morvath/model/topology/topology.h"
#include "morvath/model/workspace/dataset.h"
#include "morvath/model/workspace/feature_workspace.h"
#include "morvath/model/workspace/feature_workspace_impl.h"

namespace morvath {
namespace {

/// Opens anything that answers IName, and hands out the result as `Interface`.
template <class Interface>
HRESULT OpenAs(IUnknown* name, Interface** object) {
  // The conversion is a query for IName; an object that does not answer it ends as E_UNEXPECTED.
  const INamePtr openable(name);
  if (!openable) return E_UNEXPECTED;
  IUnknownPtr opened;
  RETURN_IF_FAILED(openable->Open(&opened));
  // A successful Open that yields no object becomes E_FAIL, so callers need not test for null
  // after success.
  return opened ? Answer(object, opened) : E_FAIL;
}

// Calls one opening method of a container. The method pointer settles both template types: with
// &IFeatureWorkspace::OpenTable, the container is queried for IFeatureWorkspace and the local
// pointer takes the type that OpenTable returns. A container without the interface gives
// kErrorNotSupported, with the dataset's name attached.
template <class Container, class Dataset>
HRESULT OpenWith(IUnknown* container, HRESULT (Container::*open)(TextView, Dataset**),
                 TextView name, IUnknown** dataset) {
  const ComPtr<Container> opener(container);
  if (!opener) return FdaCoreUtil::ChainError(kErrorNotSupported, IName::kId, name);
  ComPtr<Dataset> opened;
  RETURN_IF_FAILED((opener.Get()->*open)(name, &opened));
  return opened ? Answer(dataset, opened) : E_FAIL;
}

// The network is looked up by name in its feature dataset, so that is opened first, as plain
// IUnknown; OpenWith then queries it for INetworkCollection.
HRESULT OpenGeometricNetwork(IDatasetName* featureDataset, TextView name, IUnknown** network) {
  IUnknownPtr container;
  RETURN_IF_FAILED(OpenAs(featureDataset, &container));
  return OpenWith(container, &INetworkCollection::get_GeometricNetworkByName, name, network);
}

// Hands the type on together with the name, since a single method serves all the extension types.
HRESULT OpenThroughExtension(IWorkspace* workspace, qeltDatasetType type, TextView name,
                             IUnknown** dataset) {
  const IFeatureWorkspacePtr opener(workspace);
  if (!opener) return FdaCoreUtil::ChainError(kErrorNotSupported, IName::kId, name);
  IDatasetPtr opened;
  RETURN_IF_FAILED(opener->OpenExtensionDataset(type, name, &opened));
  return opened ? Answer(dataset, opened) : E_FAIL;
}

// Walks one list through two interfaces that share a single position. With a feature class, a
// relationship class and a network in the list, the first call for a relationship class skips the
// first name and opens the second; another call passes the network and returns S_FALSE, and the
// walk by name is then at its end as well. The using-declaration of Next is needed because the
// overload declared here would otherwise hide the one for names.
class MemberNames final
    : public Implements<SimpleEnumerator2<IEnumDatasetName, IDatasetName>, IEnumRelationshipClass> {
 public:
  using Implements::Implements;
  using SimpleEnumerator2::Next;

  HRESULT Reset() override { return SimpleEnumerator2::Reset(); }

  HRESULT Next(IRelationshipClass** relationshipClass) override {
    RETURN_IF_FAILED(ClearOut(relationshipClass));
    for (IDatasetNamePtr name; Next(&name) == S_OK;) {
      if (ValueOf(name, &IDatasetName::get_Type) == qeltDTRelationshipClass) {
        // The position has already moved past this name, so if opening fails, the next call goes
        // on with the name after it.
        return OpenAs(name, relationshipClass);
      }
    }
    return S_FALSE;
  }
};

}  // namespace

// Relies on get_WorkspaceName, which for the names of this library falls back on the feature
// dataset's workspace.
HRESULT OpenWorkspaceOf(IDatasetName& name, IWorkspace** workspace) {
  IWorkspaceNamePtr workspaceName;
  RETURN_IF_FAILED(name.get_WorkspaceName(&workspaceName));
  return OpenAs(workspaceName, workspace);
}

HRESULT OpenNamedDataset(IDatasetName& name, IDatasetName* featureDataset, IUnknown** dataset) {
  IWorkspacePtr workspace;
  // Comes before the type is looked at, so a geometric network also needs a workspace that opens,
  // though it is then reached through its feature dataset.
  RETURN_IF_FAILED(OpenWorkspaceOf(name, &workspace));
  const String text = NameOf(&name);
  switch (const qeltDatasetType type = ValueOf(&name, &IDatasetName::get_Type)) {
    case qeltDTTable:
      return OpenWith(workspace, &IFeatureWorkspace::OpenTable, text, dataset);
    case qeltDTFeatureClass:
      return OpenWith(workspace, &IFeatureWorkspace::OpenFeatureClass, text, dataset);
    case qeltDTFeatureDataset:
      return OpenWith(workspace, &IFeatureWorkspace::OpenFeatureDataset, text, dataset);
    case qeltDTRelationshipClass:
      return OpenWith(workspace, &IFeatureWorkspace::OpenRelationshipClass, text, dataset);
    case qeltDTTopology:
      return OpenWith(workspace, &ITopologyWorkspace::OpenTopology, text, dataset);
    case qeltDTGeometricNetwork:
      return OpenGeometricNetwork(featureDataset, text, dataset);
    case qeltDTRasterDataset:
      return OpenWith(workspace, &IRasterWorkspace::OpenRasterDataset, text, dataset);
    case qeltDTRasterCatalog:
      // Without raster support a catalog is still a feature class of footprints.
      return Supports<IRasterWorkspace>(workspace)
                 ? OpenWith(workspace, &IRasterWorkspace::OpenRasterCatalog, text, dataset)
                 : OpenWith(workspace, &IFeatureWorkspace::OpenFeatureClass, text, dataset);
    // Types without a case of their own end here, among them network datasets, utility networks
    // and parcel datasets.
    default:
      return OpenThroughExtension(workspace, type, text, dataset);
  }
}

// Gathers the chosen kinds into one enumerator. If any of the queries fails, the whole call fails
// and `names` stays null; if there are no members, the result is an empty enumerator and not null.
HRESULT ListMemberNames(IDatasetName& featureDataset, int kinds, IEnumDatasetName** names) {
  RETURN_IF_FAILED(ClearOut(names));
  IWorkspacePtr workspace;
  RETURN_IF_FAILED(OpenWorkspaceOf(featureDataset, &workspace));
  const IFeatureWorkspaceImplPtr lister(workspace);
  if (!lister) return E_NOINTERFACE;

  // The order of this table is the order of the result: feature classes, relationship classes,
  // then geometric networks. A mask of 6 skips the first entry and runs the other two.
  constexpr std::array kLists = {
      std::pair{kFeatureClasses, &IFeatureWorkspaceImpl::get_FeatureClassNames},
      std::pair{kRelationshipClasses, &IFeatureWorkspaceImpl::get_RelationshipClassNames},
      std::pair{kGeometricNetworks, &IFeatureWorkspaceImpl::get_GeometricNetworkNames}};
  std::vector<IDatasetNamePtr> members;
  for (const auto& [kind, list] : kLists) {
    if (!(kinds & kind)) continue;
    IEnumDatasetNamePtr listed;
    RETURN_IF_FAILED((lister.Get()->*list)(&featureDataset, &listed));
    RETURN_IF_FAILED(ForEach(listed, [&](IDatasetName* name) { members.emplace_back(name); }));
  }
  return Answer(names, MakeObject<MemberNames>(std::move(members)));
}

}  // namespace morvath
