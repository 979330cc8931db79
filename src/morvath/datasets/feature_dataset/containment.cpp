// What a feature dataset holds: named members, the kinds of its catalog children, and the size of
// its members' object ids.

#include <algorithm>

#include "morvath/catalog/items/catalog_access.h"
#include "morvath/catalog/items/item_types.h"
#include "morvath/core/errors/chain_error.h"
#include "morvath/core/names/server_names.h"
#include "morvath/core/values/for_each.h"
#include "morvath/core/values/getters.h"
#include "morvath/core/workspaces/workspace_kinds.h"
#include "morvath/datasets/feature_dataset/dataset_members.h"
#include "morvath/datasets/feature_dataset/fdb_dataset.h"
#include "morvath/model/catalog/catalog_item.h"
#include "morvath/model/catalog/item_catalog.h"
#include "morvath/model/data_elements/data_element.h"
#include "morvath/model/datasets/feature_dataset_extensions.h"
#include "morvath/model/enums/release_types.h"
#include "morvath/model/errors/general.h"
#include "morvath/model/naming/class_names.h"
#include "morvath/model/naming/dataset_name.h"
#include "morvath/model/naming/name.h"
#include "morvath/model/workspace/dataset_extensions.h"
#include "morvath/model/workspace/workspace.h"
#include "morvath/platform/com/bstring.h"
#include "morvath/platform/framework/text/case_folding.h"
#include "morvath/platform/framework/text/format.h"

