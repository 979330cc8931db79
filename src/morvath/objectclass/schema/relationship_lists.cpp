#include "morvath/objectclass/schema/relationship_lists.h"

#include <utility>

#include <algorithm>
#include <ranges>

#include "morvath/catalog/per_kind/relationships/relationship_listings.h"
#include "morvath/core/enumerators/simple_enumerator.h"
#include "morvath/core/values/getters.h"
#include "morvath/model/relationships/relationship_class_impl.h"
#include "morvath/model/versions/versioned_object.h"
#include "morvath/model/workspace/extension_events.h"
#include "morvath/model/workspace/feature_workspace.h"
#include "morvath/model/workspace/feature_workspace_impl.h"
#include "morvath/model/workspace/transactions.h"
#include "morvath/objectclass/fdb_class.h"
#include "morvath/objectclass/opening/capabilities.h"
#include "morvath/objectclass/schema/class_catalog.h"

namespace morvath {
namespace {

/// One that was deleted by itself stays in the lists of the classes that it related.
bool IsDeleted(const IRelationshipClassPtr& relationshipClass) {
  return FlagOf(IDatasetImplPtr(relationshipClass), &IDatasetImpl::get_IsDeleted);
}

/// A class opened from storage learns of its relationship classes after its capabilities were
/// worked out, so each one raises them as it comes.
HRESULT AppendLoaded(FdbClass& table, qeltRelRole role, IRelationshipClass* relationshipClass) {
  table.Relationships().Append(role, relationshipClass);
  return table.Capabilities().ModifyCapabilities(role, relationshipClass);
}

HRESULT LoadRelationshipClass(FdbClass& table, IFeatureWorkspace& workspace, TextView name,
                              int32_t originId, int32_t destinationId) {
  IRelationshipClassPtr opened;
  RETURN_IF_FAILED(workspace.OpenRelationshipClass(name, &opened));
  const int32_t id = table.Identity().objectClassId;
  if (id == originId) RETURN_IF_FAILED(AppendLoaded(table, qeltRelRoleOrigin, opened));
  if (id == destinationId) RETURN_IF_FAILED(AppendLoaded(table, qeltRelRoleDestination, opened));
  return S_OK;
}

HRESULT LoadRelationshipClassesEx(FdbClass& table, IFeatureWorkspace& workspace) {
  ClassCatalog catalog(table);
  RETURN_IF_FAILED(catalog.Open());
  CatalogItems items;
  RETURN_IF_FAILED(catalog.GetRelationshipClassItems(&items));
  for (const ICatalogItemPtr& item : items) {
    IRelationshipClassPtr opened;
    RETURN_IF_FAILED(workspace.OpenRelationshipClass(NameOf(item), &opened));
    const String origin =
        TextOf(IRelationshipClassImpl2Ptr(opened), &IRelationshipClassImpl2::get_OriginClassName);
    const bool isOrigin = EqualsNoCase(origin, table.Identity().name);
    RETURN_IF_FAILED(
        AppendLoaded(table, isOrigin ? qeltRelRoleOrigin : qeltRelRoleDestination, opened));
  }
  return S_OK;
}

HRESULT DeleteStorage(IRelationshipClass* relationshipClass, bool force) {
  if (force) {
    const IVersionedDatasetImplPtr dataset(relationshipClass);
    return dataset ? dataset->DeleteSelfEx(VARIANT_TRUE) : E_FAIL;
  }
  const IDatasetImplPtr dataset(relationshipClass);
  return dataset ? dataset->DeleteSelf() : E_FAIL;
}

// A relationship class made inside the caller's transaction goes with a rollback, and the class
// must then forget it, with what it required of the class's edits.
void ForgetRelationshipClassOnRollback(FdbClass& table, qeltRelRole role,
                                       IRelationshipClass* relationshipClass) {
  ITransactionRollbackImplPtr rollback;
  if (FAILED(table.GetWorkspaceAs(&rollback)) || !rollback) return;
  ClassCapabilities& capabilities = table.Capabilities();
  rollback->PutBackOnRollback(
      table.AsUnknown(),
      [&table, &capabilities, role, forgotten = IRelationshipClassPtr(relationshipClass),
       storeMethodRequired = capabilities.storeMethodRequired,
       editSessionRequired = capabilities.editSessionRequired] {
        table.Relationships().Remove(role, forgotten);
        capabilities.storeMethodRequired = storeMethodRequired;
        capabilities.editSessionRequired = editSessionRequired;
      });
}

}  // namespace

std::vector<IRelationshipClassPtr> RelationshipLists::Existing() const {
  std::vector<IRelationshipClassPtr> existing;
  for (const IRelationshipClassPtr& candidate : all_) {
    const auto isCandidate = [&](const auto& taken) { return IsSameObject(taken, candidate); };
    if (!IsDeleted(candidate) && std::ranges::none_of(existing, isCandidate)) {
      existing.push_back(candidate);
    }
  }
  return existing;
}

std::span<const IRelationshipClassPtr> RelationshipLists::InRole(qeltRelRole role) const {
  const std::span all(all_);
  if (role == qeltRelRoleOrigin) return all.first(originCount_);
  if (role == qeltRelRoleDestination) return all.subspan(originCount_);
  return role == qeltRelRoleAny ? all : all.first(0);
}

void RelationshipLists::Append(qeltRelRole role, IRelationshipClass* relationshipClass) {
  if (role == qeltRelRoleOrigin) all_.emplace(all_.begin() + originCount_++, relationshipClass);
  if (role == qeltRelRoleDestination) all_.emplace_back(relationshipClass);
}

void RelationshipLists::Remove(qeltRelRole role, IRelationshipClass* relationshipClass) {
  const bool isOrigin = role == qeltRelRoleOrigin;
  if (!isOrigin && role != qeltRelRoleDestination) return;
  const auto first = all_.begin() + (isOrigin ? 0 : originCount_);
  const auto last = isOrigin ? all_.begin() + originCount_ : all_.end();
  const auto found =
      std::find_if(std::make_reverse_iterator(last), std::make_reverse_iterator(first),
                   [&](const auto& held) { return IsSameObject(held, relationshipClass); });
  if (found == std::make_reverse_iterator(first)) return;

  const IRelationshipClassPtr removed = *found;
  all_.erase(std::next(found).base());
  if (isOrigin) --originCount_;
  if (const IRelationshipClassImplPtr other{removed}) {
    isOrigin ? other->UnregisterOriginClass() : other->UnregisterDestinationClass();
  }
}

void RelationshipLists::ReleaseRelationshipClasses() {
  const size_t originCount = std::exchange(originCount_, 0);
  const std::vector<IRelationshipClassPtr> released = std::exchange(all_, {});
  for (size_t i = 0; i < released.size(); ++i) {
    const IRelationshipClassImplPtr other(released[i]);
    if (!other) continue;
    i < originCount ? other->UnregisterOriginClass() : other->UnregisterDestinationClass();
  }
}

// Both ends forget, whatever the role that the class is listed in: a class related to itself
// holds both keys and may be listed as the origin only, and the lookups that follow are lazy.
void RelationshipLists::ForgetKeyPositions() const {
  for (const IRelationshipClassPtr& entry : all_) {
    const IRelationshipClassImplPtr other(entry);
    if (!other) continue;
    other->UnregisterOriginClass();
    other->UnregisterDestinationClass();
  }
}

void RelationshipLists::TakeBackOnRollback(FdbClass& table) {
  ITransactionRollbackImplPtr rollback;
  if (FAILED(table.GetWorkspaceAs(&rollback)) || !rollback) return;
  struct Entry {
    String name;
    const IUnknown* identity;  // compared, never reached through
  };
  std::vector<Entry> entries;
  for (const IRelationshipClassPtr& entry : all_) {
    entries.push_back({TextOf(IDatasetPtr(entry), &IDataset::get_Name), IdentityOf(entry)});
  }
  rollback->PutBackOnRollback(
      table.AsUnknown(), [this, &table, entries = std::move(entries), originCount = originCount_] {
        IFeatureWorkspaceImplPtr registry;
        if (FAILED(table.GetWorkspaceAs(&registry)) || !registry) return;
        ReleaseRelationshipClasses();
        for (size_t i = 0; i < entries.size(); ++i) {
          IRelationshipClassPtr registered;
          if (registry->FindRelationshipClass(entries[i].name, &registered) != S_OK ||
              IdentityOf(registered) != entries[i].identity) {
            continue;
          }
          Append(i < originCount ? qeltRelRoleOrigin : qeltRelRoleDestination, registered);
        }
      });
}

HRESULT LoadRelationshipClasses(FdbClass& table) {
  IWorkspacePtr workspace;
  RETURN_IF_FAILED(table.get_Workspace(&workspace));
  const IFeatureWorkspacePtr features(workspace);
  if (!features) return E_NOINTERFACE;
  if (table.UsesItemCatalog()) return LoadRelationshipClassesEx(table, *features);

  StringArray names;
  BaseArray<KivCoreUtil::RelaInfo> classIds;
  RETURN_IF_FAILED(KivCoreUtil::GetRelationshipClasses(workspace, table.Identity().objectClassId,
                                                       names, classIds));
  for (size_t i = 0; i < names.size(); ++i) {
    const auto [originId, destinationId] = classIds[i];
    RETURN_IF_FAILED(LoadRelationshipClass(table, *features, names[i], originId, destinationId));
  }
  return S_OK;
}

HRESULT DeleteMetadataForRelationshipClasses(FdbClass& table) {
  for (const IRelationshipClassPtr& relationshipClass : table.Relationships().Existing()) {
    const IDatasetImplPtr dataset(relationshipClass);
    RETURN_IF_FAILED(dataset ? dataset->DeleteMetadata() : E_NOINTERFACE);
  }
  return S_OK;
}

HRESULT DeleteSelfForRelationshipClasses(FdbClass& table, bool force) {
  IWorkspaceEventsImplPtr events;
  RETURN_IF_FAILED(table.GetWorkspaceAs(&events));
  // Each one that is put back on rollback comes back before the lists take it back.
  table.Relationships().TakeBackOnRollback(table);
  for (const IRelationshipClassPtr& relationshipClass : table.Relationships().Existing()) {
    RETURN_IF_FAILED(DeleteStorage(relationshipClass, force));
    if (events) RETURN_IF_FAILED(events->BroadcastDatasetDeleted(IDatasetPtr(relationshipClass)));
  }
  table.Relationships().ReleaseRelationshipClasses();
  return S_OK;
}

void AnnounceRenameToRelationshipClasses(FdbClass& table, TextView oldName, TextView newName) {
  for (const qeltRelRole role : {qeltRelRoleOrigin, qeltRelRoleDestination}) {
    for (const auto& relationshipClass : table.Relationships().InRole(role) | std::views::reverse) {
      const IRelationshipClassImplPtr other(relationshipClass);
      if (!other) continue;
      // In the catalog a class that is related to itself is listed as the origin only.
      const String destination = TextOf(IRelationshipClassImpl2Ptr(relationshipClass),
                                        &IRelationshipClassImpl2::get_DestinationClassName);
      if (role == qeltRelRoleOrigin) other->OriginClassRenamed(newName);
      if (role == qeltRelRoleDestination || EqualsNoCase(destination, oldName)) {
        other->DestinationClassRenamed(newName);
      }
    }
  }
}

HRESULT FdbClass::AddRelationshipClass(qeltRelRole role, IRelationshipClass* relationshipClass) {
  if (role == qeltRelRoleAny || !relationshipClass) return E_INVALIDARG;
  ForgetRelationshipClassOnRollback(*this, role, relationshipClass);
  relationships_->Append(role, relationshipClass);
  RETURN_IF_FAILED(capabilities_->ModifyCapabilities(role, relationshipClass));
  return BroadcastModified();
}

HRESULT FdbClass::get_RelationshipClassCount(qeltRelRole role, int32_t* count) {
  if (!count) return E_POINTER;
  if (role < qeltRelRoleAny || role > qeltRelRoleDestination) return S_OK;
  return Answer(count, static_cast<int32_t>(relationships_->InRole(role).size()));
}

HRESULT FdbClass::get_RelationshipClass(qeltRelRole role, int32_t index,
                                        IRelationshipClass** relationshipClass) {
  RETURN_IF_FAILED(ClearOut(relationshipClass));
  if (role < qeltRelRoleAny || role > qeltRelRoleDestination) return S_OK;
  const auto list = relationships_->InRole(role);
  if (index < 0 || index >= std::ssize(list)) return E_FAIL;
  return Answer(relationshipClass, list[index]);
}

HRESULT FdbClass::get_RelationshipClasses(qeltRelRole role,
                                          IEnumRelationshipClass** relationshipClasses) {
  using Enumerator = SimpleEnumerator2<IEnumRelationshipClass, IRelationshipClass>;
  // A class related to itself is in both lists, but takes part in the relationship class once.
  if (role == qeltRelRoleAny) {
    return Answer(relationshipClasses, MakeObject<Enumerator>(relationships_->Existing()));
  }
  const auto list = relationships_->InRole(role);
  std::vector existing(list.begin(), list.end());
  std::erase_if(existing, IsDeleted);
  return Answer(relationshipClasses, MakeObject<Enumerator>(std::move(existing)));
}

}  // namespace morvath
