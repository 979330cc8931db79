// The walks of the association table: descending and ascending, the split of their starting
// records, the recursive-query path, the dirty-area expansion and the locatable records.

#include <span>

#include "morvath/core/queries/filter_makers.h"
#include "morvath/core/queries/where_clauses.h"
#include "morvath/core/values/getters.h"
#include "morvath/core/values/lists.h"
#include "morvath/model/class_ids/rows.h"
#include "morvath/model/classes/table.h"
#include "morvath/model/enums/network_types.h"
#include "morvath/model/errors/general.h"
#include "morvath/model/queries/query_filter.h"
#include "morvath/model/rows/cursor.h"
#include "morvath/model/rows/row.h"
#include "morvath/model/rows/selection_set.h"
#include "morvath/model/values/value_arrays.h"
#include "morvath/model/workspace/dataset.h"
#include "morvath/networks/associations/association_fields.h"
#include "morvath/networks/associations/association_traversal.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/platform/com/guid_text.h"
#include "morvath/platform/com/variant.h"
#include "morvath/platform/framework/text/format.h"

namespace morvath {

using namespace AssociationFields;

namespace {

/// Association rows named as starting records have this network source.
constexpr int32_t kAssociationsSource = BaseNetworkRecord::kAssociationsSourceID;

/// STATUS bits that mark the from end and the to end of an association as dirty.
constexpr int32_t kFromEndDirty = 16;
// The two bits combine: a status of 48 marks both ends, while 16 marks the from end alone.
constexpr int32_t kToEndDirty = 32;

// Local to this file, like its namesake in association_traversal.cpp; a change to the one does not
// reach the other.
GUID GuidOf(const VARIANT& value) {
  GUID id{};
  if (value.vt == VT_BSTR) QELT_CLSIDFromString(BstrView(value.bstrVal), &id);
  return id;
}

/// Calls `visit(row)` for each row of the cursor; ends at the end of the rows, and gives a failing
/// fetch's code.
template <class Visit>
HRESULT ForEachFetched(ICursor* cursor, Visit visit) {
  for (;;) {
    IRowPtr row;
    const HRESULT fetched = cursor->NextRow(&row);
    if (fetched == S_FALSE || (SUCCEEDED(fetched) && !row)) return S_OK;
    RETURN_IF_FAILED(fetched);
    // A failing visitor stops the loop and its code is returned, so a visitor that wants to skip a
    // row has to return S_OK.
    RETURN_IF_FAILED(visit(row.Get()));
  }
}

// Tests one end's bit, where PassesDirtyFilter tests the whole status. A status of 2 is dirty for
// that filter, yet neither end qualifies as dirty here. Filter values other than the two named let
// both ends pass.
bool Qualifies(qeltAssociationDirtyStatusFilter filter, int32_t status, int32_t bit) {
  switch (filter) {
    case qeltADSFDirty:
      return (status & bit) != 0;
    case qeltADSFNotDirty:
      return (status & bit) == 0;
    default:
      return true;
  }
}

}  // namespace

HRESULT AssociationTraversal::SplitStartingRecords(const std::vector<BaseNetworkRecord>& starts,
                                                   std::vector<BaseNetworkRecord>& startList,
                                                   NetworkRecordSet& spatialEnds) const {
  std::vector<GUID> associationIds;
  for (const BaseNetworkRecord& start : starts) {
    if (start.networkSourceID == kAssociationsSource) {
      associationIds.push_back(start.globalID);
    } else {
      startList.push_back(start);
    }
  }
  // Without association rows among the starts the table is not queried at all.
  if (associationIds.empty()) return S_OK;

  // An end of a spatial source already counts as a result and is not walked from; other ends
  // become ordinary starts. The list may receive the same feature twice, which TraverseLayers
  // later removes.
  const auto takeEnd = [&](int32_t source, const GUID& id) {
    if (spatial_.contains(source)) {
      spatialEnds.insert(BaseNetworkRecord(source, id));
    } else {
      startList.emplace_back(source, id);
    }
  };
  // The named rows, through an empty selection filled by their global IDs.
  ISelectionSetPtr selection;
  RETURN_IF_FAILED(table_->Select(nullptr, qeltSelectionTypeGlobalID, qeltSelectionOptionEmpty,
                                  nullptr, &selection));
  const ISelectionSetGlobalIDsPtr byGlobalId(selection);
  if (!byGlobalId) return E_NOINTERFACE;
  RETURN_IF_FAILED(byGlobalId->AddGlobalIDs(associationIds));
  ICursorPtr cursor;
  RETURN_IF_FAILED(selection->Search(nullptr, VARIANT_TRUE, &cursor));
  // The ends are read by the positions that Initialize found, so it must have succeeded before a
  // walk starts from association rows.
  return ForEachFetched(cursor, [&](IRow* row) -> HRESULT {
    Variant fromSource, fromId, toSource, toId;
    RETURN_IF_FAILED(row->get_Value(fromSourceIndex_, &fromSource));
    RETURN_IF_FAILED(row->get_Value(fromGlobalIdIndex_, &fromId));
    RETURN_IF_FAILED(row->get_Value(toSourceIndex_, &toSource));
    RETURN_IF_FAILED(row->get_Value(toGlobalIdIndex_, &toId));
    takeEnd(fromSource.AsInt32(-1), GuidOf(fromId));
    takeEnd(toSource.AsInt32(-1), GuidOf(toId));
    return S_OK;
  });
}

// A depth of zero or less queries nothing and succeeds. With kUnlimitedDepth the loop in practice
// ends when a layer finds no new feature.
HRESULT AssociationTraversal::TraverseLayers(
    const char16_t* matchField, const char16_t* sourceField,
    const std::vector<BaseNetworkRecord>& startList, qeltAssociationDirtyStatusFilter dirtyFilter,
    qeltAssociationErrorStatusFilter errorFilter, int32_t depth, bool restrict, bool withType1,
    bool spatialEnds, NetworkAssociationRecordSet& associations, NetworkRecordSet& records) const {
  GuidSet visited;
  std::vector<GUID> frontier;
  for (const BaseNetworkRecord& start : startList) {
    // Marking the starts as visited drops repeated starts and keeps a cycle from walking them
    // again.
    if (visited.insert(start.globalID).second) frontier.push_back(start.globalID);
  }
  // Each call replaces the frontier with the features it reached first. With depth 2 on a chain A,
  // B, C, D, the first layer queries A and finds B, the second queries B and finds C; C is not
  // queried, so the row from C to D is not reported.
  for (int32_t layer = 0; layer < depth && !frontier.empty(); ++layer) {
    RETURN_IF_FAILED(TraverseNextBFSLayer_INList(matchField, sourceField, frontier, visited,
                                                 dirtyFilter, errorFilter, restrict, withType1,
                                                 spatialEnds, associations, records, false));
  }
  return S_OK;
}

// Builds one recursive query per group of starts and lets PerformFiltering turn its rows into
// records, so both ways of walking report through the same code. Depth is not a parameter, so
// callers choose this path only for an unlimited walk.
HRESULT AssociationTraversal::TraverseByRecursiveQuery(
    qeltAssociationTraversalDirection direction, const std::vector<BaseNetworkRecord>& startList,
    qeltAssociationDirtyStatusFilter dirtyFilter, qeltAssociationErrorStatusFilter errorFilter,
    bool restrict, bool withType1, bool spatialEnds, NetworkAssociationRecordSet& associations,
    NetworkRecordSet& records) const {
  const bool ascending = direction == qeltATDAscending;
  const TextView startField = ascending ? kToGlobalId : kFromGlobalId;
  const TextView nextField = ascending ? kFromGlobalId : kToGlobalId;

  String subFields = LayerSubFields();
  // PerformFiltering does not read the type, so it joins the fields only when the clause below
  // tests it.
  if (!withType1) subFields += String(u",") + String(kAssociationType);
  const String tableName = NameOf(IDatasetPtr(table_));
  String where;
  if (!withType1) {
    where =
        Format(u"%s.%s <> %i", tableName, kAssociationType, qeltUNATJunctionJunctionConnectivity);
  }
  if (restrict) {
    if (!where.empty()) where += u" AND ";
    where += Format(u"%s.%s IN (%s)", tableName, kToSourceId, TraversableList());
  }
  // Stays empty when neither filter is set, and the result clause is then left out below.
  BString attributeFilter;
  RETURN_IF_FAILED(GetAttributeFilterWYX(dirtyFilter, errorFilter, &attributeFilter));

  // Shared by the groups, so a feature reached from two of them counts as new just once.
  GuidSet visited;
  // With groups of 1000, 2500 starts run three separate queries, the last with 500. An empty list
  // runs none and succeeds.
  for (size_t first = 0; first < startList.size(); first += kMaxGuidsPerLayerQuery) {
    const size_t end = std::min(startList.size(), first + kMaxGuidsPerLayerQuery);
    const IQueryFilterPtr query = MakeQueryFilter({}, subFields);
    const auto walk = CreateObject<IRecursiveQueryDef>(kRecursiveQueryDefClass);
    const auto holder = CreateObject<IFilterDefs>(kRecursiveQueryHolderClass);
    const auto starts = CreateObject<IStringArray>(kStringArrayClass);
    const IQueryFilterDefinitionPtr definition(query);
    // Creation and interface lookups can each yield null, so they are tested together before the
    // first one is used.
    if (!walk || !holder || !starts || !definition) return E_NOINTERFACE;
    RETURN_IF_FAILED(walk->put_StartFieldName(startField));
    RETURN_IF_FAILED(walk->put_NextFieldName(nextField));
    // The join field is the start field again: in a descending walk, the to side of one row is
    // matched with the from side of the next, and in an ascending walk the other way round.
    RETURN_IF_FAILED(walk->put_JoinFieldName(startField));
    for (size_t i = first; i < end; ++i) {
      RETURN_IF_FAILED(starts->Add(GuidToText(startList[i].globalID)));
    }
    // The count is that of this group, not of the whole start list.
    RETURN_IF_FAILED(walk->putref_StartValues(static_cast<int32_t>(end - first), starts));
    if (!where.empty()) {
      // The same clause governs the first rows and the recursive steps, so a barred source or type
      // stops the walk at the first level just as it does further down.
      RETURN_IF_FAILED(walk->put_StartWhereClause(where));
      RETURN_IF_FAILED(walk->put_RecursiveWhereClause(where));
    }
    // The status filters belong to the result clause, not to the two clauses above: they choose
    // what is reported without cutting the walk short, as PerformFiltering does in the layered
    // walk.
    if (!attributeFilter.empty()) RETURN_IF_FAILED(walk->put_ResultWhereClause(attributeFilter));
    if (evenStatusOnly_) RETURN_IF_FAILED(walk->put_EvenStatusOnly(VARIANT_TRUE));
    RETURN_IF_FAILED(holder->Add(IFilterDefPtr(walk)));
    RETURN_IF_FAILED(definition->putref_FilterDefs(holder));

    ICursorPtr cursor;
    RETURN_IF_FAILED(table_->Search(query, VARIANT_TRUE, &cursor));
    // The query does the recursion itself, so the new GUIDs that PerformFiltering collects are not
    // needed as a frontier.
    std::vector<GUID> unused;
    RETURN_IF_FAILED(PerformFiltering(cursor, dirtyFilter, errorFilter, spatialEnds, visited,
                                      unused, associations, records));
  }
  return S_OK;
}

HRESULT AssociationTraversal::TraverseDescending(const std::vector<BaseNetworkRecord>& starts,
                                                 qeltAssociationDirtyStatusFilter dirtyFilter,
                                                 qeltAssociationErrorStatusFilter errorFilter,
                                                 bool restrict, bool withType1,
                                                 NetworkAssociationRecordSet& associations) const {
  // Passing kUnlimitedDepth is what allows the recursive query; a smaller depth is walked in
  // layers.
  return TraverseDescendingBFS(starts, dirtyFilter, errorFilter, kUnlimitedDepth, restrict,
                               withType1, associations);
}

HRESULT AssociationTraversal::TraverseDescending(const std::vector<BaseNetworkRecord>& starts,
                                                 qeltAssociationDirtyStatusFilter dirtyFilter,
                                                 qeltAssociationErrorStatusFilter errorFilter,
                                                 int32_t depth, bool restrict, bool withType1,
                                                 NetworkAssociationRecordSet& associations) const {
  return TraverseDescendingBFS(starts, dirtyFilter, errorFilter, depth, restrict, withType1,
                               associations);
}

HRESULT AssociationTraversal::TraverseDescendingBFS(
    const std::vector<BaseNetworkRecord>& starts, qeltAssociationDirtyStatusFilter dirtyFilter,
    qeltAssociationErrorStatusFilter errorFilter, int32_t depth, bool restrict, bool withType1,
    NetworkAssociationRecordSet& associations) const {
  if (starts.empty()) return S_OK;
  std::vector<BaseNetworkRecord> startList;
  // This walk reports associations only, so the spatial ends of association starts are dropped,
  // and so are the records gathered below.
  NetworkRecordSet dropped;
  RETURN_IF_FAILED(SplitStartingRecords(starts, startList, dropped));
  NetworkRecordSet records;
  // The recursive query has no depth limit to set, so a limited walk has to count its layers
  // itself.
  if (!bypassRecursiveQuery_ && depth == kUnlimitedDepth) {
    RETURN_IF_FAILED(TraverseByRecursiveQuery(qeltATDDescending, startList, dirtyFilter,
                                              errorFilter, restrict, withType1, false, associations,
                                              records));
  } else {
    RETURN_IF_FAILED(TraverseLayers(kFromGlobalId.data(), kToSourceId.data(), startList,
                                    dirtyFilter, errorFilter, depth, restrict, withType1, false,
                                    associations, records));
  }
  // Without the restriction no child was held back because of its source, so there is no boundary
  // to add.
  if (!restrict) return S_OK;

  // One more layer: the associations from everything reached to children outside the traversable
  // sources, which are not walked beneath.
  std::vector<GUID> frontier;
  GuidSet visited;
  for (const BaseNetworkRecord& start : startList) frontier.push_back(start.globalID);
  for (const BaseNetworkAssociationRecord& association : associations) {
    // The frontier covers everything in the caller's set, including associations that were there
    // before this call. Repeated GUIDs only lengthen the lists, since the rows found go into a
    // set. The visited set affects only the new frontier and the boundary records, neither of
    // which is used afterwards.
    for (const GUID& end : {association.fromRecord.globalID, association.toRecord.globalID}) {
      frontier.push_back(end);
      visited.insert(end);
    }
  }
  // Collected apart, so that a query failing halfway adds no part of the boundary to the caller's
  // set.
  NetworkAssociationRecordSet boundary;
  NetworkRecordSet boundaryRecords;
  // The last argument turns the source list into NOT IN. With source 3 traversable and rows A to B
  // and B to C, where B is of source 5, the walk above leaves out the first row; this layer adds
  // it, and the row from B to C stays out because the new frontier is not walked.
  RETURN_IF_FAILED(TraverseNextBFSLayer_INList(kFromGlobalId.data(), kToSourceId.data(), frontier,
                                               visited, dirtyFilter, errorFilter, true, withType1,
                                               false, boundary, boundaryRecords, true));
  associations.insert(boundary.begin(), boundary.end());
  return S_OK;
}

HRESULT AssociationTraversal::TraverseAscendingBFS(
    const std::vector<BaseNetworkRecord>& starts, qeltAssociationDirtyStatusFilter dirtyFilter,
    qeltAssociationErrorStatusFilter errorFilter, int32_t depth, bool restrict, bool withType1,
    bool spatialEnds, NetworkAssociationRecordSet& associations, NetworkRecordSet& records) const {
  if (starts.empty()) return S_OK;
  std::vector<BaseNetworkRecord> startList;
  // The spatial ends of association starts go straight into the caller's records; the walk does
  // not climb from them.
  RETURN_IF_FAILED(SplitStartingRecords(starts, startList, records));
  if (!bypassRecursiveQuery_ && depth == kUnlimitedDepth) {
    return TraverseByRecursiveQuery(qeltATDAscending, startList, dirtyFilter, errorFilter, restrict,
                                    withType1, spatialEnds, associations, records);
  }
  // The source list is tested against the to side here too, so it limits the feature climbed from,
  // not the parent reached. With source 3 traversable, a row from source 5 up from source 3 passes
  // and reaches the parent, but the climb does not go on from there.
  return TraverseLayers(kToGlobalId.data(), kToSourceId.data(), startList, dirtyFilter, errorFilter,
                        depth, restrict, withType1, spatialEnds, associations, records);
}

// Works in three passes: down from the starts, up from the qualifying ends of the associations
// found, and one layer up from the starts themselves. The even-status flag it clears is a member
// that other walks read, so no other walk may run on the same object meanwhile.
HRESULT AssociationTraversal::ExpandDirtyAreas(const std::vector<BaseNetworkRecord>& starts,
                                               qeltAssociationDirtyStatusFilter dirtyFilter,
                                               qeltAssociationErrorStatusFilter errorFilter,
                                               bool restrict,
                                               NetworkAssociationRecordSet& associations,
                                               NetworkRecordSet& records) {
  // The destructor restores the flag on every return, including the early ones inside
  // RETURN_IF_FAILED.
  struct EvenStatusPause {
    bool& flag;
    // Has to be declared after `flag`: members are initialized in declaration order, and this one
    // copies the value through that reference before the constructor body clears it.
    const bool saved = flag;
    explicit EvenStatusPause(bool& evenOnly) : flag(evenOnly) { flag = false; }
    ~EvenStatusPause() { flag = saved; }
  } pause(evenStatusOnly_);

  RETURN_IF_FAILED(TraverseDescendingBFS(starts, dirtyFilter, errorFilter, kUnlimitedDepth,
                                         restrict, true, associations));
  // Gathered into a list first, because the climb below inserts into the set that this loop reads.
  std::vector<BaseNetworkRecord> ends;
  const bool byError = errorFilter == qeltAESFInError || errorFilter == qeltAESFNotInError;
  // The loop also covers associations that the caller's set held before the call. Under the dirty
  // filter without an error filter, a status of 16 yields the from end, 32 the to end and 48 both.
  for (const BaseNetworkAssociationRecord& association : associations) {
    const bool fromQualifies = Qualifies(dirtyFilter, association.status, kFromEndDirty);
    const bool toQualifies = Qualifies(dirtyFilter, association.status, kToEndDirty);
    if (byError) {
      // Under an error filter only the to end is collected, by the row's error code.
      const bool inError = association.errorCode != 0;
      // With qeltAESFInError, an error code of 5 takes the to end and 0 does not; with
      // qeltAESFNotInError it is the reverse. The dirty filter has to hold for that end as well.
      if (toQualifies && inError == (errorFilter == qeltAESFInError)) {
        ends.push_back(association.toRecord);
      }
      continue;
    }
    if (fromQualifies) ends.push_back(association.fromRecord);
    if (toQualifies) ends.push_back(association.toRecord);
  }
  // The ends were already chosen by the filters, so this climb applies none and follows rows of
  // any status. With no ends it returns at once.
  RETURN_IF_FAILED(TraverseAscendingBFS(ends, qeltADSFNone, qeltAESFNone, kUnlimitedDepth, restrict,
                                        true, true, associations, records));
  // A depth of 1 forces the layered walk and reports the rows directly above the starts. It
  // ignores the traversable sources and reports rows with non-spatial ends too, but applies the
  // caller's filters again.
  return TraverseAscendingBFS(starts, dirtyFilter, errorFilter, 1, false, true, false, associations,
                              records);
}

// The full search looks at the direct parents by kind: a container or attachment parent is enough
// by itself, while edges count only when both the from and the to connectivity lead to a spatial
// source. Results are added to `records`, which is not cleared first.
HRESULT AssociationTraversal::FindLocatableRecords(const BaseNetworkRecord& record, bool simple,
                                                   bool findAll, NetworkRecordSet& records) const {
  // Climbs to spatial sources through traversable ones, without junction-junction connectivity;
  // the associations passed on the way are thrown away.
  const auto walkUp = [&](const std::vector<BaseNetworkRecord>& starts,
                          NetworkRecordSet& found) -> HRESULT {
    NetworkAssociationRecordSet associations;
    return TraverseAscendingBFS(starts, qeltADSFNone, qeltAESFNone, kUnlimitedDepth, true, false,
                                true, associations, found);
  };
  if (simple) return walkUp({record}, records);

  // Fetches the direct parents, the from sides of the rows whose to side is this feature. Neither
  // the traversable sources nor the even-status condition limits this first step.
  const IQueryFilterPtr query = MakeQueryFilter(
      Format(u"%s='%s'", kToGlobalId, GuidToText(record.globalID)),
      Format(u"%s,%s,%s,%s", kFromGlobalId, kFromSourceId, kToGlobalId, kAssociationType));
  if (!query) return E_OUTOFMEMORY;
  ICursorPtr cursor;
  RETURN_IF_FAILED(table_->Search(query, VARIANT_FALSE, &cursor));

  struct Parents {
    std::vector<BaseNetworkRecord> all;
    bool hasSpatial = false;
  } containers, fromEdges, toEdges;
  // Spatial parents on edges wait here, because one side alone does not place the feature.
  NetworkRecordSet held;
  RETURN_IF_FAILED(ForEachFetched(cursor, [&](IRow* row) -> HRESULT {
    Variant source, id, type;
    RETURN_IF_FAILED(row->get_Value(fromSourceIndex_, &source));
    RETURN_IF_FAILED(row->get_Value(fromGlobalIdIndex_, &id));
    RETURN_IF_FAILED(row->get_Value(associationTypeIndex_, &type));
    // A row without a text ID on its from side names no parent and is skipped.
    if (id.vt != VT_BSTR) return S_OK;
    const BaseNetworkRecord parent(source.AsInt32(-1), GuidOf(id));
    const bool spatial = spatial_.contains(parent.networkSourceID);
    Parents* list = nullptr;
    switch (type.AsInt32(-1)) {
      case qeltUNATContainment:
      case qeltUNATAttachment:
        list = &containers;
        if (spatial) records.insert(parent);
        break;
      case qeltUNATJunctionEdgeFromConnectivity:
        list = &fromEdges;
        if (spatial) held.insert(parent);
        break;
      case qeltUNATJunctionEdgeToConnectivity:
        list = &toEdges;
        if (spatial) held.insert(parent);
        break;
      // Other types, junction-junction connectivity among them, do not help to place the feature.
      // Returning here also guarantees that `list` is set below.
      default:
        return S_OK;
    }
    list->all.push_back(parent);
    list->hasSpatial = list->hasSpatial || spatial;
    return S_OK;
  }));
  // Needs a direct spatial parent on both sides. With one on the from side and none on the to
  // side, the held records are not added.
  if (fromEdges.hasSpatial && toEdges.hasSpatial) records.insert(held.begin(), held.end());

  const auto resolve = [&](const Parents& parents, NetworkRecordSet& found,
                           bool& located) -> HRESULT {
    // When one answer is enough, a direct spatial parent settles the group without a climb;
    // `found` then stays empty although `located` is true.
    if (!findAll && parents.hasSpatial) {
      located = true;
      return S_OK;
    }
    // Climbs from all parents of the group in one walk, the spatial ones included when everything
    // is wanted.
    if (!parents.all.empty()) RETURN_IF_FAILED(walkUp(parents.all, found));
    located = parents.hasSpatial || !found.empty();
    return S_OK;
  };
  NetworkRecordSet fromContainers, fromFromEdges, fromToEdges;
  bool containersLocated = false;
  RETURN_IF_FAILED(resolve(containers, fromContainers, containersLocated));
  // One located container answers the question, so the edges are not climbed. A direct spatial
  // container is already in `records`; the insert adds those found by climbing.
  if (!findAll && containersLocated) {
    records.insert(fromContainers.begin(), fromContainers.end());
    return S_OK;
  }
  bool fromEdgesLocated = false;
  RETURN_IF_FAILED(resolve(fromEdges, fromFromEdges, fromEdgesLocated));
  // Edges count only in pairs, so once the from side has failed the to side cannot change the
  // result and its climb is saved.
  if (!containersLocated && !fromEdgesLocated) return S_OK;
  bool toEdgesLocated = false;
  RETURN_IF_FAILED(resolve(toEdges, fromToEdges, toEdgesLocated));
  records.insert(fromContainers.begin(), fromContainers.end());
  // A side may be located directly or by climbing. If the from side has a direct spatial parent
  // and the to side was reached by a climb, the held records were not added above, but the climbed
  // ones are added here.
  if (fromEdgesLocated && toEdgesLocated) {
    records.insert(fromFromEdges.begin(), fromFromEdges.end());
    records.insert(fromToEdges.begin(), fromToEdges.end());
  }
  return S_OK;
}

// The output is written only on success; after a failure it keeps its old value.
HRESULT AssociationTraversal::IsLocatable(const BaseNetworkRecord& record, bool simple,
                                          bool* locatable) const {
  // Tested first, because the search reads rows by field positions that are -1 until Initialize
  // has found them.
  if (!IsInitialized()) return kErrorNotInitialized;
  if (!locatable) return E_INVALIDARG;
  // A feature of a spatial source has its own place, so no query is needed.
  if (spatial_.contains(record.networkSourceID)) {
    *locatable = true;
    return S_OK;
  }
  NetworkRecordSet found;
  // Without `findAll` the search may stop at the first located group. An empty set still reliably
  // means not locatable: a located container, or a located pair of edges, leaves at least one
  // record, either the direct parents or those reached by climbing.
  RETURN_IF_FAILED(FindLocatableRecords(record, simple, false, found));
  *locatable = !found.empty();
  return S_OK;
}

}  // namespace morvath