namespace morvath {
namespace {

/// Whether `name` is listed, and the member at its place, when opened, is not deleted.
template <class Member>
bool ListsLive(const std::vector<String>& names, const std::vector<Member>& members,
               TextView name) {
  // The first name that matches decides, without regard to case, and later entries of the same
  // name aren't looked at. A listed member that has not been opened has no object to ask and
  // counts as live; so does a name whose index lies past the end of `members`.
  for (size_t index = 0; index < names.size(); ++index) {
    if (!EqualsNoCase(names[index], name)) continue;
    return index >= members.size() || !members[index].object ||
           !FdbDataset::IsMemberDeleted(members[index].object);
  }
  return false;
}

/// The members that keep a feature dataset simple; a topology only in a mobile workspace.
bool IsPlainMemberType(const GUID& type, bool mobile) {
  using KivCatalogUtil::CatalogTypeGUID;
  // The list holds values of `qeltDatasetType`, which are cast back before their catalog type is
  // looked up. A change to the numbering of that enumeration would silently change what counts as
  // plain.
  for (const int32_t plain : {5, 11, 38, 35, 36}) {
    if (type == CatalogTypeGUID(static_cast<qeltDatasetType>(plain))) return true;
  }
  return mobile && type == CatalogTypeGUID(qeltDTTopology);
}

}  // namespace

// Classes, networks and topologies are answered from the lists in `members_`, without opening
// anything. Other types are left to the extension registered for them, and a type that has none
// gives kErrorNotSupported rather than a plain false.
HRESULT FdbDataset::ContainsDataset(TextView name, qeltDatasetType type, VARIANT_BOOL* contains) {
  if (name.empty() || !contains) return E_POINTER;
  *contains = VARIANT_FALSE;
  switch (type) {
    case qeltDTFeatureClass:
      return Answer(contains, ListsLive(members_->classNames, members_->classes, name));
    case qeltDTGeometricNetwork:
      return Answer(contains, ListsLive(members_->networkNames, members_->networks, name));
    case qeltDTTopology:
      // Topologies are matched by name alone; unlike classes and networks, the opened object isn't
      // asked whether it was deleted.
      return Answer(contains, std::ranges::any_of(members_->topologyNames, [&](const String& own) {
                      return EqualsNoCase(own, name);
                    }));
    default:
      break;
  }
  IFeatureDatasetExtensionPtr extension;
  if (FAILED(FindExtension(type, &extension))) return kErrorNotSupported;
  const IExtensionDatasetContainerPtr datasets(extension);
  if (!datasets) return kErrorNotSupported;
  IEnumDatasetNamePtr names;
  RETURN_IF_FAILED(datasets->get_DatasetNames(type, &names));
  bool found = false;
  // The loop ends at the first match. `found` carries the answer, since the result of `ForEach`
  // serves here just to report failures.
  RETURN_IF_FAILED(ForEach(names, [&](IDatasetName* listed) {
    if (!EqualsNoCase(TextOf(listed, &IDatasetName::get_Name), name)) return S_OK;
    found = true;
    return kStopLoop;
  }));
  return Answer(contains, found);
}

HRESULT FdbDataset::get_IsSimpleFeatureDataset(VARIANT_BOOL* value) {
  RETURN_IF_FAILED(ClearOut(value));
  const IWorkspacePtr workspace(identity_.workspace);
  ICatalogQueryPtr catalog;
  RETURN_IF_FAILED(KivCatalogUtil::GetCatalog(workspace, &catalog));
  if (!identity_.catalogDefinition) return E_FAIL;
  // Starts as true so that a definition without version support passes; one that has it can still
  // turn the flag off.
  VARIANT_BOOL supported = VARIANT_TRUE;
  if (const IDEVersionSupportPtr versions{identity_.catalogDefinition}) {
    RETURN_IF_FAILED(
        versions->IsSupportedAtVersion(qeltPallyxVersionCatalogDefinitions, &supported));
  }
  if (!supported) {
    return FdaCoreUtil::ChainError(
        kErrorIncompatibleClientVersion, IWorkspace2::kId,
        Format(u"dataset name: %s", KivCoreUtil::GetUnQualifiedNameForServer(identity_.name)));
  }
  CatalogItems children;
  RETURN_IF_FAILED(catalog->GetChildItems(identity_.catalogId, &children));
  const bool mobile = KivCoreUtil::IsSqliteKIVWorkspace(workspace);
  // Every child must be of a plain type, so a single other child makes the dataset not simple. A
  // dataset without children is simple, as `all_of` is true for an empty range.
  return Answer(value, std::ranges::all_of(children, [&](const ICatalogItemPtr& child) {
                  return IsPlainMemberType(ValueOf(child, &ICatalogItem::get_Type), mobile);
                }));
}

// A null pointer means that this answer isn't wanted, which lets the scan stop early. With both
// wanted it runs to the end, and a mix of sizes leaves both false. S_FALSE means that no member
// could be examined.
HRESULT FdbDataset::HasOID32Or64(VARIANT_BOOL* all32, VARIANT_BOOL* all64) {
  if (!all32 && !all64) return E_POINTER;
  if (all32) *all32 = VARIANT_FALSE;
  if (all64) *all64 = VARIANT_FALSE;
  bool seen64 = false, seen32 = false, seenAny = false;
  // Answers kStopLoop once the answer wanted is known to be false.
  const auto examine = [&](IUnknown* member) -> HRESULT {
    const IDatasetImplPtr dataset(member);
    if (!dataset) return S_OK;
    seenAny = true;
    (FlagOf(dataset, &IDatasetImpl::get_HasOID64) ? seen64 : seen32) = true;
    // One member of the other size settles a single question. When only `all64` is wanted and the
    // sizes are 64, 32, 64, the second member sets `seen32` and stops the scan, with `all64` still
    // false.
    return (seen64 && !all64) || (seen32 && !all32) ? kStopLoop : S_OK;
  };
  for (size_t index = 0; index < members_->classes.size(); ++index) {
    // The class has to be opened first, because its slot may hold no object until then. Retired
    // classes are passed over so that they don't affect the answer.
    RETURN_IF_FAILED(OpenClass(index));
    if (IsRetired(members_->classes[index].object)) continue;
    if (examine(members_->classes[index].object) == kStopLoop) return S_OK;
  }
  IEnumRelationshipClassPtr relationships;
  RETURN_IF_FAILED(get_RelationshipClasses(&relationships));
  // `stopped` tells an early end from a full pass, which the result of `ForEach` alone isn't
  // relied on to do.
  bool stopped = false;
  RETURN_IF_FAILED(ForEach(relationships, [&](IRelationshipClass* relationship) {
    const HRESULT examined = examine(relationship);
    stopped = examined == kStopLoop;
    return examined;
  }));
  if (stopped) return S_OK;
  if (!seenAny) return S_FALSE;
  // An answer becomes true only after a full pass that met one size and not the other.
  if (seen64 && !seen32 && all64) *all64 = VARIANT_TRUE;
  if (seen32 && !seen64 && all32) *all32 = VARIANT_TRUE;
  return S_OK;
}

HRESULT FdbDataset::get_HasOID64(VARIANT_BOOL* hasOid64) {
  if (!hasOid64) return E_POINTER;
  return HasOID32Or64(nullptr, hasOid64);
}

HRESULT FdbDataset::get_HasOID32(VARIANT_BOOL* value) {
  if (!value) return E_POINTER;
  return HasOID32Or64(value, nullptr);
}

// ---- Relationship classes -----------------------------------------------------------------------

HRESULT FdbDataset::get_RelationshipClasses(IEnumRelationshipClass** classes) {
  // Asks the dataset's name object for the relationship class names, then asks that same
  // enumerator for its interface that hands out opened classes. Nothing is kept in `members_`, so
  // each call reads the list afresh.
  RETURN_IF_FAILED(ClearOut(classes));
  INamePtr fullName;
  RETURN_IF_FAILED(get_FullName(&fullName));
  const IFeatureDatasetNamePtr name(fullName);
  if (!name) return E_NOINTERFACE;
  IEnumDatasetNamePtr names;
  RETURN_IF_FAILED(name->get_RelationshipClassNames(&names));
  const IEnumRelationshipClassPtr opened(names);
  if (!opened) return E_NOINTERFACE;
  return Answer(classes, opened);
}

}  // namespace morvath
