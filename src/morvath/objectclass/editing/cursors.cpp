// The cursors, counts and selection sets of a class: who supplies each, and with which filter.

#include "morvath/core/cursors/for_each_row.h"
#include "morvath/core/queries/filter_makers.h"
#include "morvath/core/rows/feature_forms.h"
#include "morvath/core/values/cloning.h"
#include "morvath/core/values/getters.h"
#include "morvath/formats/cursors/spatial_filter_cursor.h"
#include "morvath/model/class_ids/rows.h"
#include "morvath/model/classes/class_extension.h"
#include "morvath/model/queries/spatial_filter.h"
#include "morvath/model/rows/cursor_internals.h"
#include "morvath/model/rows/selection_set.h"
#include "morvath/model/workspace/workspace_edit.h"
#include "morvath/objectclass/editing/edit_state.h"
#include "morvath/objectclass/editing/object_pool.h"
#include "morvath/objectclass/editing/pending_changes.h"
#include "morvath/objectclass/editing/row_events.h"
#include "morvath/objectclass/editing/spatial_cache.h"
#include "morvath/objectclass/fdb_class.h"
#include "morvath/objectclass/opening/capabilities.h"
#include "morvath/objectclass/opening/field_cache.h"
#include "morvath/platform/com/class_registry.h"

