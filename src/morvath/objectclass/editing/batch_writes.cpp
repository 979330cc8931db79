// How rows reach storage unless it has a better way: through its update and insert cursors.

#include <algorithm>
#include <span>
#include <utility>
#include <vector>

#include "morvath/core/cursors/for_each_row.h"
#include "morvath/core/errors/chain_error.h"
#include "morvath/core/fields/field_access.h"
#include "morvath/core/queries/filter_makers.h"
#include "morvath/core/rows/given_values.h"
#include "morvath/core/rows/rule_markers.h"
#include "morvath/core/values/for_each.h"
#include "morvath/core/values/getters.h"
#include "morvath/core/values/lists.h"
#include "morvath/model/classes/table.h"
#include "morvath/model/errors/fields.h"
#include "morvath/model/errors/rows.h"
#include "morvath/model/errors/spatial.h"
#include "morvath/model/errors/tables.h"
#include "morvath/model/geometry/geometry.h"
#include "morvath/model/rows/cursor_internals.h"
#include "morvath/model/rows/feature.h"
#include "morvath/model/rows/row_internals.h"
#include "morvath/model/values/clone.h"
#include "morvath/objectclass/editing/edit_state.h"
#include "morvath/objectclass/editing/object_pool.h"
#include "morvath/objectclass/editing/pending_changes.h"
#include "morvath/objectclass/editing/row_events.h"
#include "morvath/objectclass/fdb_class.h"
#include "morvath/objectclass/opening/capabilities.h"
#include "morvath/objectclass/opening/field_cache.h"
#include "morvath/objectclass/rules/attribute_rule_set.h"
#include "morvath/objectclass/schema/spatial_properties.h"
#include "morvath/platform/com/variant.h"
#include "morvath/platform/framework/text/format.h"
#include "morvath/platform/framework/text/number_text.h"

namespace morvath {
namespace {

struct BatchEntry {
  int64_t oid;
  IRow* row;
};

int64_t IdOf(IRow* row) { return ValueOf(row, &IRow::get_OID, -1); }

HRESULT RequireObjectIds(FdbClass& table) {
  return table.Fields().oid.Exists()
             ? S_OK
             : FdaCoreUtil::ChainError(kErrorTableNoObjectIdField, IObjectClass::kId);
}

/// Puts an update cursor on the stored form of `row`; `stored` stays null when there is none.
HRESULT OpenOnRow(FdbClass& table, IRow* row, TextView subFields, ICursor** cursor, IRow** stored) {
  const int64_t id = IdOf(row);
  const String& idField = table.Fields().OidQueryName();
  const IQueryFilterPtr filter = table.FilterForRowById(idField, id, subFields);
  if (!filter) return E_FAIL;
  {
    const auto named = table.WritingRowThrough({filter.Get(), subFields, idField, id});
    RETURN_IF_FAILED(table.UpdateBasic(filter, VARIANT_TRUE, cursor));
  }
  return (*cursor)->NextRow(stored);
}

/// A field that a row carries: where the row holds it, and where the class's fields have it now,
/// or -1 when they no longer have it.
struct CarriedField {
  int32_t row;
  int32_t table;
  String name;
};

/// The fields that a row was fetched with, and the names of those that the class still has, joined
/// by ", ".
struct CarriedFields {
  /// When the row carries every one of the class's own fields, as a fetched row does, their count:
  /// each is then at its own index, and `listed` stays empty. Otherwise -1.
  int32_t allOwn = -1;
  std::vector<CarriedField> listed;
  String listedNames;
  TextView names;

