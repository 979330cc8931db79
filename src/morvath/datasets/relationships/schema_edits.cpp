// Changing the keys, labels, composite flag, split policy and feature dataset of a relationship
// class, and its metadata document.

#include "morvath/catalog/documents/dataset_metadata.h"
#include "morvath/catalog/elements/element_builders.h"
#include "morvath/catalog/items/catalog_access.h"
#include "morvath/catalog/items/item_placement.h"
#include "morvath/catalog/per_kind/relationships/relationship_records.h"
#include "morvath/core/errors/chain_error.h"
#include "morvath/core/workspaces/workspace_kinds.h"
#include "morvath/datasets/relationships/fdb_relationship_class.h"
#include "morvath/formats/locks/auto_schema_locks.h"
#include "morvath/model/catalog/catalog_item.h"
#include "morvath/model/catalog/catalog_workspace.h"
#include "morvath/model/catalog/item_catalog.h"
#include "morvath/model/classes/class_extension.h"
#include "morvath/model/classes/class_internals.h"
#include "morvath/model/classes/feature_class.h"
#include "morvath/model/classes/object_class.h"
#include "morvath/model/data_elements/relationship_class_element.h"
#include "morvath/model/data_elements/table_elements.h"
#include "morvath/model/datasets/feature_dataset.h"
#include "morvath/model/errors/catalog.h"
#include "morvath/model/errors/fields.h"
#include "morvath/model/errors/general.h"
#include "morvath/model/errors/relationships.h"
#include "morvath/model/errors/tables.h"
#include "morvath/model/names/system_columns.h"
#include "morvath/model/schema/fields.h"
#include "morvath/model/versions/versioned_object.h"
#include "morvath/model/workspace/extension_events.h"
#include "morvath/model/workspace/feature_workspace.h"
#include "morvath/model/workspace/feature_workspace_impl.h"
#include "morvath/model/workspace/schema_lock.h"
#include "morvath/model/workspace/workspace.h"
#include "morvath/platform/com/bstring.h"
#include "morvath/platform/framework/text/case_folding.h"

