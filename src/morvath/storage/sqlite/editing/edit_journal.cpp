#include "morvath/storage/sqlite/editing/edit_journal.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <iterator>
#include <set>
#include <utility>

#include "morvath/catalog/definitions/system_table_defs.h"
#include "morvath/model/errors/tables.h"
#include "morvath/model/names/system_tables.h"
#include "morvath/platform/com/error_info.h"
#include "morvath/platform/framework/text/case_folding.h"
#include "morvath/storage/sqlite/cursors/shape_index_writer.h"
#include "morvath/storage/sqlite/engine/database.h"
#include "morvath/storage/sqlite/engine/sql_text.h"

namespace morvath::sqlite {
namespace {

constexpr std::string_view kSavepoint = "\"edit operation\"";
constexpr std::string_view kKey = "\"undo:operation\", \"undo:side\", \"undo:id\"";
constexpr int kBefore = 0;
constexpr int kAfter = 1;
/// The operation whose copies hold the rows as the session found them.
constexpr int64_t kSessionStart = 0;
/// A row of a temporary table marks that the session wrote beside the journal; no table's copies
/// can have its name, since no table's name begins with a colon. The table is made before the
/// session's transaction begins, so that a refused write that marks takes back no change of the
/// schema, after which the tables of every class's copies would be made again.
constexpr std::string_view kMarks = "temp.\"undo::written beside\"";
constexpr std::string_view kHasMarks =
    "SELECT count(*) FROM temp.sqlite_schema WHERE name = 'undo::written beside'";

/// Whether `id` lies in one of the runs of ids that the table `runs` holds. Runs never overlap, so
/// only the last that begins at or before `id` can hold it.
std::string InRun(const std::string& runs, const std::string& id) {
  return "coalesce((SELECT \"undo:last\" >= " + id + " FROM " + runs +
         " WHERE \"undo:first\" <= " + id + " ORDER BY \"undo:first\" DESC LIMIT 1), 0)";
}

/// Binds `value` as it is stored; text and bytes must last until the run is over.
void BindStored(Statement& statement, int parameter, StoredValue value) {
  switch (value.Class()) {
    case StorageClass::kInteger:
      return statement.BindInteger(parameter, value.Integer());
    case StorageClass::kReal:
      return statement.BindReal(parameter, value.Real());
    case StorageClass::kText:
      return statement.BindText(parameter, value.Text());
    case StorageClass::kBlob:
      return statement.BindBytes(parameter, value.Bytes());
    case StorageClass::kNull:
      return statement.BindNull(parameter);
  }
}

/// The quoted names of the columns of `table` in `schema`, in their order; empty when it has none.
HRESULT ColumnsOf(Database& database, const std::string& table, std::string_view schema,
                  std::string& columns) {
  columns.clear();
  Statement names;
  RETURN_IF_FAILED(database.Prepare("SELECT name FROM pragma_table_info(?, ?)", names));
  names.BindText(1, table);
  names.BindText(2, schema);
  return names.ForEachRow([&] {
    AppendItem(columns, QuoteName(FromUtf8(names.Column(0).Text())));
    return S_OK;
  });
}

/// The names of the columns of `table` in `schema`, in their order; empty when it has none.
HRESULT ColumnNamesOf(Database& database, const std::string& table, std::string_view schema,
                      std::vector<std::string>& names) {
  names.clear();
  Statement columns;
  RETURN_IF_FAILED(database.Prepare("SELECT name FROM pragma_table_info(?, ?)", columns));
  columns.BindText(1, table);
  columns.BindText(2, schema);
  return columns.ForEachRow([&] {
    names.emplace_back(columns.Column(0).Text());
    return S_OK;
  });
}

std::string QuotedList(const std::vector<std::string>& names) {
  std::string list;
  for (const std::string& name : names) AppendItem(list, QuoteName(FromUtf8(name)));
  return list;
}

/// The columns of the operations' copies and of the start table that are their own, before the
/// stored ones.
constexpr size_t kCopiesKeyColumns = 4;
constexpr size_t kStartKeyColumns = 2;

/// The columns that a copy of the stored `columns`, quoted, is written into, by operation or into
/// the start table. They are named: a table of copies that was made for other columns and fitted
/// to these since has them in an order of its own.
std::string CopyColumns(bool byOperation, const std::string& columns) {
  return (byOperation ? std::string(kKey) : std::string("\"undo:id\"")) + ", \"undo:present\", " +
         columns;
}

/// The statements that make the temporary tables of a table's copies, whose stored columns, quoted,
/// are `columns`. The key of the operations' copies is a constraint of their table, rather than an
/// index of its own, whose making would cost as much again.
std::string MakeCopies(const std::string& bareCopies, const std::string& columns) {
  return "CREATE TEMP TABLE IF NOT EXISTS " + bareCopies +
         " (\"undo:operation\", \"undo:side\", \"undo:id\", \"undo:present\", " + columns +
         ", UNIQUE (" + std::string(kKey) + "))";
}
std::string MakeStart(const std::string& bareStart, const std::string& columns) {
  // The id is the table's own key, so that a row copied before is passed over by its look-up.
  return "CREATE TEMP TABLE IF NOT EXISTS " + bareStart +
         " (\"undo:id\" INTEGER PRIMARY KEY, \"undo:present\", " + columns + ")";
}
std::string MakeRuns(const std::string& bareRuns) {
  return "CREATE TEMP TABLE IF NOT EXISTS " + bareRuns +
         " (\"undo:first\" INTEGER PRIMARY KEY, \"undo:last\")";
}

std::string Where(int64_t operation, int side) {
  return " WHERE \"undo:operation\" = " + std::to_string(operation) +
         " AND \"undo:side\" = " + std::to_string(side);
}

/// Whether `table` is one of the system tables, which hold the schema. A change of the schema is
/// no edit of rows: an undo or a redo leaves it as it stands, in the file as in the classes that
/// made it, and an abort takes it back with its savepoint.
bool HoldsSchema(TextView table) {
  // Asked of every table as the session meets it: the hashes of the names are compared first.
  static const std::vector<uint64_t> hashes = [] {
    std::vector<uint64_t> all;
    for (const char16_t* name : c_kivSystemTables) all.push_back(HashNoCase(name));
    for (const TableDefEx& entry : c_kivSystemTableDefs)
      all.push_back(HashNoCase(entry.table->name));
    std::ranges::sort(all);
    return all;
  }();
  if (!std::ranges::binary_search(hashes, HashNoCase(table))) return false;
  const auto named = [&](const char16_t* name) { return EqualsNoCase(name, table); };
  return std::ranges::any_of(c_kivSystemTables, named) ||
         std::ranges::any_of(c_kivSystemTableDefs,
                             [&](const TableDefEx& entry) { return named(entry.table->name); });
}

HRESULT CountTriggers(Database& database, int64_t& count) {
  return database.QueryInteger(
      "SELECT (SELECT count(*) FROM main.sqlite_schema WHERE type = 'trigger') + "
      "(SELECT count(*) FROM temp.sqlite_schema WHERE type = 'trigger')",
      count);
}

}  // namespace

HRESULT EditJournal::UseFileAsStart() {
  fileIsStart_ = unnotedAsAtStart_ = false;
  RETURN_IF_FAILED(FollowTriggers());
  // A trigger, or the action of a foreign key, writes rows that no writer notes: the journal copies
  // them as the statement ends, and so reads none of them from the file.
  int64_t behind = 0;
  RETURN_IF_FAILED(CountTriggers(database_, behind));
  int64_t keys = 0;
  RETURN_IF_FAILED(database_.QueryInteger("PRAGMA foreign_keys", keys));
  if (behind > 0 || keys != 0) return S_OK;
  // The file spares copies only where it can be read beside the session's writes: elsewhere every
  // row is copied.
  Statement mode;
  RETURN_IF_FAILED(database_.Prepare("PRAGMA main.journal_mode", mode));
  RETURN_IF_FAILED(mode.Step());
  fileIsStart_ = unnotedAsAtStart_ = mode.Column(0).Text() == "wal";
  mode.Reset();
  return S_OK;
}

// SQLite reads the whole schema again at every rollback to a savepoint once the transaction has
// changed it, temporary tables too, and compiles every statement again: made within the session,
// the tables would cost each refused write more than the rest of it. The columns are all read
// before the first table is made, which has the connection compile its statements again; while the
// schema's version stays, those read for an earlier session are as they were.
HRESULT EditJournal::MakeTablesAhead(std::span<const String> tables) {
  if (database_.InTransaction()) return E_UNEXPECTED;
  HRESULT result = DropLeftovers();
  int64_t schema = 0;
  RETURN_IF_FAILED(database_.QueryInteger("PRAGMA main.schema_version", schema));
  if (const HRESULT dropped = DropKeptOfTablesGone(schema); SUCCEEDED(result)) result = dropped;
  if (kept_.readAt != schema) {
    kept_.read.clear();
    kept_.readAt = schema;
  }
  // Runs are kept only where the file keeps a write-ahead log; the rest of what decides it is asked
  // within the transaction, and costs more than the few tables that it may spare.
  Statement mode;
  RETURN_IF_FAILED(database_.Prepare("PRAGMA main.journal_mode", mode));
  RETURN_IF_FAILED(mode.Step());
  const bool runs = mode.Column(0).Text() == "wal";
  mode = Statement();
  Statement exists;
  Statement columns;
  const auto read = [&](const String& table, auto& into) {
    if (!exists.IsOfOpenConnection()) {
      RETURN_IF_FAILED(database_.Prepare(
          "SELECT 1 FROM main.sqlite_schema WHERE type = 'table' AND name = ?", exists));
      RETURN_IF_FAILED(database_.Prepare("SELECT name FROM pragma_table_info(?, 'main')", columns));
    }
    into.emplace_back(ToUtf8(table), std::vector<std::string>());
    const std::string index = ToUtf8(ShapeIndexTable(table));
    exists.BindText(1, index);
    const HRESULT found = exists.Step();
    exists.Reset();
    RETURN_IF_FAILED(found);
    if (found == S_OK) into.emplace_back(index, std::vector<std::string>());
    for (auto& [name, names] : into) {
      columns.BindText(1, name);
      RETURN_IF_FAILED(columns.ForEachRow([&] {
        names.emplace_back(columns.Column(0).Text());
        return S_OK;
      }));
    }
    return S_OK;
  };
  // The stored table comes first, and its spatial index, where it has one, after it.
  std::vector<const std::vector<std::pair<std::string, std::vector<std::string>>>*> ahead;
  for (const String& table : tables) {
    if (HoldsSchema(table)) continue;
    auto known = kept_.read.find(table);
    if (known == kept_.read.end()) {
      std::vector<std::pair<std::string, std::vector<std::string>>> found;
      RETURN_IF_FAILED(read(table, found));
      known = kept_.read.emplace(table, std::move(found)).first;
    }
    ahead.push_back(&known->second);
  }
  exists = Statement();
  columns = Statement();
  // A table whose copies can't be made now has them made at its first write.
  for (const auto* of : ahead) {
    for (size_t i = 0; i < of->size(); ++i) {
      const HRESULT made = MakeAhead((*of)[i].first, (*of)[i].second, i == 0, runs);
      if (SUCCEEDED(result)) result = made;
    }
  }
  return result;
}

// The tables kept from an earlier session are taken as they are: most sessions make none. One kept
// for other columns, or left by an earlier session, is fitted to them at its first write.
HRESULT EditJournal::MakeAhead(const std::string& name, const std::vector<std::string>& columns,
                               bool withRowId, bool withRuns) {
  if (columns.empty()) return S_OK;
  const std::string listed = QuotedList(columns);
  using Make = std::string (*)(const std::string&, const std::string&);
  // Of the runs, with no `make` and no columns.
  const auto make = [&](const std::string& of, Make make, size_t keyColumns) {
    const std::string bare = QuoteName(FromUtf8(of));
    const std::string quoted = "temp." + bare;
    const std::string fitting = make ? listed : std::string();
    if (madeAhead_.contains(quoted)) return S_OK;
    if (auto kept = kept_.tables.extract(quoted)) {
      // The runs' table has columns of its own alone.
      const bool fits = !make || kept.mapped() == fitting;
      const auto taken = madeAhead_.insert(std::move(kept)).position;
      if (fits) return S_OK;
      std::vector<std::string> fitted = columns;
      RETURN_IF_FAILED(FitCopies(of, make, keyColumns, false, fitted));
      taken->second = fitting;
      return S_OK;
    }
    if (leftovers_.contains(quoted)) {
      madeAhead_.emplace(quoted, std::nullopt);
      return S_OK;
    }
    // A table there that no session knows of is not taken for one made for these columns.
    constexpr std::string_view kIfNotExists = "IF NOT EXISTS ";
    std::string once = make ? make(bare, listed) : MakeRuns(bare);
    once.erase(once.find(kIfNotExists), kIfNotExists.size());
    RETURN_IF_FAILED(database_.Execute(once));
    madeAhead_.emplace(quoted, fitting);
    return S_OK;
  };
  RETURN_IF_FAILED(make("undo:" + name, &MakeCopies, kCopiesKeyColumns));
  if (!withRowId) return S_OK;
  RETURN_IF_FAILED(make("start:" + name, &MakeStart, kStartKeyColumns));
  if (!withRuns) return S_OK;
  return make("runs:" + name, nullptr, 0);
}

bool EditJournal::MadeAhead(const std::string& table, const std::string& columns) const {
  const auto made = madeAhead_.find(table);
  return made != madeAhead_.end() && made->second == columns;
}

void EditJournal::TakeKept(const std::string& table) {
  if (kept_.tables.empty()) [[likely]]
    return;
  if (auto kept = kept_.tables.extract(table)) {
    madeAhead_.erase(table);
    madeAhead_.insert(std::move(kept));
  }
}

// A session whose tables could not be emptied as it ended, as on a full disk, leaves them with its
// copies: taken as they stand, their rows would pass for the next session's, whose operations are
// numbered from 1 again, and an undo would write them back. Dropping them is a change of the
// schema, made once, before the transaction. Only the tables that a session named as left are
// dropped: the caller's own temporary tables may have names of the same form.
HRESULT EditJournal::DropLeftovers() {
  if (kept_.left.empty()) [[likely]]
    return S_OK;
  for (const std::string& table : std::exchange(kept_.left, {})) {
    if (kept_.tables.contains(table)) continue;
    // SQLite drops no table while a statement of the connection reads: that one is emptied within
    // the transaction, before its first step. One that a rollback took is gone already.
    if (FAILED(database_.Execute("DROP TABLE IF EXISTS " + table))) {
      SetErrorInfo(0, nullptr);
      leftovers_.insert(table);
    }
  }
  return S_OK;
}

namespace {

/// The stored table whose copies the temporary table `quoted`, of the form temp."kind:table",
/// keeps.
String StoredTableOf(const std::string& quoted) {
  constexpr std::string_view kPrefix = "temp.\"";
  if (!quoted.starts_with(kPrefix) || !quoted.ends_with('"')) return {};
  std::string bare;
  for (size_t i = kPrefix.size(); i + 1 < quoted.size(); ++i) {
    bare += quoted[i];
    if (quoted[i] == '"') ++i;  // a quote within the name is doubled
  }
  const size_t kind = bare.find(':');
  return kind == std::string::npos ? String() : FromUtf8(bare.substr(kind + 1));
}

}  // namespace

// Kept for a class deleted or renamed between sessions, they would stay for as long as the
// connection: they are asked after only as the schema changed since they were last.
HRESULT EditJournal::DropKeptOfTablesGone(int64_t schema) {
  if (kept_.tables.empty() || kept_.checkedAt == schema) [[likely]]
    return S_OK;
  // By the hashes of the names: one that two names share keeps a table, which costs nothing more.
  std::set<uint64_t> stored;
  Statement names;
  RETURN_IF_FAILED(
      database_.Prepare("SELECT name FROM main.sqlite_schema WHERE type = 'table'", names));
  RETURN_IF_FAILED(names.ForEachRow([&] {
    stored.insert(HashNoCase(FromUtf8(names.Column(0).Text())));
    return S_OK;
  }));
  names = Statement();
  std::vector<std::string> gone;
  for (const auto& [table, columns] : kept_.tables) {
    if (!stored.contains(HashNoCase(StoredTableOf(table)))) gone.push_back(table);
  }
  bool dropped = true;
  for (const std::string& table : gone) {
    // Where one can't be dropped now, it stays kept, empty, and is asked after again.
    if (FAILED(database_.Execute("DROP TABLE IF EXISTS " + table))) {
      SetErrorInfo(0, nullptr);
      dropped = false;
      continue;
    }
    kept_.tables.erase(table);
  }
  if (!dropped) return S_OK;
  // The tables dropped changed the schema of the temporary database alone.
  kept_.checkedAt = schema;
  return S_OK;
}

HRESULT EditJournal::EmptyLeftovers() {
  for (const std::string& table : leftovers_) {
    RETURN_IF_FAILED(database_.Execute("DELETE FROM " + table));
  }
  return S_OK;
}

// Only where a trigger or the action of a key may write does the connection watch the writes: the
// rest of them pay nothing for it.
HRESULT EditJournal::FollowTriggers() {
  int64_t behind = 0;
  RETURN_IF_FAILED(CountTriggers(database_, behind));
  int64_t keys = 0;
  if (behind == 0) RETURN_IF_FAILED(database_.QueryInteger("PRAGMA foreign_keys", keys));
  if (keys != 0) {
    RETURN_IF_FAILED(database_.QueryInteger(
        "SELECT count(*) FROM main.sqlite_schema AS s, pragma_foreign_key_list(s.name) AS k "
        "WHERE s.type = 'table' AND (k.on_update NOT IN ('NO ACTION', 'RESTRICT') OR "
        "k.on_delete NOT IN ('NO ACTION', 'RESTRICT'))",
        behind));
  }
  if (behind == 0) {
    database_.KeepTriggeredRows(nullptr);
  } else if (!database_.KeepsTriggeredRows()) {
    database_.KeepTriggeredRows([this] { NoteTriggeredRows(); });
  }
  return S_OK;
}

EditJournal::EditJournal(Database& database, KeptTables& kept) : database_(database), kept_(kept) {}

// The connection outlives the journal, and must not call it after.
EditJournal::~EditJournal() {
  if (database_.KeepsTriggeredRows()) database_.KeepTriggeredRows(nullptr);
}

// The session's transaction holds the write lock from its start, so what the file holds as last
// committed is what the session found, for as long as the transaction lasts. It is read through a
// connection of its own, so that no name that the session drops is ever found there.
HRESULT EditJournal::FileAsFound(Database*& found) {
  found = nullptr;
  if (!fileIsStart_ || !database_.InTransaction() || database_.TransactionLost())
    return E_UNEXPECTED;
  if (!found_) {
    auto opened = std::make_unique<Database>();
    RETURN_IF_FAILED(opened->OpenAsItStands(database_.Path(), Connection::Access::kReadOnly));
    found_ = std::move(opened);
  }
  found = found_.get();
  return S_OK;
}

HRESULT EditJournal::MayNoteRuns(TextView table, Copied& copied, bool& may) {
  may = false;
  if (!unnotedAsAtStart_ || readAsFound_.contains(String(table))) return S_OK;
  if (!copied.columnsAsFound) {
    std::string found;
    Database* file = nullptr;
    HRESULT read = FileAsFound(file);
    if (SUCCEEDED(read)) read = ColumnsOf(*file, copied.table, "main", found);
    // A file that can't be read so only costs copies.
    if (FAILED(read)) SetErrorInfo(0, nullptr);
    copied.columnsAsFound = SUCCEEDED(read) && found == copied.columns;
  }
  may = *copied.columnsAsFound;
  return S_OK;
}

// ---- Tracking the tables that the session writes

bool EditJournal::Tracks(TextView table) const {
  return std::ranges::any_of(tracks_, [&](const auto& entry) {
    return !entry.second.holdsSchema && EqualsNoCase(entry.first, table);
  });
}

HRESULT EditJournal::KeepApartFromOperations(TextView table) {
  Track* track = nullptr;
  RETURN_IF_FAILED(TrackOf(table, track));
  track->apartFromOperations = true;
  return S_OK;
}

// A table first met whose copies can't be made is not followed, as if never written: every pass
// over the tables followed, as an operation stops or is undone, would fail on it.
HRESULT EditJournal::TrackOf(TextView table, Track*& track) {
  const auto [found, added] = tracks_.try_emplace(String(table));
  track = &found->second;
  if (track->ready) return S_OK;
  const HRESULT prepared = Prepare(*track, table);
  if (FAILED(prepared) && added) {
    tracks_.erase(found);
    track = nullptr;
  }
  return prepared;
}

HRESULT EditJournal::TrackOfWrite(TextView table, Track*& track) {
  RETURN_IF_FAILED(TrackOf(table, track));
  return track->holdsSchema ? NoteWrittenBeside() : S_OK;
}

HRESULT EditJournal::Prepare(Track& track, TextView table) {
  track.tables.clear();
  track.holdsSchema = HoldsSchema(table);
  if (track.holdsSchema) {
    track.ready = true;
    return S_OK;
  }
  RETURN_IF_FAILED(AddCopied(track, ToUtf8(table), true));
  // The entries of a spatial index whose table is gone name no row: none is put back.
  if (track.tables.empty()) {
    track.ready = true;
    track.preparedAt = ++prepares_;
    return S_OK;
  }
  const std::string index = ToUtf8(ShapeIndexTable(table));
  Statement exists;
  RETURN_IF_FAILED(database_.Prepare(
      "SELECT 1 FROM main.sqlite_schema WHERE type = 'table' AND name = ?", exists));
  exists.BindText(1, index);
  const HRESULT found = exists.Step();
  exists.Reset();
  RETURN_IF_FAILED(found);
  if (found == S_OK) RETURN_IF_FAILED(AddCopied(track, index, false));
  track.ready = true;
  track.preparedAt = ++prepares_;
  return S_OK;
}

HRESULT EditJournal::AddCopied(Track& track, const std::string& name, bool withRowId) {
  Copied copied;
  copied.table = name;
  copied.name = "main." + QuoteName(FromUtf8(name));
  const std::string bareCopies = QuoteName(FromUtf8("undo:" + name));
  copied.copies = "temp." + bareCopies;
  const std::string bareStart = QuoteName(FromUtf8("start:" + name));
  const std::string bareRuns = QuoteName(FromUtf8("runs:" + name));
  if (withRowId) {
    copied.start = "temp." + bareStart;
    copied.runs = "temp." + bareRuns;
  }
  copied.withRowId = withRowId;
  // A class opened within the session takes the tables kept for it.
  for (const std::string* table : {&copied.copies, &copied.start, &copied.runs}) {
    if (!table->empty()) TakeKept(*table);
  }

  std::vector<std::string> columns;
  RETURN_IF_FAILED(ColumnNamesOf(database_, name, "main", columns));
  if (columns.empty()) return S_OK;  // the table is gone; nothing of it can be restored
  // Copies that the session made before, which a rollback of a change of the schema left, keep
  // the columns that they were made with, as the statements prepared for them did: a column that
  // the copies could not follow is left out, and a table widened so past what a copy can hold is
  // followed still.
  const bool ownRows = track.preparedAt > 0;
  // Even where it is there, a statement that makes a table has the connection compile every
  // statement again: one made ahead for the columns is taken as it is.
  if (!MadeAhead(copied.copies, QuotedList(columns))) {
    RETURN_IF_FAILED(FitCopies("undo:" + name, &MakeCopies, kCopiesKeyColumns, ownRows, columns));
  }
  for (const std::string& column : columns) {
    const std::string quoted = QuoteName(FromUtf8(column));
    AppendItem(copied.columns, quoted);
    AppendItem(copied.ofRow, "t." + quoted);
    ++copied.columnCount;
  }
  RETURN_IF_FAILED(PrepareNotes(copied.copies, copied, true, copied.operations));
  if (withRowId) {
    if (!MadeAhead(copied.start, copied.columns)) {
      std::vector<std::string> atStart = columns;
      RETURN_IF_FAILED(FitCopies("start:" + name, &MakeStart, kStartKeyColumns, ownRows, atStart));
      copied.startApart = atStart != columns;
    }
    if (fileIsStart_) RETURN_IF_FAILED(PrepareRuns(bareRuns, copied));
    RETURN_IF_FAILED(PrepareNotes(copied.start, copied, false, copied.atStart));
  }
  RETURN_IF_FAILED(database_.Prepare(
      "SELECT count(*) FROM " + copied.name + " WHERE _rowid_ BETWEEN ?1 AND ?2", copied.countRun));
  track.tables.push_back(std::move(copied));
  return S_OK;
}

namespace {

HRESULT RefuseForeignCopies(const std::string& name) {
  return ReportError(E_UNEXPECTED, GUID{},
                     FromUtf8("The temporary table \"" + name +
                              "\" is not the edit session's own: the session can't keep its "
                              "copies there."));
}

}  // namespace

HRESULT EditJournal::CheckCopiesOf(TextView table) {
  if (HoldsSchema(table)) return S_OK;
  Statement exists;
  RETURN_IF_FAILED(database_.Prepare(
      "SELECT 1 FROM temp.sqlite_schema WHERE type = 'table' AND name = ?", exists));
  for (const String& copied : {String(table), ShapeIndexTable(table)}) {
    for (const char* kind : {"undo:", "start:", "runs:"}) {
      const std::string name = kind + ToUtf8(copied);
      exists.BindText(1, name);
      const HRESULT found = exists.Step();
      exists.Reset();
      RETURN_IF_FAILED(found);
      // One kept from an earlier session is taken at the class's first write.
      const std::string quoted = "temp." + QuoteName(FromUtf8(name));
      if (found == S_OK && !Known(quoted) && !kept_.tables.contains(quoted)) {
        return RefuseForeignCopies(name);
      }
    }
  }
  return S_OK;
}

// A table that the session does not know of may hold what no session of this connection left
// behind, and is not taken: the table's writes fail rather than copy beside another's rows. The
// table is fitted rather than made again, since SQLite drops no table while a statement of the
// connection reads, as one often does as a write is first noted.
HRESULT EditJournal::FitCopies(const std::string& name,
                               std::string (*make)(const std::string&, const std::string&),
                               size_t keyColumns, bool ownRows, std::vector<std::string>& columns) {
  const std::string bare = QuoteName(FromUtf8(name));
  const std::string table = "temp." + bare;
  std::vector<std::string> has;
  RETURN_IF_FAILED(ColumnNamesOf(database_, name, "temp", has));
  if (has.empty()) {  // not there, or gone with what a rollback took back
    RETURN_IF_FAILED(database_.Execute(make(bare, QuotedList(columns))));
    madeHere_.insert(table);
    return S_OK;
  }
  if (!Known(table)) return RefuseForeignCopies(name);
  has.erase(has.begin(), has.begin() + static_cast<ptrdiff_t>(std::min(keyColumns, has.size())));
  const auto lacks = [](const std::vector<std::string>& names, const std::string& name) {
    return std::ranges::find(names, name) == names.end();
  };
  std::vector<std::string> extra;
  std::vector<std::string> missing;
  std::ranges::copy_if(has, std::back_inserter(extra),
                       [&](const std::string& column) { return lacks(columns, column); });
  std::ranges::copy_if(columns, std::back_inserter(missing),
                       [&](const std::string& column) { return lacks(has, column); });
  if (extra.empty() && missing.empty()) return S_OK;
  if (ownRows) {
    int64_t held = 0;
    RETURN_IF_FAILED(database_.QueryInteger("SELECT EXISTS (SELECT 1 FROM " + table + ")", held));
    if (held != 0) {
      columns = std::move(has);
      return S_OK;
    }
  }
  // It holds none of the session's rows: fitted to the columns, as a table deleted and made again
  // under the same name, or changed since the copies' table was made, has others. The extra ones
  // go first, so that the table never holds more than either.
  if (const auto made = madeAhead_.find(table); made != madeAhead_.end()) made->second.reset();
  for (const std::string& column : extra) {
    RETURN_IF_FAILED(
        database_.Execute("ALTER TABLE " + table + " DROP COLUMN " + QuoteName(FromUtf8(column))));
  }
  for (const std::string& column : missing) {
    RETURN_IF_FAILED(
        database_.Execute("ALTER TABLE " + table + " ADD COLUMN " + QuoteName(FromUtf8(column))));
  }
  return S_OK;
}

// A copy is keyed by `key`, the parameters of the operation and the side or nothing, and the row's
// id. Parameters that a statement leaves unread may still be bound, so that notes of either table
// are bound alike. The start table notes no row of a run again: the run noted it first.
HRESULT EditJournal::PrepareNotes(const std::string& copies, const Copied& copied, bool byOperation,
                                  Notes& notes) {
  const std::string key = byOperation ? "?1, ?2, " : "";
  const std::string into = "INSERT OR IGNORE INTO " + copies + " (" +
                           CopyColumns(byOperation, copied.columns) + ") SELECT " + key;
  const bool besideRuns = !byOperation && fileIsStart_;
  const auto unnoted = [&](const char* joined, const std::string& id) {
    return besideRuns ? std::string(joined) + " NOT " + InRun(copied.runs, id) : std::string();
  };
  RETURN_IF_FAILED(database_.Prepare(into + "?3, t._rowid_ IS NOT NULL, " + copied.ofRow +
                                         " FROM (SELECT 1) LEFT JOIN " + copied.name +
                                         " AS t ON t._rowid_ = ?3" + unnoted(" WHERE", "?3"),
                                     notes.copy));
  RETURN_IF_FAILED(database_.Prepare(into + "k.value, t._rowid_ IS NOT NULL, " + copied.ofRow +
                                         " FROM json_each(?3) AS k LEFT JOIN " + copied.name +
                                         " AS t ON t._rowid_ = k.value" +
                                         unnoted(" WHERE", "k.value"),
                                     notes.copyEach));
  RETURN_IF_FAILED(database_.Prepare(into + "t._rowid_, 1, " + copied.ofRow + " FROM " +
                                         copied.name + " AS t WHERE t._rowid_ BETWEEN ?3 AND ?4" +
                                         unnoted(" AND", "t._rowid_"),
                                     notes.copyRun));
  const std::string keyColumns = byOperation ? std::string(kKey) : "\"undo:id\"";
  return database_.Prepare("INSERT OR IGNORE INTO " + copies + " (" + keyColumns +
                               ", \"undo:present\") SELECT " + key + "?3, 0" +
                               unnoted(" WHERE", "?3"),
                           notes.created);
}

HRESULT EditJournal::PrepareRuns(const std::string& bareRuns, Copied& copied) {
  if (!MadeAhead(copied.runs, std::string())) {
    RETURN_IF_FAILED(database_.Execute(MakeRuns(bareRuns)));
    madeHere_.insert(copied.runs);
  }
  RETURN_IF_FAILED(database_.Prepare(
      "SELECT EXISTS (SELECT 1 FROM " + copied.start +
          " WHERE \"undo:id\" BETWEEN ?1 AND ?2) OR coalesce((SELECT \"undo:last\" >= ?1 FROM " +
          copied.runs + " WHERE \"undo:first\" <= ?2 ORDER BY \"undo:first\" DESC LIMIT 1), 0)",
      copied.noted));
  return database_.Prepare("INSERT INTO " + copied.runs + " VALUES (?1, ?2)", copied.addRun);
}

HRESULT EditJournal::ForgetUndoneOutsideOperations() {
  RETURN_IF_FAILED(SettleForgotten());
  // A change made outside any operation after an undo would be overwritten by a redo.
  if (current_ > 0 || undone_.empty()) return S_OK;
  RETURN_IF_FAILED(ForgetOperations(undone_));
  undone_.clear();
  return S_OK;
}

// Storage may still refuse the write, which then may have changed nothing that a redo would
// overwrite: the copies stay, and the connection watches the rows from after the notes on, to tell
// whether anything written since stands. What an earlier write forgot is still kept where a note
// within atomic work let it be; it stood, or went with an undo since, and is let go of first.
HRESULT EditJournal::ForgetUndoneBeforeWrite() {
  if (current_ > 0 || undone_.empty()) return S_OK;
  RETURN_IF_FAILED(SettleForgotten());
  forgotten_ = {.operations = std::exchange(undone_, {}), .write = ++forgettingWrites_};
  database_.WatchRows();
  return S_OK;
}

// SQLite's counts can't tell what a refused statement kept: an abort takes back the rows that its
// triggers wrote, though they are counted, while a trigger or a conflict that fails the statement
// without taking it back keeps them, uncounted where a statement of the trigger was under way.
// The rows themselves tell, as the watch kept them.
void EditJournal::NoteRefused(uint64_t before) {
  const bool stand = database_.WatchedChangesStand();
  database_.StopWatchingRows();
  if (!stand) GiveBackForgotten(before);
}

// The rollback took back whatever the write had changed when it was refused, its notes too.
void EditJournal::NoteTakenBack(uint64_t before) {
  database_.StopWatchingRows();
  GiveBackForgotten(before);
}

void EditJournal::GiveBackForgotten(uint64_t before) {
  if (forgotten_.operations.empty() || forgotten_.write <= before || !undone_.empty()) return;
  undone_ = std::exchange(forgotten_.operations, {});
}

// The copies go within whatever savepoint is open, whose rollback brings them back while the
// operations stay forgotten: they are let go of again after it, but for those of operations that
// the rollback made kept again.
HRESULT EditJournal::SettleForgotten() {
  if (forgotten_.operations.empty() && !settledMayBeBack_) [[likely]]
    return S_OK;
  if (settledMayBeBack_) {
    std::vector<int64_t> back;
    for (const int64_t operation : settledWithinWork_) {
      if (!IsKept(operation)) back.push_back(operation);
    }
    RETURN_IF_FAILED(ForgetOperations(back));
    settledMayBeBack_ = false;
  }
  const bool withinWork = database_.HasOpenSavepoint();
  if (!withinWork) settledWithinWork_.clear();
  if (forgotten_.operations.empty()) return S_OK;
  database_.StopWatchingRows();
  std::vector<int64_t> settled = std::exchange(forgotten_.operations, {});
  RETURN_IF_FAILED(ForgetOperations(settled));
  if (withinWork) {
    settledWithinWork_.insert(settledWithinWork_.end(), settled.begin(), settled.end());
  }
  return S_OK;
}

bool EditJournal::IsKept(int64_t operation) const {
  const auto among = [&](const std::vector<int64_t>& operations) {
    return std::ranges::find(operations, operation) != operations.end();
  };
  return operation == current_ || among(done_) || among(undone_) || among(forgotten_.operations);
}

template <class Note>
HRESULT EditJournal::ForEachKeptOperation(const Track& track, Note note) {
  if (track.apartFromOperations) return note(kSessionStart);
  // Within atomic work, what an earlier note of the same work forgot may still be given back.
  if (!database_.InAtomicWork()) RETURN_IF_FAILED(SettleForgotten());
  RETURN_IF_FAILED(note(kSessionStart));
  if (current_ > 0) return undoRedo_ ? note(current_) : S_OK;
  return ForgetUndoneBeforeWrite();
}

EditJournal::Notes* EditJournal::NotesOf(Copied& copied, int64_t operation) {
  if (operation != kSessionStart) return &copied.operations;
  return copied.start.empty() ? nullptr : &copied.atStart;
}

EditJournal::Copied* EditJournal::StoredOf(Track& track) {
  const auto stored = std::ranges::find_if(track.tables, &Copied::withRowId);
  return stored == track.tables.end() ? nullptr : &*stored;
}

template <class Bind>
HRESULT EditJournal::NoteWith(TextView table, Statement Notes::*note, Bind bind) {
  Track* track = nullptr;
  RETURN_IF_FAILED(TrackOfWrite(table, track));
  return ForEachKeptOperation(*track, [&](int64_t operation) {
    for (Copied& copied : track->tables) {
      Notes* notes = NotesOf(copied, operation);
      if (!notes) continue;
      Statement& statement = notes->*note;
      statement.BindInteger(1, operation);
      statement.BindInteger(2, kBefore);
      bind(statement);
      RETURN_IF_FAILED(statement.Run());
    }
    return S_OK;
  });
}

HRESULT EditJournal::NoteBefore(TextView table, int64_t id) {
  return NoteWith(table, &Notes::copy, [&](Statement& copy) { copy.BindInteger(3, id); });
}

// A batch of rows that follow each other, as a whole table written in turn gives, is copied by a
// range of the table, which reads its rows in order rather than looking up each; only while every
// one of them is there, since one that is not is noted as absent. The spatial index's entries are
// looked up by id: a range of ids is no range of the index.
HRESULT EditJournal::NoteBeforeEach(TextView table, std::span<const int64_t> ids) {
  if (ids.empty()) return S_OK;
  Track* track = nullptr;
  RETURN_IF_FAILED(TrackOfWrite(table, track));
  bool run = false;
  if (Copied* stored = StoredOf(*track)) RETURN_IF_FAILED(AllThere(*stored, ids, run));
  std::string array;
  if (!run || track->tables.size() > 1) {
    std::string list;
    for (const int64_t id : ids) AppendItem(list, std::to_string(id), ",");
    array = "[" + list + "]";
  }
  return ForEachKeptOperation(*track, [&](int64_t operation) {
    for (Copied& copied : track->tables) {
      Notes* notes = NotesOf(copied, operation);
      if (!notes) continue;
      const bool byRange = run && copied.withRowId;
      if (byRange && operation == kSessionStart && fileIsStart_) {
        bool may = false;
        RETURN_IF_FAILED(MayNoteRuns(table, copied, may));
        bool noted = false;
        if (may) RETURN_IF_FAILED(NoteRun(copied, ids.front(), ids.back(), noted));
        if (noted) continue;
      }
      Statement& statement = byRange ? notes->copyRun : notes->copyEach;
      statement.BindInteger(1, operation);
      statement.BindInteger(2, kBefore);
      if (byRange) {
        statement.BindInteger(3, ids.front());
        statement.BindInteger(4, ids.back());
      } else {
        statement.BindText(3, array);
      }
      RETURN_IF_FAILED(statement.Run());
    }
    return S_OK;
  });
}

HRESULT EditJournal::AllThere(Copied& copied, std::span<const int64_t> ids, bool& there) {
  there = false;
  for (size_t i = 1; i < ids.size(); ++i) {
    if (ids[i - 1] == INT64_MAX || ids[i] != ids[i - 1] + 1) return S_OK;
  }
  Statement& count = copied.countRun;
  count.BindInteger(1, ids.front());
  count.BindInteger(2, ids.back());
  const HRESULT counted = count.Step();
  RETURN_IF_FAILED(counted);
  there = counted == S_OK && count.Column(0).Integer() == std::ssize(ids);
  count.Reset();
  return S_OK;
}

HRESULT EditJournal::NoteRun(Copied& copied, int64_t first, int64_t last, bool& noted) {
  noted = false;
  Statement& check = copied.noted;
  check.BindInteger(1, first);
  check.BindInteger(2, last);
  const HRESULT checked = check.Step();
  RETURN_IF_FAILED(checked);
  const bool notedBefore = checked != S_OK || check.Column(0).Integer() != 0;
  check.Reset();
  if (notedBefore) return S_OK;
  copied.addRun.BindInteger(1, first);
  copied.addRun.BindInteger(2, last);
  RETURN_IF_FAILED(copied.addRun.Run());
  noted = true;
  return S_OK;
}

HRESULT EditJournal::ReadyToNoteCreated(TextView table) {
  Track* track = nullptr;
  return TrackOf(table, track);
}

// The row is written already: it stands, but where a rollback takes it back.
HRESULT EditJournal::NoteCreated(TextView table, int64_t id) {
  const uint64_t before = forgettingWrites_;
  RETURN_IF_FAILED(
      NoteWith(table, &Notes::created, [&](Statement& note) { note.BindInteger(3, id); }));
  NoteWritten(before);
  return S_OK;
}

// The statement has ended, and the copies are written within whatever it was: a rollback that
// takes its changes back takes them too. A copy that can't be made leaves the open operation that
// can't be undone whole to be forgotten; the statement's own failure, if any, is the one told.
void EditJournal::NoteTriggeredRows() {
  IErrorInfoPtr told;
  GetErrorInfo(0, &told);
  if (FAILED(CopyTriggeredRows())) GiveUpUndoOfCurrent();
  SetErrorInfo(0, told);
}

// A table whose copies can't be made, as one too wide, is passed over: the rows of the other tables
// that the triggers wrote are still copied, so that the session knows them as it found them.
HRESULT EditJournal::CopyTriggeredRows() {
  bool complete = true;
  bool copiedAny = false;
  std::string_view lastTable;
  Track* track = nullptr;
  bool passedOver = false;  // the last table met is not followed
  Copied* copied = nullptr;
  const HRESULT taken =
      database_.TakeTriggeredRows(complete, [&](const RowWatch::TriggeredRow& row) -> HRESULT {
        if ((!track && !passedOver) || row.table != lastTable) {
          lastTable = row.table;
          const String name = FromUtf8(row.table);
          const auto known = std::ranges::find_if(
              tracks_, [&](const auto& entry) { return EqualsNoCase(entry.first, name); });
          passedOver = FAILED(TrackOf(known == tracks_.end() ? name : known->first, track));
          if (passedOver) {
            track = nullptr;
            copied = nullptr;
            complete = false;
            return S_OK;
          }
          if (track->holdsSchema) RETURN_IF_FAILED(NoteWrittenBeside());
          copied = track->holdsSchema ? nullptr : StoredOf(*track);
          if (!copied && !track->holdsSchema) complete = false;
        }
        if (!copied) return S_OK;
        if (row.there && row.values.size() != copied->columnCount) {
          complete = false;
          return S_OK;
        }
        copiedAny = true;
        RETURN_IF_FAILED(CopyGiven(*copied, kSessionStart, row));
        if (current_ > 0 && undoRedo_ && !track->apartFromOperations) {
          RETURN_IF_FAILED(CopyGiven(*copied, current_, row));
        }
        return S_OK;
      });
  RETURN_IF_FAILED(taken);
  if (!complete) GiveUpUndoOfCurrent();
  // Outside any operation, a redo would write over what the triggers wrote; the write that fired
  // them has made the journal forget what was undone already, but where its rows are apart from
  // the operations.
  if (copiedAny && current_ == 0 && !undone_.empty()) {
    KeepOperationsForSteps();
    RETURN_IF_FAILED(ForgetOperations(undone_));
    undone_.clear();
  }
  return S_OK;
}

HRESULT EditJournal::CopyGiven(Copied& copied, int64_t operation,
                               const RowWatch::TriggeredRow& row) {
  const bool atStart = operation == kSessionStart;
  Statement& copy = atStart ? copied.copyGivenAtStart : copied.copyGiven;
  if (!copy.IsOfOpenConnection()) {
    std::string values;
    for (size_t i = 0; i < copied.columnCount; ++i) AppendItem(values, "?" + std::to_string(i + 5));
    const std::string sql =
        atStart ? "INSERT OR IGNORE INTO " + copied.start + " (\"undo:id\", \"undo:present\", " +
                      copied.columns + ") SELECT ?3, ?4, " + values +
                      (fileIsStart_ ? " WHERE NOT " + InRun(copied.runs, "?3") : "")
                : "INSERT OR IGNORE INTO " + copied.copies + " (" + std::string(kKey) +
                      ", \"undo:present\", " + copied.columns + ") VALUES (?1, ?2, ?3, ?4, " +
                      values + ")";
    RETURN_IF_FAILED(database_.Prepare(sql, copy));
  }
  copy.BindInteger(1, operation);
  copy.BindInteger(2, kBefore);
  copy.BindInteger(3, row.id);
  copy.BindInteger(4, row.there ? 1 : 0);
  for (size_t i = 0; i < copied.columnCount; ++i) {
    const int parameter = static_cast<int>(i + 5);
    if (row.there) {
      BindStored(copy, parameter, row.values[i]);
    } else {
      copy.BindNull(parameter);
    }
  }
  return copy.Run();
}

void EditJournal::GiveUpUndoOfCurrent() {
  if (current_ == 0 || !undoRedo_ || forgetCurrent_) return;
  KeepOperationsForSteps();
  forgetCurrent_ = true;
}

HRESULT EditJournal::NoteBeforeAll(TextView table, const std::string& idQuery) {
  Track* track = nullptr;
  RETURN_IF_FAILED(TrackOfWrite(table, track));
  return ForEachKeptOperation(*track, [&](int64_t operation) {
    for (const Copied& copied : track->tables) {
      const bool atStart = operation == kSessionStart;
      if (atStart && copied.start.empty()) continue;
      const std::string into =
          atStart ? copied.start + " (" + CopyColumns(false, copied.columns) + ") SELECT "
                  : copied.copies + " (" + CopyColumns(true, copied.columns) + ") SELECT " +
                        std::to_string(operation) + ", " + std::to_string(kBefore) + ", ";
      const std::string unnoted =
          atStart && fileIsStart_ ? " AND NOT " + InRun(copied.runs, "t._rowid_") : "";
      RETURN_IF_FAILED(database_.Execute("INSERT OR IGNORE INTO " + into + "t._rowid_, 1, " +
                                         copied.ofRow + " FROM " + copied.name +
                                         " AS t WHERE t._rowid_ IN (" + idQuery + ")" + unnoted));
    }
    return S_OK;
  });
}

HRESULT EditJournal::NoteWriteBeside() {
  RETURN_IF_FAILED(NoteWrittenBeside());
  unnotedAsAtStart_ = false;
  return ForgetUndoneOutsideOperations();
}

// Outside any transaction: the table outlasts every rollback of the session, and holds no mark of
// an earlier session.
HRESULT EditJournal::MakeMarks(Database& database) {
  int64_t made = 0;
  RETURN_IF_FAILED(database.QueryInteger(kHasMarks, made));
  return database.Execute(made > 0 ? "DELETE FROM " + std::string(kMarks)
                                   : "CREATE TEMP TABLE " + std::string(kMarks) + " (written)");
}

// The mark is a row, which whatever takes back the write takes back with it: the rollback of a
// savepoint, of an operation, of a step or of the whole transaction, though the journal hears only
// that some rollback came.
HRESULT EditJournal::NoteWrittenBeside() {
  if (writtenBeside_ == true) return S_OK;
  RETURN_IF_FAILED(database_.Execute("INSERT INTO " + std::string(kMarks) + " VALUES (1)"));
  writtenBeside_ = true;
  return S_OK;
}

HRESULT EditJournal::ReadWrittenBeside() {
  if (writtenBeside_.has_value()) return S_OK;
  int64_t marked = 0;
  RETURN_IF_FAILED(
      database_.QueryInteger("SELECT EXISTS (SELECT 1 FROM " + std::string(kMarks) + ")", marked));
  writtenBeside_ = marked > 0;
  return S_OK;
}

HRESULT EditJournal::LetGoOfStartView(TextView table) {
  return database_.Execute("DROP VIEW IF EXISTS temp." + QuoteName(u"undo:" + table + u":start"));
}

// The tables made before the session's transaction follow the stored table's columns too, before
// it is first written.
HRESULT EditJournal::FollowColumns(TextView table) {
  const auto found = tracks_.find(String(table));
  const std::string name = ToUtf8(table);
  const std::string bareCopies = QuoteName(FromUtf8("undo:" + name));
  if (found == tracks_.end() && !madeAhead_.contains("temp." + bareCopies)) return S_OK;
  const auto columnsOf = [&](const char* schema, const std::string& of,
                             std::vector<std::string>& names) {
    Statement columns;
    RETURN_IF_FAILED(database_.Prepare("SELECT name FROM pragma_table_info(?, ?)", columns));
    columns.BindText(1, of);
    columns.BindText(2, schema);
    return columns.ForEachRow([&] {
      names.emplace_back(columns.Column(0).Text());
      return S_OK;
    });
  };
  std::vector<std::string> copied;
  RETURN_IF_FAILED(columnsOf("temp", "undo:" + name, copied));
  if (copied.size() < 4) return S_OK;  // nothing of the table was copied yet
  copied.erase(copied.begin(), copied.begin() + 4);
  std::vector<std::string> stored;
  std::map<std::string, std::string> defaults;
  {
    Statement columns;
    RETURN_IF_FAILED(
        database_.Prepare("SELECT name, dflt_value FROM pragma_table_info(?, 'main')", columns));
    columns.BindText(1, name);
    RETURN_IF_FAILED(columns.ForEachRow([&] {
      stored.emplace_back(columns.Column(0).Text());
      if (!columns.Column(1).IsNull()) defaults.emplace(stored.back(), columns.Column(1).Text());
      return S_OK;
    }));
  }

  const auto lacks = [](const std::vector<std::string>& names, const std::string& name) {
    return std::ranges::find(names, name) == names.end();
  };
  std::vector<std::string> dropped;
  std::vector<std::string> added;
  std::ranges::copy_if(copied, std::back_inserter(dropped),
                       [&](const std::string& column) { return lacks(stored, column); });
  std::ranges::copy_if(stored, std::back_inserter(added),
                       [&](const std::string& column) { return lacks(copied, column); });
  if (dropped.empty() && added.empty()) return S_OK;

  // The rows of the runs are read from the file by the columns as they were.
  std::string copiedColumns;
  std::string ofRow;
  for (const std::string& column : copied) {
    AppendItem(copiedColumns, QuoteName(FromUtf8(column)));
    AppendItem(ofRow, "t." + QuoteName(FromUtf8(column)));
  }
  RETURN_IF_FAILED(CopyRuns(name, copiedColumns, ofRow));
  // The view of the rows as the session found them names the columns too.
  RETURN_IF_FAILED(LetGoOfStartView(table));
  if (found != tracks_.end()) found->second.ready = false;
  const auto follow = [&](const std::string& bare) {
    const std::string alter = "ALTER TABLE temp." + bare;
    if (dropped.size() == 1 && added.size() == 1) {
      return database_.Execute(alter + " RENAME COLUMN " + QuoteName(FromUtf8(dropped.front())) +
                               " TO " + QuoteName(FromUtf8(added.front())));
    }
    for (const std::string& column : dropped) {
      RETURN_IF_FAILED(database_.Execute(alter + " DROP COLUMN " + QuoteName(FromUtf8(column))));
    }
    for (const std::string& column : added) {
      const std::string quoted = QuoteName(FromUtf8(column));
      const std::string holder = "main." + QuoteName(FromUtf8(name));
      // A copy of a row that the table no longer holds, deleted or not yet made again, gets the
      // default that the rows there got with the column. SQLite gives it back as the text of an
      // expression, which holds as a default only in parentheses: bare, `1 NOT NULL` would make
      // the copies' column refuse nulls. A column with rows takes no default that is not a
      // constant: the copies get its value. One that can't be had leaves the column null.
      const auto withDefault = defaults.find(column);
      const std::string value =
          withDefault == defaults.end() ? std::string() : "(" + withDefault->second + ")";
      if (value.empty() ||
          FAILED(database_.Execute(alter + " ADD COLUMN " + quoted + " DEFAULT " + value))) {
        if (!value.empty()) SetErrorInfo(0, nullptr);
        RETURN_IF_FAILED(database_.Execute(alter + " ADD COLUMN " + quoted));
        if (!value.empty() &&
            FAILED(database_.Execute("UPDATE temp." + bare + " SET " + quoted + " = " + value +
                                     " WHERE \"undo:present\""))) {
          SetErrorInfo(0, nullptr);
        }
      }
      RETURN_IF_FAILED(database_.Execute(
          "UPDATE temp." + bare + " SET " + quoted + " = (SELECT t." + quoted + " FROM " + holder +
          " AS t WHERE t._rowid_ = \"undo:id\") WHERE \"undo:id\" IN (SELECT _rowid_ FROM " +
          holder + ")"));
    }
    return S_OK;
  };
  // What the tables made ahead have is no longer known: they are as the session's transaction
  // leaves them.
  const std::string bareStart = QuoteName(FromUtf8("start:" + name));
  for (const std::string& bare : {bareCopies, bareStart}) {
    if (const auto made = madeAhead_.find("temp." + bare); made != madeAhead_.end()) {
      made->second.reset();
    }
  }
  RETURN_IF_FAILED(follow(bareCopies));
  std::vector<std::string> atStart;
  RETURN_IF_FAILED(columnsOf("temp", "start:" + name, atStart));
  return atStart.empty() ? S_OK : follow(bareStart);
}

HRESULT EditJournal::ReadTableRoots(TableRoots& roots) {
  roots.clear();
  Statement names;
  RETURN_IF_FAILED(database_.Prepare(
      "SELECT rootpage, name FROM main.sqlite_schema WHERE type = 'table' AND rootpage > 0",
      names));
  return names.ForEachRow([&] {
    roots.emplace_back(names.Column(0).Integer(), FromUtf8(names.Column(1).Text()));
    return S_OK;
  });
}

// Within one statement no page of a table moves: a page that a table had before the statement and
// one of another name has after is that table, renamed. A virtual table has no page of its own.
HRESULT EditJournal::FollowColumnsOfEveryTable(const TableUse& use, const TableRoots& rootsBefore,
                                               std::vector<Renamed>& renamed) {
  renamed.clear();
  std::vector<String> tables;
  std::map<int64_t, String> roots;
  Statement names;
  RETURN_IF_FAILED(database_.Prepare(
      "SELECT name, rootpage FROM main.sqlite_schema WHERE type = 'table'", names));
  RETURN_IF_FAILED(names.ForEachRow([&] {
    tables.push_back(FromUtf8(names.Column(0).Text()));
    if (!rootsBefore.empty()) roots.emplace(names.Column(1).Integer(), tables.back());
    return S_OK;
  }));
  names = Statement();
  for (const auto& [root, before] : rootsBefore) {
    const auto now = roots.find(root);
    if (root <= 0 || now == roots.end() || EqualsNoCase(now->second, before)) continue;
    Renamed rename;
    const HRESULT followed = FollowRename(before, now->second, rename);
    RETURN_IF_FAILED(followed);
    if (followed == S_OK) renamed.push_back(std::move(rename));
  }
  const auto there = [&](const String& name) {
    return std::ranges::any_of(tables,
                               [&](const String& table) { return EqualsNoCase(table, name); });
  };
  const auto dropped = [&](const String& name) {
    return !there(name) && std::ranges::find(use.written, HashNoCase(name)) != use.written.end();
  };
  // A table that the statement dropped took its rows with it, which no undo or redo can put back:
  // those of the operations that wrote it pass over it, and a table made again under its name is
  // a new one, whose rows none of them takes, and which is followed from then on. So is a spatial
  // index dropped alone, and one made again. A table renamed is not dropped, and stays followed.
  for (auto& [name, track] : tracks_) {
    if (track.holdsSchema) continue;
    const String index = ShapeIndexTable(name);
    if (dropped(name) || dropped(index)) {
      RETURN_IF_FAILED(EmptyCopiesOf(name, dropped(name)));
      track.ready = false;
      continue;
    }
    if (!track.ready) continue;
    const bool copied = StoredOf(track) != nullptr;
    if (copied && !there(name)) continue;  // renamed, not dropped
    const bool indexCopied = std::ranges::any_of(track.tables, std::not_fn(&Copied::withRowId));
    if (there(name) != copied || (copied && there(index) != indexCopied)) track.ready = false;
  }
  for (const String& table : tables) {
    // Copies that can't follow, as of a table widened past what a copy can hold, are prepared
    // again by the table's next write with the columns that they have.
    if (FAILED(FollowColumns(table))) SetErrorInfo(0, nullptr);
  }
  return S_OK;
}

// The temporary tables take the new name as the stored table did, within the same transaction, so
// that a rollback of the one takes back the other. The rows of the runs are read from the file
// under the name that it knows them by, before the runs take the new one.
HRESULT EditJournal::FollowRename(TextView from, TextView to, Renamed& renamed) {
  const auto named = [&](TextView name) {
    return std::ranges::find_if(tracks_,
                                [&](const auto& entry) { return EqualsNoCase(entry.first, name); });
  };
  const auto temporary = [](const char* kind, TextView table) {
    return "temp." + QuoteName(FromUtf8(kind + ToUtf8(table)));
  };
  constexpr const char* kKinds[] = {"undo:", "start:", "runs:"};
  const auto track = named(from);
  const bool known =
      std::ranges::any_of(kKinds, [&](const char* kind) { return Known(temporary(kind, from)); });
  if (track == tracks_.end() && !known) return S_FALSE;
  renamed = {.from = String(from),
             .to = String(to),
             .madeAhead = madeAhead_,
             .leftovers = leftovers_,
             .madeHere = madeHere_};

  std::string columns, ofRow;
  std::vector<std::string> stored;
  RETURN_IF_FAILED(ColumnNamesOf(database_, ToUtf8(to), "main", stored));
  for (const std::string& column : stored) {
    AppendItem(columns, QuoteName(FromUtf8(column)));
    AppendItem(ofRow, "t." + QuoteName(FromUtf8(column)));
  }
  RETURN_IF_FAILED(CopyRuns(ToUtf8(from), columns, ofRow));
  RETURN_IF_FAILED(LetGoOfStartView(from));
  RETURN_IF_FAILED(EmptyCopiesOf(from, false));

  // A table of the new name's copies is there where a table of that name was dropped within the
  // session, or kept from an earlier one: it holds none of the session's rows, and goes.
  bool free = true;
  for (const char* kind : kKinds) {
    const std::string target = temporary(kind, to);
    std::vector<std::string> there;
    RETURN_IF_FAILED(ColumnNamesOf(database_, kind + ToUtf8(to), "temp", there));
    if (there.empty()) continue;
    TakeKept(target);
    if (!Known(target) || FAILED(database_.Execute("DROP TABLE " + target))) {
      SetErrorInfo(0, nullptr);
      free = false;
      break;
    }
    madeAhead_.erase(target);
    leftovers_.erase(target);
    madeHere_.erase(target);
  }
  if (!free) {
    // Taken as dropped, and with it what the operations kept, which could be undone only in part.
    KeepOperationsForSteps();
    std::vector<int64_t> kept = done_;
    kept.insert(kept.end(), undone_.begin(), undone_.end());
    RETURN_IF_FAILED(ForgetOperations(kept));
    done_.clear();
    undone_.clear();
    lastOperation_ = 0;
    GiveUpUndoOfCurrent();
    RETURN_IF_FAILED(EmptyCopiesOf(from, true));
    if (track != tracks_.end()) track->second.ready = false;
    return S_FALSE;
  }

  for (const char* kind : kKinds) {
    const std::string source = temporary(kind, from);
    if (!Known(source)) continue;
    const std::string target = temporary(kind, to);
    RETURN_IF_FAILED(database_.Execute("ALTER TABLE " + source + " RENAME TO " +
                                       QuoteName(FromUtf8(kind + ToUtf8(to)))));
    if (auto made = madeAhead_.extract(source)) {
      made.key() = target;
      madeAhead_.insert(std::move(made));
    }
    if (leftovers_.erase(source) > 0) leftovers_.insert(target);
    if (madeHere_.erase(source) > 0) madeHere_.insert(target);
  }
  if (readAsFound_.erase(String(from)) > 0) readAsFound_.insert(String(to));
  if (track != tracks_.end()) {
    // A track of the new name followed a table that was gone: its copies went with it.
    if (const auto gone = named(to); gone != tracks_.end()) tracks_.erase(gone);
    auto node = tracks_.extract(named(from));
    node.key() = String(to);
    node.mapped().ready = false;
    tracks_.insert(std::move(node));
  }
  return S_OK;
}

// Runs no statement: the rollback is under way.
void EditJournal::TakeBackRename(const Renamed& renamed) {
  const auto named = [&](TextView name) {
    return std::ranges::find_if(tracks_,
                                [&](const auto& entry) { return EqualsNoCase(entry.first, name); });
  };
  if (named(renamed.to) != tracks_.end()) {
    // One of the old name was made after the rename, and went with it.
    if (const auto after = named(renamed.from); after != tracks_.end()) tracks_.erase(after);
    auto node = tracks_.extract(named(renamed.to));
    node.key() = renamed.from;
    node.mapped().ready = false;
    tracks_.insert(std::move(node));
  }
  if (readAsFound_.erase(renamed.to) > 0) readAsFound_.insert(renamed.from);
  madeAhead_ = renamed.madeAhead;
  leftovers_ = renamed.leftovers;
  madeHere_ = renamed.madeHere;
}

// Emptied rather than dropped, as SQLite drops no table while a statement of the connection reads.
// The start table and the runs go with the stored table's copies: a table made again under the
// name was not there as the session began, and the file's rows as it found them are not its rows.
HRESULT EditJournal::EmptyCopiesOf(TextView table, bool withStored) {
  const std::string stored = ToUtf8(table);
  std::vector<std::string> copies = {"undo:" + ToUtf8(ShapeIndexTable(table))};
  if (withStored) {
    copies.insert(copies.end(), {"undo:" + stored, "start:" + stored, "runs:" + stored});
    RETURN_IF_FAILED(LetGoOfStartView(table));
  }
  for (const std::string& bare : copies) {
    const std::string quoted = "temp." + QuoteName(FromUtf8(bare));
    if (Known(quoted)) RETURN_IF_FAILED(database_.Execute("DELETE FROM " + quoted));
  }
  return S_OK;
}

HRESULT EditJournal::ForgetUnfitOperations(TextView table, const std::string& unfit) {
  RETURN_IF_FAILED(SettleForgotten());
  KeepOperationsForSteps();
  // The rebuild may have changed rows that the session has not noted.
  unnotedAsAtStart_ = false;
  const auto found = tracks_.find(String(table));
  if (found == tracks_.end()) return S_OK;
  Track& track = found->second;
  if (!track.ready) RETURN_IF_FAILED(Prepare(track, table));
  if (track.tables.empty()) return S_OK;
  // An undo writes an operation's rows as they were before it, a redo as the undo found them.
  std::set<std::pair<int64_t, int>> unfitCopies;
  Statement copies;
  RETURN_IF_FAILED(database_.Prepare("SELECT DISTINCT \"undo:operation\", \"undo:side\" FROM " +
                                         track.tables.front().copies +
                                         " WHERE \"undo:present\" AND (" + unfit + ")",
                                     copies));
  RETURN_IF_FAILED(copies.ForEachRow([&] {
    unfitCopies.emplace(copies.Column(0).Integer(), static_cast<int>(copies.Column(1).Integer()));
    return S_OK;
  }));
  if (unfitCopies.empty()) return S_OK;

  // What the latest unfit one leaves behind it in the order of undoing, or of redoing.
  const auto reach = [&](const std::vector<int64_t>& kept, int side) {
    size_t count = 0;
    for (size_t i = 0; i < kept.size(); ++i) {
      if (unfitCopies.contains({kept[i], side})) count = i + 1;
    }
    return count;
  };
  const bool currentUnfit = current_ > 0 && unfitCopies.contains({current_, kBefore});
  const size_t undos = currentUnfit ? done_.size() : reach(done_, kBefore);
  const size_t redos = reach(undone_, kAfter);
  std::vector<int64_t> forgotten(done_.begin(), done_.begin() + static_cast<ptrdiff_t>(undos));
  forgotten.insert(forgotten.end(), undone_.begin(),
                   undone_.begin() + static_cast<ptrdiff_t>(redos));
  RETURN_IF_FAILED(ForgetOperations(forgotten));

  if (current_ > 0 && !keptAtStart_) keptAtStart_ = Kept{done_, undone_};
  forgetCurrent_ |= currentUnfit;
  done_.erase(done_.begin(), done_.begin() + static_cast<ptrdiff_t>(undos));
  undone_.erase(undone_.begin(), undone_.begin() + static_cast<ptrdiff_t>(redos));
  if (std::ranges::find(forgotten, lastOperation_) != forgotten.end()) lastOperation_ = 0;
  return S_OK;
}

// ---- Operations

HRESULT EditJournal::RunOnEach(const std::string& sql) {
  for (auto& [name, track] : tracks_) {
    if (!track.ready) RETURN_IF_FAILED(Prepare(track, name));
    for (const Copied& copied : track.tables) {
      std::string statement = sql;
      for (size_t at; (at = statement.find("{copies}")) != std::string::npos;) {
        statement.replace(at, 8, copied.copies);
      }
      RETURN_IF_FAILED(database_.Execute(statement));
    }
  }
  return S_OK;
}

HRESULT EditJournal::ForgetOperations(const std::vector<int64_t>& operations) {
  if (operations.empty()) return S_OK;
  std::string list;
  for (const int64_t operation : operations) AppendItem(list, std::to_string(operation));
  return RunOnEach("DELETE FROM {copies} WHERE \"undo:operation\" IN (" + list + ")");
}

HRESULT EditJournal::SetUndoRedo(bool enabled) {
  RETURN_IF_FAILED(SettleForgotten());
  KeepOperationsForSteps();
  if (!enabled) {
    std::vector<int64_t> kept = done_;
    kept.insert(kept.end(), undone_.begin(), undone_.end());
    RETURN_IF_FAILED(ForgetOperations(kept));
    done_.clear();
    undone_.clear();
    lastOperation_ = 0;
  }
  // The open operation has no copies of what it wrote while undo was off: an undo of it would take
  // back the rest alone.
  if (current_ > 0 && enabled != undoRedo_) forgetCurrent_ = true;
  undoRedo_ = enabled;
  return S_OK;
}

HRESULT EditJournal::StartOperation() {
  RETURN_IF_FAILED(SettleForgotten());
  KeepOperationsForSteps();
  RETURN_IF_FAILED(ForgetOperations(undone_));
  undone_.clear();
  RETURN_IF_FAILED(database_.Savepoint(kSavepoint));
  current_ = ++lastIssued_;
  lastOperation_ = 0;
  forgetCurrent_ = false;
  keptAtStart_.reset();
  return S_OK;
}

HRESULT EditJournal::StopOperation() {
  KeepOperationsForSteps();
  if (forgetCurrent_) RETURN_IF_FAILED(ForgetOperations({current_}));
  RETURN_IF_FAILED(database_.ReleaseSavepoint(kSavepoint));
  if (undoRedo_ && !forgetCurrent_) done_.push_back(current_);
  current_ = 0;
  forgetCurrent_ = false;
  keptAtStart_.reset();
  return S_OK;
}

HRESULT EditJournal::AbortOperation() {
  KeepOperationsForSteps();
  GivenIds given;
  RETURN_IF_FAILED(ReadGivenIds(database_, given));
  RETURN_IF_FAILED(database_.RollbackToSavepoint(kSavepoint));
  KeepGivenIds(database_, given);
  current_ = 0;
  forgetCurrent_ = false;
  if (keptAtStart_) {
    done_ = std::move(keptAtStart_->done);
    undone_ = std::move(keptAtStart_->undone);
    keptAtStart_.reset();
  }
  NoteRollback();
  return S_OK;
}

void EditJournal::OpenStep() {
  steps_.push_back({.undone = undone_, .operation = current_, .prepares = prepares_});
}

void EditJournal::KeepStep() {
  if (!steps_.empty()) steps_.pop_back();
}

void EditJournal::TakeBackStep() {
  if (steps_.empty()) return;
  StepStart& step = steps_.back();
  undone_ = std::move(step.undone);
  // What a write within the step forgot can be redone again, and its copies, back with the
  // rollback, are kept.
  std::erase_if(forgotten_.operations, [&](int64_t operation) {
    return std::ranges::find(undone_, operation) != undone_.end();
  });
  if (step.operations) {
    Operations& found = *step.operations;
    current_ = found.current;
    done_ = std::move(found.done);
    undoRedo_ = found.undoRedo;
    forgetCurrent_ = found.forgetCurrent;
    keptAtStart_ = std::move(found.keptAtStart);
    lastOperation_ = found.lastOperation;
    lastSide_ = found.lastSide;
  }
  const uint64_t preparesBefore = step.prepares;
  steps_.pop_back();
  NoteRollback();
  // A table first written within the step had its tables made there: the step took them with it.
  if (!database_.RollbackTookBackSchema()) return;
  for (const auto& [name, track] : tracks_) {
    if (!track.holdsSchema && track.preparedAt > preparesBefore &&
        std::ranges::find(takenBack_, name) == takenBack_.end()) {
      takenBack_.push_back(name);
    }
  }
}

// A failure here leaves the tables to the next note, which reports it.
void EditJournal::MakeTablesTakenBack() {
  if (takenBack_.empty()) [[likely]]
    return;
  IErrorInfoPtr failure;
  GetErrorInfo(0, &failure);
  for (const String& name : std::exchange(takenBack_, {})) {
    const auto track = tracks_.find(name);
    if (track != tracks_.end() && !track->second.ready) Prepare(track->second, track->first);
  }
  SetErrorInfo(0, failure);
}

// Where no statement changed the schema since the savepoint, the tables and the statements
// prepared for them are all still there: making them again would cost each refused write as much
// as the rest of it.
void EditJournal::NoteRollback() {
  if (database_.RollbackTookBackSchema()) {
    for (auto& [name, track] : tracks_) track.ready = false;
  }
  writtenBeside_.reset();
  if (!settledWithinWork_.empty()) settledMayBeBack_ = true;
}

void EditJournal::KeepOperationsForSteps() {
  // A step that copied them found them as every later step did, none having changed them since.
  for (auto step = steps_.rbegin(); step != steps_.rend() && !step->operations; ++step) {
    step->operations = Operations{.current = current_,
                                  .done = done_,
                                  .undoRedo = undoRedo_,
                                  .forgetCurrent = forgetCurrent_,
                                  .keptAtStart = keptAtStart_,
                                  .lastOperation = lastOperation_,
                                  .lastSide = lastSide_};
  }
}

// The rows are put back byte for byte, as they were before or after the operation, those that its
// triggers and the actions of its keys wrote too: a trigger of their table fired by the copying
// would write beside them again, or delete rows that the operation left, as no edit of the session
// asked, and so would the action of a key, of a row that is deleted to be put back.
HRESULT EditJournal::Restore(int64_t operation, int side) {
  int64_t triggers = 0;
  RETURN_IF_FAILED(CountTriggers(database_, triggers));
  int64_t keys = 0;
  RETURN_IF_FAILED(database_.QueryInteger("PRAGMA foreign_keys", keys));
  const auto restore = [&] { return RestoreRows(operation, side); };
  if (keys == 0) return triggers > 0 ? database_.WithoutTriggers(restore) : restore();
  std::vector<KeysAtStake::Written> tables;
  RETURN_IF_FAILED(TablesOfOperation(operation, side, tables));
  KeysAtStake stake;
  RETURN_IF_FAILED(stake.Find(database_, tables));
  if (!stake.Any()) return database_.WithoutTriggersOrKeys(restore);
  // Where every key is deferred and none acts, SQLite itself counts what the rows put back break
  // and mend, and checks it as the session is saved.
  if (stake.AllDeferred() && !stake.Acts() && !stake.Restricts()) {
    return database_.WithoutTriggers(restore);
  }
  return RestoreCheckingKeys(stake, operation, side);
}

// With the keys switched off, SQLite counts none of the rows that the restore makes break a key or
// mend one, while a deferred key's count decides whether the transaction can commit. The rows that
// break the keys are read before and after: the restore stands where it breaks no immediate key
// that held, nor leaves a row that it did not put back breaking a key that would have acted on it
// or refused, and what it owes the count is paid after it. Otherwise it is taken back unheard, as
// it leaves every row as it found it, and refused.
HRESULT EditJournal::RestoreCheckingKeys(const KeysAtStake& stake, int64_t operation, int side) {
  KeysAtStake::Reading reading;
  RETURN_IF_FAILED(stake.ReadBefore(database_, reading));
  const char* refusal = nullptr;
  bool stood = false;
  RETURN_IF_FAILED(database_.OnTrial(
      [&] {
        RETURN_IF_FAILED(
            database_.WithoutTriggersOrKeys([&] { return RestoreRows(operation, side); }));
        RETURN_IF_FAILED(stake.ReadAfter(database_, reading));
        std::vector<KeysAtStake::BrokenKey> changed;
        std::ranges::set_difference(reading.after, reading.before, std::back_inserter(changed));
        int64_t broken = 0;
        for (const auto& [key, id, putBack] : changed) {
          if (!stake.CountedKey(key)) {
            refusal = "FOREIGN KEY constraint failed";
            return S_FALSE;
          }
          if (!putBack && stake.ActsOnNamers(key)) {
            refusal =
                "the rows put back would leave a row that names one of them breaking a foreign "
                "key, which acts on such a row or refuses to leave it";
            return S_FALSE;
          }
          ++broken;
        }
        changed.clear();
        std::ranges::set_difference(reading.before, reading.after, std::back_inserter(changed));
        const int64_t mended = std::ranges::count_if(
            changed, [&](const auto& each) { return stake.CountedKey(std::get<0>(each)); });
        return CountBrokenKeys(broken, mended);
      },
      stood));
  if (stood) return S_OK;
  return database_.Fail(SQLITE_CONSTRAINT_FOREIGNKEY, refusal);
}

// SQLite keeps one count for the deferred keys of all the connection's databases, which a row of a
// temporary table that breaks a deferred key of its own moves as it would for any: inserted with
// the keys on, it counts once, and deleted with them off, it leaves the count as it was; the other
// way round, it takes one off, as a mended row of the file would, unless the count is at nought.
HRESULT EditJournal::CountBrokenKeys(int64_t broken, int64_t mended) {
  if (broken == 0 && mended == 0) return S_OK;
  int64_t made = 0;
  RETURN_IF_FAILED(database_.QueryInteger(
      "SELECT count(*) FROM temp.sqlite_schema WHERE name = 'keys:broken'", made));
  if (made == 0) {
    RETURN_IF_FAILED(
        database_.Execute("CREATE TEMP TABLE \"keys:named\" (\"keys:id\" INTEGER PRIMARY KEY)"));
    RETURN_IF_FAILED(database_.Execute(
        "CREATE TEMP TABLE \"keys:broken\" (\"keys:id\" REFERENCES \"keys:named\" "
        "DEFERRABLE INITIALLY DEFERRED)"));
  }
  const auto rows = [](int64_t count) {
    return "WITH RECURSIVE n (i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
           std::to_string(count) + ") INSERT INTO temp.\"keys:broken\" SELECT 0 FROM n";
  };
  const std::string none = "DELETE FROM temp.\"keys:broken\"";
  if (broken > 0) {
    RETURN_IF_FAILED(database_.Execute(rows(broken)));
    RETURN_IF_FAILED(database_.WithoutTriggersOrKeys([&] { return database_.Execute(none); }));
  }
  if (mended > 0) {
    RETURN_IF_FAILED(
        database_.WithoutTriggersOrKeys([&] { return database_.Execute(rows(mended)); }));
    RETURN_IF_FAILED(database_.Execute(none));
  }
  return S_OK;
}

// A spatial index is apart: no key names it, nor does it name any.
HRESULT EditJournal::TablesOfOperation(int64_t operation, int side,
                                       std::vector<KeysAtStake::Written>& tables) {
  tables.clear();
  for (auto& [name, track] : tracks_) {
    if (!track.ready) RETURN_IF_FAILED(Prepare(track, name));
    for (const Copied& copied : track.tables) {
      if (!copied.withRowId) continue;
      int64_t any = 0;
      const std::string ids = "SELECT \"undo:id\" FROM " + copied.copies + Where(operation, side);
      RETURN_IF_FAILED(database_.QueryInteger("SELECT EXISTS (" + ids + ")", any));
      if (any != 0) tables.push_back({.table = copied.table, .ids = ids});
    }
  }
  return S_OK;
}

HRESULT EditJournal::RestoreRows(int64_t operation, int side) {
  return database_.Atomically([&] {
    for (auto& [name, track] : tracks_) {
      if (!track.ready) RETURN_IF_FAILED(Prepare(track, name));
      for (const Copied& copied : track.tables) {
        if (side == kBefore) RETURN_IF_FAILED(KeepRowsAfter(copied, operation));
        const std::string ids = "SELECT \"undo:id\" FROM " + copied.copies + Where(operation, side);
        RETURN_IF_FAILED(
            database_.Execute("DELETE FROM " + copied.name + " WHERE _rowid_ IN (" + ids + ")"));
        RETURN_IF_FAILED(InsertRowsOf(copied, operation, side));
      }
    }
    return S_OK;
  });
}

// The copies of the undo are those of its redo, as the rows stand now.
HRESULT EditJournal::KeepRowsAfter(const Copied& copied, int64_t operation) {
  const std::string ids = "SELECT \"undo:id\" FROM " + copied.copies + Where(operation, kBefore);
  return database_.Execute(
      "INSERT OR REPLACE INTO " + copied.copies + " (" + CopyColumns(true, copied.columns) +
      ") SELECT " + std::to_string(operation) + ", " + std::to_string(kAfter) +
      ", k.\"undo:id\", t._rowid_ IS NOT NULL, " + copied.ofRow + " FROM (" + ids +
      ") AS k LEFT JOIN " + copied.name + " AS t ON t._rowid_ = k.\"undo:id\"");
}

HRESULT EditJournal::InsertRowsOf(const Copied& copied, int64_t operation, int side) {
  const std::string rowId = copied.withRowId ? "_rowid_, " : "";
  const std::string storedId = copied.withRowId ? "\"undo:id\", " : "";
  return database_.Execute("INSERT INTO " + copied.name + " (" + rowId + copied.columns +
                           ") SELECT " + storedId + copied.columns + " FROM " + copied.copies +
                           Where(operation, side) + " AND \"undo:present\"");
}

HRESULT EditJournal::Undo() { return MoveLastOperation(done_, undone_, kBefore); }

HRESULT EditJournal::Redo() { return MoveLastOperation(undone_, done_, kAfter); }

HRESULT EditJournal::MoveLastOperation(std::vector<int64_t>& from, std::vector<int64_t>& to,
                                       int side) {
  RETURN_IF_FAILED(SettleForgotten());
  if (from.empty() || current_ > 0) return S_FALSE;
  KeepOperationsForSteps();
  const int64_t operation = from.back();
  RETURN_IF_FAILED(Restore(operation, side));
  from.pop_back();
  to.push_back(operation);
  lastOperation_ = operation;
  lastSide_ = side;
  return S_OK;
}

// ---- What the session did

HRESULT EditJournal::LastChanges(TextView table, std::vector<int64_t>& removed,
                                 std::vector<int64_t>& written) {
  removed.clear();
  written.clear();
  const auto found = tracks_.find(String(table));
  if (lastOperation_ == 0 || found == tracks_.end()) return S_OK;
  Track& track = found->second;
  if (!track.ready) RETURN_IF_FAILED(Prepare(track, table));
  if (track.tables.empty()) return S_OK;
  Statement rows;
  RETURN_IF_FAILED(database_.Prepare("SELECT \"undo:id\", \"undo:present\" FROM " +
                                         track.tables.front().copies +
                                         Where(lastOperation_, lastSide_),
                                     rows));
  return rows.ForEachRow([&] {
    (rows.Column(1).Integer() ? written : removed).push_back(rows.Column(0).Integer());
    return S_OK;
  });
}

HRESULT EditJournal::SessionChanges(TextView table, bool withinOperation,
                                    std::vector<int64_t>& inserted, std::vector<int64_t>& updated,
                                    std::vector<int64_t>& deleted) {
  inserted.clear();
  updated.clear();
  deleted.clear();
  const auto found = tracks_.find(String(table));
  if (found == tracks_.end() || (withinOperation && (current_ == 0 || !undoRedo_))) return S_OK;
  Track& track = found->second;
  if (!track.ready) RETURN_IF_FAILED(Prepare(track, table));
  const Copied* copied = StoredOf(track);
  if (!copied) return S_OK;
  const std::string copies = withinOperation ? copied->copies : copied->start;
  const std::string since = withinOperation ? Where(current_, kBefore) : "";
  Statement rows;
  RETURN_IF_FAILED(database_.Prepare(
      "SELECT k.\"undo:id\", k.\"undo:present\", t._rowid_ IS NOT NULL FROM " + copies +
          " AS k LEFT JOIN " + copied->name + " AS t ON t._rowid_ = k.\"undo:id\"" + since +
          " ORDER BY k.\"undo:id\"",
      rows));
  RETURN_IF_FAILED(rows.ForEachRow([&] {
    const int64_t id = rows.Column(0).Integer();
    const bool was = rows.Column(1).Integer() != 0;
    const bool is = rows.Column(2).Integer() != 0;
    if (was && is) updated.push_back(id);
    if (!was && is) inserted.push_back(id);
    if (was && !is) deleted.push_back(id);
    return S_OK;
  }));
  if (withinOperation || !fileIsStart_) return S_OK;
  const size_t copiedUpdates = updated.size();
  const size_t copiedDeletes = deleted.size();
  RETURN_IF_FAILED(RunChanges(*copied, updated, deleted));
  // The ids of the copies and of the runs are apart, and each in order.
  std::ranges::inplace_merge(updated, updated.begin() + static_cast<ptrdiff_t>(copiedUpdates));
  std::ranges::inplace_merge(deleted, deleted.begin() + static_cast<ptrdiff_t>(copiedDeletes));
  return S_OK;
}

HRESULT EditJournal::WrittenIds(TextView table, bool withinOperation, std::vector<int64_t>& ids) {
  ids.clear();
  std::vector<int64_t> inserted, updated, deleted;
  const bool ownCopies = withinOperation && KeepsOperationCopies();
  RETURN_IF_FAILED(SessionChanges(table, ownCopies, inserted, updated, deleted));
  ids.reserve(inserted.size() + updated.size());
  std::ranges::merge(inserted, updated, std::back_inserter(ids));
  return S_OK;
}

HRESULT EditJournal::RunChanges(const Copied& copied, std::vector<int64_t>& updated,
                                std::vector<int64_t>& deleted) {
  std::vector<std::pair<int64_t, int64_t>> runs;
  Statement read;
  RETURN_IF_FAILED(database_.Prepare(
      "SELECT \"undo:first\", \"undo:last\" FROM " + copied.runs + " ORDER BY 1", read));
  RETURN_IF_FAILED(read.ForEachRow([&] {
    runs.emplace_back(read.Column(0).Integer(), read.Column(1).Integer());
    return S_OK;
  }));
  if (runs.empty()) return S_OK;
  Statement there;
  RETURN_IF_FAILED(database_.Prepare(
      "SELECT _rowid_ FROM " + copied.name + " WHERE _rowid_ BETWEEN ?1 AND ?2 ORDER BY _rowid_",
      there));
  for (const auto& [first, last] : runs) {
    // Each id of the run in turn, as far as `end`, which it does not reach: so a run that ends at
    // the highest id takes no step past it.
    int64_t next = first;
    bool past = false;
    const auto goneUpTo = [&](int64_t end) {
      for (; !past && next < end; ++next) deleted.push_back(next);
    };
    there.BindInteger(1, first);
    there.BindInteger(2, last);
    RETURN_IF_FAILED(there.ForEachRow([&] {
      const int64_t id = there.Column(0).Integer();
      goneUpTo(id);
      updated.push_back(id);
      if (id == last) {
        past = true;
      } else {
        next = id + 1;
      }
      return S_OK;
    }));
    goneUpTo(last);
    if (!past) deleted.push_back(last);
  }
  return S_OK;
}

HRESULT EditJournal::CopyRuns(const std::string& name, const std::string& columns,
                              const std::string& ofRow) {
  if (!fileIsStart_) return S_OK;
  Statement exists;
  RETURN_IF_FAILED(database_.Prepare(
      "SELECT 1 FROM temp.sqlite_schema WHERE type = 'table' AND name = ?", exists));
  // A bound text is not copied: it must outlive the step.
  const std::string runsName = "runs:" + name;
  exists.BindText(1, runsName);
  const HRESULT found = exists.Step();
  exists.Reset();
  RETURN_IF_FAILED(found);
  if (found != S_OK) return S_OK;
  const std::string runs = "temp." + QuoteName(FromUtf8("runs:" + name));
  Statement held;
  RETURN_IF_FAILED(
      database_.Prepare("SELECT \"undo:first\", \"undo:last\" FROM " + runs + " ORDER BY 1", held));
  std::vector<std::pair<int64_t, int64_t>> ranges;
  RETURN_IF_FAILED(held.ForEachRow([&] {
    ranges.emplace_back(held.Column(0).Integer(), held.Column(1).Integer());
    return S_OK;
  }));
  // None is left once the columns have changed since the start.
  if (ranges.empty()) return S_OK;
  Database* file = nullptr;
  RETURN_IF_FAILED(FileAsFound(file));
  Statement rows;
  RETURN_IF_FAILED(file->Prepare("SELECT t._rowid_, " + ofRow + " FROM main." +
                                     QuoteName(FromUtf8(name)) +
                                     " AS t WHERE t._rowid_ BETWEEN ?1 AND ?2",
                                 rows));
  std::string values = "?1, 1";
  for (int i = 1; i < rows.ColumnCount(); ++i) values += ", ?" + std::to_string(i + 1);
  Statement copy;
  RETURN_IF_FAILED(database_.Prepare(
      "INSERT OR IGNORE INTO temp." + QuoteName(FromUtf8("start:" + name)) +
          " (\"undo:id\", \"undo:present\", " + columns + ") VALUES (" + values + ")",
      copy));
  for (const auto& [first, last] : ranges) {
    rows.BindInteger(1, first);
    rows.BindInteger(2, last);
    RETURN_IF_FAILED(rows.ForEachRow([&] {
      for (int i = 0; i < rows.ColumnCount(); ++i) BindStored(copy, i + 1, rows.Column(i));
      return copy.Run();
    }));
  }
  return database_.Execute("DELETE FROM " + runs);
}

HRESULT EditJournal::SessionStartView(TextView table, std::string& view) {
  Track* track = nullptr;
  RETURN_IF_FAILED(TrackOf(table, track));
  const Copied* copied = StoredOf(*track);
  if (!copied) return kErrorTableNotFound;
  const std::string bare = QuoteName(u"undo:" + table + u":start");
  view = "temp." + bare;
  // The view reads copies alone: the rows of the runs are copied now, and those written from now
  // on are copied as they are first written.
  readAsFound_.insert(String(table));
  RETURN_IF_FAILED(CopyRuns(copied->table, copied->columns, copied->ofRow));
  const std::string kept = " FROM " + copied->start;
  return database_.Execute("CREATE TEMP VIEW IF NOT EXISTS " + bare + " AS SELECT t._rowid_ AS " +
                           "_rowid_, " + copied->ofRow + " FROM " + copied->name +
                           " AS t WHERE t._rowid_ NOT IN " + "(SELECT \"undo:id\"" + kept +
                           ") UNION ALL SELECT \"undo:id\", " + copied->columns + kept +
                           " WHERE \"undo:present\"");
}

HRESULT EditJournal::ReadSchemaAtStart() {
  return database_.QueryInteger("PRAGMA main.schema_version", schemaAtStart_);
}

// A change of the schema is not undone, but stopping the session without saving takes it back, so
// it counts as long as the session lasts; so does a write of the caller's own statements. A field
// or an index of the per-kind form changes the table alone, which the schema's version tells.
HRESULT EditJournal::HasChanges(bool& changed) {
  RETURN_IF_FAILED(ReadWrittenBeside());
  changed = *writtenBeside_;
  if (changed) return S_OK;
  int64_t schema = 0;
  RETURN_IF_FAILED(database_.QueryInteger("PRAGMA main.schema_version", schema));
  if (schema != schemaAtStart_) {
    changed = true;
    return S_OK;
  }
  for (auto& [name, track] : tracks_) {
    if (!track.ready) RETURN_IF_FAILED(Prepare(track, name));
    const Copied* copied = StoredOf(track);
    if (!copied) continue;
    int64_t copies = 0;
    RETURN_IF_FAILED(database_.QueryInteger(
        "SELECT count(*) FROM (SELECT 1 FROM " + copied->start + " LIMIT 1)", copies));
    if (copies == 0 && fileIsStart_) {
      RETURN_IF_FAILED(database_.QueryInteger(
          "SELECT count(*) FROM (SELECT 1 FROM " + copied->runs + " LIMIT 1)", copies));
    }
    if (copies > 0) {
      changed = true;
      return S_OK;
    }
  }
  return S_OK;
}

namespace {

constexpr std::string_view kHasSequences =
    "SELECT count(*) FROM main.sqlite_schema WHERE name = 'sqlite_sequence'";

/// What the tables' sequences hold; S_FALSE when the file has none.
HRESULT ReadSequences(Database& database, EditJournal::GivenIds& given) {
  given.clear();
  int64_t kept = 0;
  RETURN_IF_FAILED(database.QueryInteger(kHasSequences, kept));
  if (kept == 0) return S_FALSE;
  Statement rows;
  RETURN_IF_FAILED(database.Prepare("SELECT name, seq FROM main.sqlite_sequence", rows));
  return rows.ForEachRow([&] {
    given.emplace_back(rows.Column(0).Text(), rows.Column(1).Integer());
    return S_OK;
  });
}

/// The ids given that are above what the sequences of their tables hold.
HRESULT LoweredIds(Database& database, const EditJournal::GivenIds& given,
                   EditJournal::GivenIds& lowered) {
  lowered.clear();
  EditJournal::GivenIds now;
  const HRESULT read = ReadSequences(database, now);
  if (read != S_OK) return FAILED(read) ? read : S_OK;  // no table has a sequence to raise
  const std::map<std::string, int64_t> highest(now.begin(), now.end());
  std::ranges::copy_if(given, std::back_inserter(lowered), [&](const auto& table) {
    const auto found = highest.find(table.first);
    return found == highest.end() || found->second < table.second;
  });
  return S_OK;
}

}  // namespace

HRESULT EditJournal::ReadGivenIds(Database& database, GivenIds& given) {
  const HRESULT read = ReadSequences(database, given);
  if (read != S_OK) return FAILED(read) ? read : S_OK;
  for (const auto& [table, id] : database.GivenSinceCommit()) {
    const auto found = std::ranges::find(given, table, &GivenIds::value_type::first);
    if (found == given.end()) {
      given.emplace_back(table, id);
    } else if (found->second < id) {
      found->second = id;
    }
  }
  return S_OK;
}

void EditJournal::KeepGivenIds(Database& database, const GivenIds& given) {
  if (given.empty()) return;
  // Most rollbacks took back no insert: then nothing is written, and no lock is waited for.
  GivenIds lowered;
  HRESULT raised = LoweredIds(database, given, lowered);
  if (SUCCEEDED(raised) && !lowered.empty()) {
    raised = database.Atomically([&] { return RaiseGivenIds(database, lowered); });
  }
  // On a full disk, or once the file is closed, the connection keeps them, to raise the sequences
  // past them before it writes anything else.
  if (FAILED(raised)) database.KeepUnraisedIds(given, &RaiseLoweredIds);
}

HRESULT EditJournal::RaiseLoweredIds(Database& database, const GivenIds& given) {
  GivenIds lowered;
  RETURN_IF_FAILED(LoweredIds(database, given, lowered));
  return lowered.empty() ? S_OK : RaiseGivenIds(database, lowered);
}

HRESULT EditJournal::RaiseGivenIds(Database& database, const GivenIds& given) {
  // A table made within what was rolled back is gone, and so is its sequence.
  Statement raise, add;
  RETURN_IF_FAILED(database.Prepare(
      "UPDATE main.sqlite_sequence SET seq = ?2 WHERE name = ?1 AND seq < ?2", raise));
  RETURN_IF_FAILED(database.Prepare(
      "INSERT INTO main.sqlite_sequence (name, seq) SELECT ?1, ?2 WHERE NOT EXISTS "
      "(SELECT 1 FROM main.sqlite_sequence WHERE name = ?1) AND EXISTS "
      "(SELECT 1 FROM main.sqlite_schema WHERE type = 'table' AND name = ?1)",
      add));
  for (const auto& [table, id] : given) {
    for (Statement* statement : {&raise, &add}) {
      statement->BindText(1, table);
      statement->BindInteger(2, id);
      RETURN_IF_FAILED(statement->Run());
    }
  }
  return S_OK;
}

// Emptying a table costs far less than dropping it and making it again for the next session, and
// changes no schema. A rollback has emptied those made before the transaction, and taken those made
// within it; it brings back the rows of those that an earlier session left, which stay to be
// dropped. With the transaction still open, as after a rollback that failed, nothing is known.
void EditJournal::Discard(bool saved) {
  const bool ended = !database_.InTransaction();
  std::set<std::string> settled;
  const auto keep = [&](const std::string& table, std::optional<std::string> columns,
                        bool written) {
    if (!settled.insert(table).second) return;
    if (!ended || (!saved && (leftovers_.contains(table) || !madeAhead_.contains(table)))) {
      if (!ended || leftovers_.contains(table)) kept_.left.insert(table);
      return;
    }
    if (saved && written && FAILED(database_.Execute("DELETE FROM " + table))) {
      SetErrorInfo(0, nullptr);
      kept_.left.insert(table);
      return;
    }
    kept_.tables.insert_or_assign(table, std::move(columns));
  };
  for (auto& [name, track] : tracks_) {
    LetGoOfStartView(name);
    for (Copied& copied : track.tables) {
      copied.operations = Notes();
      copied.atStart = Notes();
      copied.countRun = Statement();
      copied.noted = Statement();
      copied.addRun = Statement();
      copied.copyGiven = Statement();
      copied.copyGivenAtStart = Statement();
      // A table made ahead whose columns the session did not change has those it was made or
      // taken with, and a rollback takes it back to them.
      const auto columnsOf = [&](const std::string& table, bool apart) {
        const auto made = madeAhead_.find(table);
        if (made != madeAhead_.end() && made->second) return made->second;
        return saved && track.ready && !apart ? std::optional(copied.columns) : std::nullopt;
      };
      if (Known(copied.copies)) keep(copied.copies, columnsOf(copied.copies, false), true);
      if (!copied.start.empty() && Known(copied.start)) {
        keep(copied.start, columnsOf(copied.start, copied.startApart), true);
      }
      if (!copied.runs.empty() && Known(copied.runs)) keep(copied.runs, std::string(), true);
    }
  }
  for (const auto& [made, columns] : madeAhead_) keep(made, columns, false);
  for (const std::string& left : leftovers_) keep(left, std::nullopt, false);
  // Those of a table that the session stopped following, as one whose copies could not be made.
  for (const std::string& made : madeHere_) keep(made, std::nullopt, true);
  madeAhead_.clear();
  leftovers_.clear();
  madeHere_.clear();
  tracks_.clear();
  takenBack_.clear();
  readAsFound_.clear();
  found_.reset();
  fileIsStart_ = unnotedAsAtStart_ = false;
  done_.clear();
  undone_.clear();
  forgotten_ = {};
  database_.StopWatchingRows();
  database_.KeepTriggeredRows(nullptr);
  settledWithinWork_.clear();
  settledMayBeBack_ = false;
  current_ = 0;
  forgetCurrent_ = false;
  keptAtStart_.reset();
  lastOperation_ = 0;
  writtenBeside_ = false;
}

}  // namespace morvath::sqlite
