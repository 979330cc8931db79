// The contingent values of a class: one set, kept in the item catalog under the class's name.

#include "morvath/objectclass/rules/contingent_values.h"

#include "morvath/catalog/items/catalog_access.h"
#include "morvath/core/errors/chain_error.h"
#include "morvath/core/guards/transactions.h"
#include "morvath/core/values/cloning.h"
#include "morvath/core/values/for_each.h"
#include "morvath/core/values/getters.h"
#include "morvath/core/workspaces/workspace_kinds.h"
#include "morvath/model/catalog/catalog_workspace.h"
#include "morvath/model/class_ids/schema.h"
#include "morvath/model/class_ids/serialization.h"
#include "morvath/model/errors/general.h"
#include "morvath/model/streams/blob_stream.h"
#include "morvath/model/values/collections.h"
#include "morvath/model/values/enum_bstr.h"
#include "morvath/model/values/value_arrays.h"
#include "morvath/model/workspace/transactions.h"
#include "morvath/model/workspace/workspace_services.h"
#include "morvath/objectclass/fdb_class.h"
#include "morvath/objectclass/rules/field_groups.h"
#include "morvath/objectclass/rules/rules_rollback.h"
#include "morvath/objectclass/schema/schema_edit.h"
#include "morvath/platform/com/class_registry.h"

