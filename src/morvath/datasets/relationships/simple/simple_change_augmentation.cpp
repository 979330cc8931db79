// Carrying the changes of foreign keys into the change sets of a reconcile.
//
// The reconcile sorts the ids of each class into change sets. A changed relationship of a simple
// class shows only as a changed destination row, so its origins are filed here too, and the
// destinations of changed origins are held back with them. The passes move ids in the live sets of
// the tables of the edit version; what moved before a failure stays moved.

#include <set>
#include <unordered_map>

#include "morvath/core/cursors/for_each_row.h"
#include "morvath/core/idsets/id_lists.h"
#include "morvath/core/queries/filter_makers.h"
#include "morvath/core/queries/query_names.h"
#include "morvath/core/values/for_each.h"
#include "morvath/core/values/getters.h"
#include "morvath/datasets/relationships/simple/fdb_simple_relationship_class.h"
#include "morvath/model/classes/table.h"
#include "morvath/model/rows/cursor.h"
#include "morvath/model/values/id_sets.h"
#include "morvath/model/versions/conflict_class.h"
#include "morvath/model/versions/version.h"
#include "morvath/model/workspace/feature_workspace.h"
#include "morvath/platform/framework/text/format.h"
#include "morvath/sql/workspace/key_values.h"

namespace morvath {
namespace {

// The change sets read and filled here.
constexpr ChangeSet kDeletedPushed = ChangeSet::kDeleteNoChange;
constexpr ChangeSet kInsertedPulled = ChangeSet::kNoChangeInsert;
constexpr ChangeSet kUpdatedPulled = ChangeSet::kNoChangeUpdate;
constexpr ChangeSet kDeletedPulled = ChangeSet::kNoChangeDelete;
constexpr ChangeSet kUpdatedDeleted = ChangeSet::kUpdateDelete;
constexpr ChangeSet kUpdatedBoth = ChangeSet::kUpdateUpdate;
constexpr ChangeSet kHeldInsert = ChangeSet::kHeldPulledInsert;
// For the destinations this set links the two passes: `AugmentObjectDifferences1` moves ids into
// it, and `AugmentObjectDifferences2` reads it to look for further origins.
constexpr ChangeSet kHeldUpdate = ChangeSet::kHeldPulledUpdate;

// The tables of the three versions, as the base keeps them.
enum ResolveTable : size_t {
  // The order is relied on by the loop in `AugumentObjectDifferences`, which computes the slots:
  // destinations before origins, and the versions as A, B, then the edit version. A new entry or
  // another order must be matched there.
  kDestinationsA,
  kOriginsA,
  kDestinationsB,
  kOriginsB,
  kDestinations,
  kOrigins,
};

// Used here only with the tables of the edit version. The set answered is the live one, so a
// `Delete` or `Add` on it changes what the reconcile sees. A table that is no conflict class gives
// E_NOINTERFACE.
HRESULT ChangeSetOf(ITable* table, ChangeSet set, IFIDSetPtr& ids) {
  const IConflictClassImplPtr conflicts(table);
  if (!conflicts) return E_NOINTERFACE;
  return conflicts->get_ChangeSet(set, &ids);
}

/// Moves the id when it is in `from`.
HRESULT MoveIfHeld(IFIDSet* from, IFIDSet* to, int64_t id) {
  // An id that is not there counts as success, so callers can try several source sets in turn for
  // one id, and a second call for the same id does nothing.
  if (!Holds(from, id)) return S_OK;
  RETURN_IF_FAILED(from->Delete(id));
  return to->Add(id);
}

// Opens the class under the same name in whichever version is given, so both class names must
// exist in all three versions; otherwise the reconcile step ends with the error of `OpenTable`.
HRESULT OpenIn(IUnknown* version, TextView name, ITablePtr& table) {
  const IFeatureWorkspacePtr workspace(version);
  if (!workspace) return E_NOINTERFACE;
  return workspace->OpenTable(name, &table);
}

}  // namespace

HRESULT FdbSimpleRelationshipClass::AugumentObjectDifferences() {
  IWorkspacePtr workspace;
  RETURN_IF_FAILED(get_Workspace(&workspace));
  // The one workspace object is asked for three interfaces: it knows the two other versions and
  // the options, and is itself the edit version. A missing interface ends the call before any id
  // is moved.
  const IVersionEditPtr versions(workspace);
  const IReconcileOptionsPtr options(workspace);
  const IVersionPtr current(workspace);
  if (!versions || !options || !current) return E_NOINTERFACE;
  // Decides whether the first pass also holds back destinations from the deleted and the
  // updated-deleted sets; when false it takes them from the inserted set only.
  VARIANT_BOOL withSets20And21 = VARIANT_FALSE;
  RETURN_IF_FAILED(options->get_PulledChangesConflictWithDeletes(&withSets20And21));

  // A: the version whose changes are pulled in; B: the version as it was before the reconcile.
  IVersionPtr versionA, versionB;
  RETURN_IF_FAILED(versions->get_ReconcileVersion(&versionA));
  RETURN_IF_FAILED(versions->get_PreReconcileVersion(&versionB));
  IUnknown* const inOrder[] = {versionA.Get(), versionB.Get(), current.Get()};
  // Each version fills two neighbouring slots. For B, `version` is 1, so its destinations go to
  // slot 2 (`kDestinationsB`) and its origins to slot 3 (`kOriginsB`).
  for (size_t version = 0; version < 3; ++version) {
    RETURN_IF_FAILED(OpenIn(inOrder[version], destinationClassName_, resolveTables_[2 * version]));
    RETURN_IF_FAILED(OpenIn(inOrder[version], originClassName_, resolveTables_[2 * version + 1]));
  }

  // The order matters: this pass moves destinations into the held update set, and the next one
  // reads that set. Run the other way round, the origins of those destinations would not be looked
  // for.
  RETURN_IF_FAILED(AugmentObjectDifferences1(withSets20And21));
  RETURN_IF_FAILED(AugmentObjectDifferences2());
  return S_OK;
}

/// From changed origins to their destinations.
HRESULT FdbSimpleRelationshipClass::AugmentObjectDifferences1(VARIANT_BOOL withSets20And21) {
  ITable* const origins = resolveTables_[kOrigins].Get();
  ITable* const destinations = resolveTables_[kDestinations].Get();

  IFIDSetPtr updatedOrigins;
  RETURN_IF_FAILED(ChangeSetOf(origins, kUpdatedPulled, updatedOrigins));
  // A copy of the ids, taken because the loop below removes members from the live set
  // `updatedOrigins`.
  std::vector<int64_t> changedOrigins;
  RETURN_IF_FAILED(ReadAll(updatedOrigins.Get(), changedOrigins));
  std::vector<int64_t> relatedDestinations;
  RETURN_IF_FAILED(GetRelatedObjectIDsBasicEx(OriginClassID(), changedOrigins, relatedDestinations,
                                              VARIANT_TRUE));

  IFIDSetPtr inserted, updated, deleted, updatedDeleted, heldInsert, heldUpdate;
  RETURN_IF_FAILED(ChangeSetOf(destinations, kUpdatedPulled, updated));
  if (!updated) return E_UNEXPECTED;
  RETURN_IF_FAILED(ChangeSetOf(destinations, kInsertedPulled, inserted));
  RETURN_IF_FAILED(ChangeSetOf(destinations, kDeletedPulled, deleted));
  RETURN_IF_FAILED(ChangeSetOf(destinations, kUpdatedDeleted, updatedDeleted));
  RETURN_IF_FAILED(ChangeSetOf(destinations, kHeldInsert, heldInsert));
  RETURN_IF_FAILED(ChangeSetOf(destinations, kHeldUpdate, heldUpdate));

  // Only destinations without a pulled insert or update of their own are followed back to origins.
  // With related destinations 7, 8 and 9, and 8 in the inserted set, 7 and 9 remain.
  std::vector<int64_t> unchangedDestinations;
  for (const int64_t id : relatedDestinations) {
    if (!Holds(inserted.Get(), id) && !Holds(updated.Get(), id)) {
      unchangedDestinations.push_back(id);
    }
  }
  std::vector<int64_t> heldOrigins;
  RETURN_IF_FAILED(
      GetRelatedObjectIDsBasicEx(DestClassID(), unchangedDestinations, heldOrigins, VARIANT_TRUE));

  IFIDSetPtr originHeldInsert;
  RETURN_IF_FAILED(ChangeSetOf(origins, kHeldInsert, originHeldInsert));
  for (const int64_t origin : heldOrigins) {
    // Going back from the destinations can reach origins that were not updated, and these are left
    // alone. As the set is live, an origin that was already moved is passed over too if it comes
    // up again.
    if (!Holds(updatedOrigins.Get(), origin)) continue;
    RETURN_IF_FAILED(MoveIfHeld(updatedOrigins.Get(), originHeldInsert.Get(), origin));
    for (const int64_t destination : relatedDestinations) {
      RETURN_IF_FAILED(MoveIfHeld(inserted.Get(), heldUpdate.Get(), destination));
      if (withSets20And21) {
        RETURN_IF_FAILED(MoveIfHeld(deleted.Get(), heldUpdate.Get(), destination));
        RETURN_IF_FAILED(MoveIfHeld(updatedDeleted.Get(), heldUpdate.Get(), destination));
      }
    }
  }
  return S_OK;
}

/// From changed destinations to the origins that their foreign keys named.
HRESULT FdbSimpleRelationshipClass::AugmentObjectDifferences2() {
  // Gathers the origins found by the three searches below, so that they are filtered and filed
  // together at the end.
  const auto found = MakeFIDSet();
  if (!found) return E_OUTOFMEMORY;
  ITable* const destinations = resolveTables_[kDestinations].Get();
  ITable* const destinationsA = resolveTables_[kDestinationsA].Get();
  ITable* const destinationsB = resolveTables_[kDestinationsB].Get();
  ITable* const originsA = resolveTables_[kOriginsA].Get();

  IFIDSetPtr deletedPushed, updatedBoth, inserted, held;
  RETURN_IF_FAILED(ChangeSetOf(destinations, kDeletedPushed, deletedPushed));
  RETURN_IF_FAILED(ChangeSetOf(destinations, kUpdatedBoth, updatedBoth));
  std::vector<int64_t> ids;
  RETURN_IF_FAILED(ReadAll(deletedPushed.Get(), ids));
  RETURN_IF_FAILED(ReadAll(updatedBoth.Get(), ids));
  // Without a table for B there is no comparison: each key that these destinations hold in version
  // A counts, changed or not.
  if (FAILED(TrackRelationshipChanges(ids, destinationsA, nullptr, originsA, found.Get()))) {
    return E_FAIL;
  }

  RETURN_IF_FAILED(ChangeSetOf(destinations, kInsertedPulled, inserted));
  // `ids` is shared by the three searches and two sets were read into it above, so it is emptied
  // before each new search.
  ids.clear();
  RETURN_IF_FAILED(ReadAll(inserted.Get(), ids));
  // With B given, a destination counts when its row is absent there or holds another key or none.
  if (FAILED(TrackRelationshipChanges(ids, destinationsA, destinationsB, originsA, found.Get()))) {
    return E_FAIL;
  }

  // Includes the destinations that the first pass has just moved here.
  RETURN_IF_FAILED(ChangeSetOf(destinations, kHeldUpdate, held));
  ids.clear();
  RETURN_IF_FAILED(ReadAll(held.Get(), ids));
  if (FAILED(TrackRelationshipChanges(ids, destinationsA, destinationsB, originsA, found.Get()))) {
    return E_FAIL;
  }
  return AugmentObjectDifferences2(found.Get());
}

/// Adds to `origins` the ids of the origins that the destination rows named in version A, where
/// their foreign key is not the same in version B.
HRESULT FdbSimpleRelationshipClass::TrackRelationshipChanges(
    const std::vector<int64_t>& destinationIds, ITable* destinationsA, ITable* destinationsB,
    ITable* originsA, IFIDSet* origins) {
  if (destinationIds.empty()) return S_OK;
  const String oidField = TextOf(ITablePtr(destinationsA), &ITable::get_OIDFieldName);
  // Only the object id and the foreign key are fetched. The names are spelt for A's table and the
  // same filter serves B, so both tables must spell these fields alike.
  const auto filter =
      MakeQueryFilter({}, Format(u"%s , %s", FdaCoreUtil::QueryFieldNameOf(destinationsA, oidField),
                                 FdaCoreUtil::QueryFieldNameOf(destinationsA, originForeignKey_)));
  if (!filter) return E_OUTOFMEMORY;

  ICursorPtr rowsA;
  RETURN_IF_FAILED(GetRows(destinationsA, destinationIds, filter.Get(), &rowsA));
  // The rows are kept until A's rows are compared with them, so the cursor must give a separate
  // object for each row; with a reused one, all entries would show the same row.
  std::unordered_map<int64_t, IRowPtr> rowsB;
  if (destinationsB) {
    ICursorPtr cursorB;
    RETURN_IF_FAILED(GetRows(destinationsB, destinationIds, filter.Get(), &cursorB));
    const HRESULT indexed = ForEachRow(cursorB.Get(), [&](IRow* row) -> HRESULT {
      int64_t id = -1;
      RETURN_IF_FAILED(row->get_OID(&id));
      rowsB.emplace(id, row);
      return S_OK;
    });
    if (FAILED(indexed)) return E_FAIL;
  }

  // Many destinations can name one origin; its key is looked up once.
  std::set<String> seen;
  StringArray keys;
  RETURN_IF_FAILED(ForEachRow(rowsA.Get(), [&](IRow* row) -> HRESULT {
    String keyA;
    // The same index reads the rows of A and of B, so it must be known by now and the foreign key
    // must stand at the same position in both tables.
    const HRESULT readA = KivCoreUtil::ExtractKeyValue(row, originForeignKeyIndex_, false, keyA);
    if (FAILED(readA)) return E_FAIL;
    if (readA == S_FALSE) return S_OK;  // only a key that version A holds names an origin
    if (destinationsB) {
      int64_t id = -1;
      RETURN_IF_FAILED(row->get_OID(&id));
      const auto inB = rowsB.find(id);
      // A row that B does not have skips the comparison, and its key is recorded as changed.
      if (inB != rowsB.end()) {
        String keyB;
        const HRESULT readB =
            KivCoreUtil::ExtractKeyValue(inB->second.Get(), originForeignKeyIndex_, false, keyB);
        if (FAILED(readB)) return E_FAIL;
        // Both keys must be present and equal. Key 5 in A and 5 in B is passed over; 5 in A with 4
        // or null in B records 5. B's own key 4 is not recorded.
        if (readB == S_OK && keyB == keyA) return S_OK;  // unchanged
      }
    }
    if (seen.insert(keyA).second) keys.Add(keyA);
    return S_OK;
  }));

  if (keys.empty()) return S_OK;
  // The foreign keys hold values of the origin primary key, not object ids, so they are turned
  // into ids through version A's origin table.
  IFIDSetPtr originIds;
  if (FAILED(GetFIDSetFromPrimaryKeys(originsA, originPrimaryKey_, keys, &originIds))) {
    return E_FAIL;
  }
  return ForEach(originIds.Get(), [&](int64_t id) { return origins->Add(id); });
}

/// Files in the inserted set the origins found that exist in version A only and are not filed yet.
HRESULT FdbSimpleRelationshipClass::AugmentObjectDifferences2(IFIDSet* origins) {
  ITable* const current = resolveTables_[kOrigins].Get();
  IFIDSetPtr deletedPushed;
  RETURN_IF_FAILED(ChangeSetOf(current, kDeletedPushed, deletedPushed));
  std::vector<int64_t> candidates;
  RETURN_IF_FAILED(ReadAll(origins, candidates));
  // Origins deleted in the edit version are left to that change set.
  std::erase_if(candidates, [&](int64_t id) { return Holds(deletedPushed.Get(), id); });

  const String oidField = TextOf(ITablePtr(current), &ITable::get_OIDFieldName);
  // Only the presence of a row matters in the two queries below, so the object id is the one field
  // fetched.
  const auto filter = MakeQueryFilter({}, FdaCoreUtil::QueryFieldNameOf(current, oidField));
  if (!filter) return E_OUTOFMEMORY;
  if (!candidates.empty()) {
    ICursorPtr inB;
    RETURN_IF_FAILED(GetRows(resolveTables_[kOriginsB].Get(), candidates, filter.Get(), &inB));
    std::set<int64_t> present;
    RETURN_IF_FAILED(ForEachRow(inB.Get(), [&](IRow* row) -> HRESULT {
      int64_t id = -1;
      RETURN_IF_FAILED(row->get_OID(&id));
      present.insert(id);
      return S_OK;
    }));
    // What version B already had is no new origin. Of candidates 3, 4 and 6, with 4 present in B,
    // 3 and 6 remain.
    std::erase_if(candidates, [&](int64_t id) { return present.count(id) > 0; });
  }

  IFIDSetPtr updatedBoth, updated, inserted, heldInsert, heldUpdate;
  RETURN_IF_FAILED(ChangeSetOf(current, kUpdatedBoth, updatedBoth));
  RETURN_IF_FAILED(ChangeSetOf(current, kUpdatedPulled, updated));
  RETURN_IF_FAILED(ChangeSetOf(current, kInsertedPulled, inserted));
  RETURN_IF_FAILED(ChangeSetOf(current, kHeldInsert, heldInsert));
  RETURN_IF_FAILED(ChangeSetOf(current, kHeldUpdate, heldUpdate));
  // An origin that already stands in one of these sets keeps its place. This covers the origins
  // that the first pass moved to the held insert set.
  std::erase_if(candidates, [&](int64_t id) {
    return Holds(updatedBoth.Get(), id) || Holds(updated.Get(), id) ||
           Holds(heldInsert.Get(), id) || Holds(inserted.Get(), id) || Holds(heldUpdate.Get(), id);
  });
  if (candidates.empty()) return S_OK;

  // The last condition is tested by the query itself: a candidate that has no row in version A
  // yields none here and so is not filed.
  ICursorPtr inA;
  RETURN_IF_FAILED(GetRows(resolveTables_[kOriginsA].Get(), candidates, filter.Get(), &inA));
  return ForEachRow(inA.Get(), [&](IRow* row) -> HRESULT {
    int64_t id = -1;
    RETURN_IF_FAILED(row->get_OID(&id));
    return updatedBoth->Add(id);
  });
}

}  // namespace morvath
