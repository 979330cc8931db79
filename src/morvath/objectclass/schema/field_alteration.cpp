/*
 * Alters fields of a class in two stages: the `Pre` functions look the field up, run the refusals
 * and lock the schema, and AlterFieldEx later writes the change into the catalog definition. The
 * name, type, length and nullability checks go through a Candidate, which finds the live field,
 * tests it and hands it out once the lock is held. Properties without a column, such as the
 * editable and required flags, skip the two stages: AlterProperty locks, stores the definition and
 * then sets the live field. S_FALSE from a check means that there is nothing to do, so callers
 * must compare with S_OK and not merely test for failure.
 */
#include "morvath/objectclass/schema/field_alteration.h"

#include <algorithm>

#include "morvath/catalog/elements/definition_fields.h"
#include "morvath/core/errors/chain_error.h"
#include "morvath/core/fields/field_access.h"
#include "morvath/core/queries/table_probes.h"
#include "morvath/core/values/cloning.h"
#include "morvath/core/values/getters.h"
#include "morvath/model/class_ids/relationships.h"
#include "morvath/model/class_ids/schema.h"
#include "morvath/model/data_elements/field_descriptions.h"
#include "morvath/model/data_elements/table_elements.h"
#include "morvath/model/errors/fields.h"
#include "morvath/model/errors/tables.h"
#include "morvath/model/relationships/relationship_class.h"
#include "morvath/model/schema/domain.h"
#include "morvath/model/schema/field_checker.h"
#include "morvath/model/versions/versioned_object.h"
#include "morvath/model/workspace/feature_workspace.h"
#include "morvath/objectclass/opening/field_cache.h"
#include "morvath/objectclass/rules/default_values.h"
#include "morvath/objectclass/rules/field_groups.h"
#include "morvath/objectclass/rules/validation.h"
#include "morvath/objectclass/schema/field_checks.h"
#include "morvath/objectclass/schema/schema_edit.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/platform/com/variant.h"

namespace morvath {
namespace {

// A date field with this precision counts as migrated already, and MigrateDateFieldToHighPrecision
// answers S_FALSE for it.
constexpr int32_t kHighPrecisionDate = 1;
// MigrateObjectIDTo64BitPre writes this precision and UpdateRoleName later recognises the wide id
// by it, so both must use the same constant.
constexpr int32_t kObjectId64Precision = 19;
constexpr int32_t kObjectId64Length = 8;

// Object id, geometry, raster and global id types are absent, so a request to turn a field into
// one of them is refused before the field is even looked up.
constexpr qeltFieldType kTypesToAlterTo[] = {
    qeltFieldTypeSmallInteger, qeltFieldTypeInteger,  qeltFieldTypeSingle,
    qeltFieldTypeDouble,       qeltFieldTypeString,   qeltFieldTypeDate,
    qeltFieldTypeBlob,         qeltFieldTypeGUID,     qeltFieldTypeBigInteger,
    qeltFieldTypeDateOnly,     qeltFieldTypeTimeOnly, qeltFieldTypeTimestampOffset};

HRESULT RefuseChange(HRESULT code) { return FdaCoreUtil::ChainError(code, IClassSchemaEdit4::kId); }

/// The class's field that is to be altered, and the out arguments that are to tell of it.
class Candidate {
 public:
  // The out arguments are reset here, before any check, so that each early return of a `Pre`
  // function leaves `locked` false, the field null and the index -1. The references and pointers
  // are kept, so a Candidate must not outlive the caller's variables.
  Candidate(FdbClass& table, bool& locked, IField** fieldOut, int32_t* indexOut)
      : table_(table), locked_(locked), fieldOut_(fieldOut), indexOut_(indexOut) {
    locked = false;
    if (fieldOut) *fieldOut = nullptr;
    if (indexOut) *indexOut = -1;
  }

  // Must succeed before Check or LockAndHandOut, which use the `index` and `field` that it sets.
  // The search runs over the live fields, not those in the catalog definition.
  HRESULT Find(TextView name) {
    if (name.empty()) return E_INVALIDARG;
    index = IndexOfField(table_.Fields().all, name);
    field = FieldAt(table_.Fields().all, index);
    return field ? S_OK : RefuseField(kErrorFieldNotFound, IClassSchemaEdit4::kId, name);
  }

  HRESULT Check() const { return CheckCanChange(table_, index, field); }

