// Creating feature classes inside a feature dataset: through the item catalog, or as a table with
// its rows in the older system tables.

#include <optional>

#include "morvath/catalog/elements/argument_validation.h"
#include "morvath/catalog/elements/element_builders.h"
#include "morvath/catalog/per_kind/classes/feature_class_records.h"
#include "morvath/catalog/per_kind/classes/field_records.h"
#include "morvath/catalog/per_kind/classes/object_class_records.h"
#include "morvath/core/errors/chain_error.h"
#include "morvath/core/fields/field_sets.h"
#include "morvath/core/names/ownership.h"
#include "morvath/core/values/cloning.h"
#include "morvath/core/values/getters.h"
#include "morvath/core/values/uids.h"
#include "morvath/core/workspaces/edit_environment.h"
#include "morvath/datasets/feature_dataset/dataset_members.h"
#include "morvath/datasets/feature_dataset/fdb_dataset.h"
#include "morvath/model/catalog/catalog_workspace.h"
#include "morvath/model/class_ids/rows.h"
#include "morvath/model/classes/class_internals.h"
#include "morvath/model/classes/feature_class.h"
#include "morvath/model/data_elements/table_elements.h"
#include "morvath/model/errors/general.h"
#include "morvath/model/errors/object_classes.h"
#include "morvath/model/errors/spatial.h"
#include "morvath/model/geometry/precision.h"
#include "morvath/model/geometry/spatial_reference.h"
#include "morvath/model/schema/field.h"
#include "morvath/model/schema/fields.h"
#include "morvath/model/schema/geometry_def.h"
#include "morvath/model/values/clone.h"
#include "morvath/model/workspace/extension_events.h"
#include "morvath/model/workspace/feature_workspace_impl.h"
#include "morvath/model/workspace/release.h"
#include "morvath/model/workspace/schema_lock.h"
#include "morvath/model/workspace/sql_syntax.h"
#include "morvath/model/workspace/transactions.h"
#include "morvath/model/workspace/workspace.h"
#include "morvath/model/workspace/workspace_edit.h"
#include "morvath/objectclass/schema/own_lock.h"
#include "morvath/platform/com/bstring.h"
#include "morvath/platform/framework/text/case_folding.h"

