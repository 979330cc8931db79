#pragma once

// The breadth-first walk over a utility network's association table: from a set of features, the
// association rows that start (or end) at them, the features that those rows reach, and so on
// until nothing new turns up. The walker holds no reference to its table; its caller keeps the
// table alive.

#include <cstdint>
#include <unordered_set>
#include <vector>

#include "morvath/model/enums/network_service_types.h"
#include "morvath/networks/records/network_records.h"
#include "morvath/platform/com/bstring.h"
#include "morvath/platform/com/interface.h"

namespace morvath {

struct ICursor;
struct ITable;

class AssociationTraversal {
 public:
  /// The depth of a walk without a limit.
  static constexpr int32_t kUnlimitedDepth = 2147483647;

  explicit AssociationTraversal(ITable* associations) : table_(associations) {}

  /// Finds the fields that the walks read: 0x80040351 without a table, 0x80040653 for a missing
  /// field, a failing lookup's own code otherwise.
  HRESULT Initialize();
  bool IsInitialized() const;

  void SetTraversableNetworkSourceIDs(const std::vector<int32_t>& ids) {
    traversable_ = {ids.begin(), ids.end()};
  }
  void AddTraversableNetworkSourceID(int32_t id) { traversable_.insert(id); }
  void RemoveTraversableNetworkSourceID(int32_t id) { traversable_.erase(id); }
  void ClearTraversableNetworkSourceIDs() { traversable_.clear(); }
  void SetSpatialNetworkSourceIDs(const std::vector<int32_t>& ids) {
    spatial_ = {ids.begin(), ids.end()};
  }
  void AddSpatialNetworkSourceID(int32_t id) { spatial_.insert(id); }
  void RemoveSpatialNetworkSourceID(int32_t id) { spatial_.erase(id); }
  void ClearSpatialNetworkSourceIDs() { spatial_.clear(); }
  /// True: the walks never ask the storage module for one recursive query.
  void SetBypassCTEQueryFlag(bool bypass) { bypassRecursiveQuery_ = bypass; }

  // The walks. `restrict` passes only through rows whose to side is a traversable source;
  // `withType1` follows junction-junction connectivity too; `spatialEnds` reports only the rows
  // whose two ends are of spatial sources. The result sets are the caller's, and are only added to.

  /// From the from side of each row to its to side.
  HRESULT TraverseDescending(const std::vector<BaseNetworkRecord>& starts,
                             qeltAssociationDirtyStatusFilter dirtyFilter,
                             qeltAssociationErrorStatusFilter errorFilter, bool restrict,
                             bool withType1, NetworkAssociationRecordSet& associations) const;
  HRESULT TraverseDescending(const std::vector<BaseNetworkRecord>& starts,
                             qeltAssociationDirtyStatusFilter dirtyFilter,
                             qeltAssociationErrorStatusFilter errorFilter, int32_t depth,
                             bool restrict, bool withType1,
                             NetworkAssociationRecordSet& associations) const;

  /// From the to side of each row to its from side; the features of spatial sources reached are
  /// the records.
  template <class Start>
  HRESULT TraverseAscending(const std::vector<Start>& starts,
                            qeltAssociationDirtyStatusFilter dirtyFilter,
                            qeltAssociationErrorStatusFilter errorFilter, bool restrict,
                            bool withType1, bool spatialEnds,
                            NetworkAssociationRecordSet& associations,
                            NetworkRecordSet& records) const {
    return TraverseAscending(starts, dirtyFilter, errorFilter, kUnlimitedDepth, restrict, withType1,
                             spatialEnds, associations, records);
  }
  template <class Start>
  HRESULT TraverseAscending(const std::vector<Start>& starts,
                            qeltAssociationDirtyStatusFilter dirtyFilter,
                            qeltAssociationErrorStatusFilter errorFilter, int32_t depth,
                            bool restrict, bool withType1, bool spatialEnds,
                            NetworkAssociationRecordSet& associations,
                            NetworkRecordSet& records) const {
    return TraverseAscendingBFS(KeysOf(starts), dirtyFilter, errorFilter, depth, restrict,
                                withType1, spatialEnds, associations, records);
  }

  /// The associations and features whose areas an edit of the starts makes dirty. Rows of every
  /// STATUS are followed while it runs.
  HRESULT ExpandDirtyAreas(const std::vector<BaseNetworkRecord>& starts,
                           qeltAssociationDirtyStatusFilter dirtyFilter,
                           qeltAssociationErrorStatusFilter errorFilter, bool restrict,
                           NetworkAssociationRecordSet& associations, NetworkRecordSet& records);

