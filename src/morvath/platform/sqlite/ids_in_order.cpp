// The table of ids in ascending order, as a virtual table of SQLite's.

#include "morvath/platform/sqlite/ids_in_order.h"

#include <algorithm>
#include <new>

namespace morvath::sqlite {
namespace {

/// What the pointer bound to the table's hidden column points to.
constexpr char kPointerType[] = "morvath-ids-in-order";
/// What the pointer bound to the aggregate's first argument points to.
constexpr char kListType[] = "morvath-ids-gathered";

enum ColumnOfTable : int { kIdColumn = 0, kSourceColumn = 1 };

struct Table {
  sqlite3_vtab base;  // first, as SQLite sees it
  sqlite3* connection;
};

struct Reading {
  sqlite3_vtab_cursor base;  // first, as SQLite sees it
  std::vector<int64_t> ids;
  size_t at = 0;
};

int Connect(sqlite3* connection, void*, int, const char* const*, sqlite3_vtab** made, char**) {
  *made = nullptr;
  const int code = sqlite3_declare_vtab(connection, "CREATE TABLE x(id INTEGER, source HIDDEN)");
  if (code != SQLITE_OK) return code;
  auto* table = new (std::nothrow) Table{{}, connection};
  if (!table) return SQLITE_NOMEM;
  // It reads what its caller binds, which a stored trigger or view never does.
  sqlite3_vtab_config(connection, SQLITE_VTAB_DIRECTONLY);
  *made = &table->base;
  return SQLITE_OK;
}

int Disconnect(sqlite3_vtab* table) {
  delete reinterpret_cast<Table*>(table);
  return SQLITE_OK;
}

// Only a source given as a value can be read: otherwise the plan is refused, and a statement
// without one has no plan.
int BestIndex(sqlite3_vtab*, sqlite3_index_info* plan) {
  for (int i = 0; i < plan->nConstraint; ++i) {
    const auto& constraint = plan->aConstraint[i];
    if (constraint.iColumn != kSourceColumn || constraint.op != SQLITE_INDEX_CONSTRAINT_EQ) {
      continue;
    }
    if (!constraint.usable) return SQLITE_CONSTRAINT;
    plan->aConstraintUsage[i].argvIndex = 1;
    plan->aConstraintUsage[i].omit = 1;
    plan->idxNum = 1;
    plan->estimatedCost = 1;
    plan->estimatedRows = 100;
    plan->orderByConsumed =
        plan->nOrderBy == 1 && plan->aOrderBy[0].iColumn == kIdColumn && !plan->aOrderBy[0].desc;
    return SQLITE_OK;
  }
  return SQLITE_CONSTRAINT;
}

int Open(sqlite3_vtab*, sqlite3_vtab_cursor** made) {
  auto* reading = new (std::nothrow) Reading();
  if (!reading) return SQLITE_NOMEM;
  *made = &reading->base;
  return SQLITE_OK;
}

int Close(sqlite3_vtab_cursor* reading) {
  delete reinterpret_cast<Reading*>(reading);
  return SQLITE_OK;
}

/// A failure of the source's query is the statement's, with its code and words.
int FailReading(Reading& reading, HRESULT result) {
  auto* table = reinterpret_cast<Table*>(reading.base.pVtab);
  if (result == E_OUTOFMEMORY) return SQLITE_NOMEM;
  const int code = sqlite3_extended_errcode(table->connection);
  sqlite3_free(table->base.zErrMsg);
  table->base.zErrMsg = sqlite3_mprintf("%s", sqlite3_errmsg(table->connection));
  return code == SQLITE_OK || code == SQLITE_ROW || code == SQLITE_DONE ? SQLITE_ERROR : code;
}

int Filter(sqlite3_vtab_cursor* cursor, int, const char*, int count, sqlite3_value** values) {
  auto& reading = *reinterpret_cast<Reading*>(cursor);
  reading.ids.clear();
  reading.at = 0;
  auto* source = count == 1
                     ? static_cast<IdsInOrder*>(sqlite3_value_pointer(values[0], kPointerType))
                     : nullptr;
  if (!source) return SQLITE_OK;
  const HRESULT result = source->Gather(reading.ids);
  return FAILED(result) ? FailReading(reading, result) : SQLITE_OK;
}

int Next(sqlite3_vtab_cursor* cursor) {
  ++reinterpret_cast<Reading*>(cursor)->at;
  return SQLITE_OK;
}

int AtEnd(sqlite3_vtab_cursor* cursor) {
  const auto& reading = *reinterpret_cast<Reading*>(cursor);
  return reading.at >= reading.ids.size();
}

// The source is a pointer that only the binding statement can read back, so it reads as null.
int ColumnValue(sqlite3_vtab_cursor* cursor, sqlite3_context* call, int column) {
  const auto& reading = *reinterpret_cast<Reading*>(cursor);
  if (column == kIdColumn) sqlite3_result_int64(call, reading.ids[reading.at]);
  return SQLITE_OK;
}

int RowId(sqlite3_vtab_cursor* cursor, sqlite3_int64* id) {
  *id = static_cast<sqlite3_int64>(reinterpret_cast<Reading*>(cursor)->at);
  return SQLITE_OK;
}

// Each row's id goes to the end of the list that the first argument points to; the aggregate's
// own value is null. Only the caller can bind such a pointer, and a stored trigger or view can't
// call it. The list is looked up on the first row, and kept in the aggregate's memory for the rest.
void GatherStep(sqlite3_context* call, int, sqlite3_value** values) {
  using List = std::vector<int64_t>;
  auto** const kept = static_cast<List**>(sqlite3_aggregate_context(call, sizeof(List*)));
  if (!kept) {
    sqlite3_result_error_nomem(call);
    return;
  }
  if (!*kept) *kept = static_cast<List*>(sqlite3_value_pointer(values[0], kListType));
  if (!*kept) {
    sqlite3_result_error(call, "ids_gather takes a list bound by its caller", -1);
    return;
  }
  try {
    (*kept)->push_back(sqlite3_value_int64(values[1]));
  } catch (const std::bad_alloc&) {
    sqlite3_result_error_nomem(call);
  }
}

void GatherFinal(sqlite3_context*) {}

// Eponymous only: without a way to create it, it exists on every connection that adds it.
const sqlite3_module kModule = {
    .iVersion = 0,
    .xCreate = nullptr,
    .xConnect = Connect,
    .xBestIndex = BestIndex,
    .xDisconnect = Disconnect,
    .xDestroy = nullptr,
    .xOpen = Open,
    .xClose = Close,
    .xFilter = Filter,
    .xNext = Next,
    .xEof = AtEnd,
    .xColumn = ColumnValue,
    .xRowid = RowId,
};

}  // namespace

// The whole query runs in its first step, which gives the aggregate's one row.
HRESULT IdsInOrder::Gather(std::vector<int64_t>& ids) {
  source_.BindPointer(1, &ids, kListType);
  const HRESULT result = source_.ForEachRow([] { return S_OK; });
  // The list goes with the call: the statement holds no pointer to it afterwards.
  source_.BindNull(1);
  RETURN_IF_FAILED(result);
  if (!std::ranges::is_sorted(ids)) std::ranges::sort(ids);
  return S_OK;
}

void BindIdsInOrder(Statement& statement, int parameter, IdsInOrder& ids) {
  statement.BindPointer(parameter, &ids, kPointerType);
}

int AddIdsInOrder(sqlite3* connection) {
  const int code = sqlite3_create_module(connection, kIdsInOrderTable, &kModule, nullptr);
  if (code != SQLITE_OK) return code;
  return sqlite3_create_function_v2(connection, kIdsGather, 2, SQLITE_UTF8 | SQLITE_DIRECTONLY,
                                    nullptr, nullptr, GatherStep, GatherFinal, nullptr);
}

}  // namespace morvath::sqlite
