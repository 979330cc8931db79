// Creating, finding and deleting relationships, which are rows of the intermediate table, and the
// small operations of a resolve. The rows are written through the table's own operations only.

#include "morvath/core/cursors/for_each_row.h"
#include "morvath/core/fields/field_access.h"
#include "morvath/core/queries/filter_makers.h"
#include "morvath/core/queries/query_names.h"
#include "morvath/core/values/lists.h"
#include "morvath/datasets/relationships/attributed/fdb_attributed_relationship_class.h"
#include "morvath/model/rows/row_internals.h"
#include "morvath/model/values/id_sets.h"
#include "morvath/platform/com/out_params.h"
#include "morvath/platform/com/variant.h"
#include "morvath/platform/framework/text/format.h"
#include "morvath/sql/workspace/key_values.h"

namespace morvath {
namespace {

// Used by the join and object id deletions, which may find many rows: RemoveRowsOf then holds at
// most this many of them in its set at a time.
constexpr int32_t kRowsPerRemoval = 1000;

}  // namespace

// The two objects may come in either order, since OrientObjects sorts them into origin and
// destination before any key index is applied. A successful call leaves one stored row that holds
// both keys.
HRESULT FdbAttributedRelationshipClass::CreateRelationship(IObject* first, IObject* second,
                                                           IRelationship** relationship) {
  if (!first || !second) return E_FAIL;
  RETURN_IF_FAILED(ClearOut(relationship));
  IObjectPtr origin, destination;
  RETURN_IF_FAILED(OrientObjects(first, second, &origin, &destination));
  RETURN_IF_FAILED(BindRelationshipClass());

  Variant originKey, destinationKey;
  // Both keys are read before CreateRow, so a key that cannot be read fails the call while there
  // is no row to undo.
  RETURN_IF_FAILED(KivCoreUtil::ReadKeyValue(origin, originPrimaryKeyIndex_, originKey));
  RETURN_IF_FAILED(
      KivCoreUtil::ReadKeyValue(destination, destinationPrimaryKeyIndex_, destinationKey));
  IRowPtr row;
  RETURN_IF_FAILED(Intermediate()->CreateRow(&row));
  const HRESULT filled = FillRelationshipRow(row, originKey, destinationKey);
  if (FAILED(filled)) {
    // The table made the row at once: a row that relates nothing must not stay behind.
    row->Delete();
    // The caller gets the error of the filling, whatever came of the Delete.
    return filled;
  }
  // The row is itself the relationship: the same object is asked for its IRelationship interface.
  return Answer(relationship, IRelationshipPtr(row));
}

// Writes both foreign keys through the row's internal setter and stores the row last. An early
// return leaves the row unstored, and CreateRelationship then deletes it.
HRESULT FdbAttributedRelationshipClass::FillRelationshipRow(IRow* row, const VARIANT& originKey,
                                                            const VARIANT& destinationKey) {
  const IRowBufferImplPtr setter{row};
  if (!setter) return E_NOINTERFACE;
  RETURN_IF_FAILED(setter->put_InternalValue(originForeignKeyIndex_, originKey));
  RETURN_IF_FAILED(setter->put_InternalValue(destinationForeignKeyIndex_, destinationKey));
  return row->Store();
}

// Success does not mean that a row was found: an unrelated pair gives S_OK with a null `row`, so
// callers have to test the pointer. Only the first match is read; if the table held a pair twice,
// DeleteRelationship would remove one row per call.
HRESULT FdbAttributedRelationshipClass::FindRelationshipRow(IObject* first, IObject* second,
                                                            IRowPtr& row) {
  row = nullptr;
  if (!first || !second) return E_INVALIDARG;
  IObjectPtr origin, destination;
  RETURN_IF_FAILED(OrientObjects(first, second, &origin, &destination));
  RETURN_IF_FAILED(BindRelationshipClass());

  // An object without a key is related to nothing.
  String originKey, destinationKey;
  // A key that fails to be read is an error, unlike a key that is read and turns out empty, which
  // means no relationship.
  if (FAILED(KeyTextOf(origin, originPrimaryKeyIndex_, originKey)) ||
      FAILED(KeyTextOf(destination, destinationPrimaryKeyIndex_, destinationKey))) {
    return E_FAIL;
  }
  // With an empty text the clause below would lack the right side of a comparison, so the answer
  // is given before a filter is built.
  if (originKey.empty() || destinationKey.empty()) return S_OK;
  ITable* table = Intermediate();
  // With foreign keys ORIG_ID and DEST_ID and key texts 12 and 40 the clause reads `ORIG_ID = 12
  // AND DEST_ID = 40`. The texts go in as they are, so KeyTextOf has to deliver them in the form
  // the query expects.
  const IQueryFilterPtr filter = MakeQueryFilter(Format(
      u"%s = %s AND %s = %s", FdaCoreUtil::QueryFieldNameOf(table, originForeignKey_), originKey,
      FdaCoreUtil::QueryFieldNameOf(table, destinationForeignKey_), destinationKey));
  if (!filter) return E_FAIL;
  ICursorPtr rows;
  RETURN_IF_FAILED(table->Search(filter, VARIANT_FALSE, &rows));
  RETURN_IF_FAILED(rows->NextRow(&row));
  return S_OK;
}

// An unrelated pair is no error: the result is S_OK, with the output left as ClearOut set it.
HRESULT FdbAttributedRelationshipClass::GetRelationship(IObject* first, IObject* second,
                                                        IRelationship** relationship) {
  if (!first || !second) return E_INVALIDARG;
  RETURN_IF_FAILED(ClearOut(relationship));
  IRowPtr row;
  RETURN_IF_FAILED(FindRelationshipRow(first, second, row));
  return row ? Answer(relationship, IRelationshipPtr(row)) : S_OK;
}

// Deleting a relationship that does not exist succeeds and changes nothing.
HRESULT FdbAttributedRelationshipClass::DeleteRelationship(IObject* first, IObject* second) {
  if (!first || !second) return E_INVALIDARG;
  IRowPtr row;
  RETURN_IF_FAILED(FindRelationshipRow(first, second, row));
  return row ? row->Delete() : S_OK;
}

// Gathers the cursor's rows in a set and removes the set each time it reaches `perSet`. With 2500
// rows and a `perSet` of 1000, removals happen after rows 1000 and 2000, and the last 500 go after
// the loop. With exactly 2000 rows the set ends empty and the final removal is skipped.
HRESULT FdbAttributedRelationshipClass::RemoveRowsOf(ICursor* rows, int32_t perSet) {
  const ISetPtr batch = MakeSet();
  if (!batch) return E_FAIL;
  // Rows handed over in a single set are a single batch: while the class is updated, they wait as
  // every write in update mode does.
  const bool oneBatch = perSet == INT32_MAX;
  // The cursor is read inside the step as well, so reading and removing alternate within it.
  return RemoveRelationshipsAsOneStep(
      [&]() -> HRESULT {
        RETURN_IF_FAILED(ForEachRow(rows, [&](IRow* row) -> HRESULT {
          RETURN_IF_FAILED(batch->Add(row));
          if (CountOf(batch) < perSet) return S_OK;
          RETURN_IF_FAILED(RemoveDeletedRows(batch));
          // Without emptying the set, its count would stay at the limit and the next row would
          // hand over the removed rows again.
          return batch->RemoveAll();
        }));
        return CountOf(batch) > 0 ? RemoveDeletedRows(batch) : S_OK;
      },
      oneBatch);
}

// Passes S_FALSE from the query on without removing anything, and reduces every failure to E_FAIL.
HRESULT FdbAttributedRelationshipClass::DeleteRelationshipsForObject(IObject* object) {
  if (!object) return E_INVALIDARG;
  ICursorPtr rows;
  const HRESULT found = GetRelationshipsForObject(object, &rows);
  if (FAILED(found)) return E_FAIL;
  if (found == S_FALSE) return S_FALSE;
  return FAILED(RemoveRowsOf(rows, INT32_MAX)) ? E_FAIL : S_OK;
}

HRESULT FdbAttributedRelationshipClass::DeleteRelationshipsForObjectSetUsingIn(ISet* objects,
                                                                               VARIANT_BOOL) {
  if (!objects) return E_INVALIDARG;
  // Each chunk has its own query and its own RemoveRowsOf call, so a batch covers the rows of one
  // chunk, not those of the whole set.
  return ForEachChunk(objects, [&](ISet* chunk) -> HRESULT {
    ICursorPtr rows;
    // The call goes through the IRelationshipClassImpl base to reach the form that fills a cursor;
    // this class also has a form of the same name that fills an enumerator.
    const HRESULT found =
        static_cast<IRelationshipClassImpl*>(this)->GetRelationshipsForObjectSet(chunk, &rows);
    if (FAILED(found)) return E_FAIL;
    if (found == S_FALSE) return S_FALSE;
    return FAILED(RemoveRowsOf(rows, INT32_MAX)) ? E_FAIL : S_OK;
  });
}

HRESULT FdbAttributedRelationshipClass::DeleteRelationshipsForObjectSetUsingJoin(
    ITable* keysetTable, int32_t keysetId, ISet* objects, VARIANT_BOOL) {
  ICursorPtr rows;
  const HRESULT found =
      GetRelationshipsForObjectSetUsingJoin(keysetTable, keysetId, objects, &rows);
  if (FAILED(found)) return E_FAIL;
  if (found == S_FALSE) return S_FALSE;
  return FAILED(RemoveRowsOf(rows, kRowsPerRemoval)) ? E_FAIL : S_OK;
}

// Unlike the deletions by object or set, this one returns the query's own failure code and that of
// the removal unchanged.
HRESULT FdbAttributedRelationshipClass::DeleteRelationshipsForObjectIds(IFIDSet* ids,
                                                                        qeltRelRole role) {
  if (!ids) return E_INVALIDARG;
  ICursorPtr rows;
  const HRESULT found = GetRelationshipsForObjectIds(ids, role, VARIANT_FALSE, &rows);
  if (FAILED(found) || found == S_FALSE) return found;
  if (!rows) return E_FAIL;
  return RemoveRowsOf(rows, kRowsPerRemoval);
}

HRESULT FdbAttributedRelationshipClass::EndResolveProcess() {
  // The base class's result is kept until the change tables are let go, so they are released even
  // when ending the resolve fails.
  const HRESULT result = FdbRelationshipClass::EndResolveProcess();
  for (ITablePtr& table : changeTables_) table = nullptr;
  return result;
}

}  // namespace morvath