  /// Calls `visit(const CarriedField&)`, which returns an HRESULT, for each in field order.
  template <class Visit>
  HRESULT ForEach(Visit visit) const {
    if (allOwn < 0) {
      for (const CarriedField& field : listed) RETURN_IF_FAILED(visit(field));
      return S_OK;
    }
    CarriedField field{0, 0, {}};
    for (int32_t index = 0; index < allOwn; ++index) {
      field.row = field.table = index;
      RETURN_IF_FAILED(visit(std::as_const(field)));
    }
    return S_OK;
  }
};

/// A row made for the class's fields as they were before one was added or deleted has its own
/// places for them: each is found in the class's fields by its name.
HRESULT FindCarriedFields(FdbClass& table, IRow* row, CarriedFields& carried) {
  const IFieldsPtr fields = ObjectOf(IRowBufferStatePtr(row), &IRowBufferState::get_RowFields);
  const IFieldsSubsetPtr subset(fields);
  if (!subset) return E_NOINTERFACE;
  const int32_t* map = nullptr;
  RETURN_IF_FAILED(subset->get_FieldMap(&map));
  FieldCache& own = table.Fields();
  if (fields.Get() == own.all.Get()) {
    const int32_t count = FieldCountOf(fields);
    if (std::all_of(map, map + count, [](int32_t record) { return record != -1; })) {
      carried.allOwn = count;
      carried.names = own.AllFieldNames();
      return S_OK;
    }
  }
  String& names = carried.listedNames;
  RETURN_IF_FAILED(ForEachField(fields, [&](int32_t index, IField* field) -> HRESULT {
    if (map[index] == -1) return S_OK;
    String name = NameOf(field);
    const int32_t now = IndexOfField(own.all, name);
    if (now >= 0) {
      if (!names.empty()) names += u", ";
      names += own.QueryName(name);
    }
    carried.listed.push_back({index, now, std::move(name)});
    return S_OK;
  }));
  carried.names = names;
  return S_OK;
}

HRESULT CopyValue(IRow& row, int32_t index, IRowBufferImpl& stored, int32_t storedIndex) {
  Variant value;
  RETURN_IF_FAILED(row.get_Value(index, &value));
  return value.IsEmpty() ? S_OK : stored.put_InternalValue(storedIndex, value);
}

/// The next write of the row starts afresh: no field changed and no rule has run.
/// Forgets the changes of a row that storage now holds, unless a listener stored the row again
/// since `before`: the write that it queued still needs them.
void ForgetWrittenChanges(FdbClass& table, IRow* row, const PendingChanges::Mark& before) {
  if (table.Pending().MayHaveQueuedSince(before, row)) return;
  if (const IRowChangeStatePtr changes{row}) changes->ClearChangeState();
  if (const IRowInternalPtr markers{row}) {
    markers->put_CalculationRulesDone(VARIANT_FALSE);
    markers->put_ConstraintRulesDone(VARIANT_FALSE);
  }
}

bool IsSameSpatialReference(ISpatialReference* a, ISpatialReference* b, HRESULT& result) {
  const IClonePtr first(a), second(b);
  if (!first || !second) {
    result = E_NOINTERFACE;
    return false;
  }
  VARIANT_BOOL equal = VARIANT_FALSE;
  result = first->IsEqual(second, &equal);
  return SUCCEEDED(result) && equal;
}

HRESULT WriteUnwrittenValues(FdbClass& table, IRow* row, int32_t fieldCount, ICursor& cursor,
                             IRow* stored) {
  const IRowChangeStatePtr changes(row);
  const IRowBufferImplPtr target(stored);
  if (!changes || !target) return E_NOINTERFACE;
  const auto copyChanged = [&](int32_t index, int32_t storedIndex) -> HRESULT {
    int32_t state = kFieldUnchanged;
    RETURN_IF_FAILED(changes->get_FieldChangeState(index, &state));
    return state == kFieldChanged ? CopyValue(*row, index, *target, storedIndex) : S_OK;
  };
  // A row of our own is matched to the cursor's by its fields' names, since it may have been made
  // for the class's fields as they were before one was added or deleted; any other by index.
  CarriedFields carried;
  if (IRowBufferStatePtr(row) && SUCCEEDED(FindCarriedFields(table, row, carried))) {
    RETURN_IF_FAILED(carried.ForEach([&](const CarriedField& field) -> HRESULT {
      return field.table < 0 ? S_OK : copyChanged(field.row, field.table);
    }));
  } else {
    for (int32_t index = 0; index < fieldCount; ++index) {
      RETURN_IF_FAILED(copyChanged(index, index));
    }
  }
  CopyRuleMarkers(row, stored);
  const PendingChanges::Mark before = table.Pending().Now();
  RETURN_IF_FAILED(cursor.UpdateRow(stored));
  ForgetWrittenChanges(table, row, before);
  return S_OK;
}

HRESULT OpenOnBatch(FdbClass& table, const std::vector<BatchEntry>& batch, ICursor** cursor) {
  String where = table.Fields().OidQueryName() + u" IN ( ";
  for (const BatchEntry& entry : batch) {
    AppendFormat(where, &entry == batch.data() ? u"%lld" : u", %lld", entry.oid);
  }
  const IQueryFilterPtr filter = MakeQueryFilter(where + u" ) ");
  if (!filter) return E_FAIL;
  ITable* session = table.EditState().sessionTable;
  return session ? session->Update(filter, VARIANT_TRUE, cursor)
                 : table.UpdateBasic(filter, VARIANT_TRUE, cursor);
}

/// The rows, by id, that a removal names to the delete events of storage's cursor: only a class
/// that may run rules on deletes asks for them.
FdbClass::RowsById RowsToRemove(FdbClass& table, std::span<IRow* const> rows) {
  FdbClass::RowsById byId;
  if (!table.AttributeRules().enabled) return byId;
  byId.reserve(rows.size());
  for (IRow* row : rows) {
    if (row) byId.emplace_back(IdOf(row), row);
  }
  std::ranges::stable_sort(byId, {}, &std::pair<int64_t, IRow*>::first);
  return byId;
}

HRESULT UpdateMembers(FdbClass& table, ISet* set, bool remove) {
  if (!set) return E_POINTER;
  std::vector<IRow*> rows;
  RETURN_IF_FAILED(ForEachMember<IRow>(set, [&](IRow* row) -> HRESULT {
    if (!remove && row) RETURN_IF_FAILED(RefuseValueForGoneField(table, row));
    rows.push_back(row);
    return S_OK;
  }));
  const FdbClass::RowsById removed = remove ? RowsToRemove(table, rows) : FdbClass::RowsById();
  const auto named = table.RemovingRows(remove ? &removed : nullptr);
  return table.UpdateArray(rows.data(), rows.size(), remove);
}

}  // namespace

// Storage only reads the filter that it is given, so one that nobody else holds is as good as new
// once its clause and sub-fields are set: making one for every store was much of what the class
// added to the store's cost.
IQueryFilterPtr FdbClass::FilterForRowById(TextView idField, int64_t id, TextView subFields) {
  // Put together by hand, in room kept from the last: the general formatter costs more than the
  // rest, and so did a new string for every store.
  String& whereClause = rowClause_;
  whereClause.assign(idField).append(u" = ");
  AppendNumber(whereClause, id);
  if (IQueryFilter* const spare = rowFilter_.Get()) {
    spare->AddRef();
    if (spare->Release() == 1 && SUCCEEDED(spare->put_WhereClause(whereClause)) &&
        SUCCEEDED(spare->put_SubFields(subFields))) {
      return rowFilter_;
    }
  }
  rowFilter_ = MakeQueryFilter(whereClause, subFields);
  return rowFilter_;
}

HRESULT FdbClass::WriteRowBasic(IRow* row) {
  if (!row) return E_POINTER;
  RETURN_IF_FAILED(RequireObjectIds(*this));
  CarriedFields carried;
  RETURN_IF_FAILED(FindCarriedFields(*this, row, carried));
  const IRowFieldChangesPtr changes(row);
  const auto changed = [&](int32_t index, bool& flag) {
    VARIANT_BOOL given = VARIANT_TRUE;
    if (changes) RETURN_IF_FAILED(changes->get_FieldChanged(index, &given));
    flag = given != VARIANT_FALSE;
    return S_OK;
  };
  // A value given to a field that is gone can't be stored; one that was only fetched is let go.
  for (const CarriedField& field : carried.listed) {
    if (field.table >= 0) continue;
    bool given = false;
    RETURN_IF_FAILED(HoldsValueToStore(row, field.row, given));
    if (given) return FdaCoreUtil::ChainError(kErrorFieldNotFound, ITable::kId, field.name);
  }
  if (carried.names.empty()) return S_OK;
  // The cursor's own row is stamped with the editor, and may be calculated, as it is written: a
  // row that carries only some fields is written through one that carries those too.
  if (carried.allOwn < 0 && AddWrittenFields(*this, carried.listedNames)) {
    carried.names = carried.listedNames;
  }

  ICursorPtr cursor;
  IRowPtr stored;
  RETURN_IF_FAILED(OpenOnRow(*this, row, carried.names, &cursor, &stored));
  if (!stored) return E_FAIL;

  const IRowBufferImplPtr target(stored);
  if (!target) return E_NOINTERFACE;
  RETURN_IF_FAILED(carried.ForEach([&](const CarriedField& field) -> HRESULT {
    if (field.table < 0 || field.table == fields_->oid.index) return S_OK;
    bool given = true;
    RETURN_IF_FAILED(changed(field.row, given));
    return given ? CopyValue(*row, field.row, *target, field.table) : S_OK;
  }));
  CopyRuleMarkers(row, stored);
  // The cursor writes through a row object of its own, and so storage lets the pool go of the
  // object pooled for this id. When that object is the row written here, it holds what is now
  // stored, and it stays the one that fetches of its id hand out.
  IRowPtr pooled;
  const bool wasPooled = FindInObjectPool(IdOf(row), &pooled) == S_OK && IsSameObject(pooled, row);
  IRow* const before = std::exchange(rowBeingWritten_, row);
  const HRESULT updated = cursor->UpdateRow(stored);
  rowBeingWritten_ = before;
  RETURN_IF_FAILED(updated);
  if (wasPooled && FindInObjectPool(IdOf(row), &pooled) != S_OK) return AddToObjectPool(row);
  return S_OK;
}

HRESULT FdbClass::RemoveRowBasic(IRow* row) {
  if (!row) return E_POINTER;
  RETURN_IF_FAILED(RequireObjectIds(*this));

  const RowsById removed = RowsToRemove(*this, std::span(&row, 1));
  const auto named = RemovingRows(&removed);
  ICursorPtr cursor;
  IRowPtr stored;
  RETURN_IF_FAILED(OpenOnRow(*this, row, fields_->OidQueryName(), &cursor, &stored));
  return stored ? cursor->DeleteRow() : kErrorRowNotFound;
}

IRow* FdbClass::RowBeingRemoved(int64_t oid) const {
  if (!rowsBeingRemoved_) return nullptr;
  const auto found =
      std::ranges::lower_bound(*rowsBeingRemoved_, oid, {}, &std::pair<int64_t, IRow*>::first);
  return found != rowsBeingRemoved_->end() && found->first == oid ? found->second : nullptr;
}

HRESULT FdbClass::WriteRowsBasic(ISet* rows) { return UpdateMembers(*this, rows, false); }

HRESULT FdbClass::RemoveRowsBasic(ISet* rows) {
  const HRESULT removed = UpdateMembers(*this, rows, true);
  // A class that does not pool holds none of its rows: the caller's objects of the rows deleted
  // within a transaction of the workspace, which say so, are noted as an update cursor's
  // deletions, so that a rollback that takes the deletion back has them say what storage holds.
  if (SUCCEEDED(removed) && rows && !ObjectPoolingEnabled() && pool_->NotesWrittenInTransaction())
      [[unlikely]] {
    ForEachMember<IRow>(rows, [&](IRow* row) {
      if (FlagOf(IRowBufferStatePtr(row), &IRowBufferState::get_IsDeleted)) {
        pool_->NoteCursorDeletionWrittenInTransaction(row);
      }
      return S_OK;
    });
  }
  return removed;
}

HRESULT FdbClass::UpdateArray(IRow* const* rows, size_t count, bool remove) {
  return UpdateArrayThroughCursor(rows, count, remove, nullptr);
}

HRESULT FdbClass::UpdateArrayThroughCursor(IRow* const* rows, size_t count, bool remove,
                                           std::vector<IRow*>* gone) {
  if (count == 0) return S_OK;
  if (!rows) return E_POINTER;
  RETURN_IF_FAILED(RequireObjectIds(*this));

  std::vector<BatchEntry> batch;
  batch.reserve(count);
  for (IRow* row : std::span(rows, count)) batch.push_back({IdOf(row), row});
  std::ranges::stable_sort(batch, {}, &BatchEntry::oid);

  ICursorPtr cursor;
  RETURN_IF_FAILED(OpenOnBatch(*this, batch, &cursor));
  const int32_t fieldCount = FieldCountOf(fields_->all);
  std::vector<bool> found(gone ? batch.size() : 0);
  RETURN_IF_FAILED(ForEachRow(cursor, [&](IRow* stored) {
    const auto matches = std::ranges::equal_range(batch, IdOf(stored), {}, &BatchEntry::oid);
    if (matches.empty()) return E_FAIL;
    if (gone) {
      const auto first = static_cast<size_t>(matches.begin() - batch.begin());
      std::fill_n(found.begin() + static_cast<ptrdiff_t>(first), matches.size(), true);
    }
    if (remove) return cursor->DeleteRow();
    for (const BatchEntry& match : matches) {
      RETURN_IF_FAILED(WriteUnwrittenValues(*this, match.row, fieldCount, *cursor, stored));
    }
    return S_OK;
  }));
  for (size_t i = 0; i < found.size(); ++i) {
    if (!found[i]) gone->push_back(batch[i].row);
  }
  return S_OK;
}

HRESULT FdbClass::VerifySpatialReferenceForUpdate(const std::vector<IRowPtr>& rows) {
  const int32_t shapeField = fields_->shape.index;
  ISpatialReference* own = spatial_->spatialReference;
  if (shapeField < 0) return S_OK;
  for (IRow* row : rows) {
    const IFeaturePtr feature(row);
    const IRowChangeStatePtr changes(row);
    int32_t state = kFieldUnchanged;
    if (feature && changes) changes->get_FieldChangeState(fields_->ShapeIndexIn(row), &state);
    if (state != kFieldChanged) continue;
    IGeometryPtr shape;
    RETURN_IF_FAILED(feature->get_Shape(&shape));
    if (!shape) continue;
    ISpatialReferencePtr reference;
    RETURN_IF_FAILED(shape->get_SpatialReference(&reference));
    // A shape that names no coordinate system, or a class that has none, leaves nothing to
    // compare: the shape is stored as given, as a write that reaches storage at once stores it.
    if (!reference || !own || IsSameObject(reference, own)) continue;
    HRESULT compared = S_OK;
    if (IsSameSpatialReference(reference, own, compared)) continue;
    RETURN_IF_FAILED(compared);
    if (!capabilities_->projectsOnStore) return kErrorSpatialReferenceMismatch;
    const IFeatureProjectPtr projecting(row);
    RETURN_IF_FAILED(projecting ? projecting->Project(own) : shape->Project(own));
  }
  return S_OK;
}

HRESULT FdbClass::UpdateArray(std::vector<IRowPtr>& rows, bool remove) {
  if (!remove) {
    const HRESULT verified = VerifySpatialReferenceForUpdate(rows);
    if (FAILED(verified)) return FdaCoreUtil::ChainError(verified, IFeatureClass::kId);
  }
  if (rows.empty()) return S_OK;
  std::vector<IRow*> plain(rows.begin(), rows.end());
  return UpdateArray(plain.data(), plain.size(), remove);
}

HRESULT FdbClass::InsertArray(std::vector<IRowPtr>& rows) {
  if (rows.empty()) return S_OK;
  ICursorPtr cursor;
  RETURN_IF_FAILED(InsertBasicWithOID(VARIANT_FALSE, &cursor));
  const ICursorInternalPtr keepingIds(cursor);
  const ICursorPreservingInsertPtr keepingIdentity(cursor);
  if (!keepingIds) return E_NOINTERFACE;

  // The rows that are in storage leave the list, whatever becomes of the others.
  size_t inserted = 0;
  const auto takeOff = [&](HRESULT result) {
    rows.erase(rows.begin(), rows.begin() + static_cast<ptrdiff_t>(inserted));
    return result;
  };
  for (; inserted < rows.size(); ++inserted) {
    IRow* row = rows[inserted];
    VARIANT_BOOL preserves = VARIANT_FALSE;
    if (const IRowInsertModePtr mode{row}) {
      if (const HRESULT asked = mode->get_PreservesIdentity(&preserves); FAILED(asked)) {
        return takeOff(asked);
      }
    }
    const PendingChanges::Mark before = pending_->Now();
    const HRESULT result = preserves && keepingIdentity
                               ? keepingIdentity->InsertRowPreservingIdentity(row)
                               : keepingIds->InsertRowWithOID(row);
    if (FAILED(result)) return takeOff(result);
    ForgetWrittenChanges(*this, row, before);
  }
  return takeOff(S_OK);
}

}  // namespace morvath
