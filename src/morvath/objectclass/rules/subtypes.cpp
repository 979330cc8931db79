// The subtype field of a class, its list of subtypes and the readers of both.

#include "morvath/objectclass/rules/subtypes.h"

#include <algorithm>

#include "morvath/catalog/per_kind/system_table.h"
#include "morvath/core/errors/chain_error.h"
#include "morvath/core/fields/field_access.h"
#include "morvath/core/values/for_each.h"
#include "morvath/core/values/getters.h"
#include "morvath/core/workspaces/workspace_kinds.h"
#include "morvath/model/class_ids/schema.h"
#include "morvath/model/classes/subtypes.h"
#include "morvath/model/data_elements/field_descriptions.h"
#include "morvath/model/data_elements/table_elements.h"
#include "morvath/model/errors/catalog.h"
#include "morvath/model/errors/object_classes.h"
#include "morvath/model/workspace/workspace.h"
#include "morvath/objectclass/fdb_class.h"
#include "morvath/objectclass/opening/field_cache.h"
#include "morvath/objectclass/rules/default_values.h"
#include "morvath/objectclass/rules/rules_rollback.h"
#include "morvath/objectclass/schema/schema_edit.h"
#include "morvath/platform/com/class_registry.h"

namespace morvath {

// ---- The list

HRESULT Subtypes::Load() {
  // Callers may call this freely, since a loaded list is not read again. Without a subtype field
  // the flag stays false, so the list is still read once a field has been set.
  if (loaded || !owner_.Fields().subtype.Exists()) return S_OK;
  IFeatureWorkspacePtr workspace;
  RETURN_IF_FAILED(owner_.GetWorkspaceAs(&workspace));
  return InstantiateSubtypes(workspace);
}

// Reads the list from the catalog definition or from the system table, depending on the workspace.
// Unlike Load it does not look at the loaded flag, so calling it reads again.
HRESULT Subtypes::InstantiateSubtypes(IFeatureWorkspace* workspace) {
  if (KivCatalogUtil::IsCatalogSchema(workspace)) return InstantiateSubtypesEx(workspace);
  const IWorkspacePtr plain(workspace);
  if (!Supports<ISQLSyntax>(plain) || !Supports<IWorkspaceSchemaImpl>(plain)) return E_NOINTERFACE;

  // The rows are appended one by one, so the old ones must go first.
  list.clear();
  SystemTable subtypes(plain, c_tnSubtypes);
  const HRESULT result = subtypes.Select(
      {.columns = {subtypes.Column(c_fnSubtypesID), subtypes.Column(c_fnSubtypesSubtypeCode),
                   subtypes.Column(c_fnSubtypesSubtypeName)},
       .where = SqlEquals(subtypes.Column(c_fnSubtypesClassID), owner_.Identity().objectClassId)},
      [&](const SystemRow& row) {
        list.push_back(
            {String(row.Text(c_fnSubtypesSubtypeName)), row.Int(c_fnSubtypesSubtypeCode)});
      });
  // What was read before a failure would be read again, and listed twice.
  if (FAILED(result)) {
    list.clear();
    return result;
  }
  // Set only after a complete read; after a failure the next Load tries again.
  loaded = true;
  return S_OK;
}

// Reads from the definition the class already holds, so the workspace is not needed.
HRESULT Subtypes::InstantiateSubtypesEx(IFeatureWorkspace*) {
  const IDEKivTablePtr definition(owner_.Identity().catalogDefinition);
  if (!definition) return FdaCoreUtil::ChainError(kErrorItemDefinitionUnreadable, IWorkspace2::kId);
  std::vector<SubtypeRecord> read;
  RETURN_IF_FAILED(ForEachElement<IGPSubtype>(
      ObjectOf(definition, &IDEKivTable::get_Subtypes), [&](IGPSubtype* subtype) {
        read.push_back({TextOf(subtype, &IGPSubtype::get_SubtypeName),
                        ValueOf(subtype, &IGPSubtype::get_SubtypeCode)});
      }));
  // The records are gathered aside and moved in at the end. A failure halfway leaves the list as
  // it was, whereas the system table path leaves it empty.
  list = std::move(read);
  loaded = true;
  return S_OK;
}

HRESULT Subtypes::SubtypeExists(int32_t code, VARIANT_BOOL* exists) {
  RETURN_IF_FAILED(Answer(exists, false));
  RETURN_IF_FAILED(Load());
  // A class without a subtype field counts as one single subtype with code 0. Code 0 gives true
  // with S_OK; code 5 gives false with S_FALSE.
  if (!owner_.Fields().subtype.Exists()) {
    *exists = ToVariantBool(code == 0);
    return code == 0 ? S_OK : S_FALSE;
  }
  *exists = ToVariantBool(Find(code) != nullptr);
  return S_OK;
}

// Without a subtype field every code passes, even 5, which SubtypeExists would deny. With one, an
// unknown code gives E_INVALIDARG, and a failed read gives its own error.
HRESULT Subtypes::CheckCode(int32_t code) {
  if (!owner_.Fields().subtype.Exists()) return S_OK;
  VARIANT_BOOL exists = VARIANT_FALSE;
  RETURN_IF_FAILED(SubtypeExists(code, &exists));
  return exists ? S_OK : E_INVALIDARG;
}

void Subtypes::ReleaseSubtypes() {
  list.clear();
  // The flag has to fall with the list, or Load would take the empty list for a class without
  // subtypes.
  loaded = false;
}

// Does not load, so callers call Load first. The pointer leads into the list and holds only until
// the list is next changed.
const SubtypeRecord* Subtypes::Find(int32_t code) const {
  const auto found = std::ranges::find(list, code, &SubtypeRecord::code);
  return found == list.end() ? nullptr : &*found;
}

// Changes the list in memory alone; DeleteSubtype has dealt with storage by then.
HRESULT Subtypes::Remove(int32_t code) {
  const auto found = std::ranges::find(list, code, &SubtypeRecord::code);
  if (found == list.end()) return S_FALSE;
  list.erase(found);
  return S_OK;
}

// ---- ISubtypes and ISubtypesImpl

HRESULT FdbClass::get_HasSubtype(VARIANT_BOOL* hasSubtype) {
  RETURN_IF_FAILED(Answer(hasSubtype, fields_->subtype.Exists()));
  // The answer depends on the field and not on the list: a class whose subtype field is set but
  // which has no subtypes yet still answers true.
  return *hasSubtype ? S_OK : S_FALSE;
}

HRESULT FdbClass::get_SubtypeFieldName(BSTR* name) {
  if (!name) return E_POINTER;
  return fields_->subtype.name.empty() ? S_FALSE : Answer(name, fields_->subtype.name);
}

HRESULT FdbClass::get_SubtypeFieldIndex(int32_t* index) {
  RETURN_IF_FAILED(Answer(index, fields_->subtype.index));
  return *index != -1 ? S_OK : S_FALSE;
}

HRESULT FdbClass::get_SubtypeCount(int32_t* count) {
  // The count stays -1 when the list cannot be read.
  RETURN_IF_FAILED(Answer(count, -1));
  RETURN_IF_FAILED(subtypes_->Load());
  if (!fields_->subtype.Exists()) {
    *count = 1;
    // The class itself counts as its one subtype, and S_FALSE marks that. A class with a subtype
    // field and an empty list gives 0 with S_OK instead.
    return S_FALSE;
  }
  *count = static_cast<int32_t>(subtypes_->list.size());
  return S_OK;
}

HRESULT FdbClass::get_SubtypeName(int32_t code, BSTR* name) {
  RETURN_IF_FAILED(ClearOut(name));
  RETURN_IF_FAILED(subtypes_->Load());
  if (!fields_->subtype.Exists()) {
    // Without a subtype field the class's own name is given, whatever the code.
    RETURN_IF_FAILED(Answer(name, identity_.name));
    return S_FALSE;
  }
  const SubtypeRecord* subtype = subtypes_->Find(code);
  return subtype ? Answer(name, subtype->name) : Refuse(kErrorSubtypeNotFound, ISubtypes::kId);
}

// Codes 0, 3 and 7 give 7 and true; codes 2 and 5 give 5 and false. With no subtypes to compare,
// the default subtype code takes the place of the highest.
HRESULT FdbClass::GetSubtypeInfo(int32_t* highestCode, VARIANT_BOOL* hasZero) {
  if (!highestCode || !hasZero) return E_POINTER;
  RETURN_IF_FAILED(subtypes_->Load());
  const std::vector<SubtypeRecord>& list = subtypes_->list;
  if (!fields_->subtype.Exists() || list.empty()) {
    *hasZero = VARIANT_FALSE;
    return get_DefaultSubtypeCode(highestCode);
  }
  *highestCode = std::ranges::max(list, {}, &SubtypeRecord::code).code;
  *hasZero = ToVariantBool(subtypes_->Find(0) != nullptr);
  return S_OK;
}

HRESULT FdbClass::get_Subtypes(IEnumSubtype** subtypes) {
  RETURN_IF_FAILED(ClearOut(subtypes));
  RETURN_IF_FAILED(subtypes_->Load());
  IEnumSubtypeEditPtr list;
  RETURN_IF_FAILED(CreateObject(kSubtypeEnumeratorClass, &list));
  if (!fields_->subtype.Exists()) {
    // One entry, code 0 under the class's name, matches the count of 1 that get_SubtypeCount gives
    // in this case.
    RETURN_IF_FAILED(list->Add(0, identity_.name));
    RETURN_IF_FAILED(Answer(subtypes, IEnumSubtypePtr(list)));
    return *subtypes ? S_FALSE : E_NOINTERFACE;
  }
  for (const SubtypeRecord& subtype : subtypes_->list) {
    RETURN_IF_FAILED(list->Add(subtype.code, subtype.name));
  }
  RETURN_IF_FAILED(Answer(subtypes, IEnumSubtypePtr(list)));
  return *subtypes ? S_OK : E_NOINTERFACE;
}

// Stricter than SubtypeExists: without a subtype field no code is valid, not even 0.
HRESULT FdbClass::IsValidSubtype(int32_t code, VARIANT_BOOL* valid) {
  RETURN_IF_FAILED(Answer(valid, false));
  RETURN_IF_FAILED(subtypes_->Load());
  *valid = ToVariantBool(fields_->subtype.Exists() && subtypes_->Find(code));
  return S_OK;
}

// Sets the subtype field, or takes it away when the name is empty. Taking it away deletes the
// subtypes first, all within one transaction.
HRESULT FdbClass::put_SubtypeFieldName(TextView name) {
  KeepRulesUntilRollback(*this);
  SchemaEdit edit(*this);
  RETURN_IF_FAILED(edit.StartTransaction());

  int32_t index = -1;
  if (name.empty()) {
    // The deletions below change what the class holds of its subtypes, their defaults and their
    // rules; when the edit fails, storage gets them back and so must the readers.
    edit.OnFailure([this] {
      subtypes_->ReleaseSubtypes();
      defaultValues_->ReleaseDefaultValues();
      ResetValidationRules();
    });
    RETURN_IF_FAILED(subtypes_->Load());
    std::vector<int32_t> codes;
    // The codes are copied because DeleteSubtype erases from the list, which would invalidate a
    // loop running over it.
    for (const SubtypeRecord& subtype : subtypes_->list) codes.push_back(subtype.code);
    // Must run while the subtype field is still set: DeleteSubtype does nothing without one and
    // answers S_FALSE, which would pass here as success.
    for (const int32_t code : codes) RETURN_IF_FAILED(DeleteSubtype(code));
    ResetValidationRules();
    edit.Remember(defaultValues_->loaded) = false;
  } else {
    // To move to another field, the present one must first be taken away with an empty name.
    if (fields_->subtype.Exists()) return Refuse(kErrorSubtypeFieldAlreadySet, ISubtypes::kId);
    const HRESULT found = FindField(name, &index);
    if (FAILED(found) || index == -1) return E_INVALIDARG;
    const qeltFieldType type = TypeOf(FieldAt(fields_->all, index));
    if (type != qeltFieldTypeSmallInteger && type != qeltFieldTypeInteger &&
        type != qeltFieldTypeBigInteger) {
      return E_INVALIDARG;
    }
    // Until now the class stood for its single subtype 0; the rules kept under that code go before
    // real codes take over.
    RETURN_IF_FAILED(DeleteRulesBySubtype(0));
  }
  // With an empty name the index is still -1, which get_SubtypeFieldIndex reports as no subtype
  // field.
  edit.Remember(fields_->subtype.index) = index;

  IWorkspacePtr workspace;
  RETURN_IF_FAILED(get_Workspace(&workspace));
  if (!Supports<ISQLSyntax>(workspace) || !Supports<IWorkspaceSchemaImpl>(workspace)) {
    return E_NOINTERFACE;
  }
  if (UsesItemCatalog()) {
    IDEKivTablePtr definition;
    RETURN_IF_FAILED(GetDefinitionPart(*this, &definition));
    RETURN_IF_FAILED(definition->put_SubtypeFieldName(name));
    RETURN_IF_FAILED(UpdatePersistedCatalogItem());
  } else {
    SystemTable classes(workspace, c_tnObjectClasses);
    // A cleared field is stored as null and not as an empty string.
    const Variant value = name.empty() ? Variant::Null() : Variant(name);
    RETURN_IF_FAILED(
        classes.Update({{c_fnObjectClassesSubtypeField, value}},
                       SqlEquals(classes.Column(c_fnObjectClassesID), identity_.objectClassId)));
  }
  edit.Remember(fields_->subtype.name) = String(name);
  RETURN_IF_FAILED(edit.Commit());
  // Listeners are told after the commit, when the change is stored.
  BroadcastModified();
  return S_OK;
}

}  // namespace morvath
