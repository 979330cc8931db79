/*
 * Keeps the parallel lists of a dataset's members in step and cuts the tie between a member object
 * and the dataset before the object is let go. A member is one position across the lists of its
 * kind, so a search by name or id yields an index that the removals use on all of them. Both
 * single removals and bulk releases go through Detach while the slot still holds its reference.
 * Releasing the members empties the object lists but leaves names and ids.
 */
#include "morvath/datasets/feature_dataset/dataset_members.h"

#include <utility>
#include <vector>

#include "morvath/model/classes/class_internals.h"
#include "morvath/objectclass/fdb_class.h"
#include "morvath/platform/framework/text/case_folding.h"

namespace morvath {

void DatasetMembers::Detach(IUnknown* child) {
  if (!cachingClasses.empty() && child) {
    std::erase(cachingClasses, ImplementationOf<FdbClass>(child));
  }
  // A reference taken while the child is attached counts on the parent, so it must be let go
  // before the child is detached.
  IDAGChild* dagChild = IDAGChildPtr(child).Get();
  // The pointer is not counted here, so the caller must hold the child through this call. A null
  // child ends up as a null pointer and is skipped.
  if (dagChild) dagChild->putref_Parent(nullptr);
}

namespace {

template <class Member>
void DetachAll(DatasetMembers& owner, std::vector<Member>& members) {
  for (Member& member : members) owner.Detach(member.object);
  members.clear();
}

std::optional<size_t> FindLast(const std::vector<String>& names, TextView name) {
  // The test decrements first: three names are visited as 2, 1, 0, and an empty list ends at once
  // without the unsigned index wrapping.
  for (size_t index = names.size(); index-- > 0;) {
    if (EqualsNoCase(names[index], name)) return index;
  }
  return std::nullopt;
}

template <class Item>
void EraseAt(std::vector<Item>& items, size_t index) {
  if (index < items.size()) items.erase(items.begin() + static_cast<std::ptrdiff_t>(index));
}

}  // namespace

std::optional<size_t> DatasetMembers::FindClass(TextView name) const {
  return FindLast(classNames, name);
}

std::optional<size_t> DatasetMembers::FindNetwork(TextView name) const {
  return FindLast(networkNames, name);
}

std::optional<size_t> DatasetMembers::FindTopology(TextView name) const {
  return FindLast(topologyNames, name);
}

std::optional<size_t> DatasetMembers::FindClassById(int32_t id) const {
  // After ReleaseMembers the ids remain but the object list is empty, so nothing is found. An
  // empty id never equals a number.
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
  // Erasing the slot drops its reference, so the detaching has to come first. Members behind this
  // one move down by one position, which makes indexes found earlier stale.
  Detach(classes[index].object);
  EraseAt(classes, index);
  EraseAt(classNames, index);
  EraseAt(classIds, index);
}

void DatasetMembers::RemoveNetwork(size_t index) {
  if (index >= networks.size()) return;
  Detach(networks[index].object);
  EraseAt(networks, index);
  EraseAt(networkIds, index);
  EraseAt(networkCatalogIds, index);
  EraseAt(networkNames, index);
}

void DatasetMembers::RemoveTopology(size_t index) {
  if (index >= topologies.size()) return;
  Detach(topologies[index].object);
  EraseAt(topologies, index);
  EraseAt(topologyNames, index);
}

void DatasetMembers::ReleaseMembers() {
  DetachAll(*this, classes);
  DetachAll(*this, networks);
  DetachAll(*this, topologies);
  cachingClasses.clear();
}

void DatasetMembers::ReleaseExtensions() {
  for (const IUnknownPtr& extension : extensions) Detach(extension);
  extensions.clear();
  // With the flag reset, the next request loads the extensions anew into the empty list.
  extensionsLoaded = false;
  privateExtensionClassNames.clear();
  privateExtensionClassSet.clear();
  privateNamesCached = false;
}

}  // namespace morvath
