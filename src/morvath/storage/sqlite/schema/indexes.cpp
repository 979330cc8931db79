#include "morvath/storage/sqlite/schema/indexes.h"

#include <algorithm>

#include "morvath/core/errors/chain_error.h"
#include "morvath/core/fields/field_access.h"
#include "morvath/core/fields/field_makers.h"
#include "morvath/core/values/getters.h"
#include "morvath/model/class_ids/schema.h"
#include "morvath/model/classes/table.h"
#include "morvath/model/errors/fields.h"
#include "morvath/model/errors/general.h"
#include "morvath/model/errors/tables.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/platform/framework/text/format.h"
#include "morvath/storage/sqlite/engine/sql_text.h"
#include "morvath/storage/sqlite/engine/statement_rewriting.h"
#include "morvath/storage/sqlite/schema/names.h"

namespace morvath::sqlite {
namespace {

// The endings of the indexes on expressions that may accompany an index.
constexpr TextView kFoldedEnding = u"$folded";
constexpr TextView kNullsEnding = u"$nulls";

// Begins the name of the object id's index and of an index that came without a name: one on Name
// and City is called FDO_Name.
constexpr TextView kDefaultPrefix = u"FDO_";

// An index as the file has it, with its key columns in order. One direction stands for all of
// them, since CreateIndex gives every column the same.
struct StoredIndex {
  String storedName;
  bool unique = false;
  bool ascending = true;
  std::vector<String> columns;

