// The schema changes of an in-memory class: fields added, deleted and renamed, with every stored
// record rewritten for the new fields, and the answers to the schema edits it does not make.

#include "morvath/core/enumerators/simple_enumerator.h"
#include "morvath/core/errors/chain_error.h"
#include "morvath/core/fields/default_validation.h"
#include "morvath/core/fields/field_access.h"
#include "morvath/core/values/cloning.h"
#include "morvath/core/values/getters.h"
#include "morvath/inmemory/class/in_memory_class.h"
#include "morvath/model/errors/fields.h"
#include "morvath/model/errors/general.h"
#include "morvath/model/schema/domain.h"
#include "morvath/model/schema/field.h"
#include "morvath/model/workspace/workspace_edit.h"
#include "morvath/platform/com/variant.h"
#include "morvath/platform/framework/text/case_folding.h"

namespace morvath {
namespace {

// The longest alias that AlterFieldAliasName takes, counted as TextView::size() counts it: 255
// passes, 256 fails.
constexpr size_t kLongestAlias = 255;

}  // namespace

// AddField and DeleteField call this once their checks have passed and before the store changes. A
// running session is closed with its edits saved, so they stay in the rows but leave the undo
// history. With no session open, in the workspace or here, nothing happens and the answer is S_OK.
HRESULT InMemoryClassBase::RestartEditSessions() {
  // Saved images of the old layout cannot be put back into records of the new one: the session
  // is saved and begun again, the workspace's and then the class's own.
  if (const IWorkspaceEditPtr edit(workspace_.Get());
      edit && FlagOf(edit, &IWorkspaceEdit::IsBeingEdited)) {
    RETURN_IF_FAILED(edit->StopEditing(VARIANT_TRUE));
    RETURN_IF_FAILED(edit->StartEditing(VARIANT_TRUE));
  }
  if (!IsEditing()) return S_OK;
  // Read before the stop, so that the new session offers undo just when the old one did.
  const bool undo = edits_.IsUndoEnabled();
  RETURN_IF_FAILED(StopEditing(VARIANT_TRUE));
  return StartEditing(ToVariantBool(undo));
}

// Must come after the store's own change, because the shape's position is read from the store's
// layout. Deleting a field in front of the shape, for instance, moves the shape down by one.
HRESULT InMemoryClassBase::TakeChangedFields(IFields* changed) {
  fields_.TakeChanged(changed, store_.Layout().shapeIndex);
  return S_OK;
}

// The order keeps fields_ and the store in step: tests first, then the new list in a clone, then
// the sessions, the store, and last the list itself. A failure before the last step leaves fields_
// as it was, though sessions restarted by then have had their edits saved.
HRESULT InMemoryClassBase::AddField(IField* field) {
  if (!field) return E_POINTER;
  const qeltFieldType type = TypeOf(field);
  if (type == qeltFieldTypeOID || type == qeltFieldTypeGeometry) return E_INVALIDARG;
  if (IndexOfField(fields_.List(), NameOf(field)) >= 0) return E_INVALIDARG;
  Variant value;
  RETURN_IF_FAILED(field->get_DefaultValue(&value));
  // An answer other than S_OK, S_FALSE as well as a failure, leads here. The value as it stands
  // after the check is written to the field, where the field can be edited, so that its default
  // matches the value that AppendField gets below.
  if (KivCoreUtil::ValidateDefaultValue(field, value, false) != S_OK) {
    if (const IFieldEditPtr edit(field); edit) RETURN_IF_FAILED(edit->put_DefaultValue(value));
  }
  // Stored rows are the obstacle, and a default value does not lift it: a non-nullable field with
  // a default of 0 is refused by a class of one row and passes this test in an empty one. A global
  // id field is exempt.
  if (type != qeltFieldTypeGlobalID && !FlagOf(field, &IField::get_IsNullable) &&
      store_.GetRowCount() > 0) {
    return FdaCoreUtil::ChainError(kErrorFieldNotNullable, IObjectClass::kId);
  }
  IFieldsPtr changed;
  RETURN_IF_FAILED(CloneObject(fields_.List(), &changed));
  const IFieldsEditPtr edit(changed);
  if (!edit) return E_NOINTERFACE;
  RETURN_IF_FAILED(edit->AddField(field));
  RETURN_IF_FAILED(RestartEditSessions());
  RETURN_IF_FAILED(store_.AppendField(type, value));
  return TakeChangedFields(changed);
}

HRESULT InMemoryClassBase::DeleteField(IField* field) {
  if (!field) return E_POINTER;
  // The field is looked up by name, so the caller may pass another object than the class's own.
  // What follows uses the position found here, not the object passed in.
  const int32_t index = IndexOfField(fields_.List(), NameOf(field));
  if (index < 0) return E_FAIL;
  // The object id and the shape are part of every record's frame.
  if (index == fields_.Indexes().oid || index == fields_.Indexes().shape) return E_FAIL;
  if (FlagOf(FieldAt(fields_.List(), index), &IField::get_Required)) return E_FAIL;
  IFieldsPtr changed;
  RETURN_IF_FAILED(CloneObject(fields_.List(), &changed));
  const IFieldsEditPtr edit(changed);
  if (!edit) return E_NOINTERFACE;
  RETURN_IF_FAILED(RestartEditSessions());
  // The clone has the same order as the list, so the index found in the original picks the same
  // field here, and the same one in the store below.
  RETURN_IF_FAILED(edit->DeleteField(FieldAt(changed, index)));
  RETURN_IF_FAILED(store_.RemoveField(index));
  return TakeChangedFields(changed);
}

HRESULT InMemoryClassBase::AlterFieldName(TextView oldName, TextView newName) {
  if (oldName.empty() || newName.empty()) return E_INVALIDARG;
  // Names that differ in case alone count as equal, so renaming Name to NAME changes nothing and
  // answers S_FALSE.
  if (EqualsNoCase(oldName, newName)) return S_FALSE;
  // Tested before the old name is looked up: if the new name is taken and the old one unknown, the
  // caller hears that the new one is taken.
  if (IndexOfField(fields_.List(), newName) >= 0) {
    return FdaCoreUtil::ChainError(kErrorFieldAlreadyExists, IClassSchemaEdit4::kId, newName);
  }
  const int32_t index = IndexOfField(fields_.List(), oldName);
  if (index < 0) {
    return FdaCoreUtil::ChainError(kErrorFieldNotFound, IClassSchemaEdit4::kId, oldName);
  }
  const IFieldPtr field = FieldAt(fields_.List(), index);
  const qeltFieldType type = TypeOf(field);
  if (index == fields_.Indexes().oid || index == fields_.Indexes().shape ||
      index == fields_.Indexes().area || index == fields_.Indexes().length ||
      type == qeltFieldTypeRaster || type == qeltFieldTypeGlobalID) {
    return FdaCoreUtil::ChainError(kErrorNotSupported, IClassSchemaEdit4::kId);
  }
  if (FlagOf(field, &IField::get_Required)) {
    return FdaCoreUtil::ChainError(kErrorFieldRequired, IClassSchemaEdit4::kId);
  }
  if (!FlagOf(field, &IField::get_Editable)) {
    return FdaCoreUtil::ChainError(kErrorFieldNotEditable, IClassSchemaEdit4::kId);
  }
  // Both interfaces are fetched before the first change, so a missing one leaves the field as it
  // was.
  const IFieldEditPtr edit(field);
  const IFieldsEditPtr fields(fields_.List());
  if (!edit || !fields) return E_NOINTERFACE;
  // The class's field is renamed in place and put back at its own index. Positions and stored
  // values stay the same, so no record is rewritten and no edit session restarted, unlike in
  // AddField and DeleteField.
  RETURN_IF_FAILED(edit->put_Name(newName));
  return fields->putref_Field(index, field);
}

HRESULT InMemoryClassBase::AlterFieldAliasName(TextView fieldName, TextView alias) {
  if (alias.size() > kLongestAlias) {
    return FdaCoreUtil::ChainError(kErrorFieldAliasTooLong, IClassSchemaEdit::kId);
  }
  // An unknown name gives a negative index, and the null test below relies on FieldAt answering
  // null for it.
  const IFieldPtr field = FieldAt(fields_.List(), IndexOfField(fields_.List(), fieldName));
  if (!field) {
    return FdaCoreUtil::ChainError(kErrorFieldNotFound, IClassSchemaEdit4::kId, fieldName);
  }
  if (const IFieldEditPtr edit(field); edit) edit->put_AliasName(alias);  // whatever it answers
  return S_OK;
}

HRESULT InMemoryClassBase::AlterAliasName(TextView alias) {
  identity_.aliasName = alias;
  return S_OK;
}

HRESULT InMemoryClassBase::get_AliasName(BSTR* alias) {
  // An empty alias counts as none, so setting one through AlterAliasName brings the class's name
  // back as the answer.
  return Answer(alias, identity_.aliasName.empty() ? identity_.name : identity_.aliasName);
}

// ---- subtypes: none

HRESULT InMemoryClassBase::get_HasSubtype(VARIANT_BOOL* hasSubtype) {
  return Answer(hasSubtype, false);
}
HRESULT InMemoryClassBase::get_DefaultSubtypeCode(int32_t* code) {
  // The 0 is only a filler. S_FALSE tells the caller that there is no default subtype, which a
  // test with SUCCEEDED alone does not notice.
  RETURN_IF_FAILED(Answer(code, int32_t{0}));
  return S_FALSE;
}
HRESULT InMemoryClassBase::put_DefaultSubtypeCode(int32_t) { return E_NOTIMPL; }

HRESULT InMemoryClassBase::get_DefaultValue(int32_t, TextView fieldName, VARIANT* value) {
  if (!value) return E_POINTER;
  // Releases what the caller's VARIANT holds, so it must be initialised before the call. It stays
  // empty, with S_FALSE, for an unknown field, the object id and the shape.
  VariantClear(value);
  const int32_t index = IndexOfField(fields_.List(), fieldName);
  if (index < 0 || index == fields_.Indexes().oid || index == fields_.Indexes().shape)
    return S_FALSE;
  return FieldAt(fields_.List(), index)->get_DefaultValue(value);
}
HRESULT InMemoryClassBase::put_DefaultValue(int32_t, TextView, const VARIANT&) { return E_NOTIMPL; }

HRESULT InMemoryClassBase::get_Domain(int32_t, TextView fieldName, IDomain** domain) {
  RETURN_IF_FAILED(ClearOut(domain));
  const IFieldPtr field = FieldAt(fields_.List(), IndexOfField(fields_.List(), fieldName));
  if (!field) return S_FALSE;
  return field->get_Domain(domain);
}
HRESULT InMemoryClassBase::putref_Domain(int32_t, TextView, IDomain* domain) {
  // Sets no domain either way; the argument just decides which error comes back. AlterDomain does
  // the same.
  return domain ? E_NOTIMPL : E_POINTER;
}

HRESULT InMemoryClassBase::get_SubtypeFieldName(BSTR* name) {
  RETURN_IF_FAILED(ClearOut(name));
  return S_FALSE;
}
HRESULT InMemoryClassBase::put_SubtypeFieldName(TextView) { return E_NOTIMPL; }
HRESULT InMemoryClassBase::get_SubtypeFieldIndex(int32_t* index) {
  RETURN_IF_FAILED(Answer(index, int32_t{-1}));
  return S_FALSE;
}
HRESULT InMemoryClassBase::get_SubtypeName(int32_t, BSTR* name) { return NotImplemented(name); }
HRESULT InMemoryClassBase::get_Subtypes(IEnumSubtype** subtypes) {
  return NotImplemented(subtypes);
}
HRESULT InMemoryClassBase::AddSubtype(int32_t, TextView) { return E_NOTIMPL; }
HRESULT InMemoryClassBase::DeleteSubtype(int32_t) { return E_NOTIMPL; }

// ---- schema locks

HRESULT InMemoryClassBase::ChangeSchemaLock(qeltSchemaLock lock) {
  // The lock is noted and nothing more: GetCurrentSchemaLocks answers an empty list whatever has
  // been set here.
  schemaLock_ = lock;
  return S_OK;
}

HRESULT InMemoryClassBase::GetCurrentSchemaLocks(IEnumSchemaLockInfo** locks) {
  return Answer(locks, MakeObject<EmptyEnum<IEnumSchemaLockInfo, ISchemaLockInfo>>());
}

// The schema edits that a class in memory does not make.
HRESULT InMemoryClassBase::RegisterAsObjectClass(TextView, TextView, int32_t* classId) {
  return NotImplemented(classId);
}
HRESULT InMemoryClassBase::AlterModelName(TextView) { return E_NOTIMPL; }
HRESULT InMemoryClassBase::AlterFieldModelName(TextView, TextView) { return E_NOTIMPL; }
HRESULT InMemoryClassBase::AlterDefaultValue(TextView, const VARIANT&) { return E_NOTIMPL; }
HRESULT InMemoryClassBase::AlterDomain(TextView, IDomain* domain) {
  return domain ? E_NOTIMPL : E_POINTER;
}
HRESULT InMemoryClassBase::AddGlobalID(TextView) { return E_NOTIMPL; }
HRESULT InMemoryClassBase::DeleteGlobalID() { return E_NOTIMPL; }
HRESULT InMemoryClassBase::put_CreatorFieldName(TextView) { return E_NOTIMPL; }
HRESULT InMemoryClassBase::put_CreatedAtFieldName(TextView) { return E_NOTIMPL; }
HRESULT InMemoryClassBase::put_EditorFieldName(TextView) { return E_NOTIMPL; }
HRESULT InMemoryClassBase::put_EditedAtFieldName(TextView) { return E_NOTIMPL; }
HRESULT InMemoryClassBase::put_IsTimeInUTC(VARIANT_BOOL) { return E_NOTIMPL; }

}  // namespace morvath
