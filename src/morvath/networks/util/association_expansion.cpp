/*
 * Collects the features and association rows connected with a starting set of global IDs, filing
 * them by source ID and adding the features to the set itself. Two walks over the associations
 * come first, one upward and one downward, and a batched query for connectivity rows follows. The
 * order matters, because the query accepts a row only if both of its ends belong to what the walks
 * have gathered. Connectivity rows are recorded and counted but bring in no further features.
 */
#include "morvath/networks/util/association_expansion.h"

#include <vector>

#include "morvath/core/cursors/for_each_row.h"
#include "morvath/core/queries/filter_makers.h"
#include "morvath/core/queries/where_clauses.h"
#include "morvath/core/values/getters.h"
#include "morvath/core/workspaces/workspace_kinds.h"
#include "morvath/model/classes/class_internals.h"
#include "morvath/model/classes/table.h"
#include "morvath/model/data_elements/data_element.h"
#include "morvath/model/networks/utility_network.h"
#include "morvath/model/rows/cursor.h"
#include "morvath/model/rows/row.h"
#include "morvath/model/schema/fields.h"
#include "morvath/model/values/id_sets.h"
#include "morvath/model/workspace/dataset.h"
#include "morvath/model/workspace/workspace.h"
#include "morvath/networks/associations/association_traversal.h"
#include "morvath/networks/util/source_ids.h"
#include "morvath/platform/com/guid_text.h"
#include "morvath/platform/com/variant.h"
#include "morvath/platform/framework/text/format.h"

