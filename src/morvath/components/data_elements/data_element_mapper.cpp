/*
 * Turns live workspaces and datasets into data elements, and turns elements or catalog items back
 * into name objects. On the way out, ElementOf copies or builds one element, adds metadata and
 * calls AddChildren, which calls ElementOf for the members, while Wanted carries the caller's
 * options down. On the way back, MakeName creates the name for a dataset type, a copy function
 * fills in what that kind of name can hold, and AttachFeatureDataset finds the parent in the
 * catalog path. Both directions rely on one path form: root, feature dataset if there is one,
 * dataset. The mapper keeps no state between calls.
 */
#include "morvath/model/data_elements/data_element_mapper.h"

#include <algorithm>

#include "morvath/catalog/items/item_types.h"
#include "morvath/components/data_elements/dataset_description.h"
#include "morvath/components/naming/name_kinds.h"
#include "morvath/core/errors/chain_error.h"
#include "morvath/core/names/catalog_path.h"
#include "morvath/core/values/cloning.h"
#include "morvath/core/values/getters.h"
#include "morvath/core/values/lists.h"
#include "morvath/model/catalog/catalog_item.h"
#include "morvath/model/class_ids/data_elements.h"
#include "morvath/model/data_elements/relationship_class_element.h"
#include "morvath/model/data_elements/table_elements.h"
#include "morvath/model/datasets/feature_dataset.h"
#include "morvath/model/errors/general.h"
#include "morvath/model/naming/class_names.h"
#include "morvath/model/naming/dataset_name.h"
#include "morvath/model/naming/name.h"
#include "morvath/model/naming/workspace_name.h"
#include "morvath/model/values/property_set.h"
#include "morvath/model/versions/version.h"
#include "morvath/model/workspace/metadata.h"
#include "morvath/model/workspace/release.h"
#include "morvath/model/workspace/workspace.h"
#include "morvath/platform/com/implements.h"

namespace morvath {
namespace {

constexpr char16_t kRootPath[] = u"\\";

// The browse options are read once at the top of a request, so the recursion works on plain values
// and doesn't go back to the options object.
struct Wanted {
  static Wanted By(IDEBrowseOptions* options) {
    return {ValueOf(options, &IDEBrowseOptions::get_ExpandType),
            FlagOf(options, &IDEBrowseOptions::get_RetrieveMetadata)};
  }

  // Full expansion passes down unchanged, and other modes stop after one level. For a workspace
  // holding feature dataset Transport with class Roads, kDescendants lists Transport and Roads
  // below it, while a mode that expands just the children lists Transport and leaves its own child
  // list alone. The metadata wish applies at each level alike.
  Wanted OfChildren() const {
    return {expand == ExpandType::kDescendants ? expand : ExpandType::kNone, metadata};
  }