  // Only S_OK from the probe counts as empty; a table whose rows can't be probed is refused like
  // one that has rows.
  HRESULT CheckTableIsEmpty() const {
    if (KivCoreUtil::IsEmptyTable(&table_, nullptr) == S_OK) return S_OK;
    return RefuseChange(kErrorTableNotEmpty);
  }

  /// The validator goes, so that the next one is built from the altered schema.
  HRESULT LockAndHandOut() {
    // This comes last in a `Pre` function's checks, so a refused alteration leaves the lock as it
    // was. `locked` becomes true for S_OK alone; after any other success code the caller doesn't
    // step back to a shared lock.
    const HRESULT result = table_.ChangeSchemaLock(qeltExclusiveSchemaLock);
    RETURN_IF_FAILED(result);
    locked_ = result == S_OK;
    table_.Validation().validator.Reset();
    if (indexOut_) *indexOut_ = index;
    return fieldOut_ ? Answer(fieldOut_, field) : S_OK;
  }

  IFieldPtr field;
  int32_t index = -1;

 private:
  FdbClass& table_;
  bool& locked_;
  IField** const fieldOut_;
  int32_t* const indexOut_;
};

// Only a failure code from the checker refuses the name; other success codes let it pass. The
// checker gets the workspace before the name, and the field's present position along with all the
// live fields.
HRESULT CheckNewFieldName(FdbClass& table, TextView name, int32_t index) {
  IWorkspacePtr workspace;
  RETURN_IF_FAILED(table.get_Workspace(&workspace));
  const auto checker = CreateObject<IFieldChecker2>(kFieldCheckerClass);
  if (!checker) return E_OUTOFMEMORY;
  RETURN_IF_FAILED(checker->putref_ValidateWorkspace(workspace));
  const HRESULT valid = checker->ValidateNewFieldName(name, index, table.Fields().all);
  return FAILED(valid) ? RefuseField(valid, IClassSchemaEdit4::kId, name) : S_OK;
}

/// Domains, defaults and indexes are all made for the type that the field has.
HRESULT CheckNothingNeedsType(FdbClass& table, IField* field) {
  // The name is copied once because both the refusals and the index lookup need it.
  const String name = NameOf(field);
  const auto refuse = [&](HRESULT code) { return RefuseField(code, IClassSchemaEdit4::kId, name); };
  if (ObjectOf(field, &IField::get_Domain)) return refuse(kErrorFieldHasDomain);
  Variant defaultValue;
  RETURN_IF_FAILED(field->get_DefaultValue(&defaultValue));
  if (!IsNullOrEmpty(defaultValue)) return refuse(kErrorFieldHasDefaultValue);
  // The lookup has three outcomes: a failure means the indexes couldn't be read, S_OK that at
  // least one holds the field, and S_FALSE that none does. Only the last lets the type change.
  const HRESULT indexed = IsFieldAssociatedWithIndex(table, name);
  if (FAILED(indexed)) return RefuseChange(indexed);
  return indexed == S_OK ? refuse(kErrorFieldInIndex) : S_OK;
}

// Works on a clone, so the live field keeps its old type whether or not the storage accepts the
// new one.
HRESULT MakeFieldOfType(FdbClass& table, IField* field, qeltFieldType type, IField** made) {
  IFeatureWorkspaceManagePtr storage;
  RETURN_IF_FAILED(table.GetWorkspaceAs(&storage));
  if (!storage) return RefuseChange(kErrorNotSupported);
  IFieldEditPtr copy;
  RETURN_IF_FAILED(CloneObject(field, &copy));
  // These sizes belonged to the old type. Without the reset, a text field of length 50 that
  // becomes an integer would carry the 50 into the storage's validation.
  copy->put_Length(0);
  copy->put_Precision(0);
  copy->put_Scale(0);
  RETURN_IF_FAILED(copy->put_Type(type));
  const HRESULT converted = storage->ValidateField(copy, made);
  // A storage that doesn't implement the validation gets no say: the clone itself is the answer,
  // with its new type and the sizes still zero.
  return converted == E_NOTIMPL ? Answer(made, copy) : converted;
}

// ---- The catalog definition

/// A copy of the definition's field, to be changed and put back. `ifNoFields` is the failure for a
/// definition without fields.
HRESULT CopyDefinedField(IDETable* definition, TextView name, HRESULT ifNoFields,
                         IFieldEdit** copy) {
  // A null definition and one without a field list both end in `ifNoFields`, which lets each
  // caller choose its own code. A list that merely lacks the name gives kErrorFieldNotFound
  // instead.
  IFieldsPtr fields;
  if (definition) RETURN_IF_FAILED(definition->get_Fields(&fields));
  if (!fields) return ifNoFields;
  const IFieldPtr field = FieldNamed(fields, name);
  return field ? CloneObject(field, copy) : kErrorFieldNotFound;
}

// The variant's type picks the property: text "Street" becomes the name, a boolean the
// nullability, and a number such as 80 the length. The boolean is tested before the conversion to
// a number, so that it can't be taken for a length.
HRESULT ApplyValue(IFieldEdit& field, const VARIANT& value) {
  if (value.vt == VT_BSTR) return field.put_Name(TextOf(value));
  if (value.vt == VT_BOOL) return field.put_IsNullable(value.boolVal);
  const std::optional<int32_t> length = ToInt32(value);
  return length ? field.put_Length(*length) : E_INVALIDARG;
}

/// The subtypes' entries follow a renamed field, and take the default of one that is replaced.
HRESULT UpdateSubtypeEntries(IDEKivTable& definition, TextView name, IField* altered,
                             bool isReplaced) {
  // Runs for each field entry of each subtype. An entry for another field answers S_OK and stays
  // unchanged; names are compared without regard to case.
  const auto update = [&](IGPSubtypeFieldInfo* entry) {
    if (!EqualsNoCase(TextOf(entry, &IGPSubtypeFieldInfo::get_FieldName), name)) return S_OK;
    // In a rename `altered` already bears the new name, while `name` is still the old one by which
    // the entry was matched.
    if (!isReplaced) return entry->put_FieldName(NameOf(altered));
    Variant defaultValue;
    RETURN_IF_FAILED(altered->get_DefaultValue(&defaultValue));
    return entry->put_DefaultValue(defaultValue);
  };
  return ForEachElement<IGPSubtype>(ObjectOf(&definition, &IDEKivTable::get_Subtypes),
                                    [&](IGPSubtype* subtype) {
                                      return ForEachElement<IGPSubtypeFieldInfo>(
                                          ObjectOf(subtype, &IGPSubtype::get_FieldInfos), update);
                                    });
}

// The definition holds the names of its object id, shape, raster and global id fields apart from
// the field list, so a rename that changed only the list would leave these pointing at a field
// that is gone. `name` is the name that the field has after the change.
HRESULT UpdateRoleName(IDEKivTable& definition, IField* field, TextView name, bool isReplaced) {
  switch (TypeOf(field)) {
    case qeltFieldTypeOID:
      // The 64-bit mark is set only when a replacement field has precision 19, as
      // MigrateObjectIDTo64BitPre makes it. A mere rename leaves the mark alone, and nothing here
      // clears it.
      if (const IDETableOID64Ptr ids{&definition};
          ids && isReplaced && ValueOf(field, &IField::get_Precision) == kObjectId64Precision) {
        RETURN_IF_FAILED(ids->put_HasOID64(VARIANT_TRUE));
      }
      return definition.put_OIDFieldName(name);
    case qeltFieldTypeGeometry: {
      // The definition of a plain table has no shape field name to update, which is not an error.
      const IDEFeatureClassPtr features(&definition);
      return features ? features->put_ShapeFieldName(name) : S_OK;
    }
    case qeltFieldTypeRaster:
      return definition.put_RasterFieldName(name);
    case qeltFieldTypeGlobalID:
      return definition.put_GlobalIDFieldName(name);
    default:
      return S_OK;
  }
}

// ---- Flags

HRESULT CheckCanAlterFlag(FdbClass& table, bool allowsRelationshipTable) {
  // An attributed relationship class's table is excused from the registration check when the
  // caller allows it, but it must still pass the offline, ownership and item catalog checks.
  RETURN_IF_FAILED(CheckNotOffline(table));
  const bool isRelationshipTable = table.Identity().instanceClassId == kAttributedRelationshipClass;
  if (!allowsRelationshipTable || !isRelationshipTable) RETURN_IF_FAILED(CheckIsRegistered(table));
  RETURN_IF_FAILED(CheckUserIsOwner(table, IClassSchemaEdit::kId));
  if (table.UsesItemCatalog()) return S_OK;
  return FdaCoreUtil::ChainError(kErrorNotSupported, IClassSchemaEdit::kId);
}

/// Sets a property that no column holds: in the definition, and once that is stored on the class's
/// own field.
template <class Value>
HRESULT AlterProperty(FdbClass& table, TextView name, HRESULT (IFieldEdit::*put)(Value),
                      Value value, HRESULT ifNoFields) {
  // The caller's transaction may still be rolled back; the field then gets back what it holds now.
  if (const IFieldPtr live{FieldNamed(table.Fields().all, name)}) {
    // The live field is changed in place at the end of this function, so its former state has to
    // be copied now. The callback holds references to both objects and they stay alive until it is
    // run or dropped.
    IFieldPtr copy;
    if (SUCCEEDED(CloneObject(live, &copy))) {
      PutBackOnRollback(table, [live, copy] { IClonePtr(live)->Assign(IClonePtr(copy)); });
    }
  }
  // The exclusive lock is taken before the definition's field is copied, so the copy is made from
  // what the definition holds under the lock.
  SchemaEdit edit(table);
  RETURN_IF_FAILED(edit.LockExclusively());
  const IDETablePtr definition(table.Identity().catalogDefinition);
  IFieldEditPtr altered;
  RETURN_IF_FAILED(CopyDefinedField(definition, name, ifNoFields, &altered));
  // The same setter and value are used twice: here on the definition's copy, and after the commit
  // on the live field. With put_Editable and VARIANT_FALSE, a failure to store leaves the live
  // field still editable.
  RETURN_IF_FAILED((*altered.*put)(value));
  RETURN_IF_FAILED(KivCatalogUtil::UpdateFieldInDefinition(definition, altered));
  RETURN_IF_FAILED(edit.PersistAndCommit());
  // By now the definition is stored, so a class without such a live field is still a success.
  const IFieldEditPtr live(FieldNamed(table.Fields().all, name));
  return live ? (*live.*put)(value) : S_OK;
}

}  // namespace

// The old field is looked up before the names are compared, so an unknown name fails even when
// both are equal. Comparison ignores case: renaming "Street" to "STREET" answers S_FALSE and takes
// no lock.
HRESULT AlterFieldNamePre(FdbClass& table, TextView oldName, TextView newName, bool& locked,
                          IField** field, int32_t* index) {
  Candidate candidate(table, locked, field, index);
  if (newName.empty()) return E_INVALIDARG;
  RETURN_IF_FAILED(candidate.Find(oldName));
  if (EqualsNoCase(oldName, newName)) return S_FALSE;
  RETURN_IF_FAILED(candidate.Check());
  RETURN_IF_FAILED(CheckNewFieldName(table, newName, candidate.index));
  return candidate.LockAndHandOut();
}

// The type list and the present type are tested first, as they need no search of rows, rules or
// relationships. A field that has the requested type already answers S_FALSE, even if it could not
// have been altered.
HRESULT AlterFieldTypePre(FdbClass& table, TextView name, qeltFieldType type, bool checkEmpty,
                          bool& locked, IField** newField, IField** oldField, int32_t* index) {
  Candidate candidate(table, locked, oldField, index);
  RETURN_IF_FAILED(ClearOut(newField));
  if (name.empty()) return E_INVALIDARG;
  if (!std::ranges::count(kTypesToAlterTo, type)) return RefuseChange(kErrorNotSupported);
  RETURN_IF_FAILED(candidate.Find(name));
  if (TypeOf(candidate.field) == type) return S_FALSE;
  if (checkEmpty) RETURN_IF_FAILED(candidate.CheckTableIsEmpty());
  RETURN_IF_FAILED(candidate.Check());
  RETURN_IF_FAILED(CheckNothingNeedsType(table, candidate.field));

  IFieldPtr made;
  // The converted field is made before the lock is taken, so a storage that rejects the type
  // leaves no exclusive lock behind.
  RETURN_IF_FAILED(MakeFieldOfType(table, candidate.field, type, &made));
  RETURN_IF_FAILED(candidate.LockAndHandOut());
  return Answer(newField, made);
}

// Only shortening can cut text: going from 50 to 80 never asks whether the table is empty, while
// 50 to 20 does when `checkEmpty` is set. Equal lengths answer S_FALSE before the type is tested,
// so a field that isn't text is refused only when its length would change.
HRESULT AlterFieldLengthPre(FdbClass& table, TextView name, int32_t length, bool checkEmpty,
                            bool& locked, IField** field, int32_t* index) {
  Candidate candidate(table, locked, field, index);
  if (length < 1) return E_INVALIDARG;
  RETURN_IF_FAILED(candidate.Find(name));
  const int32_t oldLength = ValueOf(candidate.field, &IField::get_Length);
  if (length == oldLength) return S_FALSE;
  if (TypeOf(candidate.field) != qeltFieldTypeString) return RefuseChange(kErrorNotSupported);
  if (checkEmpty && length < oldLength) RETURN_IF_FAILED(candidate.CheckTableIsEmpty());
  RETURN_IF_FAILED(candidate.Check());
  return candidate.LockAndHandOut();
}

// Allowing nulls can't conflict with stored rows, so the emptiness and versioning tests apply only
// when nulls are to be forbidden. A versioned table is then refused whatever `checkEmpty` says.
HRESULT AlterFieldNullablePre(FdbClass& table, TextView name, VARIANT_BOOL nullable,
                              bool checkEmpty, bool& locked, IField** field, int32_t* index) {
  Candidate candidate(table, locked, field, index);
  RETURN_IF_FAILED(candidate.Find(name));
  if (FlagOf(candidate.field, &IField::get_IsNullable) == (nullable != VARIANT_FALSE)) {
    return S_FALSE;
  }
  if (!nullable) {
    if (checkEmpty) RETURN_IF_FAILED(candidate.CheckTableIsEmpty());
    if (FlagOf(IVersionedObjectPtr(&table), &IVersionedObject::get_IsRegisteredAsVersioned)) {
      return RefuseChange(kErrorTableVersioning);
    }
  }
  RETURN_IF_FAILED(candidate.Check());
  return candidate.LockAndHandOut();
}

// Hands out the live object id field and a widened clone of it; the class itself isn't changed.
// Without `check`, the rules of CheckCanChangeObjectID are skipped, but a missing object id field
// is still refused.
HRESULT MigrateObjectIDTo64BitPre(FdbClass& table, bool check, IField** newField,
                                  IField** oldField) {
  if (!newField || !oldField) return E_POINTER;
  *newField = *oldField = nullptr;
  VARIANT_BOOL has64BitIds = VARIANT_FALSE;
  RETURN_IF_FAILED(table.get_HasOID64(&has64BitIds));
  if (has64BitIds) return S_FALSE;

  const SpecialField& oid = table.Fields().oid;
  if (!oid.Exists()) return table.Refuse(kErrorTableNoObjectIdField, IObjectIdMigration::kId);
  const IFieldPtr field = FieldAt(table.Fields().all, oid.index);
  if (!field) return RefuseField(kErrorFieldNotFound, IObjectIdMigration::kId, oid.name);
  if (check) RETURN_IF_FAILED(CheckCanChangeObjectID(table, field));

  IFieldEditPtr widened;
  RETURN_IF_FAILED(CloneObject(field, &widened));
  RETURN_IF_FAILED(widened->put_Precision(kObjectId64Precision));
  RETURN_IF_FAILED(widened->put_Length(kObjectId64Length));
  // The out pointers are filled only after the clone has taken both new sizes, so a failure in
  // widening leaves both null.
  RETURN_IF_FAILED(Answer(oldField, field));
  return Answer(newField, widened);
}

HRESULT PropagateMigrateObjectID(FdbClass& table, bool check) {
  IEnumRelationshipClassPtr relationshipClasses;
  RETURN_IF_FAILED(table.get_RelationshipClasses(qeltRelRoleOrigin, &relationshipClasses));
  HRESULT firstFailure = S_OK;
  const HRESULT walked = ForEach(relationshipClasses, [&](IRelationshipClass* relationshipClass) {
    // The relationship class itself is migrated if it supports that; otherwise its destination
    // class is asked. One that offers neither is passed over.
    IObjectIdMigrationPtr related(relationshipClass);
    if (!related) {
      related = IObjectIdMigrationPtr(
          ObjectOf(relationshipClass, &IRelationshipClass::get_DestinationClass));
    }
    // A class related to itself is its own destination, and calling it from here would lead back
    // to the table that is already being handled.
    if (!related || IsSameObject(related, &table)) return;
    const HRESULT result =
        check ? related->CheckCanMigrateObjectIDTo64Bit() : related->MigrateObjectIDTo64Bit();
    if (FAILED(result) && SUCCEEDED(firstFailure)) firstFailure = result;
  });
  // A related class's failure takes precedence over one from the walk itself.
  return FAILED(firstFailure) ? firstFailure : walked;
}

// Exactly one kind of change is accepted: an empty `value` with a `newField`, or a filled `value`
// without one. Variant(80) with a null `newField` passes, whereas an empty value without a field
// is E_INVALIDARG. It asks for no lock itself, since the `Pre` function that comes first has made
// it exclusive.
HRESULT AlterFieldEx(FdbClass& table, TextView name, const VARIANT& value, IField* newField) {
  RETURN_IF_FAILED(CheckNotOffline(table));
  const bool isReplaced = value.vt == VT_EMPTY;
  if (name.empty() || isReplaced != (newField != nullptr)) return E_INVALIDARG;
  const IDEKivTablePtr definition(table.Identity().catalogDefinition);
  if (!definition) return kErrorNotSupported;

  IFieldEditPtr altered;
  RETURN_IF_FAILED(CopyDefinedField(definition, name, E_UNEXPECTED, &altered));
  // For a replacement the definition's own copy is discarded in favour of a clone of `newField`;
  // the lookup before it still proves that the definition has the field.
  RETURN_IF_FAILED(isReplaced ? CloneObject(newField, &altered) : ApplyValue(*altered, value));

  SchemaEdit edit(table);
  // The old name goes along because after a rename `altered` no longer bears the name under which
  // the definition knows the field.
  RETURN_IF_FAILED(KivCatalogUtil::UpdateFieldInDefinition(definition, altered, name));
  // Subtype entries, role names and field groups refer to a field by name or hold its default, so
  // a change of only length or nullability skips them.
  if (isReplaced || value.vt == VT_BSTR) {
    const TextView newName = isReplaced ? name : TextOf(value);
    RETURN_IF_FAILED(UpdateSubtypeEntries(*definition, name, altered, isReplaced));
    RETURN_IF_FAILED(UpdateRoleName(*definition, altered, newName, isReplaced));
    RETURN_IF_FAILED(RenameFieldInFieldGroups(table, name, newName));
  }
  RETURN_IF_FAILED(edit.PersistAndCommit());
  // The cached defaults know the field by its old name or value; they are read again from the
  // definition when next needed, by which time storage has the field as it is now.
  if (isReplaced || value.vt == VT_BSTR) table.DefaultValues().ReleaseDefaultValues();
  return S_OK;
}

// The present flag is read from the definition, not from the live field, and an equal one returns
// S_OK without a lock or a write. A field missing from the definition goes on to AlterProperty,
// which reports it.
HRESULT FdbClass::AlterFieldEditable(TextView fieldName, VARIANT_BOOL editable) {
  RETURN_IF_FAILED(CheckCanAlterFlag(*this, true));
  const IFieldPtr defined = FieldNamed(
      ObjectOf(IDETablePtr(identity_.catalogDefinition), &IDETable::get_Fields), fieldName);
  if (defined && FlagOf(defined, &IField::get_Editable) == (editable != VARIANT_FALSE)) return S_OK;
  return AlterProperty(*this, fieldName, &IFieldEdit::put_Editable, editable,
                       kErrorFieldsUnavailable);
}

// Unlike the editable flag, this one makes no exception for relationship tables, and it is written
// even if the field already has it.
HRESULT FdbClass::AlterFieldRequired(TextView fieldName, VARIANT_BOOL required) {
  RETURN_IF_FAILED(CheckCanAlterFlag(*this, false));
  return AlterProperty(*this, fieldName, &IFieldEdit::put_Required, required,
                       kErrorFieldsUnavailable);
}

// Borrows Candidate for its lookup and checks only. LockAndHandOut is never called, because
// AlterProperty takes the exclusive lock through its own edit; `locked` is there just to satisfy
// the constructor.
HRESULT FdbClass::MigrateDateFieldToHighPrecision(TextView fieldName) {
  RETURN_IF_FAILED(CheckNotOffline(*this));
  bool locked = false;
  Candidate candidate(*this, locked, nullptr, nullptr);
  RETURN_IF_FAILED(candidate.Find(fieldName));
  if (TypeOf(candidate.field) != qeltFieldTypeDate) return RefuseChange(kErrorNotSupported);
  if (ValueOf(candidate.field, &IField::get_Precision) == kHighPrecisionDate) return S_FALSE;
  RETURN_IF_FAILED(candidate.Check());
  // Kept before the field's own put-back, so that a rollback rounds its dates as it does again
  // once the field has its former precision.
  PutBackOnRollback(*this, [this] { fields_->RebuildDatetimeFieldIndexAndRTMap(); });
  RETURN_IF_FAILED(AlterProperty(*this, fieldName, &IFieldEdit::put_Precision, kHighPrecisionDate,
                                 E_UNEXPECTED));
  // The maps depend on the live field's precision, which AlterProperty sets as its last step, so
  // they can't be rebuilt any earlier.
  return fields_->RebuildDatetimeFieldIndexAndRTMap();
}

}  // namespace morvath
