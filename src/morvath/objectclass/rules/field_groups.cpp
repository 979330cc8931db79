/*
 * Keeps a class's field groups in step across three places: the list in memory, the catalog
 * definition and the contingent values that follow the groups' fields. Loading rebuilds the list
 * from the definition, and storing writes the list's stored form back into it. Changes to an
 * existing group run as a callback inside one shared routine, which snapshots, changes, stores and
 * commits in that order. Adding a group has its own path, since it checks the name and fields
 * first and touches no contingent values.
 */
#include "morvath/objectclass/rules/field_groups.h"

#include "morvath/core/values/cloning.h"
#include "morvath/core/values/for_each.h"
#include "morvath/core/values/getters.h"
#include "morvath/core/values/lists.h"
#include "morvath/model/class_ids/schema.h"
#include "morvath/model/data_elements/field_descriptions.h"
#include "morvath/model/data_elements/table_elements.h"
#include "morvath/model/errors/fields.h"
#include "morvath/model/workspace/sql_syntax.h"
#include "morvath/model/workspace/workspace_services.h"
#include "morvath/objectclass/rules/contingent_values.h"
#include "morvath/objectclass/rules/rules_rollback.h"
#include "morvath/objectclass/schema/schema_edit.h"
#include "morvath/platform/com/class_registry.h"