  // The part after the first dollar sign, which names made by this module cannot contain:
  // Roads$ByName and Roads#2$ByName both give ByName. Without a dollar sign, npos + 1 wraps to 0
  // and the whole name is returned. The view points into storedName, so it must not outlive the
  // entry.
  TextView Name() const { return TextView(storedName).substr(storedName.find(u'$') + 1); }
};

HRESULT Refuse(HRESULT code, TextView pattern, TextView name) {
  return FdaCoreUtil::ChainError(code, IClass::kId, Format(pattern, name));
}

/// Leaves out the indexes on expressions, which no field can describe.
HRESULT ListIndexes(Database& database, TextView tableName, std::vector<StoredIndex>& indexes) {
  // The query gives one row for each key column. The condition on c.key leaves out the row id that
  // SQLite appends to an index, and the descending seq puts the oldest index first.
  Statement columns;
  RETURN_IF_FAILED(
      database.Prepare("SELECT i.name, i.\"unique\", c.desc, c.name "
                       "FROM pragma_index_list(?) AS i, pragma_index_xinfo(i.name) AS c "
                       "WHERE c.key ORDER BY i.seq DESC, c.seqno",
                       columns));
  const std::string table = ToUtf8(tableName);
  columns.BindText(1, table);
  RETURN_IF_FAILED(columns.ForEachRow([&] {
    const String name = FromUtf8(columns.Column(0).Text());
    // Rows of one index follow each other, so a change of name starts the next entry.
    if (indexes.empty() || indexes.back().storedName != name) {
      indexes.push_back(
          {name, columns.Column(1).Integer() != 0, columns.Column(2).Integer() == 0, {}});
    }
    // SQLite gives an expression no column name, which leaves an empty string here as a mark for
    // the removal below.
    indexes.back().columns.push_back(FromUtf8(columns.Column(3).Text()));
    return S_OK;
  }));
  // The whole index goes, not just the nameless column. Otherwise a companion on Name and an
  // expression would be reported as a plain index on Name.
  std::erase_if(indexes, [](const StoredIndex& index) {
    return std::ranges::any_of(index.columns, &String::IsEmpty);
  });
  return S_OK;
}

/// Empty when the table has no index of that name.
HRESULT FindStoredName(Database& database, TextView table, TextView name, String& storedName) {
  std::vector<StoredIndex> indexes;
  RETURN_IF_FAILED(ListIndexes(database, table, indexes));
  const auto found = std::ranges::find_if(
      indexes, [&](const StoredIndex& index) { return EqualsNoCase(index.Name(), name); });
  storedName = found == indexes.end() ? String() : found->storedName;
  return S_OK;
}

/// Indexes keep their stored names when their table is renamed, so the usual one may be taken.
HRESULT ChooseStoredName(Database& database, TextView table, TextView name, String& storedName) {
  // Tries Roads$ByName, then Roads#2$ByName, Roads#3$ByName and so on. Neither # nor $ is allowed
  // in the module's table names, so the forms cannot be confused with those of another table.
  for (int attempt = 1;; ++attempt) {
    storedName = attempt == 1 ? table + u'$' + name : Format(u"%s#%d$%s", table, attempt, name);
    const std::string candidate = ToUtf8(storedName);
    Statement taken;
    RETURN_IF_FAILED(database.Prepare("SELECT 1 FROM pragma_index_info(?)", taken));
    taken.BindText(1, candidate);
    // An existing index has at least one column and so yields a row, which sends the loop on. Any
    // other result ends it: no row means that the name is free, and an error goes to the caller.
    if (const HRESULT result = taken.Step(); result != S_OK) return result;
  }
}

// The columns are copied from the table and not from the index's fields, so type and nullability
// are those actually stored.
HRESULT ColumnsOfIndex(const TableSchema& table, IIndex* index, Columns& columns) {
  RETURN_IF_FAILED(ForEachField(ObjectOf(index, &IIndex::get_Fields), [&](int32_t, IField* field) {
    const String name = NameOf(field);
    const int32_t found = IndexOfColumn(table.columns, name);
    if (found < 0) return Refuse(kErrorFieldNotFound, u"The table has no field %s.", name);
    // Shapes are stored as blobs, whose order says nothing about place.
    if (table.columns[found].type == qeltFieldTypeGeometry) {
      return Refuse(kErrorNotSupported, u"The shape field %s takes no attribute index.", name);
    }
    columns.push_back(table.columns[found]);
    return S_OK;
  }));
  return columns.empty() ? Refuse(kErrorFieldsEmpty, u"The index %s has no fields.", NameOf(index))
                         : S_OK;
}

// The names are quoted here, but the keys are inserted as they are, so the caller must have quoted
// them.
HRESULT Create(Database& database, TextView table, TextView storedName, bool unique,
               const std::string& keys) {
  return database.Execute((unique ? "CREATE UNIQUE INDEX " : "CREATE INDEX ") +
                          QuoteName(storedName) + " ON " + QuoteName(table) + " (" + keys + ")");
}

// Needs at least one column, which ColumnsOfIndex has ensured.
HRESULT CreateCompanions(Database& database, TextView table, TextView storedName, bool unique,
                         const Columns& columns) {
  const std::string first = QuoteName(columns[0].name);
  // The folded index is not unique even beside a unique one, because texts that differ only in
  // case, such as abc and ABC, are different keys in the plain index.
  if (columns[0].type == qeltFieldTypeString) {
    RETURN_IF_FAILED(
        Create(database, table, storedName + kFoldedEnding, false, FoldedKeyOf(first)));
  }
  const auto others = std::span(columns).subspan(1);
  // SQLite takes nulls in a unique index for different from each other, so the plain index would
  // admit (1, NULL) twice. Where no later column can be null, it suffices alone.
  if (!unique || std::ranges::none_of(others, &Column::nullable)) return S_OK;

  // Turning null into an empty text makes the second (1, NULL) a duplicate. The first column stays
  // as it is, so rows with a null there still do not clash.
  std::string keys = first;
  for (const Column& column : others)
    AppendItem(keys, "ifnull(" + QuoteName(column.name) + ", '')");
  return Create(database, table, storedName + kNullsEnding, true, keys);
}

}  // namespace

HRESULT ReadIndexes(Database& database, const TableSchema& table, IFields* fields,
                    IIndexes** indexes) {
  RETURN_IF_FAILED(ClearOut(indexes));
  std::vector<StoredIndex> stored;
  RETURN_IF_FAILED(ListIndexes(database, table.name, stored));
  if (table.idColumn >= 0) {
    const String& id = table.columns[table.idColumn].name;
    stored.insert(stored.begin(), {kDefaultPrefix + id, true, true, {id}});
  }

  IIndexesEditPtr collection;
  RETURN_IF_FAILED(CreateObject(kIndexesClass, &collection));
  for (const StoredIndex& entry : stored) {
    std::vector<IFieldPtr> indexFields;
    for (const String& column : entry.columns) indexFields.push_back(FieldNamed(fields, column));
    const IIndexEditPtr index = MakeIndex(entry.Name(), indexFields, entry.unique);
    if (!index) return Refuse(kErrorIndexCorrupt, u"The index %s cannot be read.", entry.Name());
    index->put_IsAscending(ToVariantBool(entry.ascending));
    RETURN_IF_FAILED(collection->AddIndex(index));
  }
  return Answer(indexes, collection);
}

// The name is reported before the checks that follow, so a caller may receive one even when the
// creation is then refused.
HRESULT CreateIndex(Database& database, const TableSchema& table, IIndex* index, String* named) {
  if (!index) return E_POINTER;
  Columns columns;
  RETURN_IF_FAILED(ColumnsOfIndex(table, index, columns));
  String name = NameOf(index);
  if (name.empty()) name = kDefaultPrefix + columns[0].name;
  if (named) *named = name;
  // An index on the object id alone needs no work under its default name. Under any other name it
  // is created like the rest.
  const bool isOnId = columns.size() == 1 && columns[0].type == qeltFieldTypeOID;
  if (isOnId && EqualsNoCase(name, kDefaultPrefix + columns[0].name)) return S_OK;  // always there

  const bool unique = FlagOf(index, &IIndex::get_IsUnique);
  // The direction is repeated for each column, which is what lets ListIndexes take it from the
  // first.
  const char* order = FlagOf(index, &IIndex::get_IsAscending) ? "" : " DESC";
  std::string keys;
  for (const Column& column : columns) AppendItem(keys, QuoteName(column.name) + order);

  // The search for the name, the choice of a stored one and the creation belong together: a
  // failure in a companion also takes back the index made just before it.
  return database.Atomically([&] {
    String storedName;
    RETURN_IF_FAILED(FindStoredName(database, table.name, name, storedName));
    if (!storedName.empty()) {
      return Refuse(kErrorIndexAlreadyExists, u"The index %s already exists.", name);
    }
    RETURN_IF_FAILED(ChooseStoredName(database, table.name, name, storedName));
    RETURN_IF_FAILED(Create(database, table.name, storedName, unique, keys));
    if (!IsSystemTable(table.name)) return S_OK;
    return CreateCompanions(database, table.name, storedName, unique, columns);
  });
}

HRESULT FindColumnsThatMoveRows(Database& database, const TableSchema& table,
                                std::vector<bool>& moving) {
  const std::string name = ToUtf8(table.name);
  Statement anyWrite;
  // Asks in one go for whatever makes every write suspect: triggers, columns computed from others
  // (hidden 2 and 3), indexes on some rows, and keys that are expressions (cid -2).
  RETURN_IF_FAILED(database.Prepare(
      "SELECT EXISTS (SELECT 1 FROM sqlite_schema WHERE type = 'trigger' AND tbl_name = ?1 "
      "COLLATE NOCASE) OR EXISTS (SELECT 1 FROM sqlite_temp_schema WHERE type = 'trigger' AND "
      "tbl_name = ?1 COLLATE NOCASE) OR "
      "EXISTS (SELECT 1 FROM pragma_table_xinfo(?1) WHERE hidden IN (2, 3)) OR "
      "EXISTS (SELECT 1 FROM pragma_index_list(?1) AS i, pragma_index_xinfo(i.name) AS c "
      "WHERE i.partial OR (c.key AND c.cid = -2))",
      anyWrite));
  anyWrite.BindText(1, name);
  // A SELECT of EXISTS terms has exactly one row, so only failure needs checking.
  RETURN_IF_FAILED(anyWrite.Step());
  const bool all = anyWrite.Column(0).Integer() != 0;
  anyWrite.Reset();
  moving.assign(table.columns.size(), all);
  if (all) return S_OK;

  Statement keys;
  // What remains are plain key columns. In a table of OBJECTID, Name and City with one index on
  // City, the marks become false, false, true.
  RETURN_IF_FAILED(
      database.Prepare("SELECT c.name FROM pragma_index_list(?) AS i, "
                       "pragma_index_xinfo(i.name) AS c WHERE c.key AND c.cid >= 0",
                       keys));
  keys.BindText(1, name);
  return keys.ForEachRow([&] {
    const int32_t column = IndexOfColumn(table.columns, FromUtf8(keys.Column(0).Text()));
    // A column that the schema passed in does not list has no mark to set.
    if (column >= 0) moving[column] = true;
    return S_OK;
  });
}

// The index of the object id cannot be dropped, since it has no stored name to be found.
HRESULT DropIndex(Database& database, const TableSchema& table, TextView name) {
  return database.Atomically([&] {
    String storedName;
    RETURN_IF_FAILED(FindStoredName(database, table.name, name, storedName));
    if (storedName.empty()) {
      return Refuse(E_INVALIDARG, u"The table has no index %s that can be deleted.", name);
    }
    // The empty ending stands for the index itself. Its companions exist only for some indexes,
    // hence IF EXISTS.
    for (const TextView ending : {TextView(), kFoldedEnding, kNullsEnding}) {
      RETURN_IF_FAILED(database.Execute("DROP INDEX IF EXISTS " + QuoteName(storedName + ending)));
    }
    return S_OK;
  });
}

}  // namespace morvath::sqlite
