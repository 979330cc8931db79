// Name objects and datasets by name and type.

#include <algorithm>

#include "morvath/catalog/items/item_lookups.h"
#include "morvath/catalog/items/item_types.h"
#include "morvath/catalog/per_kind/object_names.h"
#include "morvath/core/values/for_each.h"
#include "morvath/core/values/getters.h"
#include "morvath/core/workspaces/name_objects.h"
#include "morvath/model/class_ids/names.h"
#include "morvath/model/names/system_tables.h"
#include "morvath/model/naming/class_names.h"
#include "morvath/model/naming/dataset_name.h"
#include "morvath/model/naming/name.h"
#include "morvath/model/naming/workspace_name.h"
#include "morvath/model/workspace/dataset_extensions.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/workspace/fdb_workspace.h"

namespace morvath {
namespace {

/// The kinds whose name objects the workspace makes itself; the others come from extensions.
const GUID* NameClassOf(qeltDatasetType type) {
  static constexpr qeltDatasetType kServedHere[] = {
      qeltDTFeatureDataset, qeltDTFeatureClass,  qeltDTGeometricNetwork,
      qeltDTTopology,       qeltDTTable,         qeltDTRelationshipClass,
      qeltDTRasterDataset,  qeltDTRasterCatalog, qeltDTToolbox,
  };
  // Tools get their class from a constant, not from KivCoreUtil. A null result sends
  // CreateDatasetNameByNameAndType to the dataset extensions.
  if (type == qeltDTTool) return &kToolNameClass;
  return std::ranges::count(kServedHere, type) ? KivCoreUtil::NameClassOf(type) : nullptr;
}

/// Among the names of the enumeration, the first that equals `name` without regard to case.
HRESULT FindName(IEnumDatasetName* names, TextView name, IDatasetName** found) {
  // The outcome travels in `result` because the lambda's return value merely steers the loop: S_OK
  // goes on, kStopLoop ends it at the first match. Without a match S_FALSE stands.
  HRESULT result = S_FALSE;
  RETURN_IF_FAILED(ForEach(names, [&](IDatasetName* candidate) {
    if (!EqualsNoCase(NameOf(candidate), name)) return S_OK;
    result = Answer(found, candidate);
    return kStopLoop;
  }));
  return result;
}

}  // namespace

// Checks the parent, settles the type, asks the extensions about kinds not served here, then
// leaves the making to CreateDatasetNameByNameAndType. For a served type given outright, no step
// looks up whether a dataset called `name` exists, so S_OK is no proof of that.
HRESULT FdbWorkspace::GetDatasetNameByNameAndType(TextView parent, TextView name,
                                                  qeltDatasetType type, IDatasetName** result) {
  RETURN_IF_FAILED(ClearOut(result));
  if (name.empty()) return parent.empty() ? E_FAIL : E_INVALIDARG;
  VARIANT_BOOL inCatalog = VARIANT_FALSE;
  RETURN_IF_FAILED(get_CatalogSchemaSupported(&inCatalog));

  if (!parent.empty()) {
    // The parent has to be a known feature dataset, looked up in the catalog or, without one, in
    // the system table. An unknown parent is S_FALSE, not an error.
    if (inCatalog) {
      VARIANT_BOOL exists = VARIANT_FALSE;
      KivCatalogUtil::DatasetExists(this, KivCatalogUtil::CatalogTypeGUID(qeltDTFeatureDataset),
                                    parent, &exists);
      if (!exists) return S_FALSE;
    } else {
      BString stored;
      if (KivCoreUtil::GetKivObjectInfo(this, c_tnFeatureDatasets, {}, {}, {}, {}, parent,
                                        &stored) != S_OK) {
        return S_FALSE;
      }
    }
  }

  // The real type is looked up by name. If that gives nothing, qeltDTAny stays, is not found in
  // the list below, and goes on to the extension check.
  if (type == qeltDTAny) {
    qeltDatasetType found = qeltDTAny;
    if (GetDatasetTypeByName(name, &found) == S_OK) type = found;
  }
  // Unlike the list in NameClassOf, this one has no toolboxes, so toolboxes and tools must pass
  // the extension check before their name is made.
  static constexpr qeltDatasetType kServedHere[] = {
      qeltDTFeatureDataset, qeltDTFeatureClass,      qeltDTGeometricNetwork, qeltDTTopology,
      qeltDTTable,          qeltDTRelationshipClass, qeltDTRasterDataset,    qeltDTRasterCatalog,
  };
  if (std::ranges::find(kServedHere, type) == std::end(kServedHere)) {
    VARIANT_BOOL exists = VARIANT_FALSE;
    if (GetDatasetExtensionNameExists(name, type, &exists) != S_OK) return S_FALSE;
  }
  return CreateDatasetNameByNameAndType(parent, name, type, result);
}

// Makes the name object first and then opens it, so a dataset is found by the same rules as its
// name.
HRESULT FdbWorkspace::GetDatasetByNameAndType(TextView parent, TextView name, qeltDatasetType type,
                                              IDataset** dataset) {
  RETURN_IF_FAILED(ClearOut(dataset));
  // The cast picks one of the object's COM bases, through which the interface is then queried.
  const IWorkspaceNameImpl2Ptr names(static_cast<IWorkspace*>(this));
  IDatasetNamePtr found;
  const HRESULT named = names->GetDatasetNameByNameAndType(parent, name, type, &found);
  // S_FALSE for an unknown name goes back unchanged, with `dataset` still null.
  if (named != S_OK || !found) return named;
  const INamePtr opener(found);
  if (!opener) return E_NOINTERFACE;
  IUnknownPtr opened;
  RETURN_IF_FAILED(opener->Open(&opened));
  const IDatasetPtr asDataset(opened);
  return asDataset ? Answer(dataset, asDataset) : E_NOINTERFACE;
}

// Calls itself to make the name of the parent. For feature class "Streets" in "Roads" it makes
// "Streets", then calls itself with no parent, "Roads" and qeltDTFeatureDataset. That inner call
// takes neither parent branch, so the recursion ends after one step.
HRESULT FdbWorkspace::CreateDatasetNameByNameAndType(TextView parent, TextView name,
                                                     qeltDatasetType type, IDatasetName** result) {
  RETURN_IF_FAILED(ClearOut(result));
  INamePtr fullName;
  RETURN_IF_FAILED(get_FullName(&fullName));
  const IWorkspaceNamePtr workspaceName(fullName);

  const GUID* nameClass = NameClassOf(type);
  if (!nameClass) return CreateExtensionDatasetName(parent, name, type, workspaceName, result);

  IDatasetNamePtr made;
  if (FAILED(CreateObject(*nameClass, &made))) {
    // For these three kinds a name class that cannot be created means "not available", S_FALSE;
    // for the others it is a failure.
    const bool optional =
        type == qeltDTToolbox || type == qeltDTTool || type == qeltDTRelationshipClass;
    return optional ? S_FALSE : E_FAIL;
  }

  // Geometric networks and topologies are named only inside a feature dataset. They are given no
  // workspace name of their own; the feature dataset's name, made below, carries it.
  const bool inFeatureDataset = type == qeltDTGeometricNetwork || type == qeltDTTopology;
  if (inFeatureDataset && parent.empty()) return S_FALSE;
  if (!inFeatureDataset) {
    const HRESULT named = made->putref_WorkspaceName(workspaceName);
    // Of the kinds that take a workspace name here, a table alone treats a refusal as fatal.
    if (FAILED(named) && type == qeltDTTable) return named;
  }
  made->put_Name(name);

  const bool takesParent =
      type == qeltDTFeatureClass || type == qeltDTRelationshipClass || inFeatureDataset;
  if (takesParent && !parent.empty()) {
    IDatasetNamePtr container;
    RETURN_IF_FAILED(CreateDatasetNameByNameAndType({}, parent, qeltDTFeatureDataset, &container));
    if (const IFeatureDatasetMemberNamePtr member{made})
      member->putref_FeatureDatasetName(container);
  }
  // A tool knows its toolbox as the dataset that controls it.
  if (type == qeltDTTool && !parent.empty()) {
    IDatasetNamePtr toolbox;
    RETURN_IF_FAILED(CreateDatasetNameByNameAndType({}, parent, qeltDTToolbox, &toolbox));
    const IDatasetNameControllersPtr controllers(made);
    if (toolbox && controllers) controllers->AddControllerName(toolbox);
  }
  return Answer(result, made);
}

/// A kind that a dataset extension serves: the extension's own name object.
HRESULT FdbWorkspace::CreateExtensionDatasetName(TextView parent, TextView name,
                                                 qeltDatasetType type,
                                                 IWorkspaceName* workspaceName,
                                                 IDatasetName** result) {
  IWorkspaceExtensionPtr extension;
  RETURN_IF_FAILED(get_ExtensionDatasetByType(type, VARIANT_TRUE, &extension));
  if (!extension) return S_FALSE;

  IEnumDatasetNamePtr names;
  if (parent.empty()) {
    if (const IExtensionDatasetContainerPtr container{extension}) {
      container->get_DatasetNames(type, &names);
    }
    if (!names) return S_FALSE;
    // The listed names are compared with the fully qualified name where the extension can supply
    // one, else with the name as given.
    BString qualified;
    if (const IWorkspaceSchemaImplPtr schema{extension})
      schema->GetFullyQualifiedName(name, &qualified);
    return FindName(names, qualified.empty() ? name : TextView(qualified), result);
  }

  // A bare feature dataset name, with just its name and workspace, is enough to ask the extension
  // what lies inside. In this branch `name` is compared as given, without qualifying it.
  IDatasetNamePtr container;
  RETURN_IF_FAILED(CreateObject(kFeatureDatasetNameClass, &container));
  container->put_Name(parent);
  container->putref_WorkspaceName(workspaceName);
  if (const IWorkspaceDatasetExtensionPtr datasets{extension}) {
    datasets->get_DatasetNamesIn(type, container, &names);
  }
  return names ? FindName(names, name, result) : S_FALSE;
}

}  // namespace morvath