namespace morvath {
namespace {

// Builds an editable group from its stored description. The fields are added in stored order,
// which matters because contingent values are told of field changes by position.
HRESULT MakeFieldGroup(IGPFieldGroup& stored, IFieldGroupEdit** group) {
  RETURN_IF_FAILED(CreateObject(kFieldGroupClass, group));
  RETURN_IF_FAILED((*group)->put_Name(NameOf(&stored)));
  RETURN_IF_FAILED((*group)->put_IsEditingRestricted(
      ValueOf(&stored, &IGPFieldGroup::get_IsEditingRestrictive)));
  std::vector<String> names;
  RETURN_IF_FAILED(ReadAll(ObjectOf(&stored, &IGPFieldGroup::get_FieldNames), names));
  for (const String& name : names) RETURN_IF_FAILED((*group)->AddField(name));
  return S_OK;
}

/// Changes a group and the contingent values that follow its fields, and stores both. S_FALSE tells
/// that the change is part of the caller's transaction.
template <class Change>
HRESULT EditGroups(FdbClass& table, Change change) {
  ClassContingentValues& contingent = table.ContingentValues();
  IDEKivTable2Ptr definition;
  RETURN_IF_FAILED(GetDefinitionPart(table, &definition));
  if (!contingent.groups) return E_UNEXPECTED;
  // The values must be loaded before the snapshot and the change, so that the snapshot holds them
  // and the callback has a set to adjust.
  RETURN_IF_FAILED(contingent.ReadContingentValues());

  KeepRulesUntilRollback(table);
  ContingentValuesSnapshot before = contingent.Snapshot();
  SchemaEdit edit(table);
  // What could not be stored must not reach storage with the next edit.
  edit.OnFailure([&contingent, &before] { contingent.Restore(before); });
  RETURN_IF_FAILED(change(*contingent.groups, *contingent.values));
  RETURN_IF_FAILED(StoreFieldGroupsInDefinition(table));
  // The result is kept because S_FALSE passes the failure check, yet has to reach the caller once
  // everything is stored.
  const HRESULT started = edit.StartTransaction();
  RETURN_IF_FAILED(started);
  // The catalog item and the contingent values are written in the same transaction, so that groups
  // and values are committed together.
  RETURN_IF_FAILED(table.UpdatePersistedCatalogItem());
  RETURN_IF_FAILED(contingent.WriteContingentValues());
  RETURN_IF_FAILED(edit.Commit());
  return started;
}

// A group that does not offer the editing interface gives E_INVALIDARG. On success the caller owns
// the reference, which Detach hands over.
HRESULT FindGroupToEdit(IFieldGroupList& groups, TextView name, IFieldGroupEdit** group) {
  IFieldGroupPtr found;
  RETURN_IF_FAILED(groups.Find(name, &found));
  *group = IFieldGroupEditPtr(found).Detach();
  return *group ? S_OK : E_INVALIDARG;
}

}  // namespace

HRESULT CacheFieldGroupsFromDataElement(FdbClass& table) {
  const IFieldGroupListPtr& groups = table.ContingentValues().groups;
  const IDEKivTable2Ptr definition(table.Identity().catalogDefinition);
  if (!definition || !groups) return S_FALSE;
  // The list is emptied only once a definition is known to exist; on S_FALSE it keeps what it
  // held. Without this step, a second load would add the groups again to those already there.
  RETURN_IF_FAILED(groups->RemoveAll());
  const IArrayPtr descriptions = ObjectOf(definition, &IDEKivTable2::get_FieldGroups);
  return ForEachElement<IUnknown>(descriptions, [&](IUnknown* element) {
    const IGPFieldGroupPtr stored(element);
    if (!stored) return E_INVALIDARG;
    IFieldGroupEditPtr group;
    RETURN_IF_FAILED(MakeFieldGroup(*stored, &group));
    return groups->Add(group);
  });
}

HRESULT StoreFieldGroupsInDefinition(FdbClass& table) {
  const IFieldGroupListPtr& groups = table.ContingentValues().groups;
  IDEKivTable2Ptr definition;
  RETURN_IF_FAILED(GetDefinitionPart(table, &definition));
  IArrayPtr stored;
  RETURN_IF_FAILED(groups ? groups->get_StoredForm(&stored) : E_UNEXPECTED);
  return definition->putref_FieldGroups(stored);
}

// The list is renamed first because the definition is then rewritten from it. If the rename fails,
// the definition is left alone.
HRESULT RenameFieldInFieldGroups(FdbClass& table, TextView oldName, TextView newName) {
  const IFieldGroupListPtr& groups = table.ContingentValues().groups;
  RETURN_IF_FAILED(groups ? groups->RenameField(oldName, newName) : E_UNEXPECTED);
  return StoreFieldGroupsInDefinition(table);
}

HRESULT IsFieldInTable(FdbClass& table, TextView name) {
  if (name.empty()) return E_INVALIDARG;
  // A missing field is recognised by the index -1 after a successful search, and gives S_FALSE
  // rather than an error.
  int32_t index = -1;
  RETURN_IF_FAILED(table.FindField(name, &index));
  return index != -1 ? S_OK : S_FALSE;
}

// Stops at the first name that is not found and passes its result on: S_FALSE for an unknown
// field, an error for an empty name or a failed search. A group without fields passes.
HRESULT AreAllFieldsValid(FdbClass& table, IFieldGroup& group) {
  int32_t count = 0;
  RETURN_IF_FAILED(group.get_FieldCount(&count));
  for (int32_t position = 0; position < count; ++position) {
    BString name;
    RETURN_IF_FAILED(group.get_FieldName(position, &name));
    if (const HRESULT found = IsFieldInTable(table, name); found != S_OK) return found;
  }
  return S_OK;
}

// Blanks are judged by place: "Road Type" may pass, while " Road" fails the test of the first
// character and "Road " fails at once. An empty name is refused too, and the check on emptiness
// must precede the call to front().
HRESULT ValidateNameWithSqlSyntax(FdbClass& table, TextView name) {
  if (name.ends_with(u' ')) return kErrorInvalidName;
  ISQLSyntaxPtr syntax;
  table.GetWorkspaceAs(&syntax);
  if (!syntax) return E_NOINTERFACE;

  // A blank is allowed inside a name, and only there.
  String invalid = TextOf(syntax, &ISQLSyntax::GetInvalidCharacters);
  if (const size_t blank = invalid.find(u' '); blank != invalid.npos) invalid.erase(blank, 1);
  const String invalidAtStart = TextOf(syntax, &ISQLSyntax::GetInvalidStartingCharacters) + u" ";
  const bool isValid = !name.empty() && invalidAtStart.find(name.front()) == String::npos &&
                       name.find_first_of(invalid) == name.npos;
  return isValid ? S_OK : kErrorInvalidName;
}

HRESULT FdbClass::FindFieldGroup(TextView name, IFieldGroup** group) {
  RETURN_IF_FAILED(ClearOut(group));
  if (name.empty()) return E_INVALIDARG;
  const IFieldGroupListPtr& groups = contingentValues_->groups;
  return groups ? groups->Find(name, group) : E_UNEXPECTED;
}

HRESULT FdbClass::get_FieldGroups(IEnumFieldGroup** groups) {
  RETURN_IF_FAILED(ClearOut(groups));
  const IFieldGroupListPtr& list = contingentValues_->groups;
  return list ? list->get_FieldGroups(groups) : E_UNEXPECTED;
}

HRESULT FdbClass::AddFieldGroup(IFieldGroup* group) {
  if (!group) return E_INVALIDARG;
  IWorkspaceContingentValuesPtr workspace;
  RETURN_IF_FAILED(GetWorkspaceAs(&workspace));
  // Stays false when the workspace lacks the interface, so such a workspace is refused as not
  // supporting groups.
  VARIANT_BOOL supported = VARIANT_FALSE;
  if (workspace) RETURN_IF_FAILED(workspace->get_SupportsContingentValues(&supported));
  if (!supported || !contingentValues_->groups) return kErrorNotSupported;
  const String name = NameOf(group);
  if (name.empty()) return E_INVALIDARG;
  RETURN_IF_FAILED(ValidateNameWithSqlSyntax(*this, name));
  const HRESULT fieldsValid = AreAllFieldsValid(*this, *group);
  // S_FALSE is a success code, so it must be turned into an error here, or the caller would
  // believe that the group had been added.
  if (fieldsValid != S_OK) return FAILED(fieldsValid) ? fieldsValid : kErrorFieldNotFound;
  IDEKivTable2Ptr definition;
  RETURN_IF_FAILED(GetDefinitionPart(*this, &definition));

  IFieldGroupPtr copy;
  // The list receives a copy, so the caller's own object is not the one that the class keeps.
  RETURN_IF_FAILED(CloneObject(group, &copy));
  KeepRulesUntilRollback(*this);
  RETURN_IF_FAILED(contingentValues_->groups->Add(copy));
  SchemaEdit edit(*this);
  // Registered only after Add has succeeded. A group that Add refuses is therefore not removed by
  // name, which could otherwise hit one already in the list.
  edit.OnFailure([this, name] { contingentValues_->groups->Remove(name); });
  RETURN_IF_FAILED(StoreFieldGroupsInDefinition(*this));
  return edit.PersistAndCommit();
}

HRESULT FdbClass::AddFieldToFieldGroup(TextView groupName, TextView fieldName, int32_t position) {
  if (groupName.empty()) return E_INVALIDARG;
  const HRESULT found = IsFieldInTable(*this, fieldName);
  if (found != S_OK) return FAILED(found) ? found : kErrorFieldNotFound;

  return EditGroups(*this, [&](IFieldGroupList& groups, IContingentValueSet& values) {
    IFieldGroupEditPtr group;
    RETURN_IF_FAILED(FindGroupToEdit(groups, groupName, &group));
    // The position -1 means the end. In a group of three fields, at positions 0 to 2, it becomes
    // 3, and the contingent values below are then told the real position instead of -1.
    if (position == -1) RETURN_IF_FAILED(group->get_FieldCount(&position));
    RETURN_IF_FAILED(group->InsertField(position, fieldName));
    values.OnFieldInserted(groupName, position);
    return S_OK;
  });
}

HRESULT FdbClass::RemoveFieldFromFieldGroup(TextView groupName, TextView fieldName) {
  if (groupName.empty() || fieldName.empty()) return E_INVALIDARG;
  return EditGroups(*this, [&](IFieldGroupList& groups, IContingentValueSet& values) {
    IFieldGroupEditPtr group;
    RETURN_IF_FAILED(FindGroupToEdit(groups, groupName, &group));
    int32_t position = -1;
    // The position has to be looked up before the removal, because the contingent values need it
    // afterwards, when the group no longer knows the name.
    RETURN_IF_FAILED(group->FindField(fieldName, &position));
    RETURN_IF_FAILED(group->RemoveField(position));
    values.OnFieldRemoved(groupName, position);
    return S_OK;
  });
}

HRESULT FdbClass::DeleteFieldGroup(TextView groupName) {
  if (groupName.empty()) return E_INVALIDARG;
  return EditGroups(*this, [&](IFieldGroupList& groups, IContingentValueSet& values) {
    // The values are told only after the removal has succeeded.
    RETURN_IF_FAILED(groups.Remove(groupName));
    values.OnGroupDeleted(groupName);
    return S_OK;
  });
}

}  // namespace morvath
