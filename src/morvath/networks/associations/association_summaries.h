#pragma once

// Questions that editing asks of the association rows of a set of features: which are containers,
// contents, structures, attachments or connected junctions, of which sources, and which may go
// because no other association holds them.

#include <list>
#include <map>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "morvath/networks/associations/association_table.h"
#include "morvath/platform/com/guid_hash.h"

namespace morvath::UtilityNetworkAssociationsUtil {

/// The rows filed by association type, each under its from end, in the order of the ends.
class AssociationInfo {
 public:
  using EndMap = std::map<FeatureAssociation, std::vector<FeatureAssociation>, FeatureAssociation>;

  AssociationInfo() = default;
  AssociationInfo(const AssociationInfo&) = default;
  AssociationInfo& operator=(const AssociationInfo&) = default;
  AssociationInfo& operator=(AssociationInfo&& other) noexcept;

  /// Rows of a type other than 1 to 6 are skipped.
  void AddAssociations(const std::vector<AssociationRecord>& records);

  /// The from ends of the rows of type 2, 3 or 1, each once; any other type has none. The source
  /// does not restrict the answer.
  std::vector<GUID> GetParents(qeltUtilityNetworkAssociationType type, int32_t sourceId) const;
  /// The to ends of the same, each once.
  std::vector<GUID> GetChildren(qeltUtilityNetworkAssociationType type, int32_t sourceId) const;
  /// The sources of containment, attachment and connectivity, with adjacent repeats collapsed.
  std::list<int32_t> GetAllSources() const;
  std::list<int32_t> GetParentSources(qeltUtilityNetworkAssociationType type) const;
  std::list<int32_t> GetChildSources(qeltUtilityNetworkAssociationType type) const;
  /// Every end of the source (-1: of any), each once, in the order first met.
  std::vector<GUID> GetAllFeatures(int32_t sourceId) const;

  // The ends of one role of the source, each once; a filter that is not empty keeps only its own.
  std::vector<GUID> GetContainers(int32_t sourceId, const std::vector<GUID>& filter) const;
  std::vector<GUID> GetContent(int32_t sourceId, const std::vector<GUID>& filter) const;
  std::vector<GUID> GetStructures(int32_t sourceId, const std::list<GUID>& filter) const;
  std::vector<GUID> GetAttachments(int32_t sourceId, const std::list<GUID>& filter) const;
  std::vector<GUID> GetJunctions(int32_t sourceId, const std::list<GUID>& filter) const;
  std::vector<GUID> GetJunctionConnections(int32_t sourceId, const std::list<GUID>& filter) const;

  static bool containsID(const std::vector<GUID>& ids, const GUID& id);

 private:
  const EndMap* MapOf(qeltUtilityNetworkAssociationType type) const;
  EndMap* MapOf(qeltUtilityNetworkAssociationType type);

  EndMap containment_;
  EndMap junctionJunction_;
  EndMap attachment_;
  EndMap junctionEdgeFrom_;
  EndMap junctionEdgeMidspan_;
  EndMap junctionEdgeTo_;
};

/// The from, to and association IDs of rows, each list without repeats of its own.
class AssociationFeatureIDs {
 public:
  void operator()(const AssociationRecord& record);
  /// Appends the other's lists and its rows.
  AssociationFeatureIDs& operator+=(const AssociationFeatureIDs& other);
  /// The from list, then the to list.
  std::vector<GUID> GetAllFeatureIDs() const;
  /// The ID of the row from `from` to `to`; the null GUID when no row joins them.
  GUID operator()(const GUID& from, const GUID& to) const;
  static bool ContainsID(const std::vector<GUID>& ids, const GUID& id);

  const std::vector<GUID>& FromIDs() const { return from_.ids; }
  const std::vector<GUID>& ToIDs() const { return to_.ids; }
  const std::vector<GUID>& AssociationIDs() const { return associations_.ids; }

 private:
  struct PairHash {
    size_t operator()(const std::pair<GUID, GUID>& pair) const noexcept {
      return std::hash<GUID>()(pair.first) * 31 ^ std::hash<GUID>()(pair.second);
    }
  };

  /// A list with the set of what it holds, so that keeping each GUID once costs one lookup.
  struct OnceList {
    std::vector<GUID> ids;
    std::unordered_set<GUID> held;

    void AddOnce(const GUID& id) {
      if (held.insert(id).second) ids.push_back(id);
    }
    void Append(const OnceList& other) {
      ids.insert(ids.end(), other.ids.begin(), other.ids.end());
      held.insert(other.held.begin(), other.held.end());
    }
  };

  OnceList from_;
  OnceList to_;
  OnceList associations_;
  /// By (from, to), the first row that joined them.
  std::unordered_map<std::pair<GUID, GUID>, GUID, PairHash> rows_;
};

/// The to ends of rows by their source, each once under each source.
class ChildrenBySource {
 public:
  void operator()(const AssociationRecord& record);
  const ChildrenBySource& operator+=(const ChildrenBySource& other);
  bool ContainsID(int32_t sourceId, const GUID& id) const;
  const std::map<int32_t, std::vector<GUID>>& Children() const { return children_; }

 private:
  void Add(int32_t sourceId, const GUID& id);

  std::map<int32_t, std::vector<GUID>> children_;
};

/// The candidates that no row of the type holds on the side, in their order.
class RemoveableAssociationFeatures {
 public:
  RemoveableAssociationFeatures(const std::vector<AssociationRecord>& records,
                                const std::vector<GUID>& candidates,
                                qeltUtilityNetworkAssociationType type, bool fromSide);
  std::vector<GUID> operator()() const { return features_; }

 private:
  std::vector<GUID> features_;
  qeltUtilityNetworkAssociationType type_ = qeltUNATJunctionJunctionConnectivity;
  bool fromSide_ = false;
};

/// The candidates without junction-junction connectivity on either side, in their order.
class RemoveableConnectivity {
 public:
  RemoveableConnectivity(const std::vector<AssociationRecord>& records,
                         const std::vector<GUID>& candidates);
  std::vector<GUID> operator()() const { return features_; }

 private:
  std::vector<GUID> features_;
  qeltUtilityNetworkAssociationType type_ = qeltUNATJunctionJunctionConnectivity;
  bool fromSide_ = false;
};

}  // namespace morvath::UtilityNetworkAssociationsUtil
