// Before the relationship changes of a resolve are copied, the changed rows whose origin or
// destination object is in conflict are held back in change sets of their own.

#include "morvath/core/cursors/for_each_row.h"
#include "morvath/core/queries/filter_makers.h"
#include "morvath/core/queries/query_names.h"
#include "morvath/core/values/for_each.h"
#include "morvath/core/values/getters.h"
#include "morvath/datasets/relationships/attributed/fdb_attributed_relationship_class.h"
#include "morvath/model/class_ids/collections.h"
#include "morvath/model/values/id_sets.h"
#include "morvath/model/versions/conflict_class.h"
#include "morvath/platform/com/bstring.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/platform/com/out_params.h"
#include "morvath/platform/framework/text/format.h"
#include "morvath/sql/workspace/key_values.h"

namespace morvath {
namespace {

// The direction of the copy, passed through FindConflicts to each class's IsConflict. The push
// filter asks with the first value and the pull filter with the second.
constexpr qeltMergeState kPushing = static_cast<qeltMergeState>(1);
constexpr qeltMergeState kPulling = static_cast<qeltMergeState>(0);

// One route for changed row ids: out of `from` and into `heldIn`. The push filter also adds them
// to `alsoIn`; the pull filter does not read that field.
struct HeldBack {
  ChangeSet from;
  ChangeSet heldIn;
  /// Where a held-back row also goes; `from` when nowhere else.
  ChangeSet alsoIn;
};

HRESULT ChangeSetOf(IConflictClassImpl* conflicts, ChangeSet which, IFIDSetPtr& set) {
  RETURN_IF_FAILED(conflicts->get_ChangeSet(which, &set));
  // A success that yields no set becomes an error here, so callers can use the set without testing
  // it.
  return set ? S_OK : E_UNEXPECTED;
}

/// The object id that the key text of the foreign key at `index` names; -1 for none.
HRESULT ObjectIdOfKey(IRow* row, int32_t index, const KeyFIDMap& ids, int64_t& id) {
  // A null key and a key without an object both end as -1 with S_OK. With a map from "12" to 40,
  // the key "12" gives 40 and "13" gives -1.
  id = -1;
  String key;
  const HRESULT extracted = KivCoreUtil::ExtractKeyValue(row, index, false, key);
  RETURN_IF_FAILED(extracted);
  if (extracted == S_FALSE) return S_OK;
  if (const auto found = ids.find(key); found != ids.end()) id = found->second;
  return S_OK;
}

HRESULT IsInConflict(IObjectClass* objectClass, int64_t id, qeltMergeState state, bool& conflict) {
  // `conflict` is written only on success; on an error it keeps the caller's value.
  const IConflictClassImplPtr conflicts{objectClass};
  if (!conflicts) return E_NOINTERFACE;
  VARIANT_BOOL answer = VARIANT_FALSE;
  RETURN_IF_FAILED(conflicts->IsConflict(id, state, &answer));
  conflict = answer != VARIANT_FALSE;
  return S_OK;
}

}  // namespace

HRESULT FdbAttributedRelationshipClass::CopyRelationshipChanges() {
  // The flag selects the pull filter. Without it, pushed changes are filtered unless
  // `copyPushedUnfiltered_` is set. Filtering must come first because it takes the conflicting ids
  // out of the sets of changes.
  if (resolveFlag_) {
    RETURN_IF_FAILED(FilterRelationshipChangesForPull());
  } else if (!copyPushedUnfiltered_) {
    RETURN_IF_FAILED(FilterRelationshipChangesForPush());
  }
  return CopyFilteredRelationshipChanges(resolveFlag_);
}

HRESULT FdbAttributedRelationshipClass::FilterRelationshipChangesForPush() {
  const IConflictClassImplPtr conflicts{changeTables_[kEditVersion]};
  if (!conflicts) return E_NOINTERFACE;
  // Inserts and updates take the same steps and differ only in their three change sets.
  for (const HeldBack& held : {HeldBack{ChangeSet::kInsertNoChange, ChangeSet::kHeldPushedInsert,
                                        ChangeSet::kUpdateDelete},
                               HeldBack{ChangeSet::kUpdateNoChange, ChangeSet::kHeldPushedUpdate,
                                        ChangeSet::kUpdateUpdate}}) {
    IFIDSetPtr changed;
    RETURN_IF_FAILED(ChangeSetOf(conflicts, held.from, changed));
    int64_t count = 0;
    RETURN_IF_FAILED(changed->Count(&count));
    if (count <= 0) continue;
    std::vector<int64_t> rowIds, inConflict;
    // The ids are copied out first, because the loop below deletes from the same set and should
    // not do so while it is being enumerated.
    RETURN_IF_FAILED(ForEach(changed, [&](int64_t id) { rowIds.push_back(id); }));
    // The tables are passed as origin, then destination: index 1 holds the origin and index 0 the
    // destination. The pull filter uses 3 and 2 in the same way.
    RETURN_IF_FAILED(FindConflicts(kPushing, changeTables_[kFirstVersion], resolveTables_[1],
                                   resolveTables_[0], rowIds, inConflict));
    IFIDSetPtr heldIn, alsoIn;
    RETURN_IF_FAILED(ChangeSetOf(conflicts, held.heldIn, heldIn));
    RETURN_IF_FAILED(ChangeSetOf(conflicts, held.alsoIn, alsoIn));
    for (const int64_t id : inConflict) {
      // Each id leaves its set before it enters the other two, so a failure midway can leave it in
      // none of them. The methods undo nothing; they return the error.
      RETURN_IF_FAILED(changed->Delete(id));
      RETURN_IF_FAILED(heldIn->Add(id));
      RETURN_IF_FAILED(alsoIn->Add(id));
    }
  }
  return S_OK;
}

HRESULT FdbAttributedRelationshipClass::FilterRelationshipChangesForPull() {
  const IConflictClassImplPtr conflicts{changeTables_[kEditVersion]};
  if (!conflicts) return E_NOINTERFACE;
  for (const HeldBack& held : {HeldBack{ChangeSet::kNoChangeInsert, ChangeSet::kHeldPulledInsert,
                                        ChangeSet::kNoChangeInsert},
                               HeldBack{ChangeSet::kNoChangeUpdate, ChangeSet::kHeldPulledUpdate,
                                        ChangeSet::kNoChangeUpdate}}) {
    IFIDSetPtr changed;
    RETURN_IF_FAILED(ChangeSetOf(conflicts, held.from, changed));
    std::vector<int64_t> rowIds, inConflict;
    RETURN_IF_FAILED(ForEach(changed, [&](int64_t id) { rowIds.push_back(id); }));
    RETURN_IF_FAILED(FindConflicts(kPulling, changeTables_[kSecondVersion], resolveTables_[3],
                                   resolveTables_[2], rowIds, inConflict));
    IFIDSetPtr heldIn;
    RETURN_IF_FAILED(ChangeSetOf(conflicts, held.heldIn, heldIn));
    // Unlike the push filter, this one adds the ids to `heldIn` alone, as `alsoIn` names the very
    // set they were just taken from.
    for (const int64_t id : inConflict) {
      RETURN_IF_FAILED(changed->Delete(id));
      RETURN_IF_FAILED(heldIn->Add(id));
    }
  }
  return S_OK;
}

HRESULT FdbAttributedRelationshipClass::FindConflicts(qeltMergeState state, ITable* intermediate,
                                                      ITable* origin, ITable* destination,
                                                      const std::vector<int64_t>& rowIds,
                                                      std::vector<int64_t>& conflicts) {
  IIndexedObjectSetPtr rows;
  KeyFIDMap originIds, destinationIds;
  // Rows and keys are fetched for all ids at once, so the loop needs no query for each row to find
  // its two objects.
  RETURN_IF_FAILED(GetRelRowsAndKeyMaps(intermediate, origin, destination, rowIds, &rows, originIds,
                                        destinationIds));
  for (const int64_t rowId : rowIds) {
    IUnknownPtr found;
    RETURN_IF_FAILED(rows->Find(rowId, &found));
    const IRowPtr row{found};
    if (!row) continue;  // no longer in the compared version
    int64_t originId = -1, destinationId = -1;
    RETURN_IF_FAILED(ObjectIdOfKey(row, originForeignKeyIndex_, originIds, originId));
    RETURN_IF_FAILED(
        ObjectIdOfKey(row, destinationForeignKeyIndex_, destinationIds, destinationId));

    IObjectClassPtr originClass;
    RETURN_IF_FAILED(get_OriginClass(&originClass));
    bool conflict = false;
    // The origin is asked first, and the destination only when the origin is not in conflict,
    // since one end is enough to hold the row back.
    RETURN_IF_FAILED(IsInConflict(originClass, originId, state, conflict));
    if (!conflict) {
      IObjectClassPtr destinationClass;
      RETURN_IF_FAILED(get_DestinationClass(&destinationClass));
      RETURN_IF_FAILED(IsInConflict(destinationClass, destinationId, state, conflict));
    }
    if (conflict) conflicts.push_back(rowId);
  }
  return S_OK;
}

HRESULT FdbAttributedRelationshipClass::GetRelRowsAndKeyMaps(
    ITable* intermediate, ITable* origin, ITable* destination, const std::vector<int64_t>& rowIds,
    IIndexedObjectSet** rows, KeyFIDMap& originIds, KeyFIDMap& destinationIds) {
  RETURN_IF_FAILED(ClearOut(rows));
  if (!intermediate || !origin || !destination) return E_POINTER;
  // The field names come from this class and are applied to the table of the compared version,
  // which must therefore use the same names.
  const String objectId = TextOf(Intermediate(), &IClass::get_OIDFieldName);
  const IQueryFilterPtr filter = MakeQueryFilter(
      u"", Format(u"%s, %s , %s", FdaCoreUtil::QueryFieldNameOf(intermediate, objectId),
                  FdaCoreUtil::QueryFieldNameOf(intermediate, originForeignKey_),
                  FdaCoreUtil::QueryFieldNameOf(intermediate, destinationForeignKey_)));
  const auto byId = CreateObject<IIndexedObjectSet>(kObjectDictionaryClass);
  if (!filter || !byId) return E_FAIL;
  ICursorPtr cursor;
  RETURN_IF_FAILED(FdbRelationshipClass::GetRows(intermediate, rowIds, filter, &cursor));

  DistinctKeyTexts originKeys, destinationKeys;
  RETURN_IF_FAILED(ForEachRow(cursor, [&](IRow* row) -> HRESULT {
    int64_t id = -1;
    RETURN_IF_FAILED(row->get_OID(&id));
    // The dictionary keeps each row after the cursor has moved on, so GetRows has to deliver a
    // separate row each time.
    RETURN_IF_FAILED(byId->Add(id, row));
    // The foreign keys are read at the positions this class holds, so the cursor's rows must keep
    // the field order of the intermediate table. Each key is collected once, however many rows
    // share it.
    RETURN_IF_FAILED(originKeys.AddKeyOf(row, originForeignKeyIndex_));
    return destinationKeys.AddKeyOf(row, destinationForeignKeyIndex_);
  }));

  BString destinationKey;
  RETURN_IF_FAILED(get_DestinationPrimaryKey(&destinationKey));
  // The maps are built from the collected keys only, so their size follows the changed rows and
  // not the object tables.
  RETURN_IF_FAILED(
      GetKeyFIDMapFromPrimaryKeys(origin, originPrimaryKey_, originKeys.Keys(), originIds));
  RETURN_IF_FAILED(GetKeyFIDMapFromPrimaryKeys(destination, destinationKey, destinationKeys.Keys(),
                                               destinationIds));
  // The rows are handed out last, so after any failure `*rows` is still null, although the key
  // maps may be partly filled.
  return Answer(rows, byId);
}

}  // namespace morvath