namespace morvath::UtilityNetworkUtil {
namespace {

constexpr TextView kFromGlobalId = u"FROMGLOBALID";
constexpr TextView kToGlobalId = u"TOGLOBALID";
constexpr TextView kAssociationType = u"ASSOCIATIONTYPE";
// A batch appears twice in the where clause, once for each end, so a full batch puts 2000 IDs into
// one query.
constexpr size_t kBatchSize = 1000;
constexpr int32_t kAssociationRows = BaseNetworkRecord::kAssociationsSourceID;

// The set keeps its own reading position, so it is rewound before it is read. IDs are appended to
// the vector, and any result other than S_OK from Next ends the reading.
HRESULT ReadSet(IGUIDSet* set, std::vector<GUID>& ids) {
  RETURN_IF_FAILED(set->Reset());
  for (GUID id{}; set->Next(&id) == S_OK;) ids.push_back(id);
  return S_OK;
}

// A null or other non-text value gives false, as does text that is no GUID. Callers then skip the
// row and do not fail.
bool GuidOf(const Variant& value, GUID& id) {
  return value.vt == VT_BSTR && SUCCEEDED(QELT_CLSIDFromString(value.bstrVal, &id));
}

/// Adds what a walk found: its rows, and those of their ends that the set lacked.
HRESULT TakeWalk(const NetworkAssociationRecordSet& rows, IGUIDSet* features,
                 AddedFeatures& added) {
  for (const BaseNetworkAssociationRecord& row : rows) {
    added[row.networkSourceID].insert(row.globalID);
    for (const BaseNetworkRecord* end : {&row.fromRecord, &row.toRecord}) {
      VARIANT_BOOL present = VARIANT_FALSE;
      RETURN_IF_FAILED(features->Find(end->globalID, &present));
      // An end already in the set is either a starting feature or was filed when an earlier row
      // brought it in. Starting features are thus not reported as added: from the set {A}, a row
      // linking B to A adds the row and B, but not A.
      if (present) continue;
      RETURN_IF_FAILED(features->Add(end->globalID));
      added[end->networkSourceID].insert(end->globalID);
    }
  }
  return S_OK;
}

HRESULT ExpandByAssociationWalks(IUtilityNetworkCore* network, ITable* associations,
                                 IGUIDSet* features, AddedFeatures& added, int64_t* entries) {
  IWorkspacePtr workspace;
  RETURN_IF_FAILED(IDatasetPtr(network)->get_Workspace(&workspace));
  IDataElementPtr element;
  RETURN_IF_FAILED(IDatasetImplPtr(network)->get_CatalogDefinition(&element));
  std::vector<GUID> ids;
  // The starting IDs are copied out because TakeWalk adds to the set between the walks. Both walks
  // therefore begin at the original features, and the downward one does not begin at containers
  // that the upward one has just found.
  RETURN_IF_FAILED(ReadSet(features, ids));
  std::vector<BaseNetworkRecord> starts;
  // The set holds global IDs alone, so each start gets -1 in place of a source ID.
  for (const GUID& id : ids) starts.emplace_back(-1, id);

  AssociationTraversal traversal(associations);
  // Outside an enterprise database the walks go layer by layer with lists of global IDs.
  traversal.SetBypassCTEQueryFlag(!KivCoreUtil::IsEnterpriseVornast(workspace));
  traversal.SetSpatialNetworkSourceIDs(GetNetworkSourceIDs(element, true));
  RETURN_IF_FAILED(traversal.Initialize());

  NetworkAssociationRecordSet upward;
  NetworkRecordSet reached;
  RETURN_IF_FAILED(traversal.TraverseAscendingBFS(starts, qeltADSFNone, qeltAESFNone,
                                                  AssociationTraversal::kUnlimitedDepth, false,
                                                  false, false, upward, reached));
  RETURN_IF_FAILED(TakeWalk(upward, features, added));
  NetworkAssociationRecordSet downward;
  RETURN_IF_FAILED(traversal.TraverseDescendingBFS(starts, qeltADSFNone, qeltAESFNone,
                                                   AssociationTraversal::kUnlimitedDepth, false,
                                                   false, downward));
  RETURN_IF_FAILED(TakeWalk(downward, features, added));

  int64_t total = 0;
  // Counting the sets after both walks, not the rows of each walk, makes an entry that both of
  // them met count once.
  for (const auto& [source, set] : added) total += static_cast<int64_t>(set.size());
  *entries = total;
  return S_OK;
}

// Finds the connectivity rows that touch the batch and keeps those with both ends in the full
// lookup. The batch limits only the size of the query; testing the ends against it would lose rows
// whose ends fall into different batches.
HRESULT AddConnectivityBatch(ITable* associations, TextView prefix,
                             const std::unordered_set<GUID>& lookup, const std::vector<GUID>& batch,
                             std::unordered_set<GUID>& counted, AddedFeatures& added,
                             int64_t* rows) {
  if (!associations) return E_INVALIDARG;
  BString fromClause, toClause;
  RETURN_IF_FAILED(KivCoreUtil::GetInClauseWithGlobalIDs(kFromGlobalId, batch, &fromClause));
  RETURN_IF_FAILED(KivCoreUtil::GetInClauseWithGlobalIDs(kToGlobalId, batch, &toClause));
  // The parentheses are needed because AND binds more tightly than OR in SQL. Without them the
  // association type would restrict only the matches on the from side.
  const String where =
      String(prefix) + u"(" + String(fromClause) + u" OR " + String(toClause) + u")";

  IFieldsPtr fields;
  RETURN_IF_FAILED(associations->get_Fields(&fields));
  int32_t from = -1, to = -1, globalId = -1;
  RETURN_IF_FAILED(fields->FindField(kFromGlobalId, &from));
  RETURN_IF_FAILED(fields->FindField(kToGlobalId, &to));
  const IClassImplPtr rowsClass(associations);
  if (!rowsClass) return E_NOINTERFACE;
  RETURN_IF_FAILED(rowsClass->get_GlobalIDFieldIndex(&globalId));

  ICursorPtr cursor;
  RETURN_IF_FAILED(associations->Search(MakeQueryFilter(where), VARIANT_FALSE, &cursor));
  return ForEachRow(cursor, [&](IRow* row) -> HRESULT {
    Variant fromValue, toValue, rowValue;
    GUID fromId{}, toId{}, rowId{};
    RETURN_IF_FAILED(row->get_Value(from, &fromValue));
    // The query guarantees just one end. If A is in the batch and X lies outside the lookup, the
    // row from A to X is returned by the query and dropped by these tests.
    if (!GuidOf(fromValue, fromId) || !lookup.contains(fromId)) return S_OK;
    RETURN_IF_FAILED(row->get_Value(to, &toValue));
    if (!GuidOf(toValue, toId) || !lookup.contains(toId)) return S_OK;
    RETURN_IF_FAILED(row->get_Value(globalId, &rowValue));
    if (!GuidOf(rowValue, rowId)) return S_OK;
    // This set may already hold the row from a walk, so it cannot tell whether the row has been
    // counted here; a separate set does that.
    added[kAssociationRows].insert(rowId);
    // A row between two batches is found by both; it counts once.
    if (counted.insert(rowId).second) ++*rows;
    return S_OK;
  });
}

}  // namespace

// The count is written only when both steps have succeeded. If the second one fails, the feature
// set and the map keep what the walks added.
HRESULT ExpandByAssociations(IUtilityNetworkCore* network, IGUIDSet* features, AddedFeatures& added,
                             int64_t* count) {
  if (!network || !features) return E_INVALIDARG;
  if (!count) return E_POINTER;
  const IBaseNetworkPtr base(network);
  if (!base) return E_NOINTERFACE;
  ITablePtr associations;
  RETURN_IF_FAILED(base->get_AssociationsTable(&associations));
  int64_t entries = 0, rows = 0;
  RETURN_IF_FAILED(ExpandByAssociationWalks(network, associations, features, added, &entries));
  RETURN_IF_FAILED(AddConnectivityAssociations(associations, features, added, &rows));
  *count = entries + rows;
  return S_OK;
}

HRESULT AddConnectivityAssociations(ITable* associations, IGUIDSet* features, AddedFeatures& added,
                                    int64_t* rows) {
  if (!associations || !features) return E_INVALIDARG;
  if (!rows) return E_POINTER;
  *rows = 0;
  std::vector<GUID> ids;
  RETURN_IF_FAILED(ReadSet(features, ids));
  std::unordered_set<GUID> lookup(ids.begin(), ids.end());
  for (const auto& [source, set] : added) {
    // IDs of association rows are left out, since the lookup stands for the features a row may
    // connect and the rows would only lengthen the queries.
    if (source != kAssociationRows) lookup.insert(set.begin(), set.end());
  }
  const String prefix =
      Format(u"%s = %d AND ", kAssociationType, qeltUNATJunctionJunctionConnectivity);

  std::unordered_set<GUID> counted;
  std::vector<GUID> batch;
  // The lookup stays unchanged during the loop: batches write their finds to the map of added IDs,
  // so the iteration remains valid.
  for (const GUID& id : lookup) {
    batch.push_back(id);
    if (batch.size() < kBatchSize) continue;
    RETURN_IF_FAILED(
        AddConnectivityBatch(associations, prefix, lookup, batch, counted, added, rows));
    batch.clear();
  }
  // With 2500 IDs the loop sends two batches of 1000 and leaves 500 for this call. With exactly
  // 2000, or with none, nothing is left and no further query is made.
  if (!batch.empty())
    RETURN_IF_FAILED(
        AddConnectivityBatch(associations, prefix, lookup, batch, counted, added, rows));
  return S_OK;
}

}  // namespace morvath::UtilityNetworkUtil
