/*
 * Answers questions about tables and views from a cached list, and creates, drops and renames
 * them. Each lookup first compares the database's schema mark with the one that the list was read
 * at, and reads the list again if they differ. Columns are read only when a table is first
 * described, and are dropped with the list. The changes never edit the cache: they run their SQL
 * and leave it to the next lookup to notice.
 */
#include "morvath/storage/sqlite/schema/table_directory.h"

#include <algorithm>

#include "morvath/core/errors/chain_error.h"
#include "morvath/model/errors/tables.h"
#include "morvath/model/workspace/feature_workspace.h"
#include "morvath/platform/framework/text/format.h"
#include "morvath/storage/sqlite/engine/sql_text.h"
#include "morvath/storage/sqlite/schema/names.h"

namespace morvath::sqlite {
namespace {

HRESULT Refuse(HRESULT code, TextView pattern, TextView name) {
  return FdaCoreUtil::ChainError(code, IFeatureWorkspace::kId, Format(pattern, name));
}

}  // namespace

HRESULT TableDirectory::Refresh() {
  Database::SchemaMark now;
  // Read before the list, so a change that slips in between leaves an older mark behind and causes
  // another reading, not a stale list.
  RETURN_IF_FAILED(database_.ReadSchemaMark(now));
  if (readAt_ == now) return S_OK;

  // Without a mark, a reading that fails halfway is done again by the next call, and the partial
  // list is never taken for a full one. Clearing the entries also ends every iterator that `Find`
  // gave out.
  readAt_.reset();
  entries_.clear();
  Statement tables;
  // In GLOB the underscore stands for itself, while LIKE would let it match any character. The
  // instr is 0 when the table's SQL lacks the constraint text.
  RETURN_IF_FAILED(
      database_.Prepare("SELECT name, type = 'view', instr(sql, ?) FROM sqlite_schema "
                        "WHERE type IN ('table', 'view') AND name NOT GLOB 'sqlite_*'",
                        tables));
  tables.BindText(1, kShortIdConstraint);
  RETURN_IF_FAILED(tables.ForEachRow([&] {
    Entry& entry = entries_[FromUtf8(tables.Column(0).Text())];
    entry.isView = tables.Column(1).Integer() != 0;
    entry.hasShortIds = tables.Column(2).Integer() != 0;
    return S_OK;
  }));
  readAt_ = now;
  return S_OK;
}

// The iterator holds only until the next `Refresh`, which may clear the entries.
HRESULT TableDirectory::Find(TextView name, Entries::iterator& found) {
  RETURN_IF_FAILED(Refresh());
  found = entries_.find(name);
  if (found != entries_.end()) return S_OK;
  return Refuse(kErrorTableNotFound, u"The table %s was not found.", name);
}

HRESULT TableDirectory::Contains(TextView name, bool& contains) {
  RETURN_IF_FAILED(Refresh());
  contains = entries_.contains(name);
  return S_OK;
}

HRESULT TableDirectory::ListNames(std::vector<String>& names) {
  RETURN_IF_FAILED(Refresh());
  names.clear();
  for (const auto& [name, entry] : entries_) names.push_back(name);
  std::ranges::sort(names, NoCaseLess());
  return S_OK;
}

HRESULT TableDirectory::ReadSchema(TextView name, const Entry& entry, TableSchema& schema) {
  const std::string table = ToUtf8(name);
  // A table without row ids is stored as an index, whose columns this pragma lists.
  Statement statement;
  RETURN_IF_FAILED(database_.Prepare("SELECT 1 FROM pragma_index_info(?)", statement));
  statement.BindText(1, table);
  const HRESULT isIndex = statement.Step();
  RETURN_IF_FAILED(isIndex);
  // A view lists no index columns either, so it has to be ruled out by its entry.
  schema = {.name = name, .columns = {}, .hasRowIds = !entry.isView && isIndex == S_FALSE};

  RETURN_IF_FAILED(
      database_.Prepare("SELECT name, type, \"notnull\", pk FROM pragma_table_info(?)", statement));
  statement.BindText(1, table);
  int keyColumns = 0;
  int32_t integerKey = -1;
  RETURN_IF_FAILED(statement.ForEachRow([&] {
    const std::string_view type = statement.Column(1).Text();
    // The pk value is the column's place in the key, counted from 1, and 0 outside it: a key of
    // two columns gives 1 and 2, and `keyColumns` ends at 2.
    const bool isKey = statement.Column(3).Integer() != 0;
    keyColumns += isKey;
    // The column is not yet appended, so the size is the index that it is about to get.
    if (isKey && type == "INTEGER") integerKey = static_cast<int32_t>(schema.columns.size());
    schema.columns.push_back(ColumnOfDeclaredType(FromUtf8(statement.Column(0).Text()), type));
    schema.columns.back().nullable = statement.Column(2).Integer() == 0;
    return S_OK;
  }));

  // In SQLite a key stands for the row id only if it is a single column declared INTEGER; an INT
  // key, or an INTEGER within a wider key, is an ordinary column.
  if (schema.hasRowIds && keyColumns == 1 && integerKey >= 0) {
    schema.idColumn = integerKey;
    Column& id = schema.columns[integerKey];
    // Everything but the name is replaced. The declaration may lack NOT NULL, yet a row id is
    // never null.
    id = {.name = id.name,
          .type = qeltFieldTypeOID,
          .length = entry.hasShortIds ? 4 : 8,
          .nullable = false};
  }
  return S_OK;
}

HRESULT TableDirectory::Describe(TextView name, TableSchema& schema) {
  Entries::iterator found;
  RETURN_IF_FAILED(Find(name, found));
  auto& [storedName, entry] = *found;
  if (entry.schema) {
    schema = *entry.schema;
  } else {
    // Passes the stored name, so a table made as "Roads" is described as "Roads" even when asked
    // for as "ROADS". The schema is cached only after it was read without failure.
    RETURN_IF_FAILED(ReadSchema(storedName, entry, schema));
    entry.schema = schema;
  }
  return S_OK;
}

HRESULT TableDirectory::CheckNewName(TextView name) {
  if (!IsValidTableName(name)) {
    return Refuse(kErrorTableInvalidName, u"\"%s\" is not a valid name for a table.", name);
  }
  bool taken = false;
  RETURN_IF_FAILED(Contains(name, taken));
  return taken ? Refuse(kErrorTableAlreadyExists, u"The table %s already exists.", name) : S_OK;
}

HRESULT TableDirectory::Create(TextView name, const Columns& columns) {
  std::string definitions;
  for (const Column& column : columns) AppendItem(definitions, DefinitionOf(column));
  // The name is checked in the same atomic step that creates the table, not ahead of it.
  return database_.Atomically([&] {
    RETURN_IF_FAILED(CheckNewName(name));
    return database_.Execute("CREATE TABLE " + QuoteName(name) + " (" + definitions + ")");
  });
}

HRESULT TableDirectory::Drop(TextView name) {
  Entries::iterator found;
  RETURN_IF_FAILED(Find(name, found));
  // SQLite refuses DROP TABLE for a view and DROP VIEW for a table, so the entry decides which is
  // sent.
  return database_.Execute((found->second.isView ? "DROP VIEW " : "DROP TABLE ") +
                           QuoteName(found->first));
}

HRESULT TableDirectory::Rename(TextView oldName, TextView newName) {
  const auto rename = [&](TextView from, TextView to) {
    return database_.Execute("ALTER TABLE " + QuoteName(from) + " RENAME TO " + QuoteName(to));
  };
  return database_.Atomically([&] {
    Entries::iterator found;
    RETURN_IF_FAILED(Find(oldName, found));
    // A copy, because `CheckNewName` refreshes the list and may clear the entry that `found`
    // points to.
    String from = found->first;
    if (EqualsNoCase(from, newName)) {  // SQLite would find that name taken
      // Changing only the case takes two steps: "Roads" becomes "Roads$renamed" and then "ROADS".
      // The first also frees the name for `CheckNewName`, which ignores case and would otherwise
      // find the table itself.
      const String aside = from + u"$renamed";
      RETURN_IF_FAILED(rename(from, aside));
      from = aside;
    }
    RETURN_IF_FAILED(CheckNewName(newName));
    return rename(from, newName);
  });
}

}  // namespace morvath::sqlite
