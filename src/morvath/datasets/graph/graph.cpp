// The dataset side of a network-like dataset: its identity, its parent and its member classes.

#include "morvath/datasets/graph/graph.h"

#include "morvath/catalog/documents/dataset_metadata.h"
#include "morvath/core/enumerators/simple_enumerator.h"
#include "morvath/core/names/ownership.h"
#include "morvath/core/values/getters.h"
#include "morvath/model/class_ids/geometry.h"
#include "morvath/model/class_ids/names.h"
#include "morvath/model/classes/subtypes.h"
#include "morvath/model/datasets/feature_dataset.h"
#include "morvath/model/geometry/envelope.h"
#include "morvath/model/naming/controller_names.h"
#include "morvath/model/naming/dataset_name.h"
#include "morvath/model/naming/name.h"
#include "morvath/model/naming/workspace_name.h"
#include "morvath/model/values/enum_bstr.h"
#include "morvath/model/values/property_set.h"
#include "morvath/model/workspace/workspace.h"
#include "morvath/model/xml/xml_property_set.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/platform/com/variant.h"
#include "morvath/platform/framework/text/message.h"

namespace morvath {
namespace {

// Answers the dataset calls of a topology or geometric network that lives in a feature dataset.
// The graph holds its own name, ids and list of member class ids; it asks its parent for the
// workspace and spatial reference, and fetches member classes through the feature dataset, so most
// answers depend on those links being set. Visible classes are numbered by a hidden flag on each
// member, which GetClassCount refreshes when asked for visible classes only and get_Class merely
// reads. Counting therefore has to come before access by position.
constexpr Message kGeometricNetworkCategory{3402, u"Geometric Network"};
constexpr Message kTopologyCategory{3405, u"Topology"};

}  // namespace

// Treats the two lists as parallel, with the id at one index belonging to the conflict class at
// the same index. The search ends with the shorter list, so an id without a partner is not found.
// If an id occurs twice, the first one wins.
IConflictClassImpl* ConflictClasses::Find(int32_t classId) const {
  for (size_t index = 0; index < classIds.size() && index < conflictClasses.size(); ++index) {
    if (classIds[index] == classId) return conflictClasses[index];
  }
  return nullptr;
}

Graph::Graph(qeltDatasetType type, IUnknown* owner) : ownerUnknown_(owner), datasetType_(type) {}

Graph::~Graph() = default;

// Counting is delegated to parentCount_, the same member that holds the parent, so the reference
// count and the parent link are managed together.
uint32_t Graph::InternalAddRef() { return parentCount_.AddRef(); }

uint32_t Graph::InternalRelease() { return parentCount_.Release(); }

// ---- IDAGChild ----------------------------------------------------------------------------------

HRESULT Graph::putref_Parent(IUnknown* parent) { return parentCount_.SetParent(parent); }

HRESULT Graph::get_Parent(IUnknown** parent) { return Answer(parent, parentCount_.Parent()); }

// ---- IDataset -----------------------------------------------------------------------------------

HRESULT Graph::get_Name(BSTR* name) { return Answer(name, name_); }

HRESULT Graph::get_BrowseName(BSTR* name) { return Answer(name, name_); }

// The browse name and the name are one field. Setting it also changes what get_Name and
// get_FullName report and the name used for the ownership test in CanDeleteCore.
HRESULT Graph::put_BrowseName(TextView name) {
  name_ = name;
  return S_OK;
}

// Builds the text from the workspace's description, a space and the kind of dataset. It needs a
// parent and answers E_UNEXPECTED without one.
HRESULT Graph::get_Category(BSTR* category) {
  RETURN_IF_FAILED(ClearOut(category));
  const IDatasetPtr parent(parentCount_.Parent());
  if (!parent) return E_UNEXPECTED;
  IWorkspacePtr workspace;
  RETURN_IF_FAILED(parent->get_Workspace(&workspace));
  BString description;
  // A workspace without this interface is no error; the text then has nothing from the workspace
  // in front of the space.
  if (const IWorkspaceDescriptionPtr describes{workspace}) {
    RETURN_IF_FAILED(describes->get_WorkspaceDescription(&description));
  }
  String text = String(description) + u" ";
  if (datasetType_ == qeltDTGeometricNetwork) text += kGeometricNetworkCategory.text;
  if (datasetType_ == qeltDTTopology) text += kTopologyCategory.text;
  return Answer(category, text);
}

// Builds a name object that ties the graph to its workspace and its feature dataset. It relies on
// get_Category and get_Workspace, which both go through the parent, so a graph without a parent
// already fails at the category. The result is handed out only once each part is set, so a
// half-filled name is never returned.
HRESULT Graph::get_FullName(IName** name) {
  RETURN_IF_FAILED(ClearOut(name));
  const bool isTopology = datasetType_ == qeltDTTopology;
  IDatasetNamePtr made;
  RETURN_IF_FAILED(
      CreateObject(isTopology ? kTopologyNameClass : kGeometricNetworkNameClass, &made));
  RETURN_IF_FAILED(made->put_Name(name_));
  BString category;
  RETURN_IF_FAILED(get_Category(&category));
  RETURN_IF_FAILED(made->put_Category(category));

  IWorkspacePtr workspace;
  RETURN_IF_FAILED(get_Workspace(&workspace));
  const IDatasetPtr workspaceDataset(workspace);
  if (!workspaceDataset) return E_NOINTERFACE;
  INamePtr workspaceName;
  RETURN_IF_FAILED(workspaceDataset->get_FullName(&workspaceName));
  RETURN_IF_FAILED(made->putref_WorkspaceName(IWorkspaceNamePtr(workspaceName)));

  const IDatasetPtr parent(parentCount_.Parent());
  if (!parent) return E_UNEXPECTED;
  INamePtr parentName;
  RETURN_IF_FAILED(parent->get_FullName(&parentName));
  const IFeatureDatasetMemberNamePtr member(made);
  if (!member) return E_NOINTERFACE;
  RETURN_IF_FAILED(member->putref_FeatureDatasetName(IDatasetNamePtr(parentName)));
  // Only a topology name carries these two ids; a geometric network is identified by its name,
  // workspace and feature dataset alone.
  if (isTopology) {
    const ITopologyNameImplPtr ids(made);
    if (!ids) return E_NOINTERFACE;
    RETURN_IF_FAILED(ids->put_TopologyID(id_));
    RETURN_IF_FAILED(ids->put_SecondaryID(secondId_));
  }
  return Answer(name, INamePtr(made));
}

HRESULT Graph::get_Subsets(IEnumDataset** datasets) { return NotImplemented(datasets); }

// The graph stores no workspace of its own. No parent, or one that isn't a dataset, gives E_FAIL
// here, unlike get_Category, which answers E_UNEXPECTED, and get_SpatialReference, which answers
// E_NOINTERFACE.
HRESULT Graph::get_Workspace(IWorkspace** workspace) {
  RETURN_IF_FAILED(ClearOut(workspace));
  const IDatasetPtr parent(parentCount_.Parent());
  return parent ? parent->get_Workspace(workspace) : E_FAIL;
}

HRESULT Graph::get_PropertySet(IPropertySet** properties) { return NotImplemented(properties); }

HRESULT Graph::CanCopy(VARIANT_BOOL* can) { return Answer(can, false); }

HRESULT Graph::Copy(TextView, IWorkspace*, IDataset** copy) { return NotImplemented(copy); }

HRESULT Graph::CanRename(VARIANT_BOOL* can) { return Answer(can, false); }

// ---- IDatasetImpl -------------------------------------------------------------------------------

HRESULT Graph::get_IsDeleted(VARIANT_BOOL* deleted) { return Answer(deleted, deleted_); }

HRESULT Graph::get_ID(int32_t* id) { return Answer(id, id_); }

HRESULT Graph::get_CatalogID(GUID* id) { return Answer(id, catalogId_); }

HRESULT Graph::put_CatalogID(const GUID& id) {
  catalogId_ = id;
  return S_OK;
}

// Having no definition is not an error: the call succeeds with a null result, so test the pointer
// as well as the code.
HRESULT Graph::get_CatalogDefinition(IDataElement** definition) {
  RETURN_IF_FAILED(ClearOut(definition));
  if (!catalogDefinition_) return S_OK;
  return Answer(definition, catalogDefinition_);
}

HRESULT Graph::put_CatalogDefinition(IDataElement* definition) {
  if (definition != catalogDefinition_.Get()) catalogDefinition_ = definition;
  return S_OK;
}

// True only if each member class reports 64-bit object ids; the first that doesn't ends the search
// with false and S_OK. A graph with no members answers false with S_FALSE, which tells "nothing to
// judge" from a real no. A member that can't be fetched makes the whole call fail.
HRESULT Graph::get_HasOID64(VARIANT_BOOL* hasOid64) {
  if (!hasOid64) return E_POINTER;
  *hasOid64 = VARIANT_FALSE;
  if (memberClasses_.empty()) return S_FALSE;
  const IFeatureClassContainerExPtr container(featureDataset_);
  if (!container) return E_NOINTERFACE;
  for (const MemberClass& member : memberClasses_) {
    IFeatureClassPtr featureClass;
    RETURN_IF_FAILED(container->get_ClassByIDEx(member.classId, &featureClass));
    if (!FlagOf(IDatasetImplPtr(featureClass), &IDatasetImpl::get_HasOID64)) return S_OK;
  }
  *hasOid64 = VARIANT_TRUE;
  return S_OK;
}

// ---- IGeoDataset --------------------------------------------------------------------------------

HRESULT Graph::get_SpatialReference(ISpatialReference** spatialReference) {
  RETURN_IF_FAILED(ClearOut(spatialReference));
  const IGeoDatasetPtr parent(parentCount_.Parent());
  return parent ? parent->get_SpatialReference(spatialReference) : E_NOINTERFACE;
}

// Unites the extents of the member classes: two that span x from 0 to 10 and from 5 to 20 give 0
// to 20. A class that can't be fetched or has no extent is passed over, so one bad member makes
// the result smaller but doesn't fail the call.
HRESULT Graph::get_Extent(IEnvelope** extent) {
  RETURN_IF_FAILED(ClearOut(extent));
  IEnvelopePtr all;
  RETURN_IF_FAILED(CreateObject(kEnvelopeClass, &all));
  if (const IFeatureClassContainerExPtr container{parentCount_.Parent()}) {
    for (const MemberClass& member : memberClasses_) {
      IFeatureClassPtr featureClass;
      if (FAILED(container->get_ClassByIDEx(member.classId, &featureClass))) continue;
      IEnvelopePtr own;
      const IGeoDatasetPtr geo(featureClass);
      if (geo && SUCCEEDED(geo->get_Extent(&own)) && own) all->Union(own);
    }
  }
  double xMin = 0, yMin = 0, xMax = 0, yMax = 0;
  // An envelope whose coordinates can't be read, or whose minimum lies above its maximum, such as
  // xMin 5 with xMax 3, is set to empty so that no inverted box is handed out.
  if (FAILED(all->QueryCoords(&xMin, &yMin, &xMax, &yMax)) || xMin > xMax || yMin > yMax) {
    all->SetEmpty();
  }
  return Answer(extent, all);
}

// ---- IFeatureClassContainer ---------------------------------------------------------------------

HRESULT Graph::GetClassCount(bool visibleOnly, int32_t* count) {
  if (!count) return E_POINTER;
  // The full count is the size of the list and leaves the hidden flags alone. Only the visible
  // count below works them out anew.
  if (!visibleOnly) return Answer(count, static_cast<int32_t>(memberClasses_.size()));
  const IFeatureDatasetImplPtr dataset(featureDataset_);
  const IObjectClassContainerImplPtr names(featureDataset_);
  if (!dataset || !names) return E_NOINTERFACE;
  IEnumBSTRPtr privateNames;
  RETURN_IF_FAILED(dataset->get_PrivateExtensionObjectClasses(&privateNames));
  int32_t visible = 0;
  for (MemberClass& member : memberClasses_) {
    BString name;
    const HRESULT named = names->get_ClassNameByID(member.classId, &name);
    RETURN_IF_FAILED(named);
    if (named == S_FALSE) continue;
    VARIANT_BOOL isPrivate = VARIANT_FALSE;
    RETURN_IF_FAILED(dataset->get_IsPrivateExtensionObjectClass(privateNames, name, &isPrivate));
    // More than a by-product of counting: get_Class skips members by this flag, so its numbering
    // is as fresh as the last visible count.
    member.hidden = isPrivate != VARIANT_FALSE;
    if (!member.hidden) ++visible;
  }
  return Answer(count, visible);
}

HRESULT Graph::get_ClassCount(int32_t* count) { return GetClassCount(true, count); }

// The position counts visible classes only. With members 11, 12 and 13, of which 12 is hidden,
// position 0 gives 11 and position 1 gives 13. Position 2 passes the first range test, which uses
// the full list, and is refused after the loop.
HRESULT Graph::get_Class(int32_t position, IFeatureClass** featureClass) {
  RETURN_IF_FAILED(ClearOut(featureClass));
  if (position < 0 || static_cast<size_t>(position) >= memberClasses_.size()) return E_INVALIDARG;
  const IFeatureClassContainerPtr container(featureDataset_);
  if (!container) return E_NOINTERFACE;
  int32_t seen = 0;
  for (const MemberClass& member : memberClasses_) {
    if (member.hidden) continue;
    if (seen++ == position) return container->get_ClassByID(member.classId, featureClass);
  }
  return E_INVALIDARG;
}

// The membership test comes first, so a class that is in the feature dataset but not in this graph
// is refused with E_INVALIDARG, even though the container could supply it.
HRESULT Graph::get_ClassByID(int32_t classId, IFeatureClass** featureClass) {
  RETURN_IF_FAILED(ClearOut(featureClass));
  if (!MemberOfGraph(classId)) return E_INVALIDARG;
  const IFeatureClassContainerPtr container(featureDataset_);
  return container ? container->get_ClassByID(classId, featureClass) : E_NOINTERFACE;
}

HRESULT Graph::get_ClassByName(TextView name, IFeatureClass** featureClass) {
  RETURN_IF_FAILED(ClearOut(featureClass));
  const IFeatureClassContainerPtr container(featureDataset_);
  if (!container) return E_NOINTERFACE;
  IFeatureClassPtr found;
  RETURN_IF_FAILED(container->get_ClassByName(name, &found));
  // The name is looked up in the whole feature dataset, so the class found may belong to no graph
  // or to another one. Its id decides whether it may be returned.
  if (!MemberOfGraph(ValueOf(found, &IFeatureClass::get_FeatureClassID, -1))) return E_INVALIDARG;
  return Answer(featureClass, found);
}

// The count is taken first because it also refreshes the hidden flags that get_Class reads. One
// class that can't be fetched fails the whole call, and no shorter list is returned.
HRESULT Graph::get_Classes(IEnumFeatureClass** classes) {
  RETURN_IF_FAILED(ClearOut(classes));
  int32_t count = 0;
  RETURN_IF_FAILED(GetClassCount(true, &count));
  std::vector<IFeatureClassPtr> list;
  for (int32_t position = 0; position < count; ++position) {
    IFeatureClassPtr featureClass;
    RETURN_IF_FAILED(get_Class(position, &featureClass));
    list.push_back(featureClass);
  }
  return Answer(classes,
                MakeObject<SimpleEnumerator2<IEnumFeatureClass, IFeatureClass>>(std::move(list)));
}

// The count and the accessor must be of the same kind: get_Class numbers visible classes, while
// GetClassAt is paired with the full count. On failure the caller's vector keeps the classes added
// so far, and it isn't cleared at the start.
HRESULT Graph::GetFeatureClassList(bool visibleOnly, std::vector<IFeatureClassPtr>& classes) {
  int32_t count = 0;
  RETURN_IF_FAILED(GetClassCount(visibleOnly, &count));
  for (int32_t position = 0; position < count; ++position) {
    IFeatureClassPtr featureClass;
    RETURN_IF_FAILED(visibleOnly ? get_Class(position, &featureClass)
                                 : GetClassAt(position, &featureClass));
    classes.push_back(featureClass);
  }
  return S_OK;
}

bool Graph::MemberOfGraph(int32_t classId) const {
  for (const MemberClass& member : memberClasses_) {
    if (member.classId == classId) return true;
  }
  return false;
}

// Accepts a class that can be found, has one of the two feature types and knows the subtype code.
// Pass the same type twice to allow just one. With useContainer set, the lookup goes through
// get_ClassByID and so takes only members of this graph.
bool Graph::ValidClass(bool useContainer, int32_t classId, int32_t subtypeCode,
                       qeltFeatureType featureTypeA, qeltFeatureType featureTypeB) {
  IFeatureClassPtr featureClass;
  const HRESULT found = useContainer ? get_ClassByID(classId, &featureClass)
                                     : GetClassById(classId, &featureClass, 0);
  if (FAILED(found) || !featureClass) return false;
  const qeltFeatureType type = ValueOf(featureClass, &IFeatureClass::get_FeatureType);
  if (type != featureTypeA && type != featureTypeB) return false;
  const ISubtypesPtr subtypes(featureClass);
  BString subtypeName;
  // The subtype's name itself is not used; that the lookup succeeds is taken as proof that the
  // code exists.
  return subtypes && SUCCEEDED(subtypes->get_SubtypeName(subtypeCode, &subtypeName));
}

// ---- Metadata and native type -------------------------------------------------------------------

namespace {

/// The frame of the document answers E_FAIL for a graph whose workspace or name can't be had.
HRESULT CheckDocumentReachable(Graph& graph) {
  IWorkspacePtr workspace;
  INamePtr name;
  if (FAILED(graph.get_Workspace(&workspace)) || FAILED(graph.get_FullName(&name))) return E_FAIL;
  return S_OK;
}

}  // namespace

HRESULT Graph::get_Metadata(IPropertySet** metadata) {
  RETURN_IF_FAILED(ClearOut(metadata));
  RETURN_IF_FAILED(CheckDocumentReachable(*this));
  return DatasetMetadata(*this).Read(metadata);
}

HRESULT Graph::put_Metadata(IPropertySet* metadata) {
  RETURN_IF_FAILED(CheckDocumentReachable(*this));
  return DatasetMetadata(*this).Write(metadata);
}

HRESULT Graph::get_CanEditMetadata(VARIANT_BOOL* can) {
  if (!can) return E_POINTER;
  RETURN_IF_FAILED(CheckDocumentReachable(*this));
  return DatasetMetadata(*this).CanEdit(can);
}

// A workspace that doesn't offer native types gives S_OK with a null type, so success alone
// doesn't mean there is one.
HRESULT Graph::get_NativeType(INativeType** type) {
  RETURN_IF_FAILED(ClearOut(type));
  IWorkspacePtr workspace;
  if (FAILED(get_Workspace(&workspace))) return E_FAIL;
  const IWorkspaceNativeTypeInfoImplPtr types(workspace);
  return types ? types->get_NativeType(datasetType_, name_, type) : S_OK;
}

// Writes the graph's fixed facts into the metadata document, after the helper has started the
// synchronization. The results of the native type lookup and of the SetElement calls are not
// tested, so a failure there doesn't stop the rest. The spatial section comes from the parent and
// is left out, still with success, when the parent is no geodataset.
HRESULT Graph::SynchronizeStaticProperties(IMetadataSynchronizer* synchronizer,
                                           ISynchronizationHelper* helper,
                                           IXmlPropertySet* document) {
  if (!synchronizer || !helper || !document) return E_POINTER;
  RETURN_IF_FAILED(helper->StartSynchronization(IPropertySetPtr(document)));
  INativeTypePtr nativeType;
  get_NativeType(&nativeType);
  synchronizer->SetElement(document, u"DatasetName", Variant(name_));
  synchronizer->SetElement(document, u"GeoForm", Variant(u"vector digital data"));
  synchronizer->SetElement(document, u"NativeForm",
                           Variant(TextOf(nativeType, &INativeType::get_Name)));
  const IGeoDatasetPtr parent(parentCount_.Parent());
  return parent ? helper->WriteSpatialSection(parent, IPropertySetPtr(document)) : S_OK;
}

HRESULT Graph::CanDeleteCore(VARIANT_BOOL* can) {
  if (!can) return E_POINTER;
  *can = VARIANT_FALSE;
  IWorkspacePtr workspace;
  RETURN_IF_FAILED(get_Workspace(&workspace));
  // Only S_OK counts as ownership. S_FALSE and a failed check both become a plain no, so an error
  // while testing the owner is not reported to the caller.
  return Answer(can, FdaCoreUtil::UserIsOwner(workspace, name_) == S_OK);
}

}  // namespace morvath
