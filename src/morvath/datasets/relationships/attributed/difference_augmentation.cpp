// During a reconcile the relationship rows change apart from the objects that they relate. These
// passes carry such changes into the change sets of the two related classes: objects that gained
// relationships, and objects that changed rows point to.

#include <span>

#include "morvath/core/cursors/for_each_row.h"
#include "morvath/core/idsets/id_lists.h"
#include "morvath/core/queries/filter_makers.h"
#include "morvath/core/queries/query_names.h"
#include "morvath/core/values/for_each.h"
#include "morvath/core/values/getters.h"
#include "morvath/datasets/relationships/attributed/fdb_attributed_relationship_class.h"
#include "morvath/model/values/id_sets.h"
#include "morvath/model/versions/conflict_class.h"
#include "morvath/model/versions/version.h"
#include "morvath/model/workspace/feature_workspace.h"
#include "morvath/model/workspace/workspace.h"
#include "morvath/platform/com/bstring.h"
#include "morvath/platform/com/safe_array.h"
#include "morvath/platform/framework/text/format.h"
#include "morvath/sql/workspace/key_values.h"

namespace morvath {
namespace {

constexpr size_t kIdsPerRead = 1000;

// The resolve tables of the base, by version: destination, then origin.
constexpr int kFirstDestination = 0;
constexpr int kFirstOrigin = 1;
constexpr int kSecondDestination = 2;
constexpr int kSecondOrigin = 3;
constexpr int kEditDestination = 4;
constexpr int kEditOrigin = 5;

HRESULT ChangeSetOf(ITable* table, ChangeSet which, IFIDSetPtr& set) {
  const IConflictClassImplPtr conflicts{table};
  if (!conflicts) return E_NOINTERFACE;
  RETURN_IF_FAILED(conflicts->get_ChangeSet(which, &set));
  return set ? S_OK : E_UNEXPECTED;
}

/// Moves each of `ids` that `from` holds into `to`.
HRESULT MoveHeld(const std::vector<int64_t>& ids, IFIDSet* from, IFIDSet* to) {
  for (const int64_t id : ids) {
    if (!Holds(from, id)) continue;
    RETURN_IF_FAILED(from->Delete(id));
    RETURN_IF_FAILED(to->Add(id));
  }
  return S_OK;
}

HRESULT FeatureWorkspaceOf(IUnknown* version, IFeatureWorkspacePtr& workspace) {
  workspace = IFeatureWorkspacePtr(version);
  return workspace ? S_OK : E_NOINTERFACE;
}

}  // namespace

HRESULT FdbAttributedRelationshipClass::OpenVersionTables(IFeatureWorkspace* workspace,
                                                          TextView name, int group) {
  ITablePtr& destination = resolveTables_[2 * group];
  ITablePtr& origin = resolveTables_[2 * group + 1];
  destination = nullptr;
  RETURN_IF_FAILED(workspace->OpenTable(destinationClassName_, &destination));
  origin = nullptr;
  RETURN_IF_FAILED(workspace->OpenTable(originClassName_, &origin));
  changeTables_[group] = nullptr;
  IRelationshipClassPtr relationshipClass;
  RETURN_IF_FAILED(workspace->OpenRelationshipClass(name, &relationshipClass));
  changeTables_[group] = ITablePtr(relationshipClass);
  return S_OK;
}

HRESULT FdbAttributedRelationshipClass::AugumentObjectDifferences() {
  IWorkspacePtr workspace;
  RETURN_IF_FAILED(get_Workspace(&workspace));
  BString name;
  RETURN_IF_FAILED(get_Name(&name));
  const IVersionEditPtr versions{workspace};
  if (!versions) return E_NOINTERFACE;

  IVersionPtr second, first;
  RETURN_IF_FAILED(versions->get_PreReconcileVersion(&second));
  RETURN_IF_FAILED(versions->get_ReconcileVersion(&first));
  IFeatureWorkspacePtr tables;
  RETURN_IF_FAILED(FeatureWorkspaceOf(first, tables));
  RETURN_IF_FAILED(OpenVersionTables(tables, name, kFirstVersion));
  RETURN_IF_FAILED(FeatureWorkspaceOf(second, tables));
  RETURN_IF_FAILED(OpenVersionTables(tables, name, kSecondVersion));
  RETURN_IF_FAILED(FeatureWorkspaceOf(IVersionPtr(versions), tables));
  RETURN_IF_FAILED(OpenVersionTables(tables, name, kEditVersion));

  RETURN_IF_FAILED(PrepareDifferenceAugmentation());
  return AugmentObjectDifferences_New();
}

HRESULT FdbAttributedRelationshipClass::AugmentObjectDifferences_New() {
  RETURN_IF_FAILED(AugmentObjectDifferences1());
  return AugmentObjectDifferences2();
}

HRESULT FdbAttributedRelationshipClass::AugmentObjectDifferences1() {
  const auto augment = [&](ITable* editTable, int32_t classId) -> HRESULT {
    IFIDSetPtr deleted, deleteUpdated;
    RETURN_IF_FAILED(ChangeSetOf(editTable, ChangeSet::kDeleteNoChange, deleted));
    std::vector<int64_t> ids, gained;
    RETURN_IF_FAILED(ReadAll(deleted, ids));

    RelatedOperationInput input;
    input.classId = classId;
    input.ids = &ids;
    input.idsFlag = VARIANT_TRUE;
    RelatedOperationOutput output;
    output.relatedIds = &gained;
    RETURN_IF_FAILED(
        RelatedOperationUsingInOrJoinQuery(qeltDetectNewRelationshipsEx, input, output));

    RETURN_IF_FAILED(ChangeSetOf(editTable, ChangeSet::kDeleteUpdate, deleteUpdated));
    RETURN_IF_FAILED(deleted->Reset());
    RETURN_IF_FAILED(deleteUpdated->Reset());
    return MoveHeld(gained, deleted, deleteUpdated);
  };
  RETURN_IF_FAILED(augment(resolveTables_[kEditOrigin], OriginClassID()));
  return augment(resolveTables_[kEditDestination], DestClassID());
}

HRESULT FdbAttributedRelationshipClass::AugmentObjectDifferences2() {
  ITable* editIntermediate = changeTables_[kEditVersion];
  IFIDSetPtr inserted, updateDeleted;
  RETURN_IF_FAILED(ChangeSetOf(editIntermediate, ChangeSet::kInsertNoChange, inserted));
  RETURN_IF_FAILED(ChangeSetOf(editIntermediate, ChangeSet::kUpdateDelete, updateDeleted));
  const IFIDSetPtr originIds = MakeFIDSet();
  const IFIDSetPtr destinationIds = MakeFIDSet();
  if (!originIds || !destinationIds) return E_FAIL;
  std::vector<int64_t> rowIds;
  RETURN_IF_FAILED(ReadAll(inserted, rowIds));
  RETURN_IF_FAILED(ReadAll(updateDeleted, rowIds));
  if (rowIds.empty()) return S_OK;

  RETURN_IF_FAILED(
      TrackRelationshipChanges(rowIds, changeTables_[kFirstVersion], resolveTables_[kFirstOrigin],
                               resolveTables_[kFirstDestination], originIds, destinationIds));
  RETURN_IF_FAILED(AugmentObjectDifferences2(resolveTables_[kEditOrigin],
                                             resolveTables_[kFirstOrigin],
                                             resolveTables_[kSecondOrigin], originIds));
  return AugmentObjectDifferences2(resolveTables_[kEditDestination],
                                   resolveTables_[kFirstDestination],
                                   resolveTables_[kSecondDestination], destinationIds);
}

HRESULT FdbAttributedRelationshipClass::AugmentObjectDifferences2(ITable* editTable,
                                                                  ITable* firstTable,
                                                                  ITable* secondTable,
                                                                  IFIDSet* ids) {
  // An object that the edit version records already is left alone.
  for (const ChangeSet recorded :
       {ChangeSet::kInsertNoChange, ChangeSet::kDeleteNoChange, ChangeSet::kDeleteUpdate}) {
    IFIDSetPtr set;
    RETURN_IF_FAILED(ChangeSetOf(editTable, recorded, set));
    std::vector<int64_t> listed;
    RETURN_IF_FAILED(ForEach(ids, [&](int64_t id) {
      if (Holds(set, id)) listed.push_back(id);
    }));
    for (const int64_t id : listed) RETURN_IF_FAILED(ids->Delete(id));
  }

  const IFIDSetPtr inSecond = MakeFIDSet();
  const IFIDSetPtr missingFromSecond = MakeFIDSet();
  const IFIDSetPtr inFirst = MakeFIDSet();
  if (!inSecond || !missingFromSecond || !inFirst) return E_FAIL;
  RETURN_IF_FAILED(GetExistingRows(secondTable, ids, inSecond));
  std::vector<int64_t> missing;
  RETURN_IF_FAILED(ForEach(ids, [&](int64_t id) {
    if (!Holds(inSecond, id)) missing.push_back(id);
  }));

  IFIDSetPtr updateDeleted, noChangeDeleted;
  RETURN_IF_FAILED(ChangeSetOf(editTable, ChangeSet::kUpdateDelete, updateDeleted));
  RETURN_IF_FAILED(ChangeSetOf(editTable, ChangeSet::kNoChangeDelete, noChangeDeleted));
  for (const int64_t id : missing) {
    if (!Holds(updateDeleted, id)) RETURN_IF_FAILED(missingFromSecond->Add(id));
  }
  RETURN_IF_FAILED(GetExistingRows(firstTable, missingFromSecond, inFirst));
  return ForEach(inFirst, [&](int64_t id) -> HRESULT {
    if (Holds(noChangeDeleted, id)) RETURN_IF_FAILED(noChangeDeleted->Delete(id));
    return updateDeleted->Add(id);
  });
}

HRESULT FdbAttributedRelationshipClass::TrackRelationshipChanges(
    const std::vector<int64_t>& rowIds, ITable* intermediate, ITable* origin, ITable* destination,
    IFIDSet* originIds, IFIDSet* destinationIds) {
  if (rowIds.empty()) return S_OK;
  if (!intermediate || !origin || !destination) return E_POINTER;
  const IQueryFilterPtr filter = MakeQueryFilter(
      u"", Format(u"%s , %s", FdaCoreUtil::QueryFieldNameOf(intermediate, originForeignKey_),
                  FdaCoreUtil::QueryFieldNameOf(intermediate, destinationForeignKey_)));
  if (!filter) return E_FAIL;
  ICursorPtr rows;
  RETURN_IF_FAILED(FdbRelationshipClass::GetRows(intermediate, rowIds, filter, &rows));

  DistinctKeyTexts originKeys, destinationKeys;
  RETURN_IF_FAILED(ForEachRow(rows, [&](IRow* row) -> HRESULT {
    // Whatever keeps a key from being read fails the augmentation alike.
    if (FAILED(originKeys.AddKeyOf(row, originForeignKeyIndex_))) return E_FAIL;
    return FAILED(destinationKeys.AddKeyOf(row, destinationForeignKeyIndex_)) ? E_FAIL : S_OK;
  }));

  BString destinationKey;
  RETURN_IF_FAILED(get_DestinationPrimaryKey(&destinationKey));
  IFIDSetPtr originFound, destinationFound;
  if (FAILED(
          GetFIDSetFromPrimaryKeys(origin, originPrimaryKey_, originKeys.Keys(), &originFound)) ||
      FAILED(GetFIDSetFromPrimaryKeys(destination, destinationKey, destinationKeys.Keys(),
                                      &destinationFound))) {
    return E_FAIL;
  }
  RETURN_IF_FAILED(ForEach(originFound, [&](int64_t id) { return originIds->Add(id); }));
  return ForEach(destinationFound, [&](int64_t id) { return destinationIds->Add(id); });
}

HRESULT FdbAttributedRelationshipClass::GetExistingRows(ITable* table, IFIDSet* ids,
                                                        IFIDSet* existing) {
  if (!table || !ids || !existing) return E_POINTER;
  int64_t count = 0;
  RETURN_IF_FAILED(ids->Count(&count));
  if (count == 0) return S_OK;
  std::vector<int64_t> buffer;
  buffer.reserve(kIdsPerRead);
  RETURN_IF_FAILED(ForEach(ids, [&](int64_t id) -> HRESULT {
    buffer.push_back(id);
    if (buffer.size() < kIdsPerRead) return S_OK;
    RETURN_IF_FAILED(
        GetExistingRows(table, static_cast<int32_t>(buffer.size()), buffer.data(), existing));
    buffer.clear();
    return S_OK;
  }));
  if (!buffer.empty()) {
    RETURN_IF_FAILED(
        GetExistingRows(table, static_cast<int32_t>(buffer.size()), buffer.data(), existing));
  }
  return existing->Reset();
}

HRESULT FdbAttributedRelationshipClass::GetExistingRows(ITable* table, int32_t count,
                                                        const int64_t* ids, IFIDSet* existing) {
  if (count <= 0) return S_OK;
  BorrowedArray array(std::span<const int64_t>(ids, static_cast<size_t>(count)));
  ICursorPtr rows;
  RETURN_IF_FAILED(table->GetRows(array, VARIANT_TRUE, &rows));
  return ForEachRow(rows, [&](IRow* row) -> HRESULT {
    int64_t id = -1;
    RETURN_IF_FAILED(row->get_OID(&id));
    return existing->Add(id);
  });
}

}  // namespace morvath
