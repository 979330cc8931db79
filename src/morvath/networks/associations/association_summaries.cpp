/*
 * Holds association records in memory and answers questions about them without going back to the
 * table. AssociationInfo sorts records by type into six maps, each from a from end to its list of
 * to ends, and its getters flatten these into lists of GUIDs or source IDs. AssociationFeatureIDs
 * and ChildrenBySource take records one at a time and can be merged with +=. The two Removeable
 * classes do their work in the constructor, keeping the candidates that no matching record holds.
 */
#include "morvath/networks/associations/association_summaries.h"

#include <algorithm>

namespace morvath::UtilityNetworkAssociationsUtil {
namespace {

using EndMap = AssociationInfo::EndMap;

/// Keeps each GUID once, in the order first met.
class OrderedIds {
 public:
  // The set tells whether the ID is new and the vector keeps the order; `second` is true only for
  // a first insertion.
  void Add(const GUID& id) {
    if (seen_.insert(id).second) ids_.push_back(id);
  }
  // Moves the list out but leaves the set filled, so an ID added before would be ignored
  // afterwards. Call it last.
  std::vector<GUID> Take() { return std::move(ids_); }

 private:
  std::vector<GUID> ids_;
  std::unordered_set<GUID> seen_;
};

// Removes only neighbouring duplicates, since unique() compares each entry with the one before it:
// 5, 5, 7, 5 becomes 5, 7, 5. The order of the walk is kept.
std::list<int32_t> Collapsed(std::list<int32_t> sources) {
  sources.unique();
  return sources;
}

// An empty filter lets every GUID of the source through. The source ID must match exactly; -1 is
// no wildcard here, unlike in GetAllFeatures.
template <class Filter>
bool Passes(const FeatureAssociation& end, int32_t sourceId, const Filter& filter) {
  if (end.networkSourceID != sourceId) return false;
  return filter.empty() || std::ranges::find(filter, end.globalID) != filter.end();
}

// Collects from ends, the parent side of the containment and attachment maps.
template <class Filter>
std::vector<GUID> Keys(const EndMap& map, int32_t sourceId, const Filter& filter) {
  OrderedIds ids;
  for (const auto& [from, tos] : map) {
    if (Passes(from, sourceId, filter)) ids.Add(from.globalID);
  }
  return ids.Take();
}

// Collects to ends, testing each one's own source; the source of the from end plays no part.
template <class Filter>
std::vector<GUID> Values(const EndMap& map, int32_t sourceId, const Filter& filter) {
  OrderedIds ids;
  for (const auto& [from, tos] : map) {
    for (const FeatureAssociation& to : tos) {
      if (Passes(to, sourceId, filter)) ids.Add(to.globalID);
    }
  }
  return ids.Take();
}

// The types that GetParents and GetChildren answer for. Each has a map in MapOf, which is why
// those two may dereference its result without a null check; a type added here needs a map there.
bool IsParentChildOrConnectivity(qeltUtilityNetworkAssociationType type) {
  return type == qeltUNATContainment || type == qeltUNATAttachment ||
         type == qeltUNATJunctionJunctionConnectivity;
}

}  // namespace

// All six maps are emptied before the swaps, so the other object ends up empty instead of holding
// this one's old records. A new map has to be added both to the loop and to the swaps.
AssociationInfo& AssociationInfo::operator=(AssociationInfo&& other) noexcept {
  for (EndMap* map : {&containment_, &junctionJunction_, &attachment_, &junctionEdgeFrom_,
                      &junctionEdgeMidspan_, &junctionEdgeTo_}) {
    map->clear();
  }
  containment_.swap(other.containment_);
  junctionJunction_.swap(other.junctionJunction_);
  attachment_.swap(other.attachment_);
  junctionEdgeFrom_.swap(other.junctionEdgeFrom_);
  junctionEdgeMidspan_.swap(other.junctionEdgeMidspan_);
  junctionEdgeTo_.swap(other.junctionEdgeTo_);
  return *this;
}

// Null for a type without a map, so callers that accept any type must test the result.
const EndMap* AssociationInfo::MapOf(qeltUtilityNetworkAssociationType type) const {
  switch (type) {
    case qeltUNATJunctionJunctionConnectivity:
      return &junctionJunction_;
    case qeltUNATContainment:
      return &containment_;
    case qeltUNATAttachment:
      return &attachment_;
    case qeltUNATJunctionEdgeFromConnectivity:
      return &junctionEdgeFrom_;
    case qeltUNATJunctionEdgeMidspanConnectivity:
      return &junctionEdgeMidspan_;
    case qeltUNATJunctionEdgeToConnectivity:
      return &junctionEdgeTo_;
  }
  return nullptr;
}

EndMap* AssociationInfo::MapOf(qeltUtilityNetworkAssociationType type) {
  // Casting const away is sound because this overload runs only on a non-const object; the switch
  // is thus written once.
  return const_cast<EndMap*>(std::as_const(*this).MapOf(type));
}

void AssociationInfo::AddAssociations(const std::vector<AssociationRecord>& records) {
  for (const AssociationRecord& record : records) {
    // Records of a type without a map are dropped silently. The to end is appended without a
    // duplicate check, so adding the same record twice lists it twice; the GUID getters remove
    // such repeats.
    if (EndMap* map = MapOf(record.associationType)) {
      (*map)[record.fromFeature].push_back(record.toFeature);
    }
  }
}

// The from ends of the type, each GUID once. A type outside the three accepted ones gives an empty
// list, even when its map has entries.
std::vector<GUID> AssociationInfo::GetParents(qeltUtilityNetworkAssociationType type,
                                              int32_t) const {
  if (!IsParentChildOrConnectivity(type)) return {};
  OrderedIds ids;
  for (const auto& [from, tos] : *MapOf(type)) ids.Add(from.globalID);
  return ids.Take();
}

// A child listed under several parents is returned once, at the place where it was first met.
std::vector<GUID> AssociationInfo::GetChildren(qeltUtilityNetworkAssociationType type,
                                               int32_t) const {
  if (!IsParentChildOrConnectivity(type)) return {};
  OrderedIds ids;
  for (const auto& [from, tos] : *MapOf(type)) {
    for (const FeatureAssociation& to : tos) ids.Add(to.globalID);
  }
  return ids.Take();
}

// Looks at containment, attachment and junction-junction records only, so a source known just from
// junction-edge records is not listed. A source ID can still occur more than once, because
// Collapsed joins neighbours only.
std::list<int32_t> AssociationInfo::GetAllSources() const {
  std::list<int32_t> sources;
  for (const EndMap* map : {&containment_, &attachment_, &junctionJunction_}) {
    for (const auto& [from, tos] : *map) {
      sources.push_back(from.networkSourceID);
      for (const FeatureAssociation& to : tos) sources.push_back(to.networkSourceID);
    }
  }
  return Collapsed(std::move(sources));
}

// Unlike GetParents, this accepts the junction-edge types too; a type without a map gives an empty
// list.
std::list<int32_t> AssociationInfo::GetParentSources(qeltUtilityNetworkAssociationType type) const {
  std::list<int32_t> sources;
  if (const EndMap* map = MapOf(type)) {
    for (const auto& [from, tos] : *map) sources.push_back(from.networkSourceID);
  }
  return Collapsed(std::move(sources));
}

std::list<int32_t> AssociationInfo::GetChildSources(qeltUtilityNetworkAssociationType type) const {
  std::list<int32_t> sources;
  if (const EndMap* map = MapOf(type)) {
    for (const auto& [from, tos] : *map) {
      for (const FeatureAssociation& to : tos) sources.push_back(to.networkSourceID);
    }
  }
  return Collapsed(std::move(sources));
}

// Walks both ends in all six maps; a source ID of -1 takes the features of every source. A feature
// that is parent in one record and child in another is returned once.
std::vector<GUID> AssociationInfo::GetAllFeatures(int32_t sourceId) const {
  OrderedIds ids;
  const auto take = [&](const FeatureAssociation& end) {
    if (sourceId == -1 || end.networkSourceID == sourceId) ids.Add(end.globalID);
  };
  for (const EndMap* map : {&containment_, &junctionJunction_, &attachment_, &junctionEdgeFrom_,
                            &junctionEdgeMidspan_, &junctionEdgeTo_}) {
    for (const auto& [from, tos] : *map) {
      take(from);
      for (const FeatureAssociation& to : tos) take(to);
    }
  }
  return ids.Take();
}

std::vector<GUID> AssociationInfo::GetContainers(int32_t sourceId,
                                                 const std::vector<GUID>& filter) const {
  return Keys(containment_, sourceId, filter);
}
std::vector<GUID> AssociationInfo::GetContent(int32_t sourceId,
                                              const std::vector<GUID>& filter) const {
  return Values(containment_, sourceId, filter);
}
std::vector<GUID> AssociationInfo::GetStructures(int32_t sourceId,
                                                 const std::list<GUID>& filter) const {
  return Keys(attachment_, sourceId, filter);
}
std::vector<GUID> AssociationInfo::GetAttachments(int32_t sourceId,
                                                  const std::list<GUID>& filter) const {
  return Values(attachment_, sourceId, filter);
}
std::vector<GUID> AssociationInfo::GetJunctions(int32_t sourceId,
                                                const std::list<GUID>& filter) const {
  return Keys(junctionJunction_, sourceId, filter);
}
std::vector<GUID> AssociationInfo::GetJunctionConnections(int32_t sourceId,
                                                          const std::list<GUID>& filter) const {
  return Values(junctionJunction_, sourceId, filter);
}

bool AssociationInfo::containsID(const std::vector<GUID>& ids, const GUID& id) {
  return std::ranges::find(ids, id) != ids.end();
}

// Takes in one record. The pair of ends is ordered, and try_emplace keeps the first association ID
// for it: a second record from A to B leaves the first ID in place, while B to A is a pair of its
// own.
void AssociationFeatureIDs::operator()(const AssociationRecord& record) {
  from_.AddOnce(record.fromFeature.globalID);
  to_.AddOnce(record.toFeature.globalID);
  associations_.AddOnce(record.globalID);
  rows_.try_emplace({record.fromFeature.globalID, record.toFeature.globalID}, record.globalID);
}

AssociationFeatureIDs& AssociationFeatureIDs::operator+=(const AssociationFeatureIDs& other) {
  from_.Append(other.from_);
  to_.Append(other.to_);
  associations_.Append(other.associations_);
  // IDs already held for a pair win over those of the other object, as when records are added
  // singly.
  for (const auto& [pair, id] : other.rows_) rows_.try_emplace(pair, id);
  return *this;
}

// From IDs come first, then to IDs. The two lists are not compared, so a feature found on both
// sides appears twice.
std::vector<GUID> AssociationFeatureIDs::GetAllFeatureIDs() const {
  std::vector<GUID> all = from_.ids;
  all.insert(all.end(), to_.ids.begin(), to_.ids.end());
  return all;
}

// The null GUID means that no record with these ends in this order was added.
GUID AssociationFeatureIDs::operator()(const GUID& from, const GUID& to) const {
  const auto found = rows_.find({from, to});
  return found == rows_.end() ? GUID{} : found->second;
}

bool AssociationFeatureIDs::ContainsID(const std::vector<GUID>& ids, const GUID& id) {
  return std::ranges::find(ids, id) != ids.end();
}

// Keeps each ID once per source, in order of arrival; the same GUID under two sources is stored
// under both. The check scans the source's list, so adding many children gets slower as the list
// grows.
void ChildrenBySource::Add(int32_t sourceId, const GUID& id) {
  if (!ContainsID(sourceId, id)) children_[sourceId].push_back(id);
}

// Only the to end is taken, whatever the record's type, so the caller chooses which records to
// pass.
void ChildrenBySource::operator()(const AssociationRecord& record) {
  Add(record.toFeature.networkSourceID, record.toFeature.globalID);
}

const ChildrenBySource& ChildrenBySource::operator+=(const ChildrenBySource& other) {
  for (const auto& [source, ids] : other.children_) {
    for (const GUID& id : ids) Add(source, id);
  }
  return *this;
}

// Uses find instead of the subscript, so asking about an unknown source creates no entry for it.
bool ChildrenBySource::ContainsID(int32_t sourceId, const GUID& id) const {
  const auto found = children_.find(sourceId);
  return found != children_.end() && std::ranges::find(found->second, id) != found->second.end();
}

// Keeps the candidates that no record of the type has on the chosen side. With candidates A, B, C
// and one record from A to B, the from side leaves B and C, the to side A and C. Candidates keep
// their order, and a repeated one stays repeated.
RemoveableAssociationFeatures::RemoveableAssociationFeatures(
    const std::vector<AssociationRecord>& records, const std::vector<GUID>& candidates,
    qeltUtilityNetworkAssociationType type, bool fromSide)
    : type_(type), fromSide_(fromSide) {
  std::unordered_set<GUID> held;
  for (const AssociationRecord& record : records) {
    if (record.associationType != type) continue;
    held.insert(fromSide ? record.fromFeature.globalID : record.toFeature.globalID);
  }
  for (const GUID& candidate : candidates) {
    if (!held.contains(candidate)) features_.push_back(candidate);
  }
}

// Either end counts as connected here, so there is no side to choose: one junction-junction record
// from A to B rules out both. Records of other types, junction-edge ones included, don't hold a
// candidate back.
RemoveableConnectivity::RemoveableConnectivity(const std::vector<AssociationRecord>& records,
                                               const std::vector<GUID>& candidates) {
  std::unordered_set<GUID> connected;
  for (const AssociationRecord& record : records) {
    if (record.associationType != qeltUNATJunctionJunctionConnectivity) continue;
    connected.insert(record.fromFeature.globalID);
    connected.insert(record.toFeature.globalID);
  }
  for (const GUID& candidate : candidates) {
    if (!connected.contains(candidate)) features_.push_back(candidate);
  }
}

}  // namespace morvath::UtilityNetworkAssociationsUtil