  /// The features of spatial sources through which the feature can be placed.
  HRESULT FindLocatableRecords(const BaseNetworkRecord& record, bool simple, bool findAll,
                               NetworkRecordSet& records) const;
  /// 0x80040225 before `Initialize` has found the fields.
  HRESULT IsLocatable(const BaseNetworkRecord& record, bool simple, bool* locatable) const;

  // The steps of the walks, for the expansion of feature sets by their associations.

  /// The start records, with each association row among them replaced by those of its ends that
  /// are not of spatial sources; its spatial ends go to `spatialEnds`.
  HRESULT SplitStartingRecords(const std::vector<BaseNetworkRecord>& starts,
                               std::vector<BaseNetworkRecord>& startList,
                               NetworkRecordSet& spatialEnds) const;
  /// Layer after layer with lists of global IDs.
  HRESULT TraverseLayers(const char16_t* matchField, const char16_t* sourceField,
                         const std::vector<BaseNetworkRecord>& startList,
                         qeltAssociationDirtyStatusFilter dirtyFilter,
                         qeltAssociationErrorStatusFilter errorFilter, int32_t depth, bool restrict,
                         bool withType1, bool spatialEnds,
                         NetworkAssociationRecordSet& associations,
                         NetworkRecordSet& records) const;
  /// The whole walk as one recursive query for each thousand starts.
  HRESULT TraverseByRecursiveQuery(qeltAssociationTraversalDirection direction,
                                   const std::vector<BaseNetworkRecord>& startList,
                                   qeltAssociationDirtyStatusFilter dirtyFilter,
                                   qeltAssociationErrorStatusFilter errorFilter, bool restrict,
                                   bool withType1, bool spatialEnds,
                                   NetworkAssociationRecordSet& associations,
                                   NetworkRecordSet& records) const;
  HRESULT TraverseDescendingBFS(const std::vector<BaseNetworkRecord>& starts,
                                qeltAssociationDirtyStatusFilter dirtyFilter,
                                qeltAssociationErrorStatusFilter errorFilter, int32_t depth,
                                bool restrict, bool withType1,
                                NetworkAssociationRecordSet& associations) const;
  HRESULT TraverseAscendingBFS(const std::vector<BaseNetworkRecord>& starts,
                               qeltAssociationDirtyStatusFilter dirtyFilter,
                               qeltAssociationErrorStatusFilter errorFilter, int32_t depth,
                               bool restrict, bool withType1, bool spatialEnds,
                               NetworkAssociationRecordSet& associations,
                               NetworkRecordSet& records) const;

  /// The status filters as where-clause text; `clause` is not touched when neither filters.
  HRESULT GetAttributeFilterWYX(qeltAssociationDirtyStatusFilter dirtyFilter,
                                qeltAssociationErrorStatusFilter errorFilter, BSTR* clause) const;
  /// One layer: the rows whose match field holds a GUID of the frontier, a thousand at a time.
  /// The frontier becomes the features that the layer reaches first.
  HRESULT TraverseNextBFSLayer_INList(const char16_t* matchField, const char16_t* sourceField,
                                      std::vector<GUID>& frontier, GuidSet& visited,
                                      qeltAssociationDirtyStatusFilter dirtyFilter,
                                      qeltAssociationErrorStatusFilter errorFilter, bool restrict,
                                      bool withType1, bool spatialEnds,
                                      NetworkAssociationRecordSet& associations,
                                      NetworkRecordSet& records, bool negate) const;
  /// Takes the rows of a layer's cursor: their ends are visited, and the rows that pass the
  /// status filters are reported. Ends at the end of the rows and gives a failing fetch's code.
  HRESULT PerformFiltering(ICursor* cursor, qeltAssociationDirtyStatusFilter dirtyFilter,
                           qeltAssociationErrorStatusFilter errorFilter, bool spatialEnds,
                           GuidSet& visited, std::vector<GUID>& nextFrontier,
                           NetworkAssociationRecordSet& associations,
                           NetworkRecordSet& records) const;

 private:
  template <class Start>
  static std::vector<BaseNetworkRecord> KeysOf(const std::vector<Start>& starts) {
    return {starts.begin(), starts.end()};
  }
  String LayerSubFields() const;
  String TraversableList() const;

  bool bypassRecursiveQuery_ = false;
  ITable* table_;  ///< not counted
  std::unordered_set<int32_t> traversable_;
  std::unordered_set<int32_t> spatial_;
  BString globalIdFieldName_;
  int32_t globalIdIndex_ = -1;
  int32_t fromGlobalIdIndex_ = -1;
  int32_t fromSourceIndex_ = -1;
  int32_t toGlobalIdIndex_ = -1;
  int32_t toSourceIndex_ = -1;
  int32_t statusIndex_ = -1;
  int32_t errorCodeIndex_ = -1;
  int32_t associationTypeIndex_ = -1;
  bool evenStatusOnly_ = true;
};

}  // namespace morvath