  ExpandType expand;
  bool metadata;
};

// Declared ahead because AddChildren and ElementOf call each other.
HRESULT ElementOf(IDataset* dataset, const Wanted& wanted, IDataElement** element);

HRESULT AddChildren(IDataElement& element, IEnumDataset* datasets, const Wanted& wanted) {
  const IArrayPtr children = ObjectOf(&element, &IDataElement::get_Children);
  // Emptied first, because an element cloned from a stored definition may already have children,
  // and these would then stand beside the new ones.
  RETURN_IF_FAILED(children->RemoveAll());
  RETURN_IF_FAILED(ForEach(datasets, [&](IDataset* dataset) {
    IDataElementPtr child;
    RETURN_IF_FAILED(ElementOf(dataset, wanted.OfChildren(), &child));
    return children->Add(child);
  }));
  // Set last, so an element isn't marked as expanded when a child failed and the list is
  // incomplete.
  return element.put_ChildrenExpanded(VARIANT_TRUE);
}

// Metadata is optional in two ways: the caller may not want it, or the object may not offer
// IMetadata. Both count as success. A failure while reading it does end the request.
HRESULT AddMetadata(IDataElement& element, IUnknown* described, const Wanted& wanted) {
  const IMetadataPtr source(described);
  if (!wanted.metadata || !source) return S_OK;
  IPropertySetPtr metadata;
  RETURN_IF_FAILED(source->get_Metadata(&metadata));
  return element.putref_Metadata(metadata);
}

// Builds the path that AttachFeatureDataset later takes apart. Roads in feature dataset Transport
// starts from the root plus Transport, and Roads is then appended as the file part. A dataset
// outside a feature dataset has no parent name to add.
String CatalogPathOf(IDataset* dataset) {
  const IFeatureDatasetMemberNamePtr member(ObjectOf(dataset, &IDataset::get_FullName));
  const String parent =
      NameOf(ObjectOf(member, &IFeatureDatasetMemberName::get_FeatureDatasetName));
  return GPCatalogPath(kRootPath + parent).AppendFile(NameOf(dataset)).GetText();
}

/// A dataset's own definition knows what its interfaces don't tell, such as its attribute rules.
HRESULT CopyDefinitionOrDescribe(IDataset* dataset, IDataElement** element) {
  const IDataElementPtr definition =
      ObjectOf(IDatasetImplPtr(dataset), &IDatasetImpl::get_CatalogDefinition);
  // A definition that reports SupportsTableInfo isn't used, and the dataset is described afresh,
  // as it is when there's no definition at all.
  if (definition && !FlagOf(IDETableInfoPtr(definition), &IDETableInfo::get_SupportsTableInfo)) {
    // AddMetadata and AddChildren change the element afterwards, so they must work on a clone and
    // not on the dataset's own definition. The clone keeps the catalog path it came with; the path
    // is set just for described elements.
    return CloneObject(definition, element);
  }
  RETURN_IF_FAILED(DescribeDataset(dataset, element));
  return (*element)->put_CatalogPath(CatalogPathOf(dataset));
}

HRESULT ElementOf(IDataset* dataset, const Wanted& wanted, IDataElement** element) {
  IDataElementPtr described;
  RETURN_IF_FAILED(CopyDefinitionOrDescribe(dataset, &described));
  RETURN_IF_FAILED(AddMetadata(*described, dataset, wanted));
  if (wanted.expand != ExpandType::kNone) {
    IEnumDatasetPtr members;
    // Only a feature dataset is asked for members. For other datasets the enumerator stays null,
    // and AddChildren still runs and empties the child list.
    if (Supports<IFeatureDataset>(dataset)) RETURN_IF_FAILED(dataset->get_Subsets(&members));
    RETURN_IF_FAILED(AddChildren(*described, members, wanted));
  }
  return Answer(element, described);
}

// Creates a name without looking for the dataset, so success doesn't prove that it exists. A type
// missing from NameKinds ends in kErrorNotSupported with the name as detail. If a later step
// fails, made already holds an object, which callers drop because they keep it in a local pointer
// and return.
HRESULT MakeName(qeltDatasetType type, TextView name, IWorkspaceName* workspace,
                 IDatasetName** made) {
  const auto kind = std::ranges::find(NameKinds(), type, &NameKind::type);
  if (kind == NameKinds().end()) {
    return FdaCoreUtil::ChainError(kErrorNotSupported, IDataElementMapper::kId, name);
  }
  RETURN_IF_FAILED(CreateObject(kind->classId, made));
  RETURN_IF_FAILED((*made)->putref_WorkspaceName(workspace));
  return (*made)->put_Name(name);
}

// The kind of name decides what is copied: the interfaces it supports select the blocks, and more
// than one can apply. A feature class name that is also an object class name gets both its id and
// its shape properties. An id that can't be read becomes -1.
void CopyKindProperties(IDataElement* element, IDatasetName* name) {
  if (const IObjectClassNamePtr objectClass{name}) {
    objectClass->put_ObjectClassID(ValueOf(IDEDatasetPtr(element), &IDEDataset::get_DSID, -1));
  }
  if (const IFeatureClassNamePtr features{name}) {
    const IDEFeatureClassPtr source(element);
    features->put_FeatureType(ValueOf(source, &IDEFeatureClass::get_FeatureType));
    features->put_ShapeType(ValueOf(source, &IDEFeatureClass::get_ShapeType));
    features->put_ShapeFieldName(TextOf(source, &IDEFeatureClass::get_ShapeFieldName));
  }
  if (const IRelationshipClassNamePtr relationships{name}) {
    const IDERelationshipClassPtr source(element);
    relationships->put_Cardinality(ValueOf(source, &IDERelationshipClass::get_Cardinality));
    relationships->put_Notification(ValueOf(source, &IDERelationshipClass::get_Notification));
    relationships->put_IsAttributed(ValueOf(source, &IDERelationshipClass::get_IsAttributed));
    relationships->put_IsComposite(ValueOf(source, &IDERelationshipClass::get_IsComposite));
  }
}

/// What an item tells of a class without its definition being read.
void CopyItemProperties(ICatalogItem& item, IDatasetName* name) {
  if (const IObjectClassNamePtr objectClass{name}) {
    objectClass->put_ObjectClassID(ValueOf(&item, &ICatalogItem::get_DatasetID, -1));
  }
  if (const IFeatureClassNamePtr features{name}) {
    // The item keeps feature type and shape type as plain numbers in two general fields, with the
    // shape field name in a third. The casts take the numbers as they are, so the item's values
    // must match the enums. Relationship properties aren't set on this route, unlike in
    // CopyKindProperties.
    features->put_FeatureType(
        static_cast<qeltFeatureType>(ValueOf(&item, &ICatalogItem::get_DatasetSubtype1)));
    features->put_ShapeType(
        static_cast<qeltGeometryType>(ValueOf(&item, &ICatalogItem::get_DatasetSubtype2)));
    features->put_ShapeFieldName(TextOf(&item, &ICatalogItem::get_DatasetInfo1));
  }
}

class DataElementMapper final : public Implements<IDataElementMapper> {
 public:
  HRESULT GetWorkspaceDataElement(IWorkspace* workspace, IDEBrowseOptions* options,
                                  IDataElement** element) override {
    // The result is cleared before the arguments are checked, so a caller sees an empty result on
    // the error returns as well. The other methods that return an object start the same way.
    RETURN_IF_FAILED(ClearOut(element));
    if (!workspace) return E_POINTER;
    IDataElementPtr described;
    RETURN_IF_FAILED(CreateObject(kDEWorkspaceClass, &described));
    described->put_Name(NameOf(IDatasetPtr(workspace)));
    described->put_CatalogPath(kRootPath);
    IDEWorkspacePtr(described)->put_WorkspaceType(ValueOf(workspace, &IWorkspace::get_Type));
    const IVornastReleasePtr release(workspace);
    const IDEWorkspaceReleasePtr numbers(described);
    numbers->put_MajorVersion(ValueOf(release, &IVornastRelease::get_MajorVersion));
    numbers->put_MinorVersion(ValueOf(release, &IVornastRelease::get_MinorVersion));
    numbers->put_BugfixVersion(ValueOf(release, &IVornastRelease::get_BugfixVersion));

    const Wanted wanted = Wanted::By(options);
    RETURN_IF_FAILED(AddMetadata(*described, workspace, wanted));
    if (wanted.expand != ExpandType::kNone) {
      IEnumDatasetPtr datasets;
      // Asks for datasets of whatever type. One that DescribeDataset has no element class for, and
      // that has no usable definition, makes AddChildren fail and with it the whole request.
      RETURN_IF_FAILED(workspace->get_Datasets(qeltDTAny, &datasets));
      RETURN_IF_FAILED(AddChildren(*described, datasets, wanted));
    }
    return Answer(element, described);
  }

