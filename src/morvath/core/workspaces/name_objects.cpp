#include "morvath/core/workspaces/name_objects.h"

#include <utility>

#include "morvath/core/values/getters.h"
#include "morvath/core/values/property_sets.h"
#include "morvath/core/values/uids.h"
#include "morvath/model/class_ids/names.h"
#include "morvath/model/class_ids/workspaces.h"
#include "morvath/model/names/path_properties.h"
#include "morvath/model/naming/dataset_name.h"
#include "morvath/model/naming/name.h"
#include "morvath/model/naming/workspace_name.h"
#include "morvath/model/workspace/dataset.h"
#include "morvath/model/workspace/workspace.h"
#include "morvath/model/workspace/workspace_factory.h"
#include "morvath/platform/com/class_registry.h"

namespace morvath::KivCoreUtil {
namespace {

/// A kind of dataset that goes by a table's name.
constexpr auto kTableLikeType = static_cast<qeltDatasetType>(34);

constexpr std::pair<qeltDatasetType, GUID> kNameClasses[] = {
    {qeltDTFeatureDataset, kFeatureDatasetNameClass},
    {qeltDTFeatureClass, kFeatureClassNameClass},
    {qeltDTGeometricNetwork, kGeometricNetworkNameClass},
    {qeltDTTopology, kTopologyNameClass},
    {qeltDTTable, kTableNameClass},
    {qeltDTRelationshipClass, kRelationshipClassNameClass},
    {qeltDTRasterDataset, kRasterDatasetNameClass},
    {qeltDTRasterBand, kRasterBandNameClass},
    {qeltDTTin, kTinNameClass},
    {qeltDTCadDrawing, kCadDrawingNameClass},
    {qeltDTRasterCatalog, kRasterCatalogNameClass},
    {qeltDTToolbox, kToolboxNameClass},
    {qeltDTNetworkDataset, kNetworkDatasetNameClass},
    {qeltDTExtension20, kExtension20NameClass},
    {qeltDTExtension21, kExtension21NameClass},
    {qeltDTCadastralFabric, kCadastralFabricNameClass},
    {qeltDTExtension24, kExtension24NameClass},
    {qeltDTMosaicDataset, kMosaicDatasetNameClass},
    {qeltDTExtension30, kExtension30NameClass},
    {qeltDTUtilityNetwork, kUtilityNetworkNameClass},
    {kTableLikeType, kTableNameClass},
    {qeltDTExtension35, kExtension35NameClass},
    {qeltDTParcelDataset, kParcelDatasetNameClass},
    {qeltDTLocationReferencing, kLocationReferencingNameClass},
    {qeltDTTraceNetwork, kTraceNetworkNameClass},
};

IDatasetNamePtr NewNameOfType(qeltDatasetType type) {
  const GUID* classId = NameClassOf(type);
  return classId ? CreateObject<IDatasetName>(*classId) : nullptr;
}

}  // namespace

const GUID* NameClassOf(qeltDatasetType type) {
  for (const auto& [candidate, classId] : kNameClasses) {
    if (candidate == type) return &classId;
  }
  return nullptr;
}

namespace {

/// Null for a workspace that has no path.
BString PathOf(IWorkspaceFactory* factory, const GUID& factoryClass, IPropertySet* properties) {
  if (ValueOf(factory, &IWorkspaceFactory::get_WorkspaceType) == qeltRemoteDatabaseWorkspace) {
    return {};
  }
  if (factoryClass == kSqliteWorkspaceFactoryClass ||
      factoryClass == kConnectionFileWorkspaceFactoryClass) {
    const Variant escaped = PropertyOf(properties, kEscapedPathProperty);
    if (escaped.vt == VT_BSTR) {
      String path = escaped.AsString();
      path.Replace(u"%3A", u":");
      return BString(path);
    }
  }
  const Variant path = PropertyOf(properties, kDatabaseProperty);
  return path.vt == VT_BSTR ? BString(TextOf(path)) : BString();
}

HRESULT MakeWorkspaceName(IWorkspaceFactory* factory, const GUID& factoryClass, TextView connection,
                          IWorkspaceName** result) {
  const IWorkspaceFactoryImplPtr parser(factory);
  if (!parser) return E_NOINTERFACE;
  IPropertySetPtr properties;
  RETURN_IF_FAILED(parser->get_ConnectionProperties(connection, &properties));

  const auto name = CreateObject<IWorkspaceNameInit>(kWorkspaceNameClass);
  if (!name) return E_FAIL;
  RETURN_IF_FAILED(name->Init(PathOf(factory, factoryClass, properties), properties, factory));
  return Answer(result, name);
}

/// Null when the workspace doesn't make one.
IDatasetNamePtr NameMadeByWorkspace(IWorkspaceName* workspaceName, TextView featureDatasetName,
                                    qeltDatasetType type, TextView name) {
  const IWorkspaceNameImplPtr maker(ObjectOf(INamePtr(workspaceName), &IName::Open));
  IDatasetNamePtr made;
  if (!maker || FAILED(maker->GetDatasetNameByNameAndType(featureDatasetName, name, type, &made))) {
    return nullptr;
  }
  return made;
}

HRESULT PlaceName(IDatasetName* name, IWorkspaceName* workspaceName, TextView featureDatasetName) {
  if (featureDatasetName.empty()) return name->putref_WorkspaceName(workspaceName);

  const IFeatureDatasetMemberNamePtr member(name);
  if (!member) return E_UNEXPECTED;
  const IDatasetNamePtr container = NewNameOfType(qeltDTFeatureDataset);
  if (!container) return E_FAIL;
  RETURN_IF_FAILED(container->putref_WorkspaceName(workspaceName));
  RETURN_IF_FAILED(container->put_Name(featureDatasetName));
  return member->putref_FeatureDatasetName(container);
}

/// A raster dataset has more in its name than can be known without opening it.
HRESULT ReplaceByOwnName(IDatasetNamePtr& name) {
  const INamePtr opener(name);
  if (!opener) return E_NOINTERFACE;
  IUnknownPtr opened;
  RETURN_IF_FAILED(opener->Open(&opened));

  const IDatasetPtr dataset(opened);
  INamePtr fullName;
  if (dataset && SUCCEEDED(dataset->get_FullName(&fullName))) name = IDatasetNamePtr(fullName);
  return S_OK;
}

}  // namespace

HRESULT MakeDatasetName(IWorkspaceFactory* factory, TextView connection,
                        TextView featureDatasetName, qeltDatasetType type, TextView name,
                        IDatasetName** result) {
  if (!factory) return E_INVALIDARG;
  RETURN_IF_FAILED(ClearOut(result));

  const GUID factoryClass = GuidOf(ObjectOf(factory, &IWorkspaceFactory::GetClassID));
  IWorkspaceNamePtr workspaceName;
  RETURN_IF_FAILED(MakeWorkspaceName(factory, factoryClass, connection, &workspaceName));
  if (factoryClass == kSelfNamingWorkspaceFactoryClass) {
    const IDatasetNamePtr made = NameMadeByWorkspace(workspaceName, featureDatasetName, type, name);
    if (made) return Answer(result, made);
  }

  IDatasetNamePtr datasetName = NewNameOfType(type);
  if (!datasetName) return E_FAIL;
  RETURN_IF_FAILED(PlaceName(datasetName, workspaceName, featureDatasetName));
  if (factoryClass == kShapefileWorkspaceFactoryClass) name = name.substr(0, name.find(u'.'));
  RETURN_IF_FAILED(datasetName->put_Name(name));
  if (type == qeltDTRasterDataset) RETURN_IF_FAILED(ReplaceByOwnName(datasetName));
  return Answer(result, datasetName);
}

bool NameExists(IWorkspace* workspace, IDatasetName* name) {
  if (!name) return false;

  const IWorkspace2Ptr names(workspace);
  const qeltDatasetType type = ValueOf(name, &IDatasetName::get_Type, qeltDTAny);
  VARIANT_BOOL exists = VARIANT_FALSE;
  if (names && SUCCEEDED(names->get_NameExists(type, NameOf(name), &exists))) return exists;
  return ObjectOf(INamePtr(name), &IName::Open) != nullptr;
}

}  // namespace morvath::KivCoreUtil