namespace morvath {
namespace {

constexpr TextView kRequiresCatalog = u"Contingent values requires 10.x Vornast.";

/// Null, with S_OK, for a workspace that keeps no item catalog.
HRESULT CatalogOf(IWorkspace* workspace, ICatalogQuery** query) {
  *query = nullptr;
  // Both tests must pass. Failing either one is a normal answer, not an error, so callers have to
  // check the query for null as well as the result.
  if (!KivCatalogUtil::IsCatalogSchema(workspace) ||
      !Supports<IWorkspaceCatalogManagerImpl>(workspace)) {
    return S_OK;
  }
  ICatalogDatasetPtr catalog;
  // From here on a failure is passed up, which keeps "has no catalog" apart from "has one that
  // could not be reached".
  RETURN_IF_FAILED(KivCatalogUtil::GetCatalogIfAny(workspace, &catalog));
  *query = ICatalogQueryPtr(catalog).Detach();
  return S_OK;
}

}  // namespace

ClassContingentValues::ClassContingentValues(FdbClass& owner)
    : groups(CreateObject<IFieldGroupList>(kFieldGroupsClass)), owner_(owner) {}

HRESULT ClassContingentValues::SupportsContingentValues(VARIANT_BOOL* supported) {
  // The answer starts as false, so a workspace that doesn't offer the interface counts as not
  // supporting the values, with S_OK.
  RETURN_IF_FAILED(Answer(supported, false));
  IWorkspaceContingentValuesPtr workspace;
  RETURN_IF_FAILED(owner_.GetWorkspaceAs(&workspace));
  return workspace ? workspace->get_SupportsContingentValues(supported) : S_OK;
}

// Loads the set on first use and keeps it for later calls. The field is assigned only once a load
// has succeeded, so after a failure it stays null and the next call tries again.
HRESULT ClassContingentValues::ReadContingentValues() {
  if (values) return S_OK;
  IContingentValueSetPtr read;
  RETURN_IF_FAILED(CreateObject(kContingentValueSetClass, &read));
  // A class with a negative id gets an empty set without the catalog being asked.
  if (owner_.Identity().objectClassId < 0) {
    values = read;
    return S_OK;
  }
  IWorkspacePtr workspace;
  RETURN_IF_FAILED(owner_.get_Workspace(&workspace));
  // A workspace without a catalog has no values; one whose catalog can't be had may have some,
  // and an empty set would be written over them.
  ICatalogQueryPtr query;
  RETURN_IF_FAILED(CatalogOf(workspace, &query));
  if (!query) {
    values = read;
    return S_OK;
  }
  IUnknownPtr stream;
  RETURN_IF_FAILED(query->GetContingentValues(owner_.Identity().name, &stream));
  // No stream under the class's name means nothing was stored, and the new set stays empty.
  if (stream) RETURN_IF_FAILED(read->LoadFromStream(stream));
  values = read;
  return S_OK;
}

// Stores the whole held set under the class's name, so the set must have been read or assigned
// beforehand; with none held the call fails rather than storing nothing.
HRESULT ClassContingentValues::WriteContingentValues() {
  if (!values) return E_UNEXPECTED;
  VARIANT_BOOL supported = VARIANT_FALSE;
  RETURN_IF_FAILED(SupportsContingentValues(&supported));
  if (!supported) {
    VARIANT_BOOL empty = VARIANT_FALSE;
    // Having nothing to store is no failure where the values aren't supported; only a set with
    // content is refused.
    RETURN_IF_FAILED(values->get_IsEmpty(&empty));
    return empty ? S_OK : FdaCoreUtil::ChainError(kErrorNotSupported, IContingentValues::kId);
  }
  IWorkspacePtr workspace;
  RETURN_IF_FAILED(owner_.get_Workspace(&workspace));
  ICatalogQueryPtr query;
  RETURN_IF_FAILED(CatalogOf(workspace, &query));
  // Unlike the branch above, this one refuses an empty set too, because the workspace claimed
  // support but yields no catalog to write to.
  if (!query) {
    return FdaCoreUtil::ChainError(kErrorNotSupported, IContingentValues::kId, kRequiresCatalog);
  }
  IMemoryBlobStreamPtr stream;
  RETURN_IF_FAILED(CreateObject(kMemoryBlobStreamClass, &stream));
  RETURN_IF_FAILED(values->SaveToStream(stream));
  return query->SetContingentValues(owner_.Identity().name, stream);
}

// Edits change the held set in place, so keeping the pointer alone would not undo them. The
// content is therefore saved too, in two forms: a collection and a serialized stream.
ContingentValuesSnapshot ClassContingentValues::Snapshot() const {
  ContingentValuesSnapshot snapshot;
  snapshot.values = values;
  if (values) {
    values->WriteToCollection(kContingentValueVectorCollection, &snapshot.list);
    if (FAILED(CreateObject(kMemoryBlobStreamClass, &snapshot.copies)) ||
        FAILED(values->SaveToStream(snapshot.copies))) {
      // A partly written stream must not be loaded later. Without it, Restore falls back to the
      // collection.
      snapshot.copies.Reset();
    }
  }
  if (groups) {
    ForEach(ObjectOf(groups, &IFieldGroupList::get_FieldGroups), [&](IFieldGroup* group) {
      IFieldGroupPtr copy;
      // If a group can't be cloned, the group itself is kept, so that it isn't missing from the
      // list when Restore rebuilds it.
      if (FAILED(CloneObject(group, &copy)) || !copy) copy = group;
      snapshot.groups.push_back(std::move(copy));
    });
  }
  return snapshot;
}

// Puts back the same set object first and then its content, from the stream if that loads and
// otherwise from the collection. If no set was held at the time of the snapshot, the field becomes
// null again and the next read goes to the catalog.
void ClassContingentValues::Restore(ContingentValuesSnapshot& snapshot) {
  values = snapshot.values;
  const bool fromCopies =
      values && snapshot.copies && SUCCEEDED(values->LoadFromStream(snapshot.copies));
  if (values && !fromCopies) {
    values->ReadFromCollection(kContingentValueVectorCollection, &snapshot.list);
  }
  if (!groups) return;
  groups->RemoveAll();
  for (const IFieldGroupPtr& group : snapshot.groups) groups->Add(group);
}

// ---- IContingentValues and IContingentValuesEdit

HRESULT FdbClass::get_ContingentValues(IEnumContingentValue** values) {
  RETURN_IF_FAILED(ClearOut(values));
  RETURN_IF_FAILED(contingentValues_->ReadContingentValues());
  return contingentValues_->values->get_ContingentValues(values);
}

// Applies additions, replacements and deletions to the held set and stores it once at the end.
// Either argument may be null and is then skipped.
HRESULT FdbClass::AlterContingentValues(ISet* values, ILongArray* deletedIds) {
  ClassContingentValues& contingent = *contingentValues_;
  // The full set has to be loaded first, since the write at the end replaces what is stored as a
  // whole.
  RETURN_IF_FAILED(contingent.ReadContingentValues());
  KeepRulesUntilRollback(*this);
  ContingentValuesSnapshot before = contingent.Snapshot();
  // Inside the lambda, RETURN_IF_FAILED leaves only the lambda, so every failure among these steps
  // still reaches the restore below.
  const auto change = [&]() -> HRESULT {
    IContingentValueSet& set = *contingent.values;
    if (values) {
      RETURN_IF_FAILED(values->Reset());
      RETURN_IF_FAILED(ForEach(values, [&](IUnknown* member) -> HRESULT {
        const IContingentValuePtr value(member);
        if (!value) return E_INVALIDARG;
        int32_t id = 0;
        RETURN_IF_FAILED(value->get_ID(&id));
        // A positive id names an existing value. For members with ids 0 and 7, the first is added
        // and the second replaces value 7.
        return id > 0 ? set.Replace(value) : set.Add(value);
      }));
    }
    // Deletions come after the other changes, so an id that appears in both arguments is replaced
    // and then deleted.
    if (deletedIds) {
      int32_t count = 0;
      RETURN_IF_FAILED(deletedIds->get_Count(&count));
      RETURN_IF_FAILED(ForEachIndex(count, [&](int32_t index) -> HRESULT {
        int32_t id = 0;
        RETURN_IF_FAILED(deletedIds->get_Element(index, &id));
        return set.Delete(id);
      }));
    }
    return contingent.WriteContingentValues();
  };
  const HRESULT result = change();
  // What could not be stored must not reach storage with the next edit.
  if (FAILED(result)) contingent.Restore(before);
  return result;
}

// Swaps a field group for its altered form and carries the change over to the contingent values
// that depend on it. The memory state is changed first, then the catalog item and the values are
// written within one transaction.
HRESULT FdbClass::FieldGroupAltered(TextView oldName, IFieldGroup* group) {
  if (!group) return E_INVALIDARG;
  ClassContingentValues& contingent = *contingentValues_;
  RETURN_IF_FAILED(contingent.ReadContingentValues());
  IFieldGroupPtr old;
  // The old group is fetched before Replace takes it out of the list, because its field names are
  // compared further down.
  RETURN_IF_FAILED(FindFieldGroup(oldName, &old));
  if (!old) return E_INVALIDARG;
  const String newName = NameOf(group);

  KeepRulesUntilRollback(*this);
  ContingentValuesSnapshot before = contingent.Snapshot();
  SchemaEdit edit(*this);
  // Registered ahead of the first change. The callback captures the snapshot by reference, which
  // works because `before` is declared earlier than `edit` and so is destroyed after it.
  edit.OnFailure([&contingent, &before] { contingent.Restore(before); });
  RETURN_IF_FAILED(contingent.groups->Replace(oldName, group));

  bool told = false;
  const IEnumBSTRPtr oldFields = ObjectOf(old, &IFieldGroup::get_FieldNames);
  const IEnumBSTRPtr newFields = ObjectOf(group, &IFieldGroup::get_FieldNames);
  std::vector<String> oldList, newList;
  RETURN_IF_FAILED(ForEach(oldFields, [&](TextView name) { oldList.emplace_back(name); }));
  RETURN_IF_FAILED(ForEach(newFields, [&](TextView name) { newList.emplace_back(name); }));
  // Order counts but case doesn't: A, B against a, b is no change, while A, B against B, A is one.
  const bool fieldsDiffer = !std::ranges::equal(
      oldList, newList, [](const String& a, const String& b) { return EqualsNoCase(a, b); });
  if (fieldsDiffer) {
    // The loops above ran both enumerators to their end, so they are rewound before the set reads
    // them.
    RETURN_IF_FAILED(oldFields->Reset());
    RETURN_IF_FAILED(newFields->Reset());
    // This comes before the rename below, while the set still knows the group by its old name.
    RETURN_IF_FAILED(contingent.values->OnFieldsChanged(oldName, oldFields, newFields));
    told = true;
  }
  // A change of case alone, such as Roads to ROADS, is not passed on to the values as a rename.
  if (CompareNoCase(oldName, newName) != 0) {
    RETURN_IF_FAILED(contingent.values->OnGroupRenamed(oldName, newName));
    told = true;
  }
  RETURN_IF_FAILED(StoreFieldGroupsInDefinition(*this));

  const HRESULT started = edit.StartTransaction();
  RETURN_IF_FAILED(started);
  RETURN_IF_FAILED(UpdatePersistedCatalogItem());
  // The values are written only if the set was told of a change; otherwise what is stored still
  // holds.
  if (told) RETURN_IF_FAILED(contingent.WriteContingentValues());
  RETURN_IF_FAILED(edit.Commit());
  // Returns the result of starting the transaction, so a success code other than S_OK reaches the
  // caller.
  return started;
}

// ---- IContingentValuesImpl

HRESULT FdbClass::ReadFromCollection(int32_t format, void* collection) {
  IContingentValueSetPtr fresh;
  RETURN_IF_FAILED(CreateObject(kContingentValueSetClass, &fresh));
  contingentValues_->values = fresh;
  return fresh->ReadFromCollection(format, collection);
}

HRESULT FdbClass::WriteToCollection(int32_t format, void* collection) {
  RETURN_IF_FAILED(contingentValues_->ReadContingentValues());
  return contingentValues_->values->WriteToCollection(format, collection);
}

HRESULT FdbClass::GetContingentValueSet(IContingentValueSet** values) {
  RETURN_IF_FAILED(ClearOut(values));
  RETURN_IF_FAILED(contingentValues_->ReadContingentValues());
  const IContingentValueSetPtr& held = contingentValues_->values;
  VARIANT_BOOL empty = VARIANT_FALSE;
  RETURN_IF_FAILED(held->get_IsEmpty(&empty));
  // An empty set is reported as null with S_OK, so callers must check the pointer too.
  return empty ? S_OK : Answer(values, held);
}

// Takes the given set as the class's whole set, without reading the stored one first.
HRESULT FdbClass::SetContingentValueSet(IContingentValueSet* values) {
  if (!values) return E_INVALIDARG;
  IContingentValueSetPtr& held = contingentValues_->values;
  const IContingentValueSetPtr before = held;
  // The assignment has to precede the write, because WriteContingentValues stores whatever set is
  // held.
  if (held != values) held = values;
  const HRESULT written = contingentValues_->WriteContingentValues();
  // A set that could not be stored must not reach storage with the next edit.
  if (FAILED(written)) held = before;
  return written;
}

}  // namespace morvath
