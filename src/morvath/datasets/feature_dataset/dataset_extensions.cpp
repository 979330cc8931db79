// The extensions of a feature dataset, which the workspace's extensions supply, one per type of
// dataset that they serve.

#include "morvath/model/workspace/dataset_extensions.h"

#include <algorithm>

#include "morvath/core/errors/chain_error.h"
#include "morvath/core/values/getters.h"
#include "morvath/datasets/feature_dataset/dataset_members.h"
#include "morvath/datasets/feature_dataset/fdb_dataset.h"
#include "morvath/model/catalog/extension_records.h"
#include "morvath/model/datasets/feature_dataset_extensions.h"
#include "morvath/model/errors/datasets.h"
#include "morvath/model/errors/general.h"
#include "morvath/model/workspace/extensions.h"

namespace morvath {
namespace {

/// How many workspace extensions there are once every kind that the workspace holds datasets of
/// has its own: the kinds come in this order, each bringing the ones after it.
int32_t ExpectedExtensionCount(IUnknown* workspace) {
  // A workspace without this interface expects 0 extensions, so a load of the present kinds closes
  // the list there only if the manager counts 0 as well.
  const IExtensionDatasetPresencePtr presence(workspace);
  if (!presence) return 0;
  // The first type that has datasets decides. With none of type 43 but some of type 33 the answer
  // is 7, whatever types 19 and 20 hold, so the order of the pairs matters. A query that fails
  // counts as no datasets.
  const std::pair<int32_t, int32_t> kinds[] = {{43, 9}, {33, 7}, {19, 4}, {20, 1}};
  for (const auto& [type, count] : kinds) {
    VARIANT_BOOL present = VARIANT_FALSE;
    if (SUCCEEDED(
            presence->get_HasExtensionDatasets(static_cast<qeltDatasetType>(type), &present)) &&
        present) {
      return count;
    }
  }
  return 0;
}

HRESULT NoSuchExtension(HRESULT code) {
  return FdaCoreUtil::ChainError(code, IFeatureDatasetExtensionContainer::kId);
}

}  // namespace

// The first dataset type that the extension enumerates serves as its key. Without the container
// interface or an enumerator the key stays qeltDTAny, so of several such extensions the loader
// lists one.
qeltDatasetType FdbDataset::ExtensionTypeOf(IUnknown* extension) {
  const IExtensionDatasetContainerPtr container(extension);
  IEnumDatasetTypePtr types;
  qeltDatasetType type = qeltDTAny;
  if (container && SUCCEEDED(container->get_DatasetTypes(&types)) && types) types->Next(&type);
  return type;
}

// Walks the workspace's extensions from position 0, lets those that supply a feature dataset
// extension create one, and appends the new ones. After a failure the ones already appended stay
// and the list stays open, so the next call walks again and skips them by type.
HRESULT FdbDataset::LoadFeatureDatasetExtensions(bool onlyPresent) {
  if (members_->extensionsLoaded) return S_OK;
  const IWorkspaceExtensionManagerImplPtr manager(identity_.workspace);
  if (!manager) {
    // Without an extension manager there is nothing to load, so the empty list counts as complete.
    members_->extensionsLoaded = true;
    return S_OK;
  }
  const VARIANT_BOOL present = ToVariantBool(onlyPresent);
  int32_t count = 0;
  RETURN_IF_FAILED(manager->get_ExtensionCountEx(present, VARIANT_TRUE, &count));
  for (int32_t position = 0; position < count; ++position) {
    IWorkspaceExtensionPtr extension;
    RETURN_IF_FAILED(manager->get_ExtensionEx(position, present, VARIANT_TRUE, &extension));
    const IWorkspaceDatasetExtensionPtr datasets(extension);
    if (!datasets) continue;
    VARIANT_BOOL supplies = VARIANT_FALSE;
    RETURN_IF_FAILED(datasets->get_SuppliesFeatureDatasetExtension(&supplies));
    if (!supplies) continue;
    IFeatureDatasetExtensionPtr made;
    RETURN_IF_FAILED(datasets->CreateFeatureDatasetExtension(&made));
    if (!made) continue;
    const qeltDatasetType type = ExtensionTypeOf(made);
    // An open list is walked again from the start, so this type may be listed already. The object
    // just made is then dropped without being initialised.
    const bool known = std::ranges::any_of(members_->extensions, [&](const IUnknownPtr& loaded) {
      return ExtensionTypeOf(loaded) == type;
    });
    if (known) continue;
    // Init comes before the append, so an extension that fails to initialise is not listed.
    RETURN_IF_FAILED(made->Init(this));
    members_->extensions.push_back(IUnknownPtr(made));
  }
  // A list that lacks a kind of extension stays open, so that a later call can add it.
  members_->extensionsLoaded = !onlyPresent || count == ExpectedExtensionCount(identity_.workspace);
  return S_OK;
}

// The index is a position in load order. The flag limits what gets loaded, not what is returned:
// after a full load, positions cover the whole list even when onlyPresent is true.
HRESULT FdbDataset::GetExtensionEx(int32_t index, bool onlyPresent,
                                   IFeatureDatasetExtension** extension) {
  RETURN_IF_FAILED(ClearOut(extension));
  RETURN_IF_FAILED(LoadFeatureDatasetExtensions(onlyPresent));
  if (index < 0 || static_cast<size_t>(index) >= members_->extensions.size()) {
    return NoSuchExtension(kErrorIndexOutOfRange);
  }
  const IUnknownPtr& found = members_->extensions[index];
  if (!found) return NoSuchExtension(kErrorDatasetNotFound);
  return Answer(extension, found);
}

HRESULT FdbDataset::GetExtensionCountEx(bool onlyPresent, int32_t* count) {
  if (!count) return E_POINTER;
  RETURN_IF_FAILED(LoadFeatureDatasetExtensions(onlyPresent));
  return Answer(count, static_cast<int32_t>(members_->extensions.size()));
}

HRESULT FdbDataset::get_ExtensionCount(int32_t* count) { return GetExtensionCountEx(false, count); }

HRESULT FdbDataset::get_Extension(int32_t index, IFeatureDatasetExtension** extension) {
  return GetExtensionEx(index, false, extension);
}

// Searches the extensions of the present kinds first and loads the others only when the type is
// not among them. A type that nobody supplies therefore costs a new walk on each call.
HRESULT FdbDataset::FindExtension(qeltDatasetType type, IFeatureDatasetExtension** extension) {
  RETURN_IF_FAILED(ClearOut(extension));
  const auto find = [&]() -> IUnknownPtr {
    for (const IUnknownPtr& loaded : members_->extensions) {
      if (ExtensionTypeOf(loaded) == type) return loaded;
    }
    return {};
  };
  RETURN_IF_FAILED(LoadFeatureDatasetExtensions(true));
  IUnknownPtr found = find();
  if (!found) {
    const size_t before = members_->extensions.size();
    // The first load may have marked the list complete, and the second would then return at once.
    // Clearing the flag forces the walk.
    members_->extensionsLoaded = false;
    RETURN_IF_FAILED(LoadFeatureDatasetExtensions(false));
    // An unchanged size means that the walk added nothing, so a second search could not succeed.
    if (members_->extensions.size() > before) found = find();
  }
  if (!found) return NoSuchExtension(kErrorDatasetExtensionNotFound);
  return Answer(extension, found);
}

}  // namespace morvath
