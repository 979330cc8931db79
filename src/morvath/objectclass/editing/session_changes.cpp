// What an edit session changed in the class, as its edit-session object tells it.

#include <string>

#include "morvath/core/cursors/for_each_row.h"
#include "morvath/core/fields/field_access.h"
#include "morvath/core/idsets/id_lists.h"
#include "morvath/core/names/name_comparison.h"
#include "morvath/core/queries/filter_makers.h"
#include "morvath/core/rows/field_maps.h"
#include "morvath/core/values/for_each.h"
#include "morvath/core/values/getters.h"
#include "morvath/model/errors/editing.h"
#include "morvath/model/relationships/relationship_class.h"
#include "morvath/model/rows/cursor_internals.h"
#include "morvath/model/rows/row_internals.h"
#include "morvath/model/workspace/sql_syntax.h"
#include "morvath/model/workspace/workspace.h"
#include "morvath/objectclass/editing/edit_state.h"
#include "morvath/objectclass/editing/pending_changes.h"
#include "morvath/objectclass/editing/row_events.h"
#include "morvath/objectclass/fdb_class.h"
#include "morvath/objectclass/opening/field_cache.h"
#include "morvath/platform/com/variant.h"
#include "morvath/platform/framework/text/format.h"

namespace morvath {
namespace {

/// The original rows are read by lists of this many ids.
constexpr int kIdsPerSearch = 100;

/// The column part of a name, as the workspace splits it.
HRESULT ColumnOf(ISQLSyntax& syntax, TextView name, String& column) {
  BString database, owner, table, bare;
  RETURN_IF_FAILED(syntax.ParseColumnName(name, &database, &owner, &table, &bare));
  column = bare;
  return S_OK;
}

/// Inserts a copy of the row under its own id.
HRESULT InsertCopy(ICursor* insertCursor, IRow* buffer, IRow* row,
                   const std::vector<int32_t>& fieldMap, int32_t oidIndex, int32_t globalIdIndex) {
  RETURN_IF_FAILED(KivCopyUtil::CopyRow(buffer, row, fieldMap, oidIndex, globalIdIndex, false));
  const ICursorInternalPtr keepingIds(insertCursor);
  if (!keepingIds) return E_NOINTERFACE;
  return keepingIds->InsertRowWithOID(buffer);
}

/// The edit-session object's answers; it must give them while the class is edited.
HRESULT SessionChangesOf(const FdbClass& table, IEditSessionChanges** changes) {
  // A class that is not being edited and one that is edited without a session object fail with
  // different errors, so callers can tell the two apart. On success the caller owns the reference
  // that `Detach` gives up.
  const ClassEditState& state = table.EditState();
  if (!state.beingEdited) return table.Refuse(kErrorNotEditing, IEditSessionChanges::kId);
  if (!state.session) return kErrorEditSessionUnavailable;
  *changes = IEditSessionChangesPtr(state.session).Detach();
  return *changes ? S_OK : E_NOINTERFACE;
}

}  // namespace

HRESULT FdbClass::GetChangedRowsFIDs(qeltEditDataChangesType type, VARIANT_BOOL inserts,
                                     VARIANT_BOOL updates, VARIANT_BOOL deletes,
                                     IPropertySet** idSets) {
  IEditSessionChangesPtr changes;
  // The edit state is checked before the flush, so a call outside an edit session is refused
  // without writing what is pending.
  RETURN_IF_FAILED(SessionChangesOf(*this, &changes));
  // The session knows only what storage has seen, and rows stored lately may still be pending.
  RETURN_IF_FAILED(pending_->FlushChanges());
  return changes->GetChangedRowsFIDs(type, inserts, updates, deletes, idSets);
}

HRESULT FdbClass::get_HasChanges(qeltEditDataChangesType type, VARIANT_BOOL* hasChanges) {
  IEditSessionChangesPtr changes;
  RETURN_IF_FAILED(SessionChangesOf(*this, &changes));
  // Without this flush, a class whose only change is a stored row still waiting would answer that
  // it has no changes.
  RETURN_IF_FAILED(pending_->FlushChanges());
  return changes->get_HasChanges(type, hasChanges);
}

HRESULT FdbClass::GetReadonlyBaseTableRow(int64_t oid, ICursor** cursor, IRow** row) {
  IEditSessionChangesPtr changes;
  RETURN_IF_FAILED(SessionChangesOf(*this, &changes));
  // Nothing is flushed here or in the search below, unlike in the two methods above: both go
  // straight to the session object for base-table rows.
  return changes->GetReadonlyBaseTableRow(oid, cursor, row);
}

HRESULT FdbClass::SearchBaseTableUnPooled(IQueryFilter* filter, VARIANT_BOOL recycling,
                                          ICursor** cursor) {
  IEditSessionChangesPtr changes;
  RETURN_IF_FAILED(SessionChangesOf(*this, &changes));
  return changes->SearchBaseTableUnPooled(filter, recycling, cursor);
}

// ---- Global ids and keys

HRESULT FdbClass::GetGlobalIDFieldName(TextView baseName, BSTR* name) {
  RETURN_IF_FAILED(ClearOut(name));
  const String base = baseName.empty() ? String(u"GlobalID") : String(baseName);
  String candidate = base;
  // Each suffix is put on the base name, not on the last candidate: with GlobalID and GlobalID_1
  // taken, the answer is GlobalID_2, not GlobalID_1_2. A base name that no field has comes back
  // unchanged.
  for (int32_t suffix = 1; IndexOfField(fields_->all, candidate) >= 0; ++suffix) {
    candidate = base + Format(u"_%d", suffix);
  }
  return Answer(name, candidate);
}

HRESULT FdbClass::IsRelationshipKeyField(TextView fieldName, VARIANT_BOOL* isKey) {
  RETURN_IF_FAILED(ClearOut(isKey));
  // An empty name is no key: the answer is false with S_OK, and the workspace is not asked.
  if (fieldName.empty()) return S_OK;
  ISQLSyntaxPtr syntax;
  RETURN_IF_FAILED(GetWorkspaceAs(&syntax));
  if (!syntax) return E_NOINTERFACE;
  String column;
  // Both sides of each comparison are cut down to their column part, so a field name qualified
  // with its table still matches a key stored bare, and the other way round.
  RETURN_IF_FAILED(ColumnOf(*syntax, fieldName, column));

  // Shared by all the lookups below. `matches` can set it but never clears it, so a later key that
  // differs can't undo an earlier match.
  bool found = false;
  const auto matches = [&](IRelationshipClass* relationshipClass,
                           HRESULT (IRelationshipClass::*key)(BSTR*)) -> HRESULT {
    BString name;
    RETURN_IF_FAILED((relationshipClass->*key)(&name));
    // A relationship class may give no name for the key asked for; that is no match and no
    // failure.
    if (TextView(name).empty()) return S_OK;
    String keyColumn;
    RETURN_IF_FAILED(ColumnOf(*syntax, name, keyColumn));
    found = found || KivCoreUtil::CompareFoldCase2(keyColumn, column) == 0;
    return S_OK;
  };
  IEnumRelationshipClassPtr origins;
  RETURN_IF_FAILED(get_RelationshipClasses(qeltRelRoleOrigin, &origins));
  RETURN_IF_FAILED(ForEach(origins, [&](IRelationshipClass* relationshipClass) -> HRESULT {
    RETURN_IF_FAILED(matches(relationshipClass, &IRelationshipClass::get_OriginPrimaryKey));
    return found ? kStopLoop : S_OK;
  }));
  if (!found) {
    IEnumRelationshipClassPtr destinations;
    RETURN_IF_FAILED(get_RelationshipClasses(qeltRelRoleDestination, &destinations));
    RETURN_IF_FAILED(ForEach(destinations, [&](IRelationshipClass* relationshipClass) -> HRESULT {
      VARIANT_BOOL attributed = VARIANT_FALSE;
      RETURN_IF_FAILED(relationshipClass->get_IsAttributed(&attributed));
      // The destination's side of the relationship depends on its kind. In a plain one-to-many
      // class the destination rows carry the foreign key that names their origin; in an attributed
      // one the foreign keys sit in the relationship's own table, and the destination takes part
      // by its primary key.
      RETURN_IF_FAILED(
          matches(relationshipClass, attributed ? &IRelationshipClass::get_DestinationPrimaryKey
                                                : &IRelationshipClass::get_OriginForeignKey));
      return found ? kStopLoop : S_OK;
    }));
  }
  // The table of an attributed relationship class holds both foreign keys.
  if (const IRelationshipClassPtr own{AsUnknown()};
      !found && identity_.holdsRelationshipRows && own) {
    RETURN_IF_FAILED(matches(own, &IRelationshipClass::get_OriginForeignKey));
    if (!found) RETURN_IF_FAILED(matches(own, &IRelationshipClass::get_DestinationForeignKey));
  }
  return Answer(isKey, found);
}

HRESULT FdbClass::UpdateSetGlobalIDs(TextView fieldName) {
  // The filter has no where clause, so rows that already have a value in the field get a new one
  // too.
  IQueryFilterPtr filter = MakeQueryFilter({}, fieldName);
  if (!filter) return REGDB_E_CLASSNOTREG;
  RETURN_IF_FAILED(CarryWrittenFields(*this, nullptr, filter));
  ICursorPtr cursor;
  RETURN_IF_FAILED(UpdateRowsEx(filter, VARIANT_FALSE, &cursor));
  IGUIDGeneratorPtr guids;
  RETURN_IF_FAILED(GetWorkspaceAs(&guids));
  if (!guids) return E_NOINTERFACE;
  // Looked up on the first row and kept for the rest. It is the place in the cursor's own fields,
  // which need not match the class's when the filter names subfields. A cursor without rows never
  // gets as far as the lookup.
  int32_t index = -1;
  return ForEachRow(cursor, [&](IRow* row) -> HRESULT {
    if (index < 0) {
      index = IndexOfField(ObjectOf(row, &IRowBuffer::get_Fields), fieldName);
      if (index < 0) return E_FAIL;
    }
    BString guid;
    RETURN_IF_FAILED(guids->CreateGUID(&guid));
    const Variant value(guid);
    // The underlying value is written where the row offers it; `put_Value` is the fallback, and
    // its refusal is returned.
    if (const IUnderlyingRowPtr underlying{row}) {
      RETURN_IF_FAILED(underlying->put_UnderlyingValue(index, value));
    } else {
      RETURN_IF_FAILED(row->put_Value(index, value));
    }
    return cursor->UpdateRow(row);
  });
}

// ---- Copies of rows

HRESULT FdbClass::CopyRows(ICursor* insertCursor, ICursor* source, IRow* buffer,
                           const std::vector<int32_t>& fieldMap, int32_t oidIndex,
                           int32_t globalIdIndex) {
  if (!insertCursor || !source || !buffer) return E_POINTER;
  // The one buffer is refilled for each row. Nothing is flushed here, so the caller must flush the
  // insert cursor once its last batch is in.
  return ForEachRow(source, [&](IRow* row) {
    return InsertCopy(insertCursor, buffer, row, fieldMap, oidIndex, globalIdIndex);
  });
}

HRESULT FdbClass::CopyOriginalRows(ITable* target, IEditSessionChanges* changes,
                                   const std::vector<int32_t>& fieldMap, IFIDSet* ids) {
  if (!target || !changes || !ids) return E_POINTER;
  // Copies in three stages: collect the ids that the target holds, fetch the originals of the
  // others from the base table in batches, and insert them under their own ids. An original logged
  // earlier is thus kept as it is, and a repeated call adds no second row for the same id.
  const String oidName = fields_->OidQueryName();

  // The rows that the target has already.
  const IQueryFilterPtr filter = MakeQueryFilter({}, oidName);
  if (!filter) return REGDB_E_CLASSNOTREG;
  ICursorPtr present;
  RETURN_IF_FAILED(target->Search(filter, VARIANT_TRUE, &present));
  std::vector<int64_t> presentIds;
  RETURN_IF_FAILED(
      ForEachRow(present, [&](IRow* row) { presentIds.push_back(ValueOf(row, &IRow::get_OID)); }));
  const IFIDSetPtr had = MakeFIDSet(presentIds);
  if (!had) return REGDB_E_CLASSNOTREG;

  const ITableImplPtr targetImpl(target);
  if (!targetImpl) return E_NOINTERFACE;
  ICursorPtr insertCursor;
  RETURN_IF_FAILED(targetImpl->InsertBasicWithOID(VARIANT_TRUE, &insertCursor));
  IRowBufferPtr buffer;
  RETURN_IF_FAILED(target->CreateRowBuffer(&buffer));
  const IRowPtr bufferRow(buffer);
  if (!insertCursor || !bufferRow) return E_POINTER;
  const IClassImplPtr targetClass(target);
  // Both places are in the target's fields, because the buffer is the target's; -1 stands for a
  // place that the target doesn't give.
  const int32_t oidIndex = ValueOf(targetClass, &IClassImpl::get_OIDFieldIndex, -1);
  const int32_t globalIdIndex = ValueOf(targetClass, &IClassImpl::get_GlobalIDFieldIndex, -1);

  // The same filter fetched only ids from the target above; the copies need all the fields.
  // Changing it is possible now because that cursor has been read to its end.
  RETURN_IF_FAILED(filter->put_SubFields(u"*"));
  String clause;
  int listed = 0;
  const auto runClause = [&]() -> HRESULT {
    // When the ids to fetch come to an exact multiple of the batch size, the last full batch has
    // run already and the closing call finds nothing listed. Without this check it would run the
    // old clause again and insert those rows twice.
    if (listed == 0) return S_OK;
    RETURN_IF_FAILED(filter->put_WhereClause(clause + u")"));
    ICursorPtr originals;
    RETURN_IF_FAILED(changes->SearchBaseTableUnPooled(filter, VARIANT_TRUE, &originals));
    if (!originals) return E_POINTER;
    RETURN_IF_FAILED(
        CopyRows(insertCursor, originals, bufferRow, fieldMap, oidIndex, globalIdIndex));
    // This alone starts the next batch: the old text stays in `clause` until the next id, finding
    // the count at zero, overwrites it.
    listed = 0;
    return S_OK;
  };
  RETURN_IF_FAILED(ForEach(ids, [&](int64_t oid) -> HRESULT {
    VARIANT_BOOL held = VARIANT_FALSE;
    RETURN_IF_FAILED(had->Find(oid, &held));
    if (held) return S_OK;
    // The list is left open while it grows, and `runClause` closes it. For an id field OBJECTID
    // and the ids 7 and 9, the clause goes from "OBJECTID IN ( 7" to "OBJECTID IN ( 7, 9" and is
    // run as "OBJECTID IN ( 7, 9)".
    clause = listed == 0 ? oidName + u" IN ( " : clause + u", ";
    clause += Format(u"%lld", oid);
    // The count goes up before the comparison, so the hundredth id is part of the batch that it
    // sets off.
    return ++listed == kIdsPerSearch ? runClause() : S_OK;
  }));
  // Runs the last, partly filled batch: of 250 ids with 20 already in the target, two batches of
  // 100 ran within the loop and the remaining 30 run here.
  RETURN_IF_FAILED(runClause());
  // The cursor buffers its rows: only its flush tells whether they reached the target.
  return insertCursor->Flush();
}

}  // namespace morvath