namespace morvath {
namespace {

/// The pool holds whole rows, so a search whose rows may end up there fetches every field.
HRESULT PrepareSearchFilter(FdbClass& table, IQueryFilter* filter, VARIANT_BOOL recycling,
                            IQueryFilter** prepared) {
  // With no filter, a recycling cursor or pooling switched off, the caller's filter goes on as it
  // is, field list included.
  if (!filter || recycling || !table.ObjectPoolingEnabled()) return Answer(prepared, filter);
  const String subFields = TextOf(filter, &IQueryFilter::get_SubFields);
  if (subFields.empty() || subFields == u"*") return Answer(prepared, filter);
  // The field list is widened on a clone, because the filter belongs to the caller: one that lists
  // two fields still lists two after the search, while the clone asks for all.
  RETURN_IF_FAILED(CloneObject(filter, prepared));
  return (*prepared)->put_SubFields(u"*");
}

/// The filter that the class's extension wants instead; null to leave it.
IQueryFilterPtr ReplacementFor(FdbClass& table, IQueryFilter* filter, VARIANT_BOOL recycling) {
  if (!filter) return nullptr;
  IUnknownPtr extension;
  table.get_Extension(&extension);
  const IQueryFilterExtensionPtr hook(extension);
  IQueryFilterPtr replacement;
  // A hook that fails counts as one that wants no change, so an extension can't make the search
  // fail here.
  if (!hook || FAILED(hook->PrepareQueryFilter(filter, recycling, &replacement))) return nullptr;
  return replacement;
}

// Chooses between the spatial cache and storage. SearchDatabase settles pending changes for
// itself, so the flush and the collection below serve the cache road alone.
HRESULT SearchCacheOrDatabase(FdbClass& table, IQueryFilter* filter, VARIANT_BOOL recycling,
                              ICursor** cursor) {
  VARIANT_BOOL pureSpatial = VARIANT_FALSE;
  if (!CanSearchSpatialCache(table, filter, &pureSpatial)) {
    return table.SearchDatabase(filter, recycling, cursor);
  }
  RETURN_IF_FAILED(table.Pending().FlushChanges());
  table.Pool().GarbageCollectObjectPool();
  IClassFeatureCache* cache = table.SpatialCache().features;
  if (!cache) return E_UNEXPECTED;
  return cache->Search(ISpatialFilterPtr(filter), recycling, cursor);
}

/// For the relations where storage's answer may hold features that do not match the filter.
HRESULT SearchAndRecheck(FdbClass& table, ISpatialFilter* filter, ICursor** cursor) {
  // One object plays both parts: it derives the coarser filter from the caller's, and then, bound
  // to the candidates which that filter finds, it is the cursor handed out. PrepareFilter
  // therefore comes before the search and BindToCursor after it.
  const auto recheck = MakeObject<SpatialFilterCursor>();
  ISpatialFilterPtr coarse;
  RETURN_IF_FAILED(recheck->PrepareFilter(&table, filter, &coarse));
  ICursorPtr candidates;
  RETURN_IF_FAILED(SearchCacheOrDatabase(table, coarse, VARIANT_FALSE, &candidates));
  RETURN_IF_FAILED(recheck->BindToCursor(candidates));
  return Answer(cursor, recheck);
}

/// Brings storage and the pool into agreement, as a cursor on storage needs them.
HRESULT SettleBeforeCursor(FdbClass& table) {
  // The flush goes first and its failure ends the call, so no cursor is opened on storage that
  // still lacks the waiting rows.
  RETURN_IF_FAILED(table.Pending().FlushChanges());
  table.Pool().GarbageCollectObjectPool();
  return S_OK;
}

// A class that does not require the store method gets the generic cursor, edited or not. One that
// requires it gets its own cursor outside a session; within one, the workspace's flag decides.
HRESULT WantsGenericCursor(FdbClass& table, bool& wanted) {
  wanted = !table.Capabilities().storeMethodRequired;
  if (wanted || !table.EditState().beingEdited) return S_OK;
  IWorkspaceEditContextPtr context;
  RETURN_IF_FAILED(table.GetWorkspaceAs(&context));
  wanted = FlagOf(context, &IWorkspaceEditContext::get_UseGenericCursors);
  return S_OK;
}

// Serves Update and Insert alike. Update passes its filter and its recycling flag; Insert passes
// no filter, and its buffering flag takes the place of `streamlined`.
HRESULT OpenGenericCursor(FdbClass& table, VARIANT_BOOL forUpdate, IQueryFilter* filter,
                          VARIANT_BOOL streamlined, ICursor** cursor) {
  IGenericTableCursorInitPtr generic;
  RETURN_IF_FAILED(CreateObject(kGenericTableCursorClass, &generic));
  RETURN_IF_FAILED(generic->Init(&table, forUpdate, filter, streamlined));
  return Answer(cursor, generic);
}

// A cursor without the internal interface is handed out as it was opened. When Prepare fails, the
// caller gets the error and no cursor.
HRESULT HandOutPrepared(ICursor* opened, ICursor** cursor) {
  if (const ICursorInternalPtr internal{opened}) RETURN_IF_FAILED(internal->Prepare());
  return Answer(cursor, opened);
}

}  // namespace

HRESULT FdbClass::get_QueryDef(IQueryDef** queryDef) { return Answer(queryDef, queryDef_); }

HRESULT FdbClass::putref_QueryDef(IQueryDef* queryDef) {
  queryDef_ = queryDef;
  return S_OK;
}

// ---- Reading

HRESULT FdbClass::RowCount(IQueryFilter* filter, int64_t* count) {
  RETURN_IF_FAILED(ClearOut(count));
  if (!editState_->beingEdited) {
    // In update mode stored and deleted rows may still wait in the pending lists, which storage
    // must have before it counts.
    RETURN_IF_FAILED(SettleBeforeCursor(*this));
    return RowCountBasic(filter, count);
  }
  // In a session only a count without a filter is left to the session object. StartEditing sets no
  // writer when IsVornAst() is true, and then that count also reads the ids below.
  if (const ITablePtr session{editState_->sessionWriter}; session && !filter) {
    return session->RowCount(nullptr, count);
  }
  IQueryFilterPtr idsOnly = MakeQueryFilter();
  // Cloned, as the next step narrows the field list to the object id and the caller's filter must
  // keep its own.
  if (filter) RETURN_IF_FAILED(CloneObject(filter, &idsOnly));
  if (!idsOnly) return REGDB_E_CLASSNOTREG;
  RETURN_IF_FAILED(idsOnly->put_SubFields(fields_->OidQueryName()));
  ICursorPtr cursor;
  // Going through Search makes the count follow the extension's filter and the spatial recheck, as
  // the rows themselves would. Recycling also keeps PrepareSearchFilter from widening the id-only
  // list to every field.
  RETURN_IF_FAILED(Search(idsOnly, VARIANT_TRUE, &cursor));
  int64_t seen = 0;
  RETURN_IF_FAILED(ForEachRow(cursor, [&](IRow*) { ++seen; }));
  // The total is written only once the cursor has been read to its end: a failure after 40 rows
  // returns the error, not 40.
  return Answer(count, seen);
}

HRESULT FdbClass::Search(IQueryFilter* filter, VARIANT_BOOL recycling, ICursor** cursor) {
  RETURN_IF_FAILED(ClearOut(cursor));
  // A filter that the extension supplies is used as it stands; only the caller's own goes through
  // PrepareSearchFilter.
  IQueryFilterPtr inUse = ReplacementFor(*this, filter, recycling);
  if (!inUse) RETURN_IF_FAILED(PrepareSearchFilter(*this, filter, recycling, &inUse));

  // Null for a filter that is not spatial, and then no recheck is considered.
  const ISpatialFilterPtr spatial(inUse);
  VARIANT_BOOL recheck = VARIANT_FALSE;
  if (spatial && identity_.isFeatureClass) {
    RETURN_IF_FAILED(SpatialFilterCursor::NeedToFilter(this, spatial, &recheck));
  }
  return recheck ? SearchAndRecheck(*this, spatial, cursor)
                 : SearchCacheOrDatabase(*this, inUse, recycling, cursor);
}

HRESULT FdbClass::SearchDatabase(IQueryFilter* filter, VARIANT_BOOL recycling, ICursor** cursor) {
  RETURN_IF_FAILED(ClearOut(cursor));
  RETURN_IF_FAILED(SettleBeforeCursor(*this));
  // The session's table answers while there is one, so that the search sees the session's edits;
  // otherwise the class searches storage itself.
  const ITablePtr session = editState_->sessionTable;
  return session ? session->Search(filter, recycling, cursor)
                 : SearchBasic(filter, recycling, cursor);
}

HRESULT FdbClass::Select(IQueryFilter* filter, qeltSelectionType type, qeltSelectionOption option,
                         IWorkspace* container, ISelectionSet** selection) {
  RETURN_IF_FAILED(ClearOut(selection));
  // The set is handed out only after Init succeeds, so a failed attempt leaves `selection` clear
  // for the next one.
  const auto selectWith = [&](const GUID& classId) {
    ISelectionSetInitPtr set;
    RETURN_IF_FAILED(CreateObject(classId, &set));
    RETURN_IF_FAILED(set->Init(this, filter, type, option, container));
    return Answer(selection, set);
  };
  // Any failure of the SQL set, in creation or in Init, is passed over in favour of the plain set,
  // and the caller sees only the second result.
  if (SupportsSQL() && SUCCEEDED(selectWith(kSqlSelectionSetClass))) return S_OK;
  return selectWith(kSelectionSetClass);
}

// ---- Updating

HRESULT FdbClass::Update(IQueryFilter* filter, VARIANT_BOOL recycling, ICursor** cursor) {
  RETURN_IF_FAILED(ClearOut(cursor));
  RETURN_IF_FAILED(editState_->CheckUpdateEnvironment());
  IEditDeltaTrackingPtr deltas;
  GetWorkspaceAs(&deltas);
  // Has to come before the filter is prepared, which depends on the flag. With tracking and
  // pooling on, a recycling update of one field becomes a non-recycling one that fetches every
  // field.
  if (FlagOf(deltas, &IEditDeltaTracking::get_IsTracking)) recycling = VARIANT_FALSE;

  IQueryFilterPtr inUse;
  RETURN_IF_FAILED(PrepareSearchFilter(*this, filter, recycling, &inUse));
  // Takes the caller's filter beside the one in use, since the latter may be a clone whose field
  // list is no longer the caller's.
  RETURN_IF_FAILED(CarryWrittenFields(*this, filter, inUse));
  bool generic = false;
  RETURN_IF_FAILED(WantsGenericCursor(*this, generic));
  return generic ? OpenGenericCursor(*this, VARIANT_TRUE, inUse, recycling, cursor)
                 : UpdateRows(inUse, recycling, cursor);
}

// Adds to UpdateRowsEx the check of the edit state before the cursor is opened and the Prepare
// call after it. Who calls UpdateRowsEx directly gets neither.
HRESULT FdbClass::UpdateRows(IQueryFilter* filter, VARIANT_BOOL recycling, ICursor** cursor) {
  RETURN_IF_FAILED(ClearOut(cursor));
  RETURN_IF_FAILED(CheckEditState());
  ICursorPtr opened;
  RETURN_IF_FAILED(UpdateRowsEx(filter, recycling, &opened));
  return HandOutPrepared(opened, cursor);
}

HRESULT FdbClass::UpdateRowsEx(IQueryFilter* filter, VARIANT_BOOL recycling, ICursor** cursor) {
  RETURN_IF_FAILED(ClearOut(cursor));
  RETURN_IF_FAILED(SettleBeforeCursor(*this));
  // Read after settling, like the table in SearchDatabase, with UpdateBasic as the road outside a
  // session.
  const ITablePtr session = editState_->sessionTable;
  return session ? session->Update(filter, recycling, cursor)
                 : UpdateBasic(filter, recycling, cursor);
}

// ---- Inserting

HRESULT FdbClass::Insert(VARIANT_BOOL useBuffering, ICursor** cursor) {
  RETURN_IF_FAILED(ClearOut(cursor));
  RETURN_IF_FAILED(editState_->CheckUpdateEnvironment());
  bool generic = false;
  RETURN_IF_FAILED(WantsGenericCursor(*this, generic));
  // The generic cursor is opened with `forUpdate` false and no filter, as an insert has no rows to
  // find.
  return generic ? OpenGenericCursor(*this, VARIANT_FALSE, nullptr, useBuffering, cursor)
                 : InsertRows(useBuffering, cursor);
}

// Stands to InsertRowsEx as UpdateRows does to UpdateRowsEx: checked before, prepared after.
HRESULT FdbClass::InsertRows(VARIANT_BOOL useBuffering, ICursor** cursor) {
  RETURN_IF_FAILED(ClearOut(cursor));
  RETURN_IF_FAILED(CheckEditState());
  ICursorPtr opened;
  RETURN_IF_FAILED(InsertRowsEx(useBuffering, &opened));
  return HandOutPrepared(opened, cursor);
}

HRESULT FdbClass::InsertRowsEx(VARIANT_BOOL useBuffering, ICursor** cursor) {
  RETURN_IF_FAILED(ClearOut(cursor));
  RETURN_IF_FAILED(SettleBeforeCursor(*this));
  const ITablePtr session = editState_->sessionTable;
  return session ? session->Insert(useBuffering, cursor) : InsertBasic(useBuffering, cursor);
}

// Goes straight to InsertBasic, without the settling and the choice of the session's table that
// InsertRowsEx makes.
HRESULT FdbClass::InsertBasicWithOID(VARIANT_BOOL useBuffering, ICursor** cursor) {
  return InsertBasic(useBuffering, cursor);
}

// ---- The same for features

HRESULT FdbClass::FeatureCount(IQueryFilter* filter, int64_t* count) {
  return RowCount(filter, count);
}

HRESULT FdbClass::Search(IQueryFilter* filter, VARIANT_BOOL recycling, IFeatureCursor** cursor) {
  // The type of `rows` selects the overload that opens row cursors; with an IFeatureCursor** the
  // call would come back to this method. Update and Insert below rely on the same.
  return AsFeatureForm<ICursor>(cursor,
                                [&](ICursor** rows) { return Search(filter, recycling, rows); });
}

HRESULT FdbClass::Update(IQueryFilter* filter, VARIANT_BOOL recycling, IFeatureCursor** cursor) {
  return AsFeatureForm<ICursor>(cursor,
                                [&](ICursor** rows) { return Update(filter, recycling, rows); });
}

HRESULT FdbClass::Insert(VARIANT_BOOL useBuffering, IFeatureCursor** cursor) {
  return AsFeatureForm<ICursor>(cursor, [&](ICursor** rows) { return Insert(useBuffering, rows); });
}

}  // namespace morvath