  HRESULT GetDatasetDataElement(IUnknown* dataset, IDEBrowseOptions* options,
                                IDataElement** element) override {
    RETURN_IF_FAILED(ClearOut(element));
    if (!dataset) return E_POINTER;
    IUnknownPtr opened = dataset;
    // Accepts a name as well as an opened dataset: a name is opened first, and what comes out must
    // be a dataset, otherwise the answer is E_INVALIDARG.
    if (const INamePtr name{dataset}) RETURN_IF_FAILED(name->Open(&opened));
    const IDatasetPtr source(opened);
    return source ? ElementOf(source, Wanted::By(options), element) : E_INVALIDARG;
  }

  /// A definition may have been written in a workspace with versions and copied to one without.
  HRESULT ProcessDataElement(IWorkspace* workspace, IDataElement* element) override {
    if (!workspace || !element) return E_POINTER;
    const IDEDatasetPtr dataset(element);
    // Elements that aren't datasets, and workspaces with versions, leave the element untouched.
    // CanVersion is only ever turned off here, so a false value stays false in a versioned
    // workspace.
    if (!dataset || Supports<IVersionedWorkspace>(workspace)) return S_OK;
    return dataset->put_CanVersion(VARIANT_FALSE);
  }

  HRESULT GetNameObject(IWorkspace* workspace, IDataElement* element, IName** name) override {
    RETURN_IF_FAILED(ClearOut(name));
    if (!workspace || !element) return E_POINTER;
    const IWorkspaceNamePtr workspaceName(
        ObjectOf(IDatasetPtr(workspace), &IDataset::get_FullName));
    // A workspace element needs no new name object, since the workspace already has one. This
    // comes before the dataset check, which would otherwise decide the outcome.
    if (Supports<IDEWorkspace>(element)) return Answer(name, workspaceName);
    const IDEDatasetPtr dataset(element);
    if (!dataset) return E_INVALIDARG;

    IDatasetNamePtr made;
    RETURN_IF_FAILED(MakeName(ValueOf(dataset, &IDEDataset::get_DatasetType), NameOf(element),
                              workspaceName, &made));
    CopyKindProperties(element, made);
    RETURN_IF_FAILED(
        AttachFeatureDataset(made, TextOf(element, &IDataElement::get_CatalogPath), workspaceName));
    return Answer(name, made);
  }

