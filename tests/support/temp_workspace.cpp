/*
 * Creates a SQLite workspace in a temporary folder and offers short ways to make tables, write
 * rows and read them back through the library. Beside these, plain SQLite connections reach the
 * same file without the library, to check or disturb what it stored. Most helpers pass results
 * through `Must`; those that return an `HRESULT` leave a refusal for the test to judge. Keeping a
 * copy and putting it back both close the workspace, so `Reopen` has to follow before it is used
 * again.
 */
#include "support/temp_workspace.h"

#include <sqlite3.h>

#include <algorithm>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>

#include "morvath/core/cursors/for_each_row.h"
#include "morvath/core/fields/field_access.h"
#include "morvath/core/queries/filter_makers.h"
#include "morvath/core/values/for_each.h"
#include "morvath/core/values/getters.h"
#include "morvath/core/values/uids.h"
#include "morvath/model/class_ids/workspaces.h"
#include "morvath/model/errors/rows.h"
#include "morvath/model/naming/workspace_name.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/platform/os/file_system_util.h"
#include "morvath/storage/sqlite/connection_properties.h"
#include "support/errors.h"

namespace morvath {
namespace {

constexpr char16_t kFileName[] = u"test.sqlite";
constexpr char16_t kCopyName[] = u"kept.sqlite";

TextView SchemaName(SchemaForm form) {
  switch (form) {
    case SchemaForm::kNone:
      return sqlite::kNoSchema;
    case SchemaForm::kPerKind:
      return sqlite::kPerKindSchema;
    case SchemaForm::kCatalog:
      return sqlite::kCatalogSchema;
    // Only printing needs a text for this form; the constructor sends no schema property for it.
    case SchemaForm::kDefault:
      break;
  }
  return u"DEFAULT";
}

int32_t IndexNamed(IRowBuffer* row, TextView fieldName) {
  int32_t index = -1;
  Must(ObjectOf(row, &IRowBuffer::get_Fields)->FindField(fieldName, &index));
  // The lookup's result and the index are tested apart, so a lookup that succeeds but leaves -1 is
  // caught too.
  if (index < 0) throw std::runtime_error("no field " + ToUtf8(fieldName));
  return index;
}

// SQLite calls this once for each row. The rows (1, null) and (2, a) become `1|NULL` and `2|a`,
// with a line break between them. Any other return value than `SQLITE_OK` would stop the
// statement.
int AppendLine(void* text, int count, char** values, char**) {
  auto& lines = *static_cast<std::string*>(text);
  if (!lines.empty()) lines += '\n';
  for (int i = 0; i < count; ++i) lines.append(i ? "|" : "").append(values[i] ? values[i] : "NULL");
  return SQLITE_OK;
}

}  // namespace

std::ostream& operator<<(std::ostream& stream, SchemaForm form) {
  return stream << ToUtf8(SchemaName(form));
}

IWorkspaceFactoryPtr SqliteFactory() {
  IWorkspaceFactoryPtr factory;
  Must(CreateObject(kSqliteWorkspaceFactoryClass, &factory));
  return factory;
}

// `path_` is built from `folder_`, so `folder_` has to be declared before it in the class.
TempWorkspace::TempWorkspace(SchemaForm form) : path_(folder_ / kFileName) {
  IPropertySetPtr properties;
  // For the default form the properties stay null, which leaves the choice of schema to the
  // factory.
  if (form != SchemaForm::kDefault) {
    properties = MakePropertySet({{sqlite::kSchemaProperty, SchemaName(form)}});
  }
  IWorkspaceNamePtr name;
  Must(SqliteFactory()->Create(folder_.Path(), kFileName, properties, &name));
  // The name is let go before the file is opened again by its path.
  name = nullptr;
  Reopen();
}

// Leaves the workspace's own connection as it is and gives the caller another, with its own busy
// timeout.
IWorkspacePtr TempWorkspace::OpenAnother(int32_t busyMilliseconds) const {
  IWorkspacePtr opened;
  Must(SqliteFactory()->Open(MakePropertySet({{sqlite::kDatabaseProperty, path_},
                                              {sqlite::kBusyTimeoutProperty, busyMilliseconds}}),
                             &opened));
  return opened;
}

void TempWorkspace::Reopen() {
  Close();
  Must(SqliteFactory()->OpenFromFile(path_, &workspace_));
}

void TempWorkspace::KeepCopy() {
  // Only the main file is copied. While a connection is open, recent commits may still stand in
  // the write-ahead log alone, and the copy would lack them.
  Close();
  if (!FileSystemUtil::CopyFileW(path_, folder_ / kCopyName, true)) {
    throw std::runtime_error("the workspace could not be copied");
  }
}

void TempWorkspace::PutBackCopy() {
  // The file and its logs must not be replaced beneath an open connection, which would go on using
  // pages of the old file.
  Close();
  // A log left by a process that died belongs to the file it replaces.
  for (const char16_t* log : {u"-wal", u"-shm"}) FileSystemUtil::DeleteFileW(path_ + log);
  if (!FileSystemUtil::CopyFileW(folder_ / kCopyName, path_, true)) {
    throw std::runtime_error("the copy of the workspace could not be put back");
  }
}

ITablePtr TempWorkspace::CreateTable(TextView name, const std::vector<IFieldPtr>& fields,
                                     const GUID& rowClassId) const {
  // A `rowClassId` left at `GUID{}` is passed on as no class id at all.
  const IUIDPtr classId = rowClassId == GUID{} ? nullptr : MakeUID(rowClassId);
  ITablePtr table;
  Must(Features()->CreateTable(name, MakeFields(fields), classId, nullptr, {}, &table));
  return table;
}

IFeatureClassPtr TempWorkspace::CreatePointClass(TextView name, std::vector<IFieldPtr> fields,
                                                 ISpatialReference* reference) const {
  // The list is taken by value, so the shape field is added to a copy and the caller's fields stay
  // as they were. The field's name must match the shape name given to `CreateFeatureClass` below.
  fields.push_back(MakeGeometryField(u"Shape", qeltGeometryPoint, reference));
  IFeatureClassPtr made;
  Must(Features()->CreateFeatureClass(name, MakeFields(fields), nullptr, nullptr, qeltFTSimple,
                                      u"Shape", {}, &made));
  return made;
}

ITablePtr TempWorkspace::OpenTable(TextView name) const {
  ITablePtr table;
  Must(Features()->OpenTable(name, &table));
  return table;
}

// Runs one or more statements on a connection of its own, so it sees only what the library has
// committed. The rows of all the statements end up in one text.
std::string TempWorkspace::PlainSql(const std::string& sql) const {
  sqlite3* handle = nullptr;
  // Without the create flag a missing file is an error, not a new empty database.
  int code = sqlite3_open_v2(ToUtf8(path_).c_str(), &handle, SQLITE_OPEN_READWRITE, nullptr);
  // SQLite usually gives a handle even when opening fails, and that handle needs closing too. The
  // closer is therefore made before the code is tested, and the error text is copied into the
  // exception before the handle goes.
  const std::unique_ptr<sqlite3, decltype(&sqlite3_close)> closer(handle, sqlite3_close);
  std::string lines;
  if (code == SQLITE_OK) code = sqlite3_exec(handle, sql.c_str(), AppendLine, &lines, nullptr);
  if (code != SQLITE_OK) throw std::runtime_error(sqlite3_errmsg(handle));
  return lines;
}

// Keeps a read transaction open until the last copy of the returned pointer is gone, for tests of
// what a reader does to other connections.
std::shared_ptr<void> TempWorkspace::HoldPlainRead() const {
  sqlite3* handle = nullptr;
  int code = sqlite3_open_v2(ToUtf8(path_).c_str(), &handle, SQLITE_OPEN_READWRITE, nullptr);
  // This also runs when opening or reading failed. The result of `COMMIT` is ignored, as there may
  // be no transaction to end.
  std::shared_ptr<void> held(handle, [](void* reader) {
    sqlite3_exec(static_cast<sqlite3*>(reader), "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(static_cast<sqlite3*>(reader));
  });
  if (code == SQLITE_OK) {
    // A plain `BEGIN` takes no lock in SQLite; the transaction starts reading only with the first
    // `SELECT`.
    code = sqlite3_exec(handle, "BEGIN; SELECT count(*) FROM sqlite_schema", nullptr, nullptr,
                        nullptr);
  }
  if (code != SQLITE_OK) throw std::runtime_error(sqlite3_errmsg(handle));
  return held;
}

// Writes one row through an unbuffered cursor and flushes it. Fields that aren't named keep the
// values of the new buffer, and -1 is the fallback when the cursor gives no usable id.
int64_t InsertRow(ITable* table, const std::vector<NamedValue>& values) {
  IRowBufferPtr buffer;
  Must(table->CreateRowBuffer(&buffer));
  for (const auto& [name, value] : values) Must(PutValueNamed(buffer, name, value));
  ICursorPtr cursor;
  Must(table->Insert(VARIANT_FALSE, &cursor));
  Variant id;
  Must(cursor->InsertRow(buffer, &id));
  Must(cursor->Flush());
  return id.AsInt64(-1);
}

// The row is inserted but not flushed, and the open cursor goes back to the caller, who decides
// when to flush or drop it. `id` may be null.
ICursorPtr InsertBuffered(ITable* table, int64_t* id) {
  ICursorPtr cursor;
  Must(table->Insert(VARIANT_TRUE, &cursor));
  IRowBufferPtr buffer;
  Must(table->CreateRowBuffer(&buffer));
  Variant given;
  Must(cursor->InsertRow(buffer, &given));
  if (id) *id = given.AsInt64(-1);
  return cursor;
}

// Moves an update cursor to the row with this id and writes one value. When `written` is given,
// that row is changed and passed to the cursor in place of the fetched one, so a test can offer a
// row the cursor didn't hand out.
HRESULT UpdateThroughCursor(ITable* table, int64_t id, TextView fieldName, const Variant& value,
                            IRow* written, VARIANT_BOOL recycling) {
  ICursorPtr cursor;
  // The id 7 makes the clause `OBJECTID = 7`, so the table's id field must have that name.
  RETURN_IF_FAILED(table->Update(MakeQueryFilter(FromUtf8("OBJECTID = " + std::to_string(id))),
                                 recycling, &cursor));
  IRowPtr row;
  // Fetched even when `written` is given, because the cursor has to stand on a row before the
  // update.
  RETURN_IF_FAILED(cursor->NextRow(&row));
  if (!written) written = row.Get();
  if (!written) return kErrorRowNotFound;
  RETURN_IF_FAILED(PutValueNamed(written, fieldName, value));
  return cursor->UpdateRow(written);
}

HRESULT DeleteThroughCursor(ITable* table, int64_t id) {
  ICursorPtr cursor;
  RETURN_IF_FAILED(table->Update(MakeQueryFilter(FromUtf8("OBJECTID = " + std::to_string(id))),
                                 VARIANT_FALSE, &cursor));
  IRowPtr row;
  RETURN_IF_FAILED(cursor->NextRow(&row));
  // Running out of rows is no failure code, so a missing id shows only as a null row.
  return row ? cursor->DeleteRow() : kErrorRowNotFound;
}

// The values of each row come in the order of `fieldNames`, which both limits the search and is
// split again here to look the values up.
ValueRows ReadRows(ITable* table, TextView fieldNames, TextView whereClause) {
  ICursorPtr cursor;
  Must(table->Search(MakeQueryFilter(whereClause, fieldNames), VARIANT_TRUE, &cursor));
  ValueRows rows;
  Must(ForEachRow(cursor, [&](IRow* row) {
    auto& values = rows.emplace_back();
    std::istringstream names(ToUtf8(fieldNames));
    // `NAME, SIZE` gives `NAME` and `SIZE`: blanks after a comma are skipped, but a blank before
    // one would stay part of the name.
    for (std::string name; std::getline(names >> std::ws, name, ',');) {
      values.push_back(ValueNamed(row, FromUtf8(name)));
    }
  }));
  return rows;
}

// Reads every field in the cursor's own order, from wherever the cursor stands, and uses it up.
ValueRows ReadRows(ICursor* cursor) {
  const int32_t count = FieldCountOf(ObjectOf(cursor, &ICursor::get_Fields));
  ValueRows rows;
  Must(ForEachRow(cursor, [&](IRow* row) {
    auto& values = rows.emplace_back(count);
    for (int32_t i = 0; i < count; ++i) Must(row->get_Value(i, &values[i]));
  }));
  return rows;
}

int64_t CountRows(ITable* table, TextView whereClause) {
  int64_t count = 0;
  Must(table->RowCount(MakeQueryFilter(whereClause), &count));
  return count;
}

// Sorted so that a test can compare ids without relying on the order of the rows. A failure while
// reading fails the test but still returns the ids gathered so far.
std::vector<int64_t> SortedIds(ICursor* rows) {
  std::vector<int64_t> ids;
  EXPECT_OK(ForEachRow(rows, [&](IRow* row) { ids.push_back(ValueOf(row, &IRow::get_OID)); }));
  std::ranges::sort(ids);
  return ids;
}

std::vector<int64_t> SortedIds(ISet* rows) {
  std::vector<int64_t> ids;
  EXPECT_OK(
      ForEachMember<IRow>(rows, [&](IRow* row) { ids.push_back(ValueOf(row, &IRow::get_OID)); }));
  std::ranges::sort(ids);
  return ids;
}

std::vector<int64_t> IdsWhere(ITable* table, TextView whereClause) {
  ICursorPtr rows;
  EXPECT_OK(table->Search(MakeQueryFilter(whereClause), VARIANT_FALSE, &rows))
      << ToUtf8(whereClause);
  // A failed search has already failed the test, and there is no cursor to walk.
  if (!rows) return {};
  return SortedIds(rows);
}

Variant ValueNamed(IRowBuffer* row, TextView fieldName) {
  Variant value;
  Must(row->get_Value(IndexNamed(row, fieldName), &value));
  return value;
}

// Returns the result of the write, so a test can expect a refusal; an unknown field name still
// throws.
HRESULT PutValueNamed(IRowBuffer* row, TextView fieldName, const Variant& value) {
  return row->put_Value(IndexNamed(row, fieldName), value);
}

}  // namespace morvath
