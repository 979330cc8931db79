#pragma once

#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "morvath/model/rows/cursor_internals.h"
#include "morvath/storage/sqlite/cursors/row_writer.h"
#include "morvath/storage/sqlite/cursors/sqlite_cursor.h"

namespace morvath::sqlite {

/// Inserts rows. With buffering, and outside a transaction, they are committed together by Flush or
/// when the cursor is released; only Flush can tell that this failed.
///
/// With buffering, rows that take the ids that SQLite would give, into a table that keeps nothing
/// in step with them and has no triggers, for a class with no rules on edits and no listener of its
/// cursor events, are held back and inserted several with one statement. They are inserted before
/// anything else runs on the connection, at the latest. A row refused then is found by inserting
/// them one by one, and kept out; the rows before and after it go in under the ids that they were
/// given. The refusal, as inserting that row alone gives it, is told by the next `InsertRow`, whose
/// own row is then not taken, or by the next `Flush`.
class InsertCursor final : public Implements<SqliteCursor, ICursorPreservingInsert>,
                           private HeldWrites {
 public:
  /// Makes a writer of the table's columns as they are at the time.
  using WriterMaker = std::function<std::unique_ptr<RowWriter>()>;

  /// `waitingIdsUpTo`, when given, is the highest id that the table gave to a row whose insert
  /// waits, which the cursor gives to no other row. `writerNow`, when given, makes a writer of the
  /// table's columns as they are then, for a buffer that carries a field whose column the table
  /// gained after `writer` was made. The table outlives the cursor.
  InsertCursor(SqliteWorkspace& workspace, RowShape shape, bool buffering,
               std::unique_ptr<RowWriter> writer, const int64_t* waitingIdsUpTo = nullptr,
               WriterMaker writerNow = {});

  /// The row gets a new object id. It gets a new global id too, which is written into the buffer,
  /// unless one was put there for it.
  HRESULT InsertRow(IRowBuffer* buffer, VARIANT* id) override;
  HRESULT InsertRowWithOID(IRowBuffer* buffer) override;
  HRESULT InsertRowPreservingIdentity(IRowBuffer* buffer) override;
  /// Inserts the rows held first.
  HRESULT Flush() override;

 private:
  /// How many rows are held back at most, to be inserted with one statement.
  static constexpr size_t kHeldRows = 32;
  /// A failure to insert a held row, to be told.
  struct Refusal {
    HRESULT code;
    IErrorInfoPtr description;
  };

  void FinalRelease() override;

  HRESULT Insert(IRowBuffer* buffer, bool keepIdentity, int64_t& id);
  HRESULT SettleGlobalId(IRowBuffer& buffer, bool keepIdentity);
  /// For a class that stamps its rows or runs rules on them, a buffer of the class whose fields are
  /// not its own as they are now, such as one made before a field was added, may lack a field
  /// that the insert sets, and so may a buffer of another class that the rules run on. `whole` is
  /// then a new buffer of the class's fields with the buffer's values, its ids settled, to be
  /// inserted in its place; otherwise it is null.
  HRESULT WholeBufferFor(IRowBuffer& buffer, IRowBufferPtr& whole);
  /// A buffer of another class is stamped by the names of the fields that this class stamps, and
  /// may lack some of them: `values`, read from it for `columns`, get the stamp in those.
  HRESULT StampUncarriedFields(const Columns& columns, RowValues& values);
  /// For a buffer whose fields are not the cursor's own, or any once the table gained a global id
  /// column, whose values were read: a buffer made after a field was added, or renamed, carries
  /// it, and the table's columns as they are now take its value, as a cursor opened now would
  /// write it. `writer` and `values` are then those of the columns now, with the ids settled for
  /// the row; otherwise they are left as they are.
  HRESULT TakeColumnsNow(IRowBuffer& buffer, bool keepIdentity, RowWriter*& writer,
                         RowWriter::Values*& values);
  /// Whether the table has gained a global id column since the cursor's writer was made, which a
  /// cursor opened now would give each row a value for, whatever its buffer. Known until the
  /// connection changes a schema.
  bool GainedGlobalId() {
    return Db().LocalSchemaChanges() == globalIdSeenAt_ ? gainedGlobalId_ : SettleGainedGlobalId();
  }
  bool SettleGainedGlobalId();
  /// The id that the table hands out next, never one that it gave before. `followsLast` tells
  /// whether it is the id after the highest that the table gave out, as this cursor saw it last.
  HRESULT ReserveId(int64_t& id, bool& followsLast);
  bool NextIdKnown() const;
  /// Whether the id column is the table's row id, which SQLite gives a row that comes without one.
  HRESULT IdIsRowId(bool& isRowId);
  /// Whether the table has triggers, which may write rows of their own as a row is inserted.
  HRESULT HasTriggers(bool& has);
  /// `known` tells whether the next id was known before this insert.
  void NoteInserted(int64_t id, bool known);
  /// Tells the class that rows from `id` on went into storage, within a transaction: a rollback
  /// that takes them back has the rows that the class holds of them asked about.
  void TellInsertedFrom(int64_t id);
  /// Whether the table's own definition tells how to resolve a conflict with a constraint, or
  /// has a foreign key: one that passes over a row, or keeps the rows before it, would give the
  /// rows held after it other ids, or lose them; a key is checked at the end of a statement.
  HRESULT ResolvesConflicts(bool& resolves);
  /// Whether the row whose values were read may be held back, since it takes the id that SQLite
  /// would give it.
  HRESULT MayHold(bool& may);
  HRESULT Hold(int64_t id);
  /// Inserts the rows held, and keeps what refuses them. The thread's error information stays.
  void WriteHeld() override;
  /// Inserts the rows held with one statement, unless there are fewer than it takes. False leaves
  /// them to go one by one.
  bool WriteHeldTogether(std::span<RowWriter::Values> rows);
  void WriteHeldOneByOne(std::span<RowWriter::Values> rows);
  void KeepRefusal(HRESULT code);
  /// Tells the refusal kept first, and forgets it.
  HRESULT TellRefusal();

  const bool buffering_;
  const std::unique_ptr<RowWriter> writer_;
  const int64_t* const waitingIdsUpTo_;
  RowValues values_{writer_->Table().columns};
  const WriterMaker writerNow_;
  /// The writer of the columns as they are now, once a buffer needed it; null otherwise. It was
  /// made for the buffer fields `otherFields_`, as the schema stood at `otherFieldsSeenAt_`.
  std::unique_ptr<LentWriter> columnsNow_;
  IFieldsPtr otherFields_;
  int64_t otherFieldsSeenAt_ = -1;
  /// Whether the buffers of `otherFields_` are rows of this cursor's class.
  bool ownsOtherFields_ = false;
  /// Known as the connection's schema stood after `globalIdSeenAt_` of its own changes.
  bool gainedGlobalId_ = false;
  int64_t globalIdSeenAt_ = -1;
  int32_t globalIdColumn_ = -1;
  String settledGlobalId_;
  /// Whether the buffer inserted last does not carry its global-id field, which then has no place
  /// for the id settled, or is a row of another table, which keeps its own.
  bool globalIdHeldApart_ = false;
  /// Whether the row being inserted is a row of another table, which keeps its own ids.
  bool othersRow_ = false;
  int64_t nextId_ = 0;
  /// Known once asked.
  std::optional<bool> idIsRowId_;
  /// Known since the schema changes and transaction ends that `triggersSeenAt_` counted.
  bool hasTriggers_ = false;
  std::optional<std::pair<int64_t, int64_t>> triggersSeenAt_;
  /// Known since the schema changes that `conflictsSeenAt_` counted.
  bool resolvesConflicts_ = false;
  std::optional<int64_t> conflictsSeenAt_;
  /// The rows held, the first `heldCount_` of them, and the id of the first.
  std::vector<RowWriter::Values> held_;
  size_t heldCount_ = 0;
  int64_t firstHeldId_ = 0;
  std::deque<Refusal> refusals_;
  /// Whether the statement for rows held could not be made.
  bool togetherRefused_ = false;
  /// What the connection had counted right after this cursor's last insert.
  struct {
    int64_t changedRows = -1;
    int64_t transactionEnds = -1;
  } seen_;
  /// Where the class was last told of inserts, and the lowest id it was told there: while no
  /// transaction ended and the innermost savepoint is the same, a rollback takes back an insert
  /// made now together with those.
  struct {
    int64_t transactionEnds = -1;
    uint64_t savepoint = 0;
    int64_t lowest = 0;
  } toldInserted_;
};

/// The id past the table's rows and past every id that its sequence gave out.
HRESULT NextUnusedId(Database& database, const TableSchema& table, int64_t& id);

}  // namespace morvath::sqlite