  HRESULT GetCatalogItemNameObject(IWorkspace* workspace, ICatalogItem* item,
                                   IName** name) override {
    RETURN_IF_FAILED(ClearOut(name));
    if (!workspace || !item) return E_POINTER;
    const IWorkspaceNamePtr workspaceName(
        ObjectOf(IDatasetPtr(workspace), &IDataset::get_FullName));
    GUID itemType{};
    RETURN_IF_FAILED(item->get_Type(&itemType));
    // Tested before the type lookup, because a workspace item is answered with the workspace's own
    // name and needs no dataset type.
    if (itemType == kWorkspaceItemType) return Answer(name, workspaceName);
    qeltDatasetType type = qeltDTNone;
    RETURN_IF_FAILED(KivCatalogUtil::DatasetTypeFromCatalogType(itemType, type));

    const String itemName = TextOf(item, &ICatalogItem::get_Name);
    IDatasetNamePtr made;
    RETURN_IF_FAILED(MakeName(type, itemName, workspaceName, &made));
    CopyItemProperties(*item, made);
    RETURN_IF_FAILED(
        AttachFeatureDataset(made, TextOf(item, &ICatalogItem::get_Path), workspaceName));
    return Answer(name, made);
  }

 private:
  /// A name inside a feature dataset gets the feature dataset's name, which its catalog path
  /// gives.
  static HRESULT AttachFeatureDataset(IDatasetName* made, TextView catalogPath,
                                      IWorkspaceName* workspaceName) {
    // Drops the last part of the path and takes the file part of the rest. For a path made of
    // Transport and then Roads, the parent is Transport. If no parent is left, or this kind of
    // name can't belong to a feature dataset, the name stays as it is and that counts as success.
    const GPCatalogPath path(catalogPath);
    const String parent = GPCatalogPath(path.GetPath(false)).GetFile();
    const IFeatureDatasetMemberNamePtr member(made);
    if (!member || parent.empty()) return S_OK;
    IDatasetNamePtr featureDataset;
    RETURN_IF_FAILED(MakeName(qeltDTFeatureDataset, parent, workspaceName, &featureDataset));
    return member->putref_FeatureDatasetName(featureDataset);
  }
};

const auto kRegistered = RegisterClass<DataElementMapper>(kDataElementMapperClass);

}  // namespace
}  // namespace morvath
