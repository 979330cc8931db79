// Searching a feature cache with queries written for its source class, and repeating the source's
// edits on it.

#include "morvath/core/queries/filter_makers.h"
#include "morvath/core/values/cloning.h"
#include "morvath/core/values/getters.h"
#include "morvath/inmemory/feature_cache/cache_steps.h"
#include "morvath/inmemory/feature_cache/feature_cache.h"
#include "morvath/inmemory/feature_cache/feature_cache_cursor.h"
#include "morvath/model/classes/table.h"
#include "morvath/model/editing/dataset_edit.h"
#include "morvath/model/editing/spatial_cache.h"
#include "morvath/model/errors/rows.h"
#include "morvath/model/errors/sql.h"
#include "morvath/model/rows/cursor_internals.h"
#include "morvath/model/rows/row.h"
#include "morvath/model/rows/row_internals.h"
#include "morvath/model/values/clone.h"
#include "morvath/model/workspace/workspace_edit.h"
#include "morvath/sql/parser/sql_parse.h"
#include "morvath/sql/statements/ordering.h"
#include "morvath/sql/statements/select_list.h"
#include "morvath/sql/tree/roots.h"

namespace morvath {

using feature_cache::Log;
using feature_cache::LogFailure;
using feature_cache::WithRetries;

namespace {

/// Parses a piece of SQL and writes it again with the cache's column names.
template <class Tree>
HRESULT Rewrite(TextView text, SqlReturnCode (SqlParse::*parse)(TextView, std::unique_ptr<Tree>&),
                SqlParse& parser, SqlFormatHelper& renames, String& rewritten) {
  // The tree and the parse method have to agree in type, so each clause kind passes its own
  // SqlParse member and the compiler deduces Tree from it.
  std::unique_ptr<Tree> tree;
  // A refused parse and a parse that yields no tree both count as invalid SQL; `rewritten` is
  // still untouched at this point.
  if ((parser.*parse)(text, tree) != eSuccess || !tree) return kErrorInvalidSql;
  // EditFilter passes the same string for each clause, so the text of the clause before has to go
  // first.
  rewritten.clear();
  // Unqualified, since the cache class need not have the source's name.
  bool written = false;
  // Some trees keep their content under a `root` and others are written directly; the choice is
  // made at compile time. A missing root counts as written and leaves `rewritten` empty.
  if constexpr (requires { tree->root; }) {
    written = !tree->root || tree->root->Write(rewritten, false, &renames);
  } else {
    written = tree->Write(rewritten, false, &renames);
  }
  return written ? S_OK : kErrorInvalidSql;
}

}  // namespace

// ---- Searching

HRESULT FeatureCache::EditFilter(IQueryFilter* filter, IQueryFilter** edited) {
  // Works on a clone, so the caller's filter keeps the source's column names and can still be sent
  // to the database. Each clause is read from `filter` and written to `copy`. If columnRenames_
  // turns A into B, a where clause on A comes out as one on B. On failure `*edited` stays null.
  RETURN_IF_FAILED(ClearOut(edited));
  if (!filter) return E_POINTER;
  IQueryFilterPtr copy;
  RETURN_IF_FAILED(CloneObject(filter, &copy));
  // With no renamed columns the clone already fits the cache, and no SQL is parsed at all.
  if (!columnRenames_.IsEmpty()) {
    SqlParse parser;
    String rewritten;
    const String subFields = TextOf(filter, &IQueryFilter::get_SubFields);
    // An empty list and `*` name no column, so they hold in the cache as they stand.
    if (!subFields.empty() && subFields != u"*") {
      RETURN_IF_FAILED(
          Rewrite(subFields, &SqlParse::ParseSelectList, parser, columnRenames_, rewritten));
      RETURN_IF_FAILED(copy->put_SubFields(rewritten));
    }
    const String where = TextOf(filter, &IQueryFilter::get_WhereClause);
    if (!where.empty()) {
      RETURN_IF_FAILED(
          Rewrite(where, &SqlParse::ParseWhereClause, parser, columnRenames_, rewritten));
      RETURN_IF_FAILED(copy->put_WhereClause(rewritten));
    }
    // The postfix is reached through a second interface; a filter without it is treated as having
    // no postfix.
    const IQueryFilterDefinitionPtr definition(copy);
    const String postfix =
        definition ? TextOf(definition, &IQueryFilterDefinition::get_PostfixClause) : String();
    if (!postfix.empty()) {
      // The postfix is parsed as an ORDER BY clause. One that the parser refuses fails the whole
      // edit, which makes Search turn to the database.
      RETURN_IF_FAILED(
          Rewrite(postfix, &SqlParse::ParseOrderByClause, parser, columnRenames_, rewritten));
      RETURN_IF_FAILED(definition->put_PostfixClause(rewritten));
    }
  }
  *edited = IQueryFilterPtr(copy).Detach();
  return S_OK;
}

// Answers from the cache when it can and from the source's storage otherwise, so trouble with the
// cache is logged as a warning and doesn't reach the caller as an error. Only a missing cache
// class, a source without ICachedClassImpl or a failing database search does.
HRESULT FeatureCache::Search(IQueryFilter* filter, VARIANT_BOOL recycling, ICursor** cursor) {
  RETURN_IF_FAILED(ClearOut(cursor));
  if (!cacheClass_) return E_UNEXPECTED;
  const ICachedClassImplPtr storage(sourceClass_);
  if (!storage) return E_NOINTERFACE;
  // A search without a filter reads every row.
  const IQueryFilterPtr given = filter ? IQueryFilterPtr(filter) : MakeQueryFilter();
  IQueryFilterPtr edited;
  if (const HRESULT failed = EditFilter(given, &edited); FAILED(failed)) {
    Log(EventLog::kWarning, u"Search",
        u"%s: Search failed. Searching database instead. (HRESULT: 0x%.8X)", cacheClassName_,
        static_cast<uint32_t>(failed));
    // The database gets the caller's own filter, null included, because the edited one names the
    // cache's columns.
    return storage->SearchDatabase(filter, recycling, cursor);
  }
  const auto made = MakeObject<FeatureCacheCursor>();
  // Twenty retries at 250 ms mean up to 21 attempts and 5 seconds of pauses before the database is
  // asked instead.
  const HRESULT setUp = WithRetries(
      20, [&] { return made->Setup(sourceClass_, cacheClass_, fieldMapping_, edited, recycling); });
  if (SUCCEEDED(setUp)) return Answer(cursor, ICursorPtr(made));

  Log(EventLog::kWarning, u"Search",
      u"%s Search failed. Searching database instead. (HRESULT: 0x%.8X)", cacheClassName_,
      static_cast<uint32_t>(setUp));
  ICursorPtr result;
  if (const HRESULT searched = storage->SearchDatabase(filter, recycling, &result);
      FAILED(searched)) {
    Log(EventLog::kWarning, u"Search", u"%s: Search SearchDatabase call failed. (HRESULT: 0x%.8X)",
        cacheClassName_, static_cast<uint32_t>(searched));
    return searched;
  }
  return Answer(cursor, result);
}

// Unlike Search, this has no database to fall back on: a cursor that can't be set up is logged and
// its code returned.
HRESULT FeatureCache::GetRow(int64_t oid, IRow** row) {
  if (!row) return E_POINTER;
  *row = nullptr;
  if (!cacheClass_) return E_UNEXPECTED;
  // The condition is built from the cache class's own OID field name, so it needs no pass through
  // EditFilter. With a field named ID and an oid of 42 it reads `ID = 42`.
  const IQueryFilterPtr filter =
      MakeQueryFilter(Format(u"%s = %lld", TextOf(cacheClass_, &ITable::get_OIDFieldName), oid));
  if (!filter) return REGDB_E_CLASSNOTREG;
  const auto made = MakeObject<FeatureCacheCursor>();
  const HRESULT setUp = WithRetries(20, [&] {
    // Recycling is off because the row is handed to the caller and outlives this cursor variable.
    return made->Setup(sourceClass_, cacheClass_, fieldMapping_, filter, VARIANT_FALSE);
  });
  if (FAILED(setUp)) {
    return LogFailure(u"GetFeature", u"%s: GetRow failed. (HRESULT: 0x%.8X)", cacheClassName_,
                      setUp);
  }
  // Any answer but S_OK, the end of the rows included, is reported as a row not found.
  return made->NextRow(row) == S_OK ? S_OK : kErrorRowNotFound;
}

// ---- Mirrored edits

HRESULT FeatureCache::AddFeature(IFeature* feature) {
  if (!cacheClass_) return E_UNEXPECTED;
  if (!feature) return E_POINTER;
  ICursorPtr inserting;
  if (const HRESULT opened = WithRetries(30,
                                         [&] {
                                           // Each attempt starts from an empty pointer, so nothing
                                           // from a failed one is carried into the next.
                                           inserting = nullptr;
                                           return OpenInsertKeepingIds(&inserting);
                                         });
      FAILED(opened)) {
    return LogFailure(u"AddFeature", u"%s: AddFeature Insert failed. (HRESULT: 0x%.8X)",
                      cacheClassName_, opened);
  }
  // InsertRowWithOID belongs to this internal interface, so a cursor without it can't be used
  // here.
  const ICursorInternalPtr keepingIds(inserting);
  if (!keepingIds) return E_NOINTERFACE;
  // A feature that can't be copied is missing from the cache as surely as one not inserted.
  IRowBufferPtr buffer;
  const HRESULT copied = CopyRow(feature, &buffer);
  // A copy failure takes the place of the insert result, so both kinds share the handling below.
  const HRESULT inserted = SUCCEEDED(copied) ? keepingIds->InsertRowWithOID(buffer) : copied;
  if (SUCCEEDED(inserted)) return S_OK;
  inserting = nullptr;
  // The ID is already in the cache, so the insertion becomes an update of that row.
  if (inserted == kErrorRowAlreadyExists) {
    RETURN_IF_FAILED(UpdateFeature(feature));
    return S_OK;
  }
  LogFailure(u"AddFeature",
             SUCCEEDED(copied) ? u"%s: AddFeature InsertWithOID failed. (HRESULT: 0x%.8X)"
                               : u"%s: AddFeature failed. (HRESULT: 0x%.8X)",
             cacheClassName_, inserted);
  EmptyAfterFailedWrite();
  return inserted;
}

// Finds the cached row with the feature's OID through an update cursor. S_OK means that `*row` is
// set, S_FALSE that the cache has no such row. Callers keep the cursor as well as the row, because
// UpdateRow and DeleteRow go through it. `label` and `failure` let a failed opening be logged
// under the caller's name.
HRESULT FeatureCache::OpenCachedRow(IFeature* feature, TextView label, TextView failure,
                                    ICursor** cursor, IRow** row) {
  const String oidField = TextOf(cacheClass_, &ITable::get_OIDFieldName);
  int64_t oid = 0;
  RETURN_IF_FAILED(feature->get_OID(&oid));
  const IQueryFilterPtr filter = MakeQueryFilter(Format(u"%s = %lld", oidField, oid));
  if (!filter) return REGDB_E_CLASSNOTREG;
  const ITablePtr table(cacheClass_);
  if (const HRESULT opened = WithRetries(30,
                                         [&] {
                                           ClearOut(cursor);
                                           // A recycling cursor is enough, since one row at most
                                           // is read from it.
                                           return table->Update(filter, VARIANT_TRUE, cursor);
                                         });
      FAILED(opened)) {
    return LogFailure(label, failure, cacheClassName_, opened);
  }
  RETURN_IF_FAILED((*cursor)->NextRow(row));
  return *row ? S_OK : S_FALSE;
}

HRESULT FeatureCache::UpdateFeature(IFeature* feature) {
  if (!cacheClass_) return E_UNEXPECTED;
  if (!feature) return E_POINTER;
  ICursorPtr cursor;
  IRowPtr cached;
  const HRESULT found =
      OpenCachedRow(feature, u"UpdateFeature",
                    u"%s: UpdateFeature Update failed. (HRESULT: 0x%.8X)", &cursor, &cached);
  // This passes on S_FALSE too: a feature that isn't in the cache is no failure, and nothing is
  // written or emptied for it.
  if (found != S_OK) return found;
  // A change that can't be copied leaves the cache as different from the source as one not
  // written.
  const HRESULT copied = CopyChanges(feature, cached);
  if (const HRESULT updated = SUCCEEDED(copied) ? cursor->UpdateRow(cached) : copied;
      FAILED(updated)) {
    LogFailure(u"UpdateFeature",
               SUCCEEDED(copied) ? u"%s: UpdateFeature UpdateRow failed. (HRESULT: 0x%.8X)"
                                 : u"%s: UpdateFeature failed. (HRESULT: 0x%.8X)",
               cacheClassName_, updated);
    // The cursor and its row are let go first, so that this method holds neither while
    // EmptyAfterFailedWrite runs.
    cursor = nullptr;
    cached = nullptr;
    EmptyAfterFailedWrite();
    return updated;
  }
  return S_OK;
}

// Copies just the fields that the feature reports as changed. The loop index is the source's field
// index and `cacheIndex` the cache's: an entry at 5 with a cacheIndex of 3 is read with
// get_Value(5) and written with put_Value(3). fieldMapping_ must therefore hold fieldCount_
// entries in source order.
HRESULT FeatureCache::CopyChanges(IFeature* feature, IRow* cached) {
  const IRowChangeStatePtr changes(feature);
  if (!changes) return E_NOINTERFACE;
  const IFeaturePtr cachedFeature(cached);
  for (int32_t i = 0; i < fieldCount_; ++i) {
    const CacheFieldMapping& entry = fieldMapping_[i];
    // Entries of other kinds are never written by a mirrored edit.
    if (entry.kind != CacheFieldMapping::kShape && entry.kind != CacheFieldMapping::kOther)
      continue;
    int32_t state = kFieldUnchanged;
    if (FAILED(changes->get_FieldChangeState(i, &state)) || state != kFieldChanged) continue;
    Variant value;
    RETURN_IF_FAILED(feature->get_Value(i, &value));
    // A geometry object is set through the feature's shape property; a shape value that holds no
    // object goes the way of a plain field.
    if (entry.kind == CacheFieldMapping::kShape && value.vt == VT_UNKNOWN && cachedFeature) {
      RETURN_IF_FAILED(cachedFeature->putref_Shape(IGeometryPtr(value.punkVal)));
    } else if (entry.cacheIndex >= 0) {
      // A negative cacheIndex marks a field without a column to write to.
      RETURN_IF_FAILED(cached->put_Value(entry.cacheIndex, value));
    }
  }
  return S_OK;
}

HRESULT FeatureCache::DeleteFeature(IFeature* feature) {
  if (!cacheClass_) return E_UNEXPECTED;
  if (!feature) return E_POINTER;
  ICursorPtr cursor;
  IRowPtr cached;
  const HRESULT found =
      OpenCachedRow(feature, u"DeleteFeature",
                    u"%s: DeleteFeature Update failed. (HRESULT: 0x%.8X)", &cursor, &cached);
  if (found != S_OK) return found;
  // DeleteRow takes no argument and acts on the row the cursor read last, so no other NextRow may
  // come between OpenCachedRow and this call.
  if (const HRESULT deleted = cursor->DeleteRow(); FAILED(deleted)) {
    LogFailure(u"DeleteFeature", u"%s: DeleteFeature failed. (HRESULT: 0x%.8X)", cacheClassName_,
               deleted);
    cursor = nullptr;
    cached = nullptr;
    EmptyAfterFailedWrite();
    return deleted;
  }
  return S_OK;
}

// ---- The cache workspace's edit session

HRESULT FeatureCache::StartEditing(int16_t withUndoRedo, int16_t stopClassEditing) {
  const IWorkspaceEditPtr edit(cacheWorkspace_);
  if (!edit) return E_UNEXPECTED;
  // A session that is already open is kept as it is, and `withUndoRedo` then has no effect.
  if (!FlagOf(edit, &IWorkspaceEdit::IsBeingEdited)) {
    RETURN_IF_FAILED(edit->StartEditing(ToVariantBool(withUndoRedo != 0)));
  }
  if (stopClassEditing) {
    if (const IDatasetEditImplPtr classEdit{cacheClass_}) classEdit->StopEditing(VARIANT_FALSE);
  }
  return S_OK;
}

HRESULT FeatureCache::StopEditing(int16_t saveEdits) {
  const IWorkspaceEditPtr edit(cacheWorkspace_);
  if (!edit) return E_UNEXPECTED;
  // Stopping without an open session is a success, so callers needn't track whether one was
  // started.
  if (!FlagOf(edit, &IWorkspaceEdit::IsBeingEdited)) return S_OK;
  // Thirty retries allow 7.5 seconds of pauses for the session to close.
  const HRESULT stopped =
      WithRetries(30, [&] { return edit->StopEditing(ToVariantBool(saveEdits != 0)); });
  if (FAILED(stopped)) {
    return LogFailure(u"StopEditing", u"%s: StopEditing failed. (HRESULT: 0x%.8X)", cacheClassName_,
                      stopped);
  }
  return stopped;
}

namespace {

// Shared body of the seven operations below, which differ only in the member they name. A
// workspace that offers no IWorkspaceEdit gives E_UNEXPECTED, and the operation's own code is
// returned unchanged, with neither a retry nor a log entry.
HRESULT Forward(IFeatureWorkspace* workspace, HRESULT (IWorkspaceEdit::*operation)()) {
  const IWorkspaceEditPtr edit(workspace);
  return edit ? (edit.Get()->*operation)() : E_UNEXPECTED;
}

}  // namespace

HRESULT FeatureCache::StartEditOperation() {
  return Forward(cacheWorkspace_, &IWorkspaceEdit::StartEditOperation);
}
HRESULT FeatureCache::StopEditOperation() {
  return Forward(cacheWorkspace_, &IWorkspaceEdit::StopEditOperation);
}
HRESULT FeatureCache::AbortEditOperation() {
  return Forward(cacheWorkspace_, &IWorkspaceEdit::AbortEditOperation);
}
HRESULT FeatureCache::UndoEditOperation() {
  return Forward(cacheWorkspace_, &IWorkspaceEdit::UndoEditOperation);
}
HRESULT FeatureCache::RedoEditOperation() {
  return Forward(cacheWorkspace_, &IWorkspaceEdit::RedoEditOperation);
}
HRESULT FeatureCache::EnableUndoRedo() {
  return Forward(cacheWorkspace_, &IWorkspaceEdit::EnableUndoRedo);
}
HRESULT FeatureCache::DisableUndoRedo() {
  return Forward(cacheWorkspace_, &IWorkspaceEdit::DisableUndoRedo);
}

}  // namespace morvath