namespace morvath {
namespace {

// Changes the schema of an existing relationship class and keeps the open object's members equal
// to what is stored. Most edits put the new value on catalogDefinition_ and persist it with
// UpdatePersistedCatalogItem, putting the old value back if that fails; labels and the composite
// flag share AlterDefinitionMember for this, which writes the class's record where there is no
// catalog. Keys and split policy need a catalog. A move between feature datasets goes through
// ChangeParent and then refreshes the path in the definition. The metadata methods pass their work
// to DatasetMetadata.
constexpr char16_t kSplitPolicyNeedsCatalog[] = u"Relationship split policy requires 10.x Vornast.";

void AnnounceModified(IWorkspace* workspace, IDataset* dataset) {
  if (const IWorkspaceEventsImplPtr events{workspace}) events->BroadcastDatasetModified(dataset);
}

// Turns a negative index into kErrorFieldNotFound, so that on S_OK the index is usable. A null
// class gives E_UNEXPECTED.
HRESULT FindIndex(IClass* objectClass, TextView field, int32_t& index) {
  if (!objectClass) return E_UNEXPECTED;
  RETURN_IF_FAILED(objectClass->FindField(field, &index));
  return index >= 0 ? S_OK : FdaCoreUtil::ChainError(kErrorFieldNotFound, IRelationshipClass::kId);
}

// An object without IArchivableObject, or one whose archiving state cannot be read, counts as not
// archiving. One that supports IBranchTable is let through even while it archives.
bool IsArchivingAndNotBranched(IUnknown* object) {
  const IArchivableObjectPtr archivable(object);
  VARIANT_BOOL archiving = VARIANT_FALSE;
  return archivable && SUCCEEDED(archivable->get_IsArchiving(&archiving)) && archiving &&
         !Supports<IBranchTable>(object);
}

}  // namespace

// ---- Keys ---------------------------------------------------------------------------------------

HRESULT FdbRelationshipClass::AlterKeys(TextView originPrimaryKey, TextView originForeignKey,
                                        TextView destinationPrimaryKey,
                                        TextView destinationForeignKey) {
  // All four names are resolved to field indexes before anything changes; the members are set
  // last, after the definition has been stored, so an error return leaves them at the old keys.
  RETURN_IF_FAILED(CheckNotDeleted());
  IWorkspacePtr workspace;
  RETURN_IF_FAILED(get_Workspace(&workspace));
  if (!workspace || !IsCatalogWorkspace()) return kErrorRequiresCatalogSchema;
  IObjectClassPtr origin, destination;
  RETURN_IF_FAILED(get_OriginClass(&origin));
  RETURN_IF_FAILED(get_DestinationClass(&destination));

  AutoSchemaLocks locks;
  // The relationship class and both its member classes are locked, since the keys are fields of
  // all of them. A lock that cannot be added ends the call before a field is looked up.
  for (IUnknown* object :
       {static_cast<IUnknown*>(static_cast<IDataset*>(this)), static_cast<IUnknown*>(origin.Get()),
        static_cast<IUnknown*>(destination.Get())}) {
    RETURN_IF_FAILED(locks.Add(ISchemaLockPtr(object)));
  }

  // An empty name means that the key stays as it is, so a caller can change one key and pass empty
  // text for the other three.
  const auto keep = [](TextView given, const String& current) {
    return given.empty() ? current : String(given);
  };
  // The member may still be empty, in which case GetDestPKey supplies the name. The local copy
  // serves as the old value from here on, both for comparing and for putting the definition back.
  String currentDestinationPrimary = destinationPrimaryKey_;
  if (currentDestinationPrimary.empty()) GetDestPKey(currentDestinationPrimary);
  const String newOriginPrimary = keep(originPrimaryKey, originPrimaryKey_);
  const String newOriginForeign = keep(originForeignKey, originForeignKey_);
  const String newDestinationPrimary = keep(destinationPrimaryKey, currentDestinationPrimary);
  const String newDestinationForeign = keep(destinationForeignKey, destinationForeignKey_);

  // The order is origin primary, destination primary, origin foreign, destination foreign, which
  // is not the order of the parameters. Starting from the current indexes leaves the entries that
  // are not looked up unchanged.
  int32_t indexes[4] = {originPrimaryKeyIndex_, destinationPrimaryKeyIndex_, originForeignKeyIndex_,
                        destinationForeignKeyIndex_};
  // Without a table of its own, the relationship keeps the origin's foreign key in the destination
  // class, so that name is looked up there. The two destination keys cannot be changed then;
  // naming the current ones again, in whatever letter case, is accepted.
  if (!HasTable()) {
    if (!EqualsNoCase(newDestinationPrimary, currentDestinationPrimary) ||
        !EqualsNoCase(newDestinationForeign, destinationForeignKey_)) {
      return E_INVALIDARG;
    }
    RETURN_IF_FAILED(FindIndex(origin, newOriginPrimary, indexes[0]));
    RETURN_IF_FAILED(FindIndex(destination, newOriginForeign, indexes[2]));
  } else {
    // With a table, both foreign keys are fields of the relationship's own table, while the
    // primary keys stay in the member classes.
    const ITablePtr table(static_cast<IDataset*>(this));
    if (!table) return E_UNEXPECTED;
    RETURN_IF_FAILED(FindIndex(origin, newOriginPrimary, indexes[0]));
    RETURN_IF_FAILED(FindIndex(destination, newDestinationPrimary, indexes[1]));
    RETURN_IF_FAILED(FindIndex(table, newOriginForeign, indexes[2]));
    RETURN_IF_FAILED(FindIndex(table, newDestinationForeign, indexes[3]));
  }
  // Compares fields and not names, so a different spelling that resolves to the same four fields
  // is no change. S_FALSE is a success code, so a caller that tests only with SUCCEEDED does not
  // see the difference.
  if (indexes[0] == originPrimaryKeyIndex_ && indexes[1] == destinationPrimaryKeyIndex_ &&
      indexes[2] == originForeignKeyIndex_ && indexes[3] == destinationForeignKeyIndex_) {
    return S_FALSE;
  }
  KeepSchemaUntilRollback();
  for (IUnknown* object :
       {static_cast<IUnknown*>(static_cast<IDataset*>(this)), static_cast<IUnknown*>(origin.Get()),
        static_cast<IUnknown*>(destination.Get())}) {
    // Comes after the test for no change, so a call that alters nothing gets S_FALSE even when one
    // of the classes is archiving.
    if (IsArchivingAndNotBranched(object)) {
      return FdaCoreUtil::ChainError(kErrorTableArchiving, IRelationshipClass::kId);
    }
  }

  const IDERelationshipClassExPtr element(catalogDefinition_);
  const IDETablePtr table(catalogDefinition_);
  if (!element || !table) return E_UNEXPECTED;
  IFieldsPtr fields;
  RETURN_IF_FAILED(table->get_Fields(&fields));
  RETURN_IF_FAILED(KivCoreUtil::UpdateDERelationshipClass(element, fields, newOriginPrimary,
                                                          newDestinationPrimary, newOriginForeign,
                                                          newDestinationForeign));
  if (const HRESULT stored = UpdatePersistedCatalogItem(); FAILED(stored)) {
    // Writes the old keys over the new ones, because the definition is stored whole and the next
    // edit would otherwise carry the refused keys along.
    KivCoreUtil::UpdateDERelationshipClass(element, fields, originPrimaryKey_,
                                           currentDestinationPrimary, originForeignKey_,
                                           destinationForeignKey_);
    return stored;
  }
  originPrimaryKey_ = newOriginPrimary;
  destinationPrimaryKey_ = newDestinationPrimary;
  originForeignKey_ = newOriginForeign;
  destinationForeignKey_ = newDestinationForeign;
  originPrimaryKeyIndex_ = indexes[0];
  destinationPrimaryKeyIndex_ = indexes[1];
  originForeignKeyIndex_ = indexes[2];
  destinationForeignKeyIndex_ = indexes[3];
  AnnounceModified(workspace, this);
  return S_OK;
}

// ---- Labels and the composite flag --------------------------------------------------------------

HRESULT FdbRelationshipClass::AlterDefinitionMember(
    const std::function<HRESULT(IDERelationshipClass&)>& putOnDefinition,
    const std::function<HRESULT(IDERelationshipClass&)>& putBackOnDefinition, TextView column,
    const Variant& value, const std::function<void()>& putBackMember) {
  // The caller has already set its member to the new value; putBackMember must restore it, and is
  // called on every failure here, including that of get_Workspace. The callbacks are used only
  // before the method returns, so they may refer to the caller's locals.
  IWorkspacePtr workspace;
  HRESULT stored = get_Workspace(&workspace);
  if (SUCCEEDED(stored) && IsCatalogWorkspace()) {
    const IDERelationshipClassPtr element(catalogDefinition_);
    stored = element ? putOnDefinition(*element) : E_UNEXPECTED;
    if (SUCCEEDED(stored)) stored = UpdatePersistedCatalogItem();
    // A definition that was not stored must not be stored by the next edit.
    if (FAILED(stored) && element) putBackOnDefinition(*element);
  } else if (SUCCEEDED(stored)) {
    // Without a catalog, a single column of the class's record is written and no definition is
    // involved, so a failure leaves only the member to put back.
    stored =
        KivCoreUtil::AlterRelationshipClassesRecord(workspace, relationshipClassId_, column, value);
  }
  if (FAILED(stored)) {
    putBackMember();
    return stored;
  }
  AnnounceModified(workspace, this);
  return S_OK;
}

HRESULT FdbRelationshipClass::AlterPathLabel(String& member, TextView label, bool forward) {
  if (String(label) == member) return S_OK;  // letter case counts
  RETURN_IF_FAILED(CheckNotDeleted());
  KeepSchemaUntilRollback();
  // A copy, because member refers to the field that the next line overwrites; both reversals need
  // the earlier text.
  const String old = member;
  member = String(label);
  using Setter = HRESULT (IDERelationshipClass::*)(TextView);
  // One pointer to a setter serves for writing and for putting back, so the two cannot end up on
  // different labels. The column passed below has to follow the same forward flag.
  const Setter put = forward ? &IDERelationshipClass::put_ForwardPathLabel
                             : &IDERelationshipClass::put_BackwardPathLabel;
  return AlterDefinitionMember(
      [&](IDERelationshipClass& element) { return (element.*put)(label); },
      [&](IDERelationshipClass& element) { return (element.*put)(old); },
      forward ? c_fnRelationshipClassesForwardLabel : c_fnRelationshipClassesBackwardLabel,
      Variant(label), [&] { member = old; });
}

HRESULT FdbRelationshipClass::AlterForwardPathLabel(TextView label) {
  return AlterPathLabel(forwardPathLabel_, label, true);
}

HRESULT FdbRelationshipClass::AlterBackwardPathLabel(TextView label) {
  return AlterPathLabel(backwardPathLabel_, label, false);
}

HRESULT FdbRelationshipClass::AlterIsComposite(VARIANT_BOOL isComposite) {
  // Brings each nonzero input to VARIANT_TRUE, which is -1, before comparing. A caller that passes
  // 1 for a class that is already composite thus gets S_OK with nothing stored.
  const VARIANT_BOOL value = isComposite ? VARIANT_TRUE : VARIANT_FALSE;
  if (value == isComposite_) return S_OK;
  RETURN_IF_FAILED(CheckNotDeleted());
  // A many-to-many relationship cannot be made composite; clearing the flag is not restricted by
  // cardinality.
  if (value && cardinality_ == qeltRelCardinalityManyToMany) return E_INVALIDARG;
  KeepSchemaUntilRollback();
  const VARIANT_BOOL old = isComposite_;
  isComposite_ = value;
  // The record's column takes 1 or 0 as a 16-bit value, not the -1 of VARIANT_TRUE. On failure
  // AlterDefinitionMember has already restored isComposite_, so returning at once is enough and
  // the open classes hear nothing.
  RETURN_IF_FAILED(AlterDefinitionMember(
      [&](IDERelationshipClass& element) { return element.put_IsComposite(value); },
      [&](IDERelationshipClass& element) { return element.put_IsComposite(old); },
      c_fnRelationshipClassesIsComposite, Variant(static_cast<int16_t>(value ? 1 : 0)),
      [&] { isComposite_ = old; }));
  // The origin of a composite relationship is written through its rows' own store, which takes
  // the parts along, and only in an edit session.
  TellOpenClassesOfChange();
  return S_OK;
}

void FdbRelationshipClass::TellOpenClassesOfChange() {
  IWorkspacePtr workspace;
  if (FAILED(get_Workspace(&workspace))) return;
  const IFeatureWorkspaceImplPtr registry(workspace);
  if (!registry) return;
  // The names are visited by address so that the second pass can be recognised: for a class
  // related to itself, both names match and the loop ends after telling it once.
  for (const String* name : {&originClassName_, &destinationClassName_}) {
    if (name == &destinationClassName_ && EqualsNoCase(*name, originClassName_)) break;
    ITablePtr open;
    // Only S_OK together with a table counts as found. A class that is not found is skipped, and
    // the other one still gets its turn.
    if (registry->FindTable(*name, &open) != S_OK || !open) continue;
    // The change is stored whatever the class makes of it; its next opening works it out again.
    if (const IObjectClassImplPtr related{open}) {
      (void)related->RelationshipClassAltered(static_cast<IRelationshipClass*>(this));
    }
  }
}

// ---- Split policy -------------------------------------------------------------------------------

HRESULT FdbRelationshipClass::ValidateWorkspace(IWorkspace* workspace) {
  // Succeeds only if a catalog could in fact be opened. A failure to open it is returned as it is,
  // while a workspace without one gets kErrorNotSupported with the text about split policies.
  if (!workspace) return E_INVALIDARG;
  const IWorkspaceCatalogManagerImplPtr manager(workspace);
  ICatalogDatasetPtr catalog;
  // A workspace of the older system tables has no catalog to open, which is no failure of its own.
  if (manager && KivCatalogUtil::IsCatalogSchema(workspace)) {
    RETURN_IF_FAILED(manager->get_VornastCatalog(&catalog));
  }
  if (!catalog) {
    return FdaCoreUtil::ChainError(kErrorNotSupported, IRelationshipClass4::kId,
                                   kSplitPolicyNeedsCatalog);
  }
  return S_OK;
}

// Only lines and polygons count. A class without a geometry, one of points, or one whose shape
// type cannot be read gives false and no error.
bool FdbRelationshipClass::IsSplittable(IObjectClass* objectClass) {
  const IFeatureClassPtr features(objectClass);
  qeltGeometryType shape = qeltGeometryNull;
  if (!features || FAILED(features->get_ShapeType(&shape))) return false;
  return shape == qeltGeometryPolyline || shape == qeltGeometryPolygon;
}

// The answer comes from the class's extension. No extension, or one without ISplitPolicyExtension,
// leaves the result at VARIANT_FALSE with S_OK.
HRESULT FdbRelationshipClass::HasCustomSplitPolicy(IObjectClass* objectClass,
                                                   VARIANT_BOOL* custom) {
  if (!custom) return E_POINTER;
  *custom = VARIANT_FALSE;
  if (!objectClass) return E_POINTER;
  IUnknownPtr extension;
  RETURN_IF_FAILED(objectClass->get_Extension(&extension));
  const ISplitPolicyExtensionPtr policy(extension);
  return policy ? policy->get_HasCustomSplitPolicy(custom) : S_OK;
}

HRESULT FdbRelationshipClass::SupportsSplitPolicy(qeltRelationshipSplitPolicy policy) {
  IObjectClassPtr origin, destination;
  RETURN_IF_FAILED(get_OriginClass(&origin));
  RETURN_IF_FAILED(get_DestinationClass(&destination));
  VARIANT_BOOL originCustom = VARIANT_FALSE, destinationCustom = VARIANT_FALSE;
  RETURN_IF_FAILED(HasCustomSplitPolicy(origin, &originCustom));
  RETURN_IF_FAILED(HasCustomSplitPolicy(destination, &destinationCustom));
  // Tested before the policy is looked at, so no policy, not even the default, is accepted when
  // both classes bring their own splitting.
  if (originCustom && destinationCustom) return kErrorBothClassesHaveCustomSplit;

  // One splittable class is enough for the three default policies. The simple and composite
  // defaults must also match isComposite_: on a composite relationship with a polyline origin,
  // qeltRSPDefaultSimple gives kErrorNotSupported and qeltRSPDefaultComposite gives S_OK.
  const bool eitherSplits = IsSplittable(origin) || IsSplittable(destination);
  switch (policy) {
    case qeltRSPUseDefault:
      return eitherSplits ? S_OK : kErrorNoSplittableClass;
    case qeltRSPDefaultSimple:
      if (!eitherSplits) return kErrorNoSplittableClass;
      return isComposite_ ? kErrorNotSupported : S_OK;
    case qeltRSPDefaultComposite:
      if (!eitherSplits) return kErrorNoSplittableClass;
      return isComposite_ ? S_OK : kErrorNotSupported;
    case qeltRSPDuplicateRelatedObjects: {
      // Here the origin itself must be splittable: a point origin with a polygon destination
      // passes for qeltRSPUseDefault but fails here. The origin must also have no custom splitting
      // and a GlobalID field as its primary key, and the destination must not be a feature class.
      if (!IsSplittable(origin)) return kErrorOriginNotSplittable;
      if (originCustom) return kErrorOriginHasCustomSplit;
      int32_t index = -1;
      qeltFieldType type = qeltFieldTypeUnknown;
      RETURN_IF_FAILED(GetFieldInfo(ITablePtr(origin), originPrimaryKey_, &index, &type));
      if (type != qeltFieldTypeGlobalID) return kErrorOriginKeyNotGlobalId;
      return Supports<IFeatureClass>(destination) ? kErrorDestinationIsFeatureClass : S_OK;
    }
  }
  return kErrorNotSupported;
}

HRESULT FdbRelationshipClass::put_SplitPolicy(qeltRelationshipSplitPolicy policy) {
  // An unchanged policy returns S_FALSE before the checks, so it does not matter then whether the
  // workspace or the classes would support it.
  if (policy == splitPolicy_) return S_FALSE;
  RETURN_IF_FAILED(CheckNotDeleted());
  IWorkspacePtr workspace;
  RETURN_IF_FAILED(get_Workspace(&workspace));
  RETURN_IF_FAILED(ValidateWorkspace(workspace));
  RETURN_IF_FAILED(SupportsSplitPolicy(policy));
  const IDERelationshipSplitPolicyPtr element(catalogDefinition_);
  if (!element) return E_UNEXPECTED;
  KeepSchemaUntilRollback();
  RETURN_IF_FAILED(element->put_SplitPolicy(policy));
  if (const HRESULT stored = UpdatePersistedCatalogItem(); FAILED(stored)) {
    // splitPolicy_ still holds the old policy, as it is set only after storing, so it serves to
    // put the definition back.
    element->put_SplitPolicy(splitPolicy_);
    return stored;
  }
  splitPolicy_ = policy;
  AnnounceModified(workspace, this);
  return S_OK;
}

// ---- Feature dataset ----------------------------------------------------------------------------

HRESULT FdbRelationshipClass::put_FeatureDataset(TextView name, int32_t datasetId) {
  IWorkspacePtr workspace;
  RETURN_IF_FAILED(get_Workspace(&workspace));
  // Only the name is compared, without regard to letter case; a different datasetId under the same
  // name changes nothing.
  if (EqualsNoCase(name, featureDatasetName_)) return S_OK;
  RETURN_IF_FAILED(CheckNotDeleted());
  // A move that the caller's transaction takes back leaves the class where it is stored.
  KeepSchemaUntilRollback();
  if (IsCatalogWorkspace()) {
    // An empty name leaves parent null, so the class is handed to ChangeParent without a feature
    // dataset as its parent. In this branch the dataset is found by name and datasetId is not
    // used; the older record below takes the ID instead.
    IDatasetImplPtr parent;
    if (!name.empty()) {
      const IFeatureWorkspacePtr features(workspace);
      if (!features) return E_NOINTERFACE;
      IFeatureDatasetPtr dataset;
      RETURN_IF_FAILED(features->OpenFeatureDataset(name, &dataset));
      parent = IDatasetImplPtr(dataset);
    }
    RETURN_IF_FAILED(
        KivCatalogUtil::ChangeParent(workspace, parent, static_cast<IDatasetImpl*>(this)));
    featureDatasetName_ = String(name);
    // Has to follow ChangeParent, since the path is read from the item as it stands after the
    // move.
    return TakeItemPath(workspace);
  }
  RETURN_IF_FAILED(KivCoreUtil::AlterRelationshipClassesRecord_DatasetID(
      workspace, relationshipClassId_, datasetId));
  featureDatasetName_ = String(name);
  return S_OK;
}

// The definition held goes back to the item whole with the next edit, so it must not keep the path
// of where the item was before.
HRESULT FdbRelationshipClass::TakeItemPath(IWorkspace* workspace) {
  // A class that holds no definition has no old path to correct, and that is a success.
  if (!catalogDefinition_) return S_OK;
  ICatalogSearchPtr search;
  RETURN_IF_FAILED(KivCatalogUtil::GetCatalog(workspace, &search));
  ICatalogItemPtr item;
  // Looked up by the item's ID rather than by path, because the path held here is the one that the
  // move has made out of date.
  RETURN_IF_FAILED(search->GetItemByUUID(catalogId_, &item));
  if (!item) return kErrorItemNotFound;
  BString path;
  RETURN_IF_FAILED(item->get_Path(&path));
  return catalogDefinition_->put_CatalogPath(path);
}

// ---- Metadata -----------------------------------------------------------------------------------

HRESULT FdbRelationshipClass::get_Metadata(IPropertySet** metadata) {
  RETURN_IF_FAILED(ClearOut(metadata));
  IWorkspacePtr workspace;
  // The workspace itself is not used further; the call only makes sure that the class still has
  // one, and each failure becomes E_FAIL. The other metadata methods begin in the same way.
  if (FAILED(get_Workspace(&workspace))) return E_FAIL;
  return DatasetMetadata(*this).Read(metadata);
}

HRESULT FdbRelationshipClass::put_Metadata(IPropertySet* metadata) {
  IWorkspacePtr workspace;
  if (FAILED(get_Workspace(&workspace))) return E_FAIL;
  return DatasetMetadata(*this).Write(metadata);
}

HRESULT FdbRelationshipClass::get_CanEditMetadata(VARIANT_BOOL* can) {
  if (!can) return E_POINTER;
  IWorkspacePtr workspace;
  if (FAILED(get_Workspace(&workspace))) return E_FAIL;
  return DatasetMetadata(*this).CanEdit(can, E_NOINTERFACE);
}

HRESULT FdbRelationshipClass::Synchronize(qeltMetadataSyncAction action, int32_t interval) {
  IWorkspacePtr workspace;
  if (FAILED(get_Workspace(&workspace))) return E_FAIL;
  return DatasetMetadata(*this).Synchronize(
      action, interval, kTabularData,
      [this](ISynchronizationHelper& writer, IPropertySet* document) -> HRESULT {
        // The numbers set the sections apart: 0 for the relationship class, 1 for the origin and 2
        // for the destination. The first failure ends the writing, so the dataset section is
        // written only after the other three.
        RETURN_IF_FAILED(writer.WriteRelationshipClassSection(this, 0, document));
        IObjectClassPtr origin, destination;
        RETURN_IF_FAILED(get_OriginClass(&origin));
        RETURN_IF_FAILED(writer.WriteMemberClassSection(origin, 1, document));
        RETURN_IF_FAILED(get_DestinationClass(&destination));
        RETURN_IF_FAILED(writer.WriteMemberClassSection(destination, 2, document));
        return writer.WriteDatasetSection(this, document);
      });
}

}  // namespace morvath
