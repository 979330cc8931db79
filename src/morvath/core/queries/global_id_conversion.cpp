/*
 * Turns object ids into global ids, or the reverse, by searching the table that holds both. Each
 * direction counts its input, lets Prepare find the global-id field and the filter, and narrows
 * the sub-fields to the one column it reads. Global ids come from one search limited by an id set;
 * object ids come from a bound statement run once per id, or from searches with IN lists. The work
 * is done on the caller's own filter when there is one, so a FilterRestorer must stand before its
 * where clause or id set is changed.
 */
#include "morvath/core/queries/global_id_conversion.h"

#include <vector>

#include "morvath/core/cursors/for_each_row.h"
#include "morvath/core/queries/query_names.h"
#include "morvath/model/class_ids/rows.h"
#include "morvath/model/classes/class_internals.h"
#include "morvath/model/classes/table.h"
#include "morvath/model/errors/fields.h"
#include "morvath/model/errors/sql.h"
#include "morvath/model/errors/tables.h"
#include "morvath/model/queries/bind_cursor.h"
#include "morvath/model/queries/query_filter.h"
#include "morvath/model/schema/field.h"
#include "morvath/model/schema/fields.h"
#include "morvath/model/values/id_sets.h"
#include "morvath/model/workspace/dataset.h"
#include "morvath/platform/com/bstring.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/platform/com/guid_text.h"
#include "morvath/platform/com/variant.h"
#include "morvath/platform/framework/text/format.h"
#include "morvath/platform/services/event_log.h"
#include "morvath/platform/services/thread_services.h"

namespace morvath::KivCoreUtil {
namespace {

/// What both directions need before they search.
struct Conversion {
  IClassImplPtr classImpl;
  String globalIdField;
  /// The global-id field's name as the table's SQL spells it.
  String globalIdQueryName;
  IQueryFilterPtr filter;
};

// A given name is only checked against the table's fields and kept in the caller's spelling; a
// null or empty one leads to the index the class reports.
HRESULT FindGlobalIdField(ITable* table, IClassImpl* classImpl, const char16_t* fieldName,
                          String& name) {
  IFieldsPtr fields;
  table->get_Fields(&fields);
  if (fieldName && *fieldName) {
    if (!fields) return E_UNEXPECTED;
    int32_t index = -1;
    fields->FindField(fieldName, &index);
    if (index < 0) return kErrorFieldNotFound;
    name = fieldName;
    return S_OK;
  }
  int32_t index = -1;
  classImpl->get_GlobalIDFieldIndex(&index);
  // Tested before the field list, so a table without a global-id field gets its own error even if
  // its fields can't be read.
  if (index < 0) return kErrorTableNoGlobalIdField;
  if (!fields) return E_UNEXPECTED;
  IFieldPtr field;
  BString text;
  if (FAILED(fields->get_Field(index, &field)) || !field || FAILED(field->get_Name(&text)) ||
      text.empty()) {
    return E_UNEXPECTED;
  }
  name = text.View();
  return S_OK;
}

/// S_FALSE for an empty input set.
HRESULT Prepare(ITable* table, IQueryFilter* filter, const char16_t* fieldName, int64_t count,
                Conversion& conversion) {
  if (MivThreading::IsCanceled()) return E_ABORT;
  // An empty set ends here, before the table is looked at, so it gives S_FALSE even for a table
  // without a global-id field. Callers compare with S_OK, since S_FALSE is a success code and
  // would pass a test for failure.
  if (count == 0) return S_FALSE;
  conversion.classImpl = IClassImplPtr(table);
  if (!conversion.classImpl) return kErrorTableNoGlobalIdField;
  RETURN_IF_FAILED(
      FindGlobalIdField(table, conversion.classImpl, fieldName, conversion.globalIdField));
  conversion.globalIdQueryName = FdaCoreUtil::QueryFieldNameOf(table, conversion.globalIdField);
  conversion.filter =
      filter ? IQueryFilterPtr(filter) : CreateObject<IQueryFilter>(kQueryFilterClass);
  return conversion.filter ? S_OK : E_UNEXPECTED;
}

/// Puts back a filter's where clause, and takes away an id set it was given.
class FilterRestorer {
 public:
  explicit FilterRestorer(IQueryFilter* filter) : filter_(filter) {
    filter_->get_WhereClause(&whereClause_);
  }
  ~FilterRestorer() {
    filter_->put_WhereClause(whereClause_);
    if (ids_) ids_->putref_FIDSet(nullptr);
  }
  FilterRestorer(const FilterRestorer&) = delete;
  FilterRestorer& operator=(const FilterRestorer&) = delete;

  TextView WhereClause() const { return whereClause_; }
  void RemoveIdsLater(IQueryFilterIDSet* ids) { ids_ = ids; }

