// The relationship class object: construction, its dataset side, its getters and the binding of its
// two classes.

#include "morvath/datasets/relationships/fdb_relationship_class.h"

#include "morvath/core/errors/chain_error.h"
#include "morvath/core/names/server_names.h"
#include "morvath/core/values/cloning.h"
#include "morvath/core/values/getters.h"
#include "morvath/core/workspaces/workspace_kinds.h"
#include "morvath/model/class_ids/names.h"
#include "morvath/model/classes/object_class.h"
#include "morvath/model/classes/table.h"
#include "morvath/model/data_elements/data_element.h"
#include "morvath/model/data_elements/relationship_class_element.h"
#include "morvath/model/datasets/feature_dataset.h"
#include "morvath/model/errors/general.h"
#include "morvath/model/errors/relationships.h"
#include "morvath/model/naming/class_names.h"
#include "morvath/model/naming/dataset_name.h"
#include "morvath/model/naming/name.h"
#include "morvath/model/naming/workspace_name.h"
#include "morvath/model/rows/row.h"
#include "morvath/model/schema/fields.h"
#include "morvath/model/values/value_arrays.h"
#include "morvath/model/workspace/feature_workspace.h"
#include "morvath/model/workspace/feature_workspace_impl.h"
#include "morvath/model/workspace/release.h"
#include "morvath/model/workspace/transactions.h"
#include "morvath/model/workspace/workspace.h"
#include "morvath/platform/com/bstring.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/platform/framework/text/case_folding.h"

