#include "morvath/datasets/feature_dataset/dataset_members.h"

#include <utility>

#include "morvath/model/classes/class_internals.h"
#include "morvath/platform/framework/case_folding.h"

namespace morvath {
namespace {}  // namespace

void DatasetMembers::Detach(IUnknown* child) {
  // A reference taken while the child is attached counts on the parent, so it must be let go
  // before the child is detached.
  IDAGChild* dagChild = IDAGChildPtr(child).Get();
  if (dagChild) dagChild->putref_Parent(nullptr);
}

namespace {

template <class Member>
void DetachAll(std::vector<Member>& members) {
  for (Member& member : members) DatasetMembers::Detach(member.object);
  members.clear();
}

}  // namespace

std::optional<size_t> DatasetMembers::FindClass(TextView name) const {
  for (size_t index = classNames.size(); index-- > 0;) {
    if (EqualsNoCase(classNames[index], name)) return index;
  }
  return std::nullopt;
}

std::optional<size_t> DatasetMembers::FindClassById(int32_t id) const {
  for (size_t index = 0; index < classes.size() && index < classIds.size(); ++index) {
    if (classIds[index] == id) return index;
  }
  return std::nullopt;
}

void DatasetMembers::AddClass(TextView name, std::optional<int32_t> id, IObjectClassPtr object) {
  classes.push_back({.object = std::move(object)});
  classNames.emplace_back(name);
  classIds.push_back(id);
}

void DatasetMembers::AddNetwork(TextView name, int32_t id, const GUID& catalogId) {
  networks.emplace_back();
  networkIds.push_back(id);
  networkCatalogIds.push_back(catalogId);
  networkNames.emplace_back(name);
}

void DatasetMembers::RemoveClass(size_t index) {
  if (index >= classes.size()) return;
  Detach(classes[index].object);
  classes.erase(classes.begin() + static_cast<std::ptrdiff_t>(index));
  classNames.erase(classNames.begin() + static_cast<std::ptrdiff_t>(index));
  classIds.erase(classIds.begin() + static_cast<std::ptrdiff_t>(index));
}

void DatasetMembers::ReleaseMembers() {
  DetachAll(classes);
  DetachAll(networks);
  DetachAll(topologies);
}

void DatasetMembers::ReleaseExtensions() {
  for (const IUnknownPtr& extension : extensions) Detach(extension);
  extensions.clear();
  extensionsLoaded = false;
  privateExtensionClassNames.clear();
  privateExtensionClassSet.clear();
  privateNamesCached = false;
}

}  // namespace morvath
