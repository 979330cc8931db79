// The database's sequences, kept in a table of the module's own.
//
// A draw is one statement in a write transaction of its own, so SQLite's lock on the file keeps two
// connections, in this process or another, from drawing the same value.

#include "morvath/model/errors/datasets.h"
#include "morvath/model/errors/workspace.h"
#include "morvath/platform/sqlite/statement.h"
#include "morvath/storage/sqlite/engine/sql_text.h"
#include "morvath/storage/sqlite/sqlite_workspace.h"
#include "morvath/workspace/sequences/sequence.h"

namespace morvath::sqlite {
namespace {

// NOCASE applies wherever the queries below compare or sort by Name, so "Parcel" and "PARCEL" are
// one sequence; SQLite folds only ASCII letters this way. NextValue holds the value that the next
// draw gives out, not the last one given.
constexpr std::string_view kCreateTable =
    "CREATE TABLE IF NOT EXISTS KIV_Sequences (Name TEXT PRIMARY KEY COLLATE NOCASE NOT NULL, "
    "StartValue INTEGER NOT NULL, IncrementValue INTEGER NOT NULL, NextValue INTEGER NOT NULL)";
// The table is made only with the first sequence, and SQLite can't prepare a statement on a table
// that doesn't exist. This count, 0 or 1, lets the readers below tell a database without sequences
// from a real failure.
constexpr std::string_view kHasTable =
    "SELECT count(*) FROM sqlite_schema WHERE type = 'table' AND name = 'KIV_Sequences'";

HRESULT CheckName(TextView name) { return name.empty() ? E_INVALIDARG : S_OK; }

// Reads columns by position, so a SELECT that feeds it must list Name, StartValue, IncrementValue
// and NextValue in that order.
ComPtr<Sequence> ReadSequence(const Statement& statement) {
  auto sequence = MakeObject<Sequence>();
  sequence->Initialize(FromUtf8(statement.Column(0).Text()),
                       static_cast<int32_t>(statement.Column(1).Integer()),
                       static_cast<int32_t>(statement.Column(2).Integer()),
                       static_cast<int32_t>(statement.Column(3).Integer()));
  return sequence;
}

}  // namespace

HRESULT SqliteWorkspace::CreateSequence(TextView name, int32_t start, int32_t increment) {
  RETURN_IF_FAILED(CheckName(name));
  // A step of zero would make each draw return the same value. A negative step is accepted and
  // counts down.
  if (increment == 0) return E_INVALIDARG;
  VARIANT_BOOL exists = VARIANT_FALSE;
  RETURN_IF_FAILED(SequenceExists(name, &exists));
  if (exists) return kErrorDatasetAlreadyExists;
  // The table and its first row are written in one transaction. If another connection takes the
  // name after the check above, the primary key makes this insert fail.
  return database_.Atomically([&]() -> HRESULT {
    RETURN_IF_FAILED(database_.Execute(kCreateTable));
    Statement insert;
    RETURN_IF_FAILED(
        database_.Prepare("INSERT INTO KIV_Sequences (Name, StartValue, IncrementValue, NextValue) "
                          "VALUES (?, ?, ?, ?)",
                          insert));
    const std::string text = ToUtf8(name);
    insert.BindText(1, text);
    insert.BindInteger(2, start);
    insert.BindInteger(3, increment);
    // The first draw gives out the start value itself.
    insert.BindInteger(4, start);
    return insert.Run();
  });
}

// A DELETE that matches no row succeeds in SQLite, so the lookup beforehand is what reports an
// unknown name.
HRESULT SqliteWorkspace::DeleteSequence(TextView name) {
  RETURN_IF_FAILED(CheckName(name));
  VARIANT_BOOL exists = VARIANT_FALSE;
  RETURN_IF_FAILED(SequenceExists(name, &exists));
  if (!exists) return kErrorSequenceNotFound;
  Statement remove;
  RETURN_IF_FAILED(database_.Prepare("DELETE FROM KIV_Sequences WHERE Name = ?", remove));
  const std::string text = ToUtf8(name);
  remove.BindText(1, text);
  return remove.Run();
}

HRESULT SqliteWorkspace::SequenceExists(TextView name, VARIANT_BOOL* exists) {
  RETURN_IF_FAILED(ClearOut(exists));
  RETURN_IF_FAILED(CheckName(name));
  ISequencePtr sequence;
  const HRESULT found = GetSequence(name, &sequence);
  // Only a missing sequence becomes the answer false; other failures reach the caller, so
  // CreateSequence doesn't mistake a failed lookup for a free name.
  if (found == kErrorSequenceNotFound) return S_OK;
  RETURN_IF_FAILED(found);
  return Answer(exists, VARIANT_TRUE);
}

HRESULT SqliteWorkspace::GetSequence(TextView name, ISequence** sequence) {
  RETURN_IF_FAILED(ClearOut(sequence));
  RETURN_IF_FAILED(CheckName(name));
  int64_t hasTable = 0;
  RETURN_IF_FAILED(database_.QueryInteger(kHasTable, hasTable));
  if (!hasTable) return kErrorSequenceNotFound;
  Statement select;
  RETURN_IF_FAILED(database_.Prepare(
      "SELECT Name, StartValue, IncrementValue, NextValue FROM KIV_Sequences WHERE Name = ?",
      select));
  const std::string text = ToUtf8(name);
  select.BindText(1, text);
  const HRESULT found = select.Step();
  RETURN_IF_FAILED(found);
  // Finding no row is a success code other than S_OK, which RETURN_IF_FAILED lets through.
  if (found != S_OK) return kErrorSequenceNotFound;
  const auto read = ReadSequence(select);
  select.Reset();
  return Answer(sequence, ISequencePtr(read));
}

HRESULT SqliteWorkspace::get_Sequences(IEnumSequence** sequences) {
  RETURN_IF_FAILED(ClearOut(sequences));
  auto list = MakeObject<SequenceEnum>();
  int64_t hasTable = 0;
  RETURN_IF_FAILED(database_.QueryInteger(kHasTable, hasTable));
  // Without the table the caller gets an empty enumerator and success, not an error as in
  // GetSequence.
  if (hasTable) {
    Statement select;
    RETURN_IF_FAILED(database_.Prepare(
        "SELECT Name, StartValue, IncrementValue, NextValue FROM KIV_Sequences ORDER BY Name",
        select));
    RETURN_IF_FAILED(select.ForEachRow([&] { return list->Insert(ReadSequence(select)); }));
  }
  return Answer(sequences, IEnumSequencePtr(list));
}

HRESULT SqliteWorkspace::NextSequenceValue(TextView name, int32_t* value) {
  RETURN_IF_FAILED(ClearOut(value));
  RETURN_IF_FAILED(CheckName(name));
  int64_t hasTable = 0;
  RETURN_IF_FAILED(database_.QueryInteger(kHasTable, hasTable));
  if (!hasTable) return kErrorSequenceNotFound;
  return database_.Atomically([&]() -> HRESULT {
    Statement draw;
    // RETURNING sees the row after the update, so the increment is taken off again: with NextValue
    // 10 and increment 5, the row becomes 15 and the draw yields 10.
    RETURN_IF_FAILED(database_.Prepare(
        "UPDATE KIV_Sequences SET NextValue = NextValue + IncrementValue WHERE Name = ? "
        "RETURNING NextValue - IncrementValue",
        draw));
    const std::string text = ToUtf8(name);
    draw.BindText(1, text);
    const HRESULT drawn = draw.Step();
    RETURN_IF_FAILED(drawn);
    if (drawn != S_OK) return kErrorSequenceNotFound;
    const int64_t next = draw.Column(0).Integer();
    RETURN_IF_FAILED(draw.Run());
    // The column holds 64 bits but a draw returns 32. With NextValue 2147483647 and increment 1,
    // that draw succeeds and stores 2147483648; the next one fails here without writing the value.
    if (next < INT32_MIN || next > INT32_MAX) return E_FAIL;
    *value = static_cast<int32_t>(next);
    return S_OK;
  });
}

}  // namespace morvath::sqlite