namespace morvath {
namespace {

/// Features of a network need points or lines; any other kind takes any geometry.
bool FeatureTypeFitsGeometry(qeltFeatureType featureType, qeltGeometryType geometryType) {
  // Only the network kinds are restricted: qeltFTComplexEdge with a point geometry gives false,
  // which CheckNewFeatureClass turns into kErrorFeatureTypeGeometryMismatch.
  switch (featureType) {
    case qeltFTSimpleJunction:
      return geometryType == qeltGeometryPoint;
    case qeltFTSimpleEdge:
    case qeltFTComplexEdge:
      return geometryType == qeltGeometryPolyline;
    default:
      return true;
  }
}

// The answer decides two things: which route CreateFeatureClassEx takes, and whether
// ValidateSpatialReference insists that the dataset's reference equals the stored one.
bool KeepsCatalogSchema(IUnknown* workspace) {
  return FlagOf(IVornastReleaseImplPtr(workspace),
                &IVornastReleaseImpl::get_CatalogSchemaSupported);
}

HRESULT Refuse(HRESULT code, TextView description = {}) {
  return FdaCoreUtil::ChainError(code, IFeatureDataset::kId, description);
}

// An unparsable name yields an empty string rather than an error. The caller reads empty as
// "database unknown" and skips its comparison, so such a name alone never causes a refusal.
String DatabaseOf(ISQLSyntax& syntax, TextView name) {
  BString database, owner, table;
  if (FAILED(syntax.ParseTableName(name, &database, &owner, &table))) return {};
  return String(database.View());
}

/// A copy of the dataset's reference that keeps the M grid and tolerance of the field's own.
HRESULT WithOwnMeasures(ISpatialReference* datasetReference, ISpatialReference& own,
                        ISpatialReference** merged) {
  // The M values are written to a clone because the dataset's reference is shared with its other
  // users; setting them on the original would change the M grid for those too.
  ISpatialReferencePtr copy;
  RETURN_IF_FAILED(CloneObject(datasetReference, &copy));
  if (!copy) return E_UNEXPECTED;
  double origin = 0, units = 1.0;
  own.GetMFalseOriginAndUnits(&origin, &units);
  RETURN_IF_FAILED(copy->SetMFalseOriginAndUnits(origin, units));
  const ISpatialReferenceToleranceInfoPtr ownTolerance(&own);
  const ISpatialReferenceToleranceInfoPtr copyTolerance(copy);
  double tolerance = 0;
  // Tolerance is optional here. If either reference lacks the interface, or the field's own cannot
  // supply a value, the copy keeps the tolerance cloned from the dataset and the merge still
  // succeeds.
  if (ownTolerance && copyTolerance && SUCCEEDED(ownTolerance->get_MTolerance(&tolerance))) {
    RETURN_IF_FAILED(copyTolerance->put_MTolerance(tolerance));
  }
  return Answer(merged, copy);
}

bool IsHighPrecision(ISpatialReference* reference) {
  return FlagOf(IPrecisionControlPtr(reference), &IPrecisionControl::get_IsHighPrecision);
}

}  // namespace

HRESULT FdbDataset::CreateFeatureClass(TextView name, IFields* fields, IUID* classId,
                                       IUID* extensionClassId, qeltFeatureType featureType,
                                       TextView shapeFieldName, TextView configKeyword,
                                       IFeatureClass** created) {
  // VARIANT_TRUE fills addToCatalog, which matters only on the catalog route; the table route
  // never looks at it.
  return CreateFeatureClassEx(name, fields, classId, extensionClassId, featureType, shapeFieldName,
                              configKeyword, VARIANT_TRUE, created);
}

// All checks run before storage is touched. The class is then made by one of two routes, and both
// meet again to list it among the members, prepare it for editing, hand it out and announce it.
// Later steps use the qualified name from CheckNewFeatureClass, not the name the caller passed.
HRESULT FdbDataset::CreateFeatureClassEx(TextView name, IFields* fields, IUID* classId,
                                         IUID* extensionClassId, qeltFeatureType featureType,
                                         TextView shapeFieldName, TextView configKeyword,
                                         VARIANT_BOOL addToCatalog, IFeatureClass** created) {
  RETURN_IF_FAILED(ClearOut(created));
  if (name.empty() || !fields) return E_INVALIDARG;
  String qualifiedName;
  RETURN_IF_FAILED(CheckNewFeatureClass(name, fields, featureType, shapeFieldName, &qualifiedName));

  // Both conditions must hold for the catalog route. Storage that fails either one gets a plain
  // table, with system rows added only where IsVornAst() is true.
  const bool inCatalog = IsVornAst() && KeepsCatalogSchema(identity_.workspace);
  BString parentPath;
  if (inCatalog) RETURN_IF_FAILED(get_CatalogPath(&parentPath));
  IDEFeatureClassPtr element;
  // Both routes work from this element: the catalog creates the class from it, while the table
  // route validates it and reads the fields and shape field name back out of it. Its parent is the
  // dataset's catalog path on the first route and the dataset's name on the second.
  RETURN_IF_FAILED(KivCoreUtil::DEFeatureClassFromArgumentList(
      inCatalog ? parentPath.View() : TextView(identity_.name), qualifiedName, fields, classId,
      extensionClassId, featureType, shapeFieldName, configKeyword, &element));
  if (!element) return E_UNEXPECTED;

  IFeatureClassPtr made;
  std::optional<int32_t> newClassId;
  if (inCatalog) {
    const ICatalogWorkspaceImplPtr catalog(identity_.workspace);
    if (!catalog) return E_NOINTERFACE;
    RETURN_IF_FAILED(catalog->CreateFeatureClassFromElement(
        IDataElementPtr(element), qualifiedName, addToCatalog, identity_.catalogId, &made));
    if (!made) return E_UNEXPECTED;
    newClassId = ValueOf(IObjectClassPtr(made), &IObjectClass::get_ObjectClassID, -1);
  } else {
    int32_t written = 0;
    // The id comes back as 0 where IsVornAst() is false, since no system rows are written there
    // and so none is assigned.
    RETURN_IF_FAILED(CreateFeatureClassInTables(qualifiedName, *element, classId, extensionClassId,
                                                featureType, configKeyword, &made, &written));
    newClassId = written;
  }
  // The catalog's workspace may have listed the class already, when it heard of it. A class of
  // that name deleted while the dataset was open left its retired object in its slot, which the
  // new class takes over. Inside a transaction of the caller's the slot stays, and the new class
  // is listed after it, where its name finds it first: a rollback brings the deleted class back
  // into the slot, as it takes the new one away.
  std::optional<size_t> listed = members_->FindClass(qualifiedName);
  // Only an entry whose object is deleted is treated as a leftover. An entry with a live object,
  // or with no object yet, counts as the new class already listed, and ListNewClass is skipped.
  if (listed && members_->classes[*listed].object &&
      IsMemberDeleted(members_->classes[*listed].object)) {
    if (!FlagOf(ITransactionsPtr(identity_.workspace), &ITransactions::get_InTransaction)) {
      members_->RemoveClass(*listed);
    }
    listed.reset();
  }
  if (!listed) {
    RETURN_IF_FAILED(ListNewClass(qualifiedName, newClassId, *made));
  }
  const HRESULT prepared = KivCoreUtil::InitializeEditEnvironment(
      IWorkspaceEditPtr(identity_.workspace), IDatasetPtr(made),
      ToVariantBool(editState_.withUndoRedo));
  if (FAILED(prepared)) return FdaCoreUtil::ChainError(prepared, IFeatureDataset::kId);

  RETURN_IF_FAILED(Answer(created, made));
  // Announced only after the class is listed and prepared, so a listener that turns to the dataset
  // already finds the new member. A workspace without this interface simply gets no announcement.
  if (const IWorkspaceEventsImplPtr events{identity_.workspace}) {
    RETURN_IF_FAILED(events->BroadcastDatasetCreated(IDatasetPtr(made)));
  }
  UpdateVersionedStatus();
  return S_OK;
}

// More than a check: it produces the qualified name and also edits the caller's fields. The shape
// field may receive another spatial reference, and the reference of the first geometry field is
// marked as used by a class.
HRESULT FdbDataset::CheckNewFeatureClass(TextView name, IFields* fields,
                                         qeltFeatureType featureType, TextView shapeFieldName,
                                         String* qualifiedName) {
  const IWorkspacePtr workspace(identity_.workspace);
  RETURN_IF_FAILED(FdaCoreUtil::RequireOwner(workspace, identity_.name, IFeatureDataset::kId));
  const ISQLSyntaxPtr syntax(workspace);
  // Must come before the marking loop below, because it may replace the field's reference; the
  // mark then lands on the reference the class will really use.
  RETURN_IF_FAILED(ValidateSpatialReference(fields, shapeFieldName));

  if (IsVornAst()) {
    const IWorkspaceSchemaImplPtr schema(workspace);
    if (!schema) return E_NOINTERFACE;
    BString full;
    RETURN_IF_FAILED(schema->GetFullyQualifiedName(name, &full));
    *qualifiedName = full.View();
  } else {
    *qualifiedName = name;  // storage without qualified names keeps the caller's
  }
  if (syntax) {
    const String ownDatabase = DatabaseOf(*syntax, identity_.name);
    const String classDatabase = DatabaseOf(*syntax, *qualifiedName);
    // Case is ignored and an empty side passes. With a dataset in "city", a class in "CITY" or one
    // with no database part is accepted, while a class in "land" is refused.
    if (!ownDatabase.empty() && !classDatabase.empty() &&
        !EqualsNoCase(ownDatabase, classDatabase)) {
      return Refuse(kErrorNotSupported,
                    u"DDL operations are not allowed across database boundaries.");
    }
  }

  qeltGeometryType geometryType = qeltGeometryNull;
  RETURN_IF_FAILED(KivCoreUtil::GetGeometryType(fields, shapeFieldName, &geometryType));
  if (!FeatureTypeFitsGeometry(featureType, geometryType)) {
    return Refuse(kErrorFeatureTypeGeometryMismatch);
  }
  const int32_t count = ValueOf(fields, &IFields::get_FieldCount, 0);
  for (int32_t index = 0; index < count; ++index) {
    IFieldPtr field;
    RETURN_IF_FAILED(fields->get_Field(index, &field));
    // A field whose type cannot be read falls back to integer and is passed over. The loop stops
    // after the first geometry field, so later ones are not marked.
    if (ValueOf(field, &IField::get_Type, qeltFieldTypeInteger) != qeltFieldTypeGeometry) continue;
    const IGeometryDefPtr geometry = ObjectOf(field, &IField::get_GeometryDef);
    const ISpatialReferenceUsagePtr usage(ObjectOf(geometry, &IGeometryDef::get_SpatialReference));
    if (usage) RETURN_IF_FAILED(usage->put_IsUsedByClass(VARIANT_TRUE));
    break;
  }
  return S_OK;
}

// Brings the shape field's reference into line with the dataset's by editing the field's geometry
// definition in place, keeping only the M settings the field brought along.
HRESULT FdbDataset::ValidateSpatialReference(IFields* fields, TextView shapeFieldName) {
  if (!fields) return E_POINTER;
  ISpatialReferencePtr reference;
  get_SpatialReference(&reference);
  // On this storage anything short of proven equality is a mismatch: an unreadable stored
  // reference, a dataset reference that is null or cannot be compared, or a failed comparison. A
  // null dataset reference therefore gets past this block only where the catalog schema is kept.
  if (!KeepsCatalogSchema(identity_.workspace)) {
    ISpatialReferencePtr stored;
    VARIANT_BOOL equal = VARIANT_FALSE;
    const IClonePtr comparable(reference);
    if (FAILED(GetStoredSpatialReference(&stored)) || !comparable ||
        FAILED(comparable->IsEqual(IClonePtr(stored), &equal)) || !equal) {
      return Refuse(kErrorSpatialReferenceMismatch);
    }
  }

  int32_t index = -1;
  RETURN_IF_FAILED(fields->FindField(shapeFieldName, &index));
  // Covers a lookup that succeeds but finds no field of that name and leaves the index at -1.
  if (index < 0) return E_FAIL;
  IFieldPtr field;
  RETURN_IF_FAILED(fields->get_Field(index, &field));
  const IGeometryDefPtr geometry = ObjectOf(field, &IField::get_GeometryDef);
  if (!geometry) return E_POINTER;
  const ISpatialReferencePtr own = ObjectOf(geometry, &IGeometryDef::get_SpatialReference);

  // With no dataset reference to impose, the field has to bring its own, which is then left
  // unchanged.
  if (!reference) return own ? S_OK : E_FAIL;
  const IGeometryDefEditPtr edit(geometry);
  // A field without a reference receives the dataset's object itself, not a copy.
  if (!own) return edit ? edit->putref_SpatialReference(reference) : E_NOINTERFACE;
  // The same object needs no edit and cannot differ in precision, so the remaining steps are
  // skipped.
  if (IsSameObject(own, reference)) return S_OK;
  if (!edit) return E_NOINTERFACE;

  // If the dataset has M origin 0 and units 1 and the field has origin 0 and units 1000, the field
  // ends up with the dataset's reference carrying units 1000. Without the merge the field's
  // measures would be stored on the dataset's grid.
  if (FlagOf(own, &ISpatialReference::HasMPrecision)) {
    ISpatialReferencePtr merged;
    RETURN_IF_FAILED(WithOwnMeasures(reference, *own, &merged));
    RETURN_IF_FAILED(edit->putref_SpatialReference(merged));
  } else {
    RETURN_IF_FAILED(edit->putref_SpatialReference(reference));
  }
  // The variable own still holds the reference the field arrived with, even though the definition
  // now points to another, so this compares the caller's precision with the dataset's.
  if (IsHighPrecision(own) != IsHighPrecision(reference)) return Refuse(kErrorPrecisionMismatch);
  return S_OK;
}

// Creates the table, writes its system rows and opens the result as a class, all inside one
// transaction so that a failure on the way takes the earlier steps back with it.
HRESULT FdbDataset::CreateFeatureClassInTables(TextView qualifiedName, IDEFeatureClass& element,
                                               IUID* classId, IUID* extensionClassId,
                                               qeltFeatureType featureType, TextView configKeyword,
                                               IFeatureClass** created, int32_t* newClassId) {
  const IWorkspacePtr workspace(identity_.workspace);
  // Runs before the transaction starts, so a refusal here has nothing to undo.
  RETURN_IF_FAILED(KivCoreUtil::ValidateFeatureClassArguments(workspace, IsVornAst(), &element));
  const IFieldsPtr fields = ObjectOf(IDETablePtr(&element), &IDETable::get_Fields);
  if (!fields) return E_UNEXPECTED;
  const String shapeField = TextOf(&element, &IDEFeatureClass::get_ShapeFieldName);

  bool started = false;
  // StartTransaction reports through started, and the same flag goes to the commit and abort
  // calls, so that they can tell a transaction begun here from one the caller already had open.
  const HRESULT began = StartTransaction(&started);
  if (FAILED(began)) return FdaCoreUtil::ChainError(began, IFeatureDataset::kId);
  // Hands the failure code back after aborting, so the caller sees the original error and not the
  // outcome of the abort.
  const auto abort = [&](HRESULT failure) {
    AbortTransaction(started);
    return failure;
  };

  ITablePtr table;
  HRESULT result = identity_.workspace->CreateTable(qualifiedName, fields, nullptr, nullptr,
                                                    configKeyword, &table);
  if (FAILED(result)) return abort(result);
  // Lets go of the plain table object, as the class is opened afresh by name further down.
  table = nullptr;

  *newClassId = 0;
  if (IsVornAst()) {
    qeltGeometryType geometryType = qeltGeometryNull;
    KivCoreUtil::GetGeometryType(fields, shapeField, &geometryType);
    const IUIDPtr instanceClass = classId ? IUIDPtr(classId) : MakeUID(kFeatureClass);
    // The order matters: the first call assigns newClassId, and the other two write their rows
    // under it. The || chain stops at the first failure, leaving that call's code in result for
    // the abort.
    if (FAILED(result = KivCoreUtil::WriteObjectClassesRecord(workspace, qualifiedName,
                                                              instanceClass, extensionClassId,
                                                              nullptr, identity_.id, newClassId)) ||
        FAILED(result = KivCoreUtil::WriteFeatureClassesRecord(workspace, *newClassId, featureType,
                                                               geometryType, shapeField, -1, -1)) ||
        FAILED(result = KivCoreUtil::WriteFieldInfoRecords(workspace, *newClassId, fields))) {
      return abort(result);
    }
  }

  IObjectClassPtr made;
  // Opened before the commit, so a class that cannot be opened, or is no feature class, is undone
  // together with its table and rows.
  if (FAILED(result = CreateClassByName(qualifiedName, VARIANT_TRUE, &made))) return abort(result);
  const IFeatureClassPtr featureClass(made);
  if (!featureClass) return abort(E_NOINTERFACE);
  if (FAILED(result = CommitTransaction(started))) {
    AbortTransaction(started);
    return FdaCoreUtil::ChainError(result, IFeatureDataset::kId);
  }
  return Answer(created, featureClass);
}

// Makes the new class a member: sets its parent if it has none, adds the entry with its object,
// takes a shared schema lock on behalf of this dataset and registers the undo for a rollback.
HRESULT FdbDataset::ListNewClass(TextView qualifiedName, std::optional<int32_t> classId,
                                 IFeatureClass& featureClass) {
  const IObjectClassPtr object(&featureClass);
  if (const IDAGChildPtr child{object}) {
    IUnknownPtr parent;
    if (FAILED(child->get_Parent(&parent)) || !parent) child->putref_Parent(AsUnknown());
  }
  members_->AddClass(qualifiedName, classId);
  // Relies on AddClass having just put the new entry last; nothing may be added between these two
  // lines, or the object would be kept under another class.
  KeepClassObject(members_->classes.back().object, object);
  const IWorkspaceSchemaLockImplPtr locks(identity_.workspace);
  // A workspace without schema locks counts as success. The dataset is passed as the holder, and
  // the rollback handler frees the lock with the same name and holder.
  const HRESULT locked =
      locks ? locks->AcquireSchemaLockFor(qualifiedName, qeltSharedSchemaLock, this) : S_OK;
  if (FAILED(locked)) return FdaCoreUtil::ChainError(locked, IFeatureDataset::kId);
  // Inside a caller's transaction that is then rolled back, storage keeps no such class: the
  // dataset lists it no more, and its object, a member no more, forgets itself. The workspace
  // keeps the put-back, so it must hold no reference to the workspace.
  UnlistOnRollback([this, name = String(qualifiedName)] {
    // Looked up again by name, since positions in the list can shift before the rollback. If the
    // class is no longer listed there is nothing to take back.
    const std::optional<size_t> listed = members_->FindClass(name);
    if (!listed) return;
    // Fetched before RemoveClass, because the entry that holds the object is gone afterwards and
    // the steps below still need it.
    const IDatasetImplPtr member(members_->classes[*listed].object);
    members_->RemoveClass(*listed);
    if (const IWorkspaceSchemaLockImplPtr locks{identity_.workspace}) {
      locks->FreeSchemaLockOf(name, this);
    }
    // Retired, the object could never free its own lock, as a deleted class frees none.
    if (member && !FlagOf(member, &IDatasetImpl::get_IsDeleted)) {
      GiveUpOwnLockUntilRollback(member);
      member->DeleteInMemoryInstance();
    }
  });
  return S_OK;
}

}  // namespace morvath