namespace morvath {

FdbRelationshipClass::FdbRelationshipClass() = default;

// The interface base is default-built, not copied, so whatever state it holds stays with the other
// object. The members first take their in-class defaults, and the assignment then overwrites them.
FdbRelationshipClass::FdbRelationshipClass(const FdbRelationshipClass& other)
    : FdbRelationshipClassInterfaces() {
  *this = other;
}

// Each member is copied by hand, so a new field has to be added here as well or copies silently
// keep its default. The definition, the rules and the resolve tables are held by smart pointers:
// the copy shares those objects with `other` and does not clone them.
FdbRelationshipClass& FdbRelationshipClass::operator=(const FdbRelationshipClass& other) {
  if (this == &other) return *this;
  registered_ = other.registered_;
  relationshipClassId_ = other.relationshipClassId_;
  catalogId_ = other.catalogId_;
  catalogDefinition_ = other.catalogDefinition_;
  deleteProtection_ = other.deleteProtection_;
  originClassName_ = other.originClassName_;
  destinationClassName_ = other.destinationClassName_;
  featureDatasetName_ = other.featureDatasetName_;
  forwardPathLabel_ = other.forwardPathLabel_;
  backwardPathLabel_ = other.backwardPathLabel_;
  cardinality_ = other.cardinality_;
  notification_ = other.notification_;
  isComposite_ = other.isComposite_;
  isAttributed_ = other.isAttributed_;
  isAttachment_ = other.isAttachment_;
  originPrimaryKey_ = other.originPrimaryKey_;
  destinationPrimaryKey_ = other.destinationPrimaryKey_;
  originForeignKey_ = other.originForeignKey_;
  destinationForeignKey_ = other.destinationForeignKey_;
  originPrimaryKeyIndex_ = other.originPrimaryKeyIndex_;
  destinationPrimaryKeyIndex_ = other.destinationPrimaryKeyIndex_;
  originForeignKeyIndex_ = other.originForeignKeyIndex_;
  destinationForeignKeyIndex_ = other.destinationForeignKeyIndex_;
  relationshipRules_ = other.relationshipRules_;
  resolveFlag_ = other.resolveFlag_;
  for (size_t i = 0; i < std::size(resolveTables_); ++i)
    resolveTables_[i] = other.resolveTables_[i];
  splitPolicy_ = other.splitPolicy_;
  editing_ = other.editing_;
  return *this;
}

// An object retired in a transaction still open can't come back once it is gone.
void FdbRelationshipClass::FinalRelease() {
  // The put-backs registered by ComeBackOnRollback and KeepSchemaUntilRollback capture a bare
  // `this`, so they must be dropped while the object still exists. It can't wait for this class's
  // destructor: get_Workspace is pure virtual here, and by then the derived part that supplies it
  // is already gone.
  IWorkspacePtr workspace;
  if (SUCCEEDED(get_Workspace(&workspace))) {
    if (const ITransactionRollbackImplPtr rollback{workspace})
      rollback->ForgetPutBacks(AsUnknown());
  }
}

FdbRelationshipClass::~FdbRelationshipClass() {
  // The resolve tables go last first, as they were opened.
  for (size_t i = std::size(resolveTables_); i-- > 0;) resolveTables_[i] = nullptr;
}

HRESULT FdbRelationshipClass::Refuse(HRESULT code, TextView description) {
  return FdaCoreUtil::ChainError(code, IRelationshipClass::kId, description);
}

// Its records are gone: an edit would write rules and names that no class owns, or register the
// retired object under a new name.
HRESULT FdbRelationshipClass::CheckNotDeleted() const {
  return registered_ ? S_OK : kErrorObjectIsDeleted;
}

bool FdbRelationshipClass::IsCatalogWorkspace() {
  IWorkspacePtr workspace;
  // A workspace that cannot be reached counts as one without a catalog.
  return SUCCEEDED(get_Workspace(&workspace)) && KivCatalogUtil::IsCatalogSchema(workspace);
}

// ---- IDataset -----------------------------------------------------------------------------------

HRESULT FdbRelationshipClass::get_FullName(IName** name) {
  // The name object is filled completely before it is handed out at the end, so a failure at any
  // step leaves the caller with the cleared pointer and no half-built name.
  RETURN_IF_FAILED(ClearOut(name));
  const auto datasetName = CreateObject<IDatasetName>(kRelationshipClassNameClass);
  const IRelationshipClassNamePtr relationshipName(datasetName);
  if (!datasetName || !relationshipName) return E_FAIL;

  BString text;
  RETURN_IF_FAILED(get_Name(&text));
  RETURN_IF_FAILED(datasetName->put_Name(text));
  RETURN_IF_FAILED(get_Category(&text));
  RETURN_IF_FAILED(datasetName->put_Category(text));

  IFeatureDatasetPtr dataset;
  RETURN_IF_FAILED(get_FeatureDataset(&dataset));
  // A class inside a feature dataset is given its dataset's name as parent, and this method then
  // sets no workspace name itself. A class at the root is given the workspace's name directly.
  // get_FeatureDataset tells the two apart by succeeding with a null dataset at the root.
  if (dataset) {
    IDatasetPtr datasetSide(dataset);
    if (!datasetSide) return E_NOINTERFACE;
    INamePtr parentName;
    RETURN_IF_FAILED(datasetSide->get_FullName(&parentName));
    const IDatasetNamePtr parent(parentName);
    if (!parent) return E_NOINTERFACE;
    RETURN_IF_FAILED(relationshipName->putref_FeatureDatasetName(parent));
  } else {
    IWorkspacePtr workspace;
    RETURN_IF_FAILED(get_Workspace(&workspace));
    const IDatasetPtr workspaceDataset(workspace);
    if (!workspaceDataset) return E_NOINTERFACE;
    INamePtr workspaceName;
    RETURN_IF_FAILED(workspaceDataset->get_FullName(&workspaceName));
    const IWorkspaceNamePtr workspaceNameSide(workspaceName);
    if (!workspaceNameSide) return E_NOINTERFACE;
    RETURN_IF_FAILED(datasetName->putref_WorkspaceName(workspaceNameSide));
  }
  RETURN_IF_FAILED(relationshipName->put_IsAttributed(isAttributed_));
  RETURN_IF_FAILED(relationshipName->put_IsComposite(isComposite_));
  RETURN_IF_FAILED(relationshipName->put_Cardinality(cardinality_));
  RETURN_IF_FAILED(relationshipName->put_Notification(notification_));
  return Answer(name, datasetName);
}

HRESULT FdbRelationshipClass::get_BrowseName(BSTR* name) {
  if (!name) return E_POINTER;
  // Whatever get_Name failed with, the caller sees plain E_FAIL.
  return SUCCEEDED(get_Name(name)) ? S_OK : E_FAIL;
}

HRESULT FdbRelationshipClass::put_BrowseName(TextView) { return E_FAIL; }

HRESULT FdbRelationshipClass::get_Type(qeltDatasetType* type) {
  return Answer(type, qeltDTRelationshipClass);
}

// No enumerator is made, so a caller has to be ready for a null pointer along with a success code.
HRESULT FdbRelationshipClass::get_Subsets(IEnumDataset** datasets) { return ClearOut(datasets); }

HRESULT FdbRelationshipClass::get_PropertySet(IPropertySet** properties) {
  RETURN_IF_FAILED(ClearOut(properties));
  return E_NOTIMPL;
}

HRESULT FdbRelationshipClass::CanCopy(VARIANT_BOOL* can) { return Answer(can, false); }

HRESULT FdbRelationshipClass::Copy(TextView, IWorkspace*, IDataset** copy) {
  RETURN_IF_FAILED(ClearOut(copy));
  return E_FAIL;  // relationship classes are not copied this way
}

HRESULT FdbRelationshipClass::CanDelete(VARIANT_BOOL* can) {
  if (!can) return E_POINTER;
  IWorkspacePtr workspace;
  const bool reachable = SUCCEEDED(get_Workspace(&workspace));
  // An unreachable workspace is answered as "cannot delete" and not as an error, so the call
  // itself still succeeds.
  return Answer(can, reachable && !deleteProtection_);
}

HRESULT FdbRelationshipClass::CanRename(VARIANT_BOOL* can) { return Answer(can, true); }

// ---- IDatasetImpl -------------------------------------------------------------------------------

HRESULT FdbRelationshipClass::get_IsDeleted(VARIANT_BOOL* deleted) {
  return Answer(deleted, !registered_);
}

HRESULT FdbRelationshipClass::get_ID(int32_t* id) { return Answer(id, relationshipClassId_); }

// The class was deleted by name, so only the object is retired: it leaves the workspace's registry,
// and the classes it relates pass it by from now on. A deletion inside a transaction that is then
// rolled back has deleted nothing, and the object comes back.
HRESULT FdbRelationshipClass::DeleteInMemoryInstance() {
  // A second call is refused here, before it could unregister a live object that has since taken
  // the same name.
  if (!registered_) return kErrorObjectIsDeleted;
  BString name;
  // The name is read before anything changes, so a failure here leaves the object live and
  // registered. It is needed twice below: to remove the registry entry and to put it back on
  // rollback.
  RETURN_IF_FAILED(get_Name(&name));
  (void)UnRegister(name);
  // The flag falls before the open classes are told, because they work out their requirements
  // again during that call and must already find this class deleted. The rollback does the same in
  // mirror image, raising the flag first.
  registered_ = false;
  TellOpenClassesOfChange();
  ComeBackOnRollback(name);
  return S_OK;
}

void FdbRelationshipClass::ComeBackOnRollback(TextView name) {
  IWorkspacePtr workspace;
  if (FAILED(get_Workspace(&workspace))) return;
  const ITransactionRollbackImplPtr rollback(workspace);
  if (!rollback) return;
  // The name is copied into an owned String because `name` is a view of the caller's local text,
  // which is gone by the time a rollback runs this. The workspace is also fetched afresh then, so
  // the callback holds no reference to it.
  rollback->PutBackOnRollback(AsUnknown(), [this, name = String(name)] {
    registered_ = true;
    TellOpenClassesOfChange();
    IWorkspacePtr home;
    if (FAILED(get_Workspace(&home))) return;
    if (const IFeatureWorkspaceImplPtr registry{home}) {
      registry->RegisterRelationshipClass(name, static_cast<IRelationshipClass*>(this));
    }
  });
}

// Call this before the first change of a schema edit: the state is copied at the moment of the
// call, so anything changed earlier would be kept as if it were the original. Outside a
// transaction nothing is kept, and the edit has to undo its own failures.
void FdbRelationshipClass::KeepSchemaUntilRollback() {
  IWorkspacePtr workspace;
  if (FAILED(get_Workspace(&workspace))) return;
  const ITransactionRollbackImplPtr rollback(workspace);
  if (!rollback || !FlagOf(ITransactionsPtr(workspace), &ITransactions::get_InTransaction)) return;
  // The definition is edited in place, so holding its pointer would not preserve its content. The
  // clone keeps the content, and the callback also captures the original pointer, so that both can
  // be restored.
  IDataElementPtr copy;
  CloneObject(catalogDefinition_, &copy);
  struct Schema {
    String name, featureDataset, forwardLabel, backwardLabel;
    VARIANT_BOOL isComposite;
    qeltRelationshipSplitPolicy splitPolicy;
    String keys[4];
    int32_t keyIndexes[4];
    std::vector<IRulePtr> rules;
  };
  // The base has no member for the name; it comes from the derived class through get_Name, which
  // is why it is read by a call while the rest are copied from members.
  Schema before{.name = TextOf(static_cast<IDataset*>(this), &IDataset::get_Name),
                .featureDataset = featureDatasetName_,
                .forwardLabel = forwardPathLabel_,
                .backwardLabel = backwardPathLabel_,
                .isComposite = isComposite_,
                .splitPolicy = splitPolicy_,
                .keys = {originPrimaryKey_, destinationPrimaryKey_, originForeignKey_,
                         destinationForeignKey_},
                .keyIndexes = {originPrimaryKeyIndex_, destinationPrimaryKeyIndex_,
                               originForeignKeyIndex_, destinationForeignKeyIndex_},
                .rules = relationshipRules_};
  // The class forgets its put-backs before it goes.
  rollback->PutBackOnRollback(
      AsUnknown(), [this, definition = catalogDefinition_, copy, before = std::move(before)] {
        // The old content is assigned back into the original definition object instead of putting
        // the clone in its place, so others who hold that object, such as the class's table, see
        // it restored too. Without a definition or a clone there is nothing to assign.
        if (definition && copy) IClonePtr(definition)->Assign(IClonePtr(copy));
        // An edit may have replaced the definition object itself, so the pointer goes back as well
        // as the content.
        catalogDefinition_ = definition;
        featureDatasetName_ = before.featureDataset;
        forwardPathLabel_ = before.forwardLabel;
        backwardPathLabel_ = before.backwardLabel;
        // Remembered before it is overwritten, because the comparison below decides whether the
        // open classes need telling. They are told after the keys and rules are back, so they do
        // not work from a half-restored class.
        const VARIANT_BOOL compositeNow = isComposite_;
        isComposite_ = before.isComposite;
        splitPolicy_ = before.splitPolicy;
        // These two arrays must list the members in the same order as `keys` and `keyIndexes` in
        // the snapshot, since they are matched by position: slot 2, for example, is the origin
        // foreign key in all four.
        String* keys[] = {&originPrimaryKey_, &destinationPrimaryKey_, &originForeignKey_,
                          &destinationForeignKey_};
        int32_t* indexes[] = {&originPrimaryKeyIndex_, &destinationPrimaryKeyIndex_,
                              &originForeignKeyIndex_, &destinationForeignKeyIndex_};
        for (size_t i = 0; i < 4; ++i) {
          *keys[i] = before.keys[i];
          *indexes[i] = before.keyIndexes[i];
        }
        relationshipRules_ = before.rules;
        if (isComposite_ != compositeNow) TellOpenClassesOfChange();
        // The registry entry is moved first, while the object still answers to its current name,
        // and then the object takes the old name. Nothing is done when the name did not change.
        if (const String current = TextOf(static_cast<IDataset*>(this), &IDataset::get_Name);
            current != before.name) {
          ReRegister(current, before.name);
          SetName(before.name);
        }
      });
}

HRESULT FdbRelationshipClass::get_CatalogID(GUID* id) { return Answer(id, catalogId_); }

HRESULT FdbRelationshipClass::put_CatalogID(const GUID& id) {
  catalogId_ = id;
  // A class with a table answers a query for IDatasetImpl with the table's interface, so the id is
  // passed on through it. The comparison with this object's own interface is essential: if the
  // query came back here, the call below would enter this same method again without end.
  if (HasTable()) {
    // The kind answers IDatasetImpl with its table's interface.
    if (const IDatasetImplPtr table(static_cast<IDataset*>(this));
        table && table.Get() != static_cast<IDatasetImpl*>(this)) {
      table->put_CatalogID(id);
    }
  }
  return S_OK;
}

HRESULT FdbRelationshipClass::get_CatalogDefinition(IDataElement** definition) {
  RETURN_IF_FAILED(ClearOut(definition));
  // A class without a definition still succeeds, leaving the caller's pointer null.
  if (catalogDefinition_) Answer(definition, catalogDefinition_);
  return S_OK;
}

HRESULT FdbRelationshipClass::put_CatalogDefinition(IDataElement* definition) {
  // The caller's object itself is held, not a copy, and the table below is handed the same one. A
  // later change to it is therefore seen through this class too.
  catalogDefinition_ = definition;
  if (HasTable()) {
    if (const IDatasetImplPtr table(static_cast<IDataset*>(this));
        table && table.Get() != static_cast<IDatasetImpl*>(this)) {
      table->put_CatalogDefinition(definition);
    }
  }
  return S_OK;
}

// ---- Getters ------------------------------------------------------------------------------------

HRESULT FdbRelationshipClass::get_OriginPrimaryKey(BSTR* key) {
  return Answer(key, originPrimaryKey_);
}

HRESULT FdbRelationshipClass::get_DestinationPrimaryKey(BSTR* key) {
  // The null check comes first so that a bad call does not set off the lookup. A key worked out
  // here is stored in the member and reused; while the member is still empty, each call tries
  // again.
  if (!key) return E_POINTER;
  if (destinationPrimaryKey_.empty()) GetDestPKey(destinationPrimaryKey_);
  return Answer(key, destinationPrimaryKey_);
}

HRESULT FdbRelationshipClass::get_OriginForeignKey(BSTR* key) {
  return Answer(key, originForeignKey_);
}

HRESULT FdbRelationshipClass::get_DestinationForeignKey(BSTR* key) {
  return Answer(key, destinationForeignKey_);
}

HRESULT FdbRelationshipClass::get_RelationshipClassID(int32_t* id) {
  return Answer(id, relationshipClassId_);
}

HRESULT FdbRelationshipClass::get_ForwardPathLabel(BSTR* label) {
  return Answer(label, forwardPathLabel_);
}

HRESULT FdbRelationshipClass::get_BackwardPathLabel(BSTR* label) {
  return Answer(label, backwardPathLabel_);
}

HRESULT FdbRelationshipClass::get_Cardinality(qeltRelCardinality* cardinality) {
  return Answer(cardinality, cardinality_);
}

HRESULT FdbRelationshipClass::get_Notification(qeltRelNotification* notification) {
  return Answer(notification, notification_);
}

HRESULT FdbRelationshipClass::get_IsAttributed(VARIANT_BOOL* value) {
  return Answer(value, isAttributed_);
}

HRESULT FdbRelationshipClass::get_IsComposite(VARIANT_BOOL* value) {
  return Answer(value, isComposite_);
}

HRESULT FdbRelationshipClass::get_IsAttachmentRelationship(VARIANT_BOOL* value) {
  return Answer(value, isAttachment_);
}

HRESULT FdbRelationshipClass::get_SplitPolicy(qeltRelationshipSplitPolicy* policy) {
  return Answer(policy, splitPolicy_);
}

HRESULT FdbRelationshipClass::get_OriginClassName(BSTR* name) {
  return Answer(name, originClassName_);
}

HRESULT FdbRelationshipClass::get_DestinationClassName(BSTR* name) {
  return Answer(name, destinationClassName_);
}

HRESULT FdbRelationshipClass::GetKeyFieldIndexes(int32_t* originPrimaryKey,
                                                 int32_t* destinationPrimaryKey,
                                                 int32_t* originForeignKey,
                                                 int32_t* destinationForeignKey) {
  // Each out pointer may be null when the caller does not want that index. Nothing is opened or
  // looked up here, so an index reads -1 until the class has been bound.
  if (originPrimaryKey) *originPrimaryKey = originPrimaryKeyIndex_;
  if (destinationPrimaryKey) *destinationPrimaryKey = destinationPrimaryKeyIndex_;
  if (originForeignKey) *originForeignKey = originForeignKeyIndex_;
  if (destinationForeignKey) *destinationForeignKey = destinationForeignKeyIndex_;
  return S_OK;
}

// ---- The two classes ----------------------------------------------------------------------------

namespace {

HRESULT OpenClassByName(IWorkspace* workspace, TextView name, ITablePtr& table) {
  const IFeatureWorkspacePtr featureWorkspace(workspace);
  // A workspace of the wrong kind, a failed open and a null table all give the same answer, with
  // the unqualified class name as its description. The code that OpenTable returned is not passed
  // on.
  if (!featureWorkspace || FAILED(featureWorkspace->OpenTable(name, &table)) || !table) {
    return FdaCoreUtil::ChainError(kErrorNotInRelationshipClass, IRelationshipClass::kId,
                                   KivCoreUtil::GetUnQualifiedNameForServer(name));
  }
  return S_OK;
}

/// Looks `field` up when `index` is still unknown; a field that is not there leaves -1.
HRESULT LookUpOnce(IClass* objectClass, TextView field, int32_t& index) {
  // A known index is trusted without asking the class again. If the field stands at 3, the first
  // call turns -1 into 3 and later calls return at once, so whoever changes the key or the class's
  // fields must set the index back to -1. A failed FindField leaves `index` as it was.
  if (index >= 0) return S_OK;
  int32_t found = -1;
  RETURN_IF_FAILED(objectClass->FindField(field, &found));
  index = found;
  return S_OK;
}

}  // namespace

HRESULT FdbRelationshipClass::get_OriginClass(IObjectClass** objectClass) {
  RETURN_IF_FAILED(ClearOut(objectClass));
  IWorkspacePtr workspace;
  RETURN_IF_FAILED(get_Workspace(&workspace));
  ITablePtr table;
  RETURN_IF_FAILED(OpenClassByName(workspace, originClassName_, table));
  // The class is handed out before the key is looked up, so the result can be a failure while the
  // pointer is set. Callers must test the result and not just the pointer.
  RETURN_IF_FAILED(Answer(objectClass, table));
  return LookUpOnce(table, originPrimaryKey_, originPrimaryKeyIndex_);
}

HRESULT FdbRelationshipClass::get_DestinationClass(IObjectClass** objectClass) {
  RETURN_IF_FAILED(ClearOut(objectClass));
  IWorkspacePtr workspace;
  RETURN_IF_FAILED(get_Workspace(&workspace));
  ITablePtr table;
  RETURN_IF_FAILED(OpenClassByName(workspace, destinationClassName_, table));
  RETURN_IF_FAILED(Answer(objectClass, table));
  // A known primary key index ends the work here, so the origin foreign key below is looked up
  // along with the primary key and not on its own.
  if (destinationPrimaryKeyIndex_ >= 0) return S_OK;
  if (destinationPrimaryKey_.empty()) GetDestPKey(destinationPrimaryKey_);
  RETURN_IF_FAILED(LookUpOnce(table, destinationPrimaryKey_, destinationPrimaryKeyIndex_));
  // With a table of its own, the class keeps its foreign keys in that intermediate table, so
  // searching the destination class for one would give the wrong index. The origin foreign key is
  // looked up here just for a class without a table.
  if (HasTable()) return S_OK;
  int32_t found = -1;
  RETURN_IF_FAILED(table->FindField(originForeignKey_, &found));
  originForeignKeyIndex_ = found;
  return S_OK;
}

HRESULT FdbRelationshipClass::BindRelationshipClass() {
  IObjectClassPtr objectClass;
  RETURN_IF_FAILED(get_OriginClass(&objectClass));
  // The origin class is released before the pointer is used again as an out argument, because by
  // COM convention a callee overwrites an out pointer without releasing what it held. The classes
  // are opened here for the key indexes alone, and neither is kept.
  objectClass = nullptr;
  return get_DestinationClass(&objectClass);
}

namespace {

int32_t ObjectClassIdOf(HRESULT opened, IObjectClass* objectClass) {
  int32_t id = -1;
  // The result is tested as well as the pointer, since the class getters can fail after they have
  // set it.
  if (FAILED(opened) || !objectClass || FAILED(objectClass->get_ObjectClassID(&id))) return -1;
  return id;
}

bool HasName(IObjectClass* objectClass, TextView name) {
  const IDatasetPtr dataset(objectClass);
  BString className;
  return dataset && SUCCEEDED(dataset->get_Name(&className)) && EqualsNoCase(className, name);
}

}  // namespace

int32_t FdbRelationshipClass::OriginClassID() {
  IObjectClassPtr objectClass;
  // The getter runs in its own statement on purpose. Nested in the argument list below, it could
  // be evaluated after `objectClass` had already been converted, since C++ does not fix the order
  // of arguments, and a null class would be passed.
  const HRESULT opened = get_OriginClass(&objectClass);
  return ObjectClassIdOf(opened, objectClass);
}

int32_t FdbRelationshipClass::DestClassID() {
  IObjectClassPtr objectClass;
  const HRESULT opened = get_DestinationClass(&objectClass);
  return ObjectClassIdOf(opened, objectClass);
}

// This opens the class to learn its id, unlike the overload that takes an object class and
// compares names. Pass a real id: -1 is also what OriginClassID gives for a class that cannot be
// opened.
bool FdbRelationshipClass::IsOrigin(int32_t classId) { return classId == OriginClassID(); }

bool FdbRelationshipClass::IsDestination(int32_t classId) { return classId == DestClassID(); }

// When a class is related to itself, both names are equal and it is the origin and the destination
// at once, so a true answer here does not rule out the other.
bool FdbRelationshipClass::IsOrigin(IObjectClass* objectClass) {
  return objectClass && HasName(objectClass, originClassName_);
}

bool FdbRelationshipClass::IsDestination(IObjectClass* objectClass) {
  return objectClass && HasName(objectClass, destinationClassName_);
}

namespace {

/// The name of the object's class; kErrorNotInRelationshipClass for an object without one.
HRESULT ClassNameOf(IObject* object, BString& name) {
  if (!object) return E_INVALIDARG;
  IObjectClassPtr objectClass;
  RETURN_IF_FAILED(object->get_Class(&objectClass));
  const IDatasetPtr dataset(objectClass);
  if (!dataset) return kErrorNotInRelationshipClass;
  return dataset->get_Name(&name);
}

}  // namespace

HRESULT FdbRelationshipClass::OrientObjects(IObject* first, IObject* second, IObject** origin,
                                            IObject** destination) {
  RETURN_IF_FAILED(ClearOut(origin, destination));
  BString firstClass;
  RETURN_IF_FAILED(ClassNameOf(first, firstClass));
  // With origin `Pole` and destination `Lamp`, the pair (lamp, pole) makes this false, the second
  // object is then checked against `Pole`, and the two are swapped on the way out. When a class is
  // related to itself, this is true for either order, so the first argument becomes the origin and
  // the caller's order decides. On refusal both out pointers stay cleared.
  const bool firstIsOrigin = EqualsNoCase(firstClass, originClassName_);
  if (!firstIsOrigin && !EqualsNoCase(firstClass, destinationClassName_)) {
    return kErrorNotInRelationshipClass;
  }
  // The second object must stand at the other end, or a key would be read from, or written to, a
  // row of an unrelated class.
  BString secondClass;
  RETURN_IF_FAILED(ClassNameOf(second, secondClass));
  if (!EqualsNoCase(secondClass, firstIsOrigin ? destinationClassName_ : originClassName_)) {
    return kErrorNotInRelationshipClass;
  }
  IObject* const originObject = firstIsOrigin ? first : second;
  IObject* const destinationObject = firstIsOrigin ? second : first;
  RETURN_IF_FAILED(Answer(origin, originObject));
  return Answer(destination, destinationObject);
}

// ---- Feature dataset and renamed classes --------------------------------------------------------

HRESULT FdbRelationshipClass::get_FeatureDataset(IFeatureDataset** dataset) {
  RETURN_IF_FAILED(ClearOut(dataset));
  // Being at the root is not an error: the call succeeds and the dataset stays null, which
  // get_FullName relies on.
  if (featureDatasetName_.empty()) return S_OK;
  IWorkspacePtr workspace;
  if (FAILED(get_Workspace(&workspace))) return E_FAIL;
  const IFeatureWorkspacePtr featureWorkspace(workspace);
  if (!featureWorkspace) return E_FAIL;
  return featureWorkspace->OpenFeatureDataset(featureDatasetName_, dataset);
}

HRESULT FdbRelationshipClass::UnregisterOriginClass() {
  // The next get_OriginClass then looks the field up again, in case the class it opens has its
  // fields in another order.
  originPrimaryKeyIndex_ = -1;
  return S_OK;
}

HRESULT FdbRelationshipClass::UnregisterDestinationClass() {
  // For a class without a table this also renews the origin foreign key index, because
  // get_DestinationClass looks both up whenever this one is unknown.
  destinationPrimaryKeyIndex_ = -1;
  return S_OK;
}

namespace {

/// Replaces the first name equal to `oldName` in one of the definition's class-name lists.
void RenameInList(IStringArray* names, TextView oldName, TextView newName) {
  int32_t count = 0;
  if (!names || FAILED(names->get_Count(&count))) return;
  for (int32_t i = 0; i < count; ++i) {
    BString name;
    if (FAILED(names->get_Element(i, &name))) return;
    if (EqualsNoCase(name, oldName)) {
      // Inserting at the index just freed keeps the list's order: renaming B to X in A, B, C gives
      // A, C and then A, X, C. If the removal fails nothing is inserted, so the list cannot end up
      // with both names.
      if (SUCCEEDED(names->Remove(i))) names->Insert(i, newName);
      return;
    }
  }
}

}  // namespace

HRESULT FdbRelationshipClass::OriginClassRenamed(TextView newName) {
  if (const IDERelationshipClassEx2Ptr element(catalogDefinition_); element) {
    IStringArrayPtr names;
    if (SUCCEEDED(element->get_OriginClassNames(&names))) {
      // The definition's list is searched by the name still held in `originClassName_`, so the
      // member must be updated after this; the other way round, the old name would not be found. A
      // class without such a definition just has its member changed. The key indexes stay, since
      // renaming a class moves none of its fields.
      RenameInList(names, originClassName_, newName);
      element->putref_OriginClassNames(names);
    }
  }
  originClassName_ = String(newName);
  return S_OK;
}

HRESULT FdbRelationshipClass::DestinationClassRenamed(TextView newName) {
  if (const IDERelationshipClassEx2Ptr element(catalogDefinition_); element) {
    IStringArrayPtr names;
    if (SUCCEEDED(element->get_DestinationClassNames(&names))) {
      // As for the origin, the old name is needed for the search before the member takes the new
      // one. A class related to itself needs both methods called, as each changes one side.
      RenameInList(names, destinationClassName_, newName);
      element->putref_DestinationClassNames(names);
    }
  }
  destinationClassName_ = String(newName);
  return S_OK;
}

// ---- Native type --------------------------------------------------------------------------------

HRESULT FdbRelationshipClass::get_NativeType(INativeType** type) {
  RETURN_IF_FAILED(ClearOut(type));
  IWorkspacePtr workspace;
  if (FAILED(get_Workspace(&workspace))) return E_FAIL;
  const IWorkspaceNativeTypeInfoImplPtr nativeTypes(workspace);
  // A workspace that has no native types to offer is not a failure: the call succeeds with a null
  // type.
  if (!nativeTypes) return S_OK;
  qeltDatasetType datasetType = qeltDTRelationshipClass;
  // get_Type is virtual, so a derived class that reports another dataset type is respected. The
  // variable starts as the relationship class type, which gives a sensible value if the call sets
  // nothing.
  get_Type(&datasetType);
  BString name;
  if (FAILED(get_Name(&name))) return E_FAIL;
  return nativeTypes->get_NativeType(datasetType, name, type);
}

}  // namespace morvath