 private:
  // Held without a reference of its own, so the filter must outlive this object.
  IQueryFilter* filter_;
  BString whereClause_;
  IQueryFilterIDSetPtr ids_;
};

String BracedText(const GUID& guid) {
  // A GUID in braces takes 38 characters, and the terminator makes 39. The returned count includes
  // the terminator, hence the minus one below; 0 means failure and gives an empty text.
  char16_t buffer[39] = {};
  const int32_t written = QELT_StringFromGUID2(guid, buffer, 39);
  return written > 0 ? String(buffer, static_cast<size_t>(written - 1)) : String();
}

HRESULT AddObjectIds(ITable* table, IQueryFilter* filter, IFIDSet* objectIds) {
  ICursorPtr cursor;
  RETURN_IF_FAILED(table->Search(filter, VARIANT_TRUE, &cursor));
  return ForEachRow(cursor, [&](IRow* row) -> HRESULT {
    int64_t oid = -1;
    RETURN_IF_FAILED(row->get_OID(&oid));
    RETURN_IF_FAILED(objectIds->Add(oid));
    return MivThreading::IsCanceled() ? E_ABORT : S_OK;
  });
}

enum class BindForm { kPositional, kNamed };

// Prepares one statement and runs it for each global id. With the field GID and a where clause A >
// 1 the positional form reads ( GID = ? ) AND ( A > 1 ), the named one ( GID = :globalID ) AND ( A
// > 1 ).
HRESULT QueryObjectIDsWithBindCursor(ITableBindCursor* binder, IQueryFilter* filter, TextView field,
                                     IGUIDSet* globalIds, IFIDSet* objectIds, BindForm form) {
  // Its destructor puts the old clause back before the caller tries the other form, which
  // therefore starts from the original clause and not from this one.
  const FilterRestorer restorer(filter);
  const bool positional = form == BindForm::kPositional;
  String clause = Format(positional ? u"( %s = ? ) " : u"( %s = :globalID ) ", field);
  if (!restorer.WhereClause().empty()) clause += Format(u"AND ( %s ) ", restorer.WhereClause());
  RETURN_IF_FAILED(filter->put_WhereClause(clause));

  IUnknownPtr prepared;
  RETURN_IF_FAILED(binder->PrepareBindCursor(filter, VARIANT_TRUE, &prepared));
  const IBindCursorImplPtr cursor(prepared);
  if (!cursor) return E_UNEXPECTED;
  // Must name the parameter as the clause above does: by its position, counted from 1, or by
  // :globalID.
  const TextView parameter = positional ? u"1" : u":globalID";

  RETURN_IF_FAILED(globalIds->Reset());
  GUID guid;
  while (globalIds->Next(&guid) == S_OK) {
    // A failed bind has a code of its own, which tells the caller to try another way; a different
    // failure ends the conversion.
    if (FAILED(cursor->Bind(parameter, Variant(BracedText(guid))))) {
      return kErrorParameterBindFailed;
    }
    RETURN_IF_FAILED(cursor->Execute());
    ICursorPtr rows;
    RETURN_IF_FAILED(cursor->get_Cursor(&rows));
    IRowPtr row;
    if (rows) RETURN_IF_FAILED(rows->NextRow(&row));
    // An id that no row carries is passed over without an error; for the others the first row
    // found is the one taken.
    if (row) {
      int64_t oid = -1;
      RETURN_IF_FAILED(row->get_OID(&oid));
      RETURN_IF_FAILED(objectIds->Add(oid));
    }
    if (MivThreading::IsCanceled()) return E_ABORT;
    cursor->Reset();
  }
  return S_OK;
}

HRESULT QueryObjectIDsWithInClause(ITable* table, IQueryFilter* filter, TextView field,
                                   IGUIDSet* globalIds, IFIDSet* objectIds, uint64_t batchSize) {
  if (!table || !filter || !globalIds || !objectIds) return E_INVALIDARG;
  // Batches of no id would convert nothing, and answer as if no row matched.
  if (batchSize == 0) return E_INVALIDARG;
  const FilterRestorer restorer(filter);
  // Built once from the original clause, because each batch overwrites the filter's own. With A >
  // 1 and the field GID, the clause becomes (A > 1) AND GID IN ('{...}','{...}').
  const String prefix = restorer.WhereClause().empty()
                            ? String(field)
                            : Format(u"(%s) AND %s", restorer.WhereClause(), field);
  RETURN_IF_FAILED(globalIds->Reset());
  for (;;) {
    std::vector<String> batch;
    GUID guid;
    // The size is tested first: the other way round, Next would take an id from the set that a
    // full batch has no room for. Five ids in batches of two make lists of 2, 2 and 1, and the
    // empty fourth batch ends the loop.
    while (batch.size() < batchSize && globalIds->Next(&guid) == S_OK) {
      String text = BracedText(guid);
      if (text.size() != 38) return E_UNEXPECTED;
      batch.push_back(u"'" + text + u"'");
    }
    if (batch.empty()) return S_OK;
    RETURN_IF_FAILED(filter->put_WhereClause(Format(u"%s IN (%s)", prefix, Join(batch, u","))));
    RETURN_IF_FAILED(AddObjectIds(table, filter, objectIds));
  }
}

String TableNameOf(ITable* table) {
  BString name;
  if (const IDatasetPtr dataset{table}) dataset->get_Name(&name);
  return String(name.View());
}

void LogFallback(ITable* table, int32_t type, TextView beginning) {
  if (!EventLog::ShouldLog(type)) return;
  EventLog::Write(type, Format(u"%s`%s`. Falling back to SQL IN clause method for converting "
                               u"GlobalIDs into ObjectIDs.",
                               beginning, TableNameOf(table)));
}

}  // namespace

HRESULT QueryGlobalIDsUsingObjectIDs(ITable* table, IQueryFilter* filter, const char16_t* fieldName,
                                     IFIDSet* objectIds, IGUIDSet* globalIds) {
  if (!table || !objectIds || !globalIds) return E_INVALIDARG;
  int64_t count = 0;
  if (MivThreading::IsCanceled()) return E_ABORT;
  RETURN_IF_FAILED(objectIds->Count(&count));
  Conversion conversion;
  const HRESULT prepared = Prepare(table, filter, fieldName, count, conversion);
  if (prepared != S_OK) return prepared;

  IQueryFilter* query = conversion.filter;
  FilterRestorer restorer(query);
  // The search needs the name as SQL spells it, whereas FindField below takes the plain one.
  RETURN_IF_FAILED(query->put_SubFields(conversion.globalIdQueryName));
  const IQueryFilterIDSetPtr constraint(query);
  if (!constraint) return E_UNEXPECTED;
  RETURN_IF_FAILED(constraint->putref_FIDSet(objectIds));
  // Told only now, once the filter has accepted the ids, so an earlier failure does not touch its
  // id set.
  restorer.RemoveIdsLater(constraint);

  ICursorPtr cursor;
  RETURN_IF_FAILED(table->Search(query, VARIANT_TRUE, &cursor));
  int32_t index = -1;
  if (cursor) cursor->FindField(conversion.globalIdField, &index);
  const HRESULT result = ForEachRow(cursor, [&](IRow* row) -> HRESULT {
    Variant value;
    RETURN_IF_FAILED(row->get_Value(index, &value));
    GUID guid;
    // A row whose global id is null or is not the text of a GUID stops the conversion; the ids
    // added before it stay.
    if (value.vt != VT_BSTR || FAILED(QELT_CLSIDFromString(BstrView(value.bstrVal), &guid))) {
      return E_UNEXPECTED;
    }
    RETURN_IF_FAILED(globalIds->Add(guid));
    return MivThreading::IsCanceled() ? E_ABORT : S_OK;
  });
  // Done on failure as well, so the caller reads a partial result from its start.
  globalIds->Reset();
  return result;
}

HRESULT QueryObjectIDsUsingGlobalIDs(ITable* table, IQueryFilter* filter, const char16_t* fieldName,
                                     IGUIDSet* globalIds, IFIDSet* objectIds, bool allowBindCursors,
                                     uint64_t batchSize) {
  if (!table || !globalIds || !objectIds) return E_INVALIDARG;
  if (MivThreading::IsCanceled()) return E_ABORT;
  int32_t count = 0;
  RETURN_IF_FAILED(globalIds->Count(&count));
  Conversion conversion;
  const HRESULT prepared = Prepare(table, filter, fieldName, count, conversion);
  if (prepared != S_OK) return prepared;

  int32_t oidIndex = -1;
  conversion.classImpl->get_OIDFieldIndex(&oidIndex);
  if (oidIndex < 0) return kErrorTableNoObjectIdField;
  BString oidName;
  table->get_OIDFieldName(&oidName);
  if (oidName.empty()) return E_UNEXPECTED;
  IQueryFilter* query = conversion.filter;
  RETURN_IF_FAILED(query->put_SubFields(FdaCoreUtil::QueryFieldNameOf(table, oidName.View())));
  // This direction puts no id set on the filter, yet it refuses a filter that could not take one,
  // as the other direction does.
  if (!IQueryFilterIDSetPtr(query)) return E_UNEXPECTED;
  objectIds->Reset();

  const TextView field = conversion.globalIdQueryName;
  if (allowBindCursors) {
    if (const ITableBindCursorPtr binder{table}) {
      HRESULT result = QueryObjectIDsWithBindCursor(binder, query, field, globalIds, objectIds,
                                                    BindForm::kPositional);
      if (result == kErrorParameterBindFailed) {
        result = QueryObjectIDsWithBindCursor(binder, query, field, globalIds, objectIds,
                                              BindForm::kNamed);
      }
      // Any result but a failed bind is final, even an error or a cancellation. Only when neither
      // form can be bound does the IN list take over.
      if (result != kErrorParameterBindFailed) return result;
      LogFallback(table, 1, u"Error attempting to use bind cursors on table ");
    } else {
      LogFallback(table, 3, u"Bind cursors not supported by table ");
    }
  }
  return QueryObjectIDsWithInClause(table, query, field, globalIds, objectIds, batchSize);
}

}  // namespace morvath::KivCoreUtil
