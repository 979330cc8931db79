#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "morvath/platform/framework/text/string.h"
#include "morvath/platform/sqlite/statement.h"
#include "morvath/storage/sqlite/editing/keys_at_stake.h"
#include "morvath/storage/sqlite/engine/database.h"

namespace morvath::sqlite {

/// What an edit session has done to the rows of a database, kept in the connection's temporary
/// storage so that its size costs no memory.
///
/// For each table that the session writes, temporary tables keep copies of stored rows, and a copy
/// of the table's spatial index entries beside them. A copy records whether the row was there at
/// all:
///
/// - the session's start table holds each row as it was when the session began, for the changes of
///   the session, keyed by the row's id alone, so that a row copied once costs nothing more;
/// - where the file keeps a write-ahead log, it can be read as last committed beside the session's
///   writes, which is as the session found it: a batch of rows that follow each other, none of
///   them noted before and all of them as they were then, is noted as one run of ids in the
///   session's runs table, and their rows are copied from the file only when they are asked for;
/// - the operations' table holds, keyed by operation, side and id, each row as it was before
///   operation N (side 0), which an undo puts back, and as an undo of N found it (side 1), which a
///   redo puts back.
///
/// Only the stored table has a start table: the session's changes and its view of the rows as it
/// found them read the rows alone.
///
/// The system tables, which hold the schema, are not copied: undo and redo take the rows of the
/// user's tables back and forth, and leave the schema as the session's edits of it made it.
///
/// Operations are savepoints of the session's transaction, so that an abort takes back both the
/// rows and their copies. The journal never writes through the row writers: it copies stored bytes.
class EditJournal {
 public:
  /// The temporary tables of copies, quoted, that a connection keeps between its sessions, each
  /// empty, with the stored columns, quoted, that it has; none where they are not known. Making
  /// and dropping them costs each session far more than emptying them. `left` names those that a
  /// session may have left with rows, which the next drops: a temporary table of the caller's own
  /// is never among them.
  struct KeptTables {
    std::map<std::string, std::optional<std::string>> tables;
    std::set<std::string> left;
    /// The version of the schema as the kept tables were last checked against the stored tables:
    /// those of a table gone since, as a class deleted or renamed, are dropped.
    std::optional<int64_t> checkedAt;
    /// For each stored table that a session made copies of ahead, the tables whose copies it made,
    /// itself and its spatial index, with their columns, as read at the version of the schema
    /// `readAt`: while the version stays, they are as they were read.
    std::map<String, std::vector<std::pair<std::string, std::vector<std::string>>>> read;
    std::optional<int64_t> readAt;
  };

  /// `kept` lasts for as long as the connection does: the journal takes its tables from there,
  /// and gives back those that it leaves empty as it is discarded.
  EditJournal(Database& database, KeptTables& kept);
  EditJournal(const EditJournal&) = delete;
  ~EditJournal();

  /// Before the session's transaction begins: makes the temporary table of the marks that the
  /// session wrote what the journal keeps no copies of, or empties it.
  static HRESULT MakeMarks(Database& database);
  /// Whether a session can keep copies of the rows of a stored table of `columns` columns: a copy
  /// holds four columns more, and no table can have more than the connection allows.
  static bool CanCopyRowsOf(const Database& database, size_t columns) {
    return columns + 4 <= static_cast<size_t>(database.ColumnLimit());
  }
  /// Before the session's transaction begins: makes the temporary tables of the copies of each of
  /// `tables`, stored tables that the session may write, so that a rollback within the session
  /// takes back no change of the schema that the session made to keep them, or takes those kept
  /// that fit them. They are no part of what the session tracks until a write notes them. What an
  /// earlier session could not empty is dropped.
  HRESULT MakeTablesAhead(std::span<const String> tables);
  /// First within the session's transaction: empties the tables that an earlier session left with
  /// rows and that could not be dropped, before any step of the session opens.
  HRESULT EmptyLeftovers();

  /// As the session starts, within its transaction: whether the file as last committed can give
  /// the rows as the session found them, which it can where it keeps a write-ahead log and nothing
  /// in it writes rows behind the journal. Where it can't, every row is copied.
  HRESULT UseFileAsStart();
  /// Has the connection keep the rows that triggers and the actions of foreign keys change as the
  /// session's writes run, where the file has any, so that the journal copies them too; after
  /// the schema may have changed, it asks again.
  HRESULT FollowTriggers();

  // ---- Told by the writers, before the stored row changes or goes, and after one is made

  HRESULT NoteBefore(TextView table, int64_t id);
  /// The same for each of `ids`, in one statement, as a batch of rows is about to be written.
  HRESULT NoteBeforeEach(TextView table, std::span<const int64_t> ids);
  HRESULT NoteCreated(TextView table, int64_t id);
  /// Before a row of `table` is made: readies the copies that `NoteCreated` writes, so that a table
  /// whose rows can't be copied, as one too wide, refuses the row before storage holds it.
  HRESULT ReadyToNoteCreated(TextView table);
  /// Before a statement removes the rows whose ids `idQuery` selects.
  HRESULT NoteBeforeAll(TextView table, const std::string& idQuery);
  /// Before a class joins the session: refuses `table` where a temporary table of the name that
  /// its copies take is there and is none of the session's, as one that the caller made, naming it,
  /// so that no row of the class is taken as stored that the session could not keep.
  HRESULT CheckCopiesOf(TextView table);
  /// Whether the session has kept copies of the rows of `table`, or been asked of its changes.
  bool Tracks(TextView table) const;
  /// From now on the rows of `table` are noted for the session alone: no operation keeps copies
  /// of them, so an undo or a redo leaves them as they are, and writing them outside an operation
  /// forgets nothing that was undone. For a log that the session keeps beside its edits.
  HRESULT KeepApartFromOperations(TextView table);
  /// Before a column of the table is dropped: lets go of the view of the rows as the session found
  /// them, which names the column, since SQLite drops no column that a view names. The next reading
  /// makes it again.
  HRESULT LetGoOfStartView(TextView table);
  /// After a column of the table was added, dropped or renamed: the copies get the same columns,
  /// an added one holding the value that each row was given with it.
  HRESULT FollowColumns(TextView table);
  /// The stored tables, each by its root page, which a rename leaves as it is.
  using TableRoots = std::vector<std::pair<int64_t, String>>;
  /// Before a statement of the caller's that may rename a table.
  HRESULT ReadTableRoots(TableRoots& roots);
  /// A stored table that the session's copies followed as it was renamed, with what the journal
  /// knew of its temporary tables before, which a rollback of the rename brings back.
  struct Renamed {
    String from;
    String to;
    std::map<std::string, std::optional<std::string>> madeAhead;
    std::set<std::string> leftovers;
    std::set<std::string> madeHere;
  };
  /// After a statement of the caller's changed the schema: the copies of every table followed get
  /// its columns as they now are, as they do for a column added through the class. A table whose
  /// copies can't get them keeps its copies as they were. A table that the statement, whose use of
  /// tables is `use`, dropped took its rows with it: its copies are emptied too, and so are those
  /// of a spatial index dropped. A table renamed, found by its page among `rootsBefore`, keeps its
  /// copies under its new name, and is given in `renamed`: its owner puts it back by
  /// `TakeBackRename` as a rollback takes the rename back.
  HRESULT FollowColumnsOfEveryTable(const TableUse& use, const TableRoots& rootsBefore,
                                    std::vector<Renamed>& renamed);
  /// After the stored table `from` was renamed `to`: the copies of its rows follow it, and those of
  /// its spatial index, which keeps its name, are let go of, as rows of a table dropped are.
  /// S_FALSE when the session holds nothing of the table; where the copies can't take the new name,
  /// the operations kept so far are forgotten, as none of them could be undone whole any more.
  HRESULT FollowRename(TextView from, TextView to, Renamed& renamed);
  /// After a rollback that took back the rename, and so the temporary tables' own.
  void TakeBackRename(const Renamed& renamed);
  /// After a column of the table was rebuilt with another type, length or nullability. The kept
  /// operations whose undo or redo would put back a row where `unfit`, a condition on the copied
  /// columns, holds are forgotten, with those that can only be undone or redone after them: no
  /// copy is made to fit, and none is written where it no longer fits.
  HRESULT ForgetUnfitOperations(TextView table, const std::string& unfit);

  // ---- Operations

  bool InOperation() const { return current_ > 0; }
  bool HasUndos() const { return !done_.empty(); }
  bool HasRedos() const { return !undone_.empty(); }
  /// Whether operations are kept for undo. Turning it off forgets those kept so far; turning it on
  /// or off within an operation leaves that operation without undo.
  bool UndoRedoEnabled() const { return undoRedo_; }
  HRESULT SetUndoRedo(bool enabled);

  /// Forgets the operations undone, since a new one takes their place.
  HRESULT StartOperation();
  HRESULT StopOperation();
  HRESULT AbortOperation();
  /// A step of the session's transaction, within an operation or outside one: taking it back
  /// brings back the operations undone that a write within it made the journal forget, and the
  /// operations, undos and redos as it found them if an operation was started, stopped, aborted,
  /// undone or redone within it, or undo turned on or off, and makes the temporary tables again
  /// that went with it.
  void OpenStep();
  void KeepStep();
  void TakeBackStep();
  /// Before the next step opens: makes again the temporary tables of the tables first written
  /// within a step taken back, which took them with it, so that a refusal of that next step's
  /// write takes back no change of the schema, and leaves the tables and their statements as
  /// they are.
  void MakeTablesTakenBack();
  /// Forgets the open steps, whose savepoints a failure took with the transaction.
  void ForgetSteps() { steps_.clear(); }
  /// After any rollback, to a savepoint or of the whole transaction: the temporary tables made
  /// since are gone with it, so where it may have taken back a change of the schema each table's
  /// are made again, and its statements prepared again, before it is next noted. Runs no
  /// statement, since a rollback may come as one fails.
  void NoteRollback();
  /// Whether the open operation began before the latest step: its end would end the step too.
  bool OperationOutlastsStep() const {
    return current_ > 0 && !steps_.empty() && steps_.back().operation == current_;
  }
  /// Whether the open operation began within the latest step, whose end would end it too.
  bool OperationBegunInStep() const {
    return current_ > 0 && !steps_.empty() && steps_.back().operation != current_;
  }

  /// Counts the writes outside any operation that made the journal forget operations undone.
  /// Taken before a write, it tells `NoteRefused` and `NoteTakenBack` what that write forgot, and
  /// so keeps them from giving back what an earlier write forgot, which stood.
  uint64_t ForgettingWrites() const { return forgettingWrites_; }
  /// Right after a write of rows in one statement that was noted last and then failed or found
  /// nothing to write, outside any operation, given `ForgettingWrites` as it was before the write:
  /// when nothing written since it was noted stands, storage refused it whole or it wrote nothing,
  /// and the operations undone that noting it forgot can still be redone.
  void NoteRefused(uint64_t before);
  /// Right after such a write succeeded: what it changed stands, and so what noting it forgot is
  /// forgotten, but where a rollback takes it back; the rows need no more watching.
  void NoteWritten(uint64_t before) {
    if (forgettingWrites_ != before) [[unlikely]]
      database_.StopWatchingRows();
  }
  /// The same, right after a write within work made whole or not at all, which failed and was
  /// rolled back: it may have changed rows before it was refused, and noted them more than once.
  void NoteTakenBack(uint64_t before);

  /// Put the rows of the last operation back as they were before it, or after it.
  HRESULT Undo();
  HRESULT Redo();

  /// The ids of `table` that the last undo or redo took away, and those it wrote; empty when
  /// neither has run since the last operation.
  HRESULT LastChanges(TextView table, std::vector<int64_t>& removed, std::vector<int64_t>& written);
  bool HasLastChanges() const { return lastOperation_ > 0; }

  /// The ids of `table` that the session, or with `withinOperation` the open operation, inserted,
  /// changed and deleted: rows written since, told apart by whether they were there at its start.
  HRESULT SessionChanges(TextView table, bool withinOperation, std::vector<int64_t>& inserted,
                         std::vector<int64_t>& updated, std::vector<int64_t>& deleted);
  /// The ids of `table`, ascending, of the rows that the session, or with `withinOperation` the
  /// open operation, inserted or changed and that are there now: those whose values a rollback of
  /// it takes back. An operation that keeps no copies of its own, undo being off, is answered for
  /// by the session.
  HRESULT WrittenIds(TextView table, bool withinOperation, std::vector<int64_t>& ids);
  /// Whether the open operation keeps copies of its own, so that `WrittenIds` can answer for it
  /// alone.
  bool KeepsOperationCopies() const { return current_ > 0 && undoRedo_ && !forgetCurrent_; }
  /// A temporary view of the table's rows as the session found them, quoted, with their ids as
  /// `_rowid_`.
  HRESULT SessionStartView(TextView table, std::string& view);
  /// After a statement of the caller's own changed rows or the schema: the journal keeps no copies
  /// of what it wrote, but stopping without saving takes it back. Outside any operation it forgets
  /// the operations undone, as a change of the session's own does, since a redo would overwrite
  /// what the statement wrote.
  HRESULT NoteWriteBeside();
  /// Reads the version of the file's schema as the session starts, against which `HasChanges`
  /// finds a change of a table that no row of the system tables shows.
  HRESULT ReadSchemaAtStart();
  /// Whether the session has written any row that is still written, or anything it keeps no
  /// copies of: the schema, in the system tables or in the tables themselves, and the writes of
  /// `NoteWriteBeside`.
  HRESULT HasChanges(bool& changed);

  /// The highest id that each table has given out, by the table's name: as its sequence holds it,
  /// or as this connection gave it since its last commit, whichever is higher.
  using GivenIds = std::vector<std::pair<std::string, int64_t>>;
  static HRESULT ReadGivenIds(Database& database, GivenIds& given);
  /// After a rollback of the session, of an operation or of a transaction: no id is given out
  /// again, as no row's id ever is, so that an object of a row taken back can't be stored over a
  /// new row that has its id. Where the sequences can't be raised now, as on a full disk, the
  /// connection keeps the ids until they can (`Database::KeepUnraisedIds`).
  static void KeepGivenIds(Database& database, const GivenIds& given);
  /// Raises the sequences of the tables whose sequence holds less than the id given, within
  /// whatever is open.
  static HRESULT RaiseLoweredIds(Database& database, const GivenIds& given);
  /// Raises the sequence of each table whose highest id given out is below the one given, with no
  /// transaction of its own: each statement keeps its own effects whole.
  static HRESULT RaiseGivenIds(Database& database, const GivenIds& given);

  /// After the session's transaction has ended, committed when `saved`: empties the temporary
  /// tables of copies and gives them back to the connection's kept tables, but those that a
  /// rollback leaves as an earlier session did.
  void Discard(bool saved);

 private:
  /// The statements that note rows in one temporary table of copies. Those of the start table
  /// take the same parameters and leave the operation and the side unread.
  struct Notes {
    Statement copy;      ///< (operation, side, id): copies a row or notes its absence
    Statement copyEach;  ///< (operation, side, JSON array of ids): the same for each
    Statement copyRun;   ///< (operation, side, first id, last id): copies the rows of those ids
    Statement created;   ///< (operation, side, id): notes a row that did not exist
  };
  /// A stored table and the temporary tables of its copies.
  struct Copied {
    std::string table;    ///< the stored table's name
    std::string name;     ///< quoted, in the main database
    std::string copies;   ///< of the operations, quoted, in the temporary database
    std::string start;    ///< of the session's start, the same; empty for a spatial index
    std::string runs;     ///< of the session's start, the runs of ids whose rows the file holds
    std::string columns;  ///< the stored columns, quoted, in their order
    std::string ofRow;    ///< the same, each of the row "t"
    size_t columnCount = 0;
    bool withRowId = false;
    /// Whether the start table keeps columns of its own, other than `columns`, for the rows that
    /// the session copied into it before.
    bool startApart = false;
    /// Whether the file as the session found it has the table with the same columns, so that its
    /// rows may be read from there; asked for when a run is first to be noted.
    std::optional<bool> columnsAsFound;
    Notes operations;
    Notes atStart;       ///< into the start table
    Statement countRun;  ///< (first id, last id): how many rows have those ids
    Statement noted;     ///< (first id, last id): whether the start notes any of those ids
    Statement addRun;    ///< (first id, last id)
    /// (operation, side, id, present, the row's values): copies a row as it is given; prepared
    /// as the first is, into the operations' copies and into the start table.
    Statement copyGiven;
    Statement copyGivenAtStart;
  };
  /// The tables that one table of the user's keeps in step with its rows.
  struct Track {
    std::vector<Copied> tables;
    bool ready = false;
    bool holdsSchema = false;  ///< a system table, of which no copies are kept
    bool apartFromOperations = false;
    /// `prepares_` as the tables were last made and their statements prepared.
    uint64_t preparedAt = 0;
  };

  HRESULT TrackOf(TextView table, Track*& track);
  /// Copies the rows that triggers and the actions of foreign keys changed as a statement ran,
  /// as they were before it, where a writer's note would have copied them.
  void NoteTriggeredRows();
  HRESULT CopyTriggeredRows();
  /// Copies one such row into the copies of `operation`, or into the start table.
  HRESULT CopyGiven(Copied& copied, int64_t operation, const RowWatch::TriggeredRow& row);
  /// The open operation can no longer be undone: it is forgotten as it stops.
  void GiveUpUndoOfCurrent();
  /// The same, for a write of the table's rows, which may be a change of the schema.
  HRESULT TrackOfWrite(TextView table, Track*& track);
  /// Empties the copies of the spatial index of `table`, and with `withStored` those of the table
  /// itself, after the caller dropped it.
  HRESULT EmptyCopiesOf(TextView table, bool withStored);
  /// Whether `ids`, ascending and following each other, are all ids of rows of `copied`.
  HRESULT AllThere(Copied& copied, std::span<const int64_t> ids, bool& there);
  /// Notes the ids from `first` to `last`, all of rows as they were at the start, as a run, unless
  /// one of them is noted already; `noted` tells whether it did.
  HRESULT NoteRun(Copied& copied, int64_t first, int64_t last, bool& noted);
  /// The ids of the runs, split by whether a row has each now.
  HRESULT RunChanges(const Copied& copied, std::vector<int64_t>& updated,
                     std::vector<int64_t>& deleted);
  /// Copies the rows of the runs of the table `name` from the file into its start table, by the
  /// start table's `columns`, quoted, and the same of the row "t", and forgets the runs.
  HRESULT CopyRuns(const std::string& name, const std::string& columns, const std::string& ofRow);
  /// A connection that reads the file as last committed, opened at the first call.
  HRESULT FileAsFound(Database*& found);
  /// Whether a batch of `table` that is all there may be noted as a run.
  HRESULT MayNoteRuns(TextView table, Copied& copied, bool& may);
  /// Runs the statement `note` of each copied table of `table` for each kept operation, bound to
  /// the operation and the side before it, and by `bind` from its third parameter on.
  template <class Bind>
  HRESULT NoteWith(TextView table, Statement Notes::*note, Bind bind);
  /// The statements that note the copies of `operation`; null where the operation keeps none of
  /// the table.
  static Notes* NotesOf(Copied& copied, int64_t operation);
  /// The stored table among those of `track`; null when it is gone.
  static Copied* StoredOf(Track& track);
  HRESULT Prepare(Track& track, TextView table);
  /// Makes the temporary tables of the copies of the stored table `name`, whose columns, quoted,
  /// are `columns`, ahead, and its start and runs tables with `withRowId` and `withRuns`.
  HRESULT MakeAhead(const std::string& name, const std::vector<std::string>& columns,
                    bool withRowId, bool withRuns);
  /// Drops the tables of copies that an earlier session left with rows.
  HRESULT DropLeftovers();
  /// Drops the kept tables of copies whose stored table is gone, with the schema at `schema`.
  HRESULT DropKeptOfTablesGone(int64_t schema);
  /// Whether the temporary table `table`, quoted, was made ahead for the stored `columns`.
  bool MadeAhead(const std::string& table, const std::string& columns) const;
  /// The session takes the kept table `table`, quoted, as one made ahead, when there is one.
  void TakeKept(const std::string& table);
  /// Whether the temporary table `table`, quoted, is one that holds no row that the session did not
  /// write: made ahead, emptied as the session began, or made by it.
  bool Known(const std::string& table) const {
    return madeAhead_.contains(table) || leftovers_.contains(table) || madeHere_.contains(table);
  }
  HRESULT AddCopied(Track& track, const std::string& name, bool withRowId);
  /// Settles the columns of the temporary table `name`, which `make` makes for columns, and whose
  /// first `keyColumns` are its own, for copies of the stored `columns`: it is made when it is not
  /// there, and fitted to them when it holds none of the session's rows and has others. One
  /// holding rows that the session copied before, with `ownRows`, keeps its columns, which
  /// `columns` then becomes. A table there that the session does not know of is refused.
  HRESULT FitCopies(const std::string& name,
                    std::string (*make)(const std::string&, const std::string&), size_t keyColumns,
                    bool ownRows, std::vector<std::string>& columns);
  /// Prepares the notes into `copies`, a table of copies of `copied`: keyed by operation, side and
  /// id when `byOperation`, else by id alone.
  HRESULT PrepareNotes(const std::string& copies, const Copied& copied, bool byOperation,
                       Notes& notes);
  /// Makes the runs table `bareRuns` of `copied` and prepares its statements.
  HRESULT PrepareRuns(const std::string& bareRuns, Copied& copied);
  /// Outside any operation: forgets the operations undone, which a redo would write over the
  /// change made.
  HRESULT ForgetUndoneOutsideOperations();
  /// The same, once the change about to be made has been noted: their copies stay until the next
  /// note or step of the undo history, so that `NoteRefused` can keep them. A note within work
  /// made whole or not at all keeps them too, since the work's rollback would take the write back
  /// with that note: they are let go of at the first note after the outermost such work ended.
  HRESULT ForgetUndoneBeforeWrite();
  /// Lets go for good of the copies of what the last write forgot, and again of those that a
  /// rollback since brought back.
  HRESULT SettleForgotten();
  /// Whether the operation is open, or kept to be undone, redone or given back.
  bool IsKept(int64_t operation) const;
  /// Makes what the last write forgot the operations undone again, unless others were undone since
  /// or it was forgotten before `ForgettingWrites` was `before`.
  void GiveBackForgotten(uint64_t before);
  /// Marks that the session wrote what it keeps no copies of, and learns again after a rollback
  /// whether the mark stands.
  HRESULT NoteWrittenBeside();
  HRESULT ReadWrittenBeside();
  /// Runs `note` for operation 0, and for the open operation while undo is kept, unless the rows of
  /// `track` are apart from operations.
  template <class Note>
  HRESULT ForEachKeptOperation(const Track& track, Note note);
  /// Puts back the rows of the operation as they were on `side` of it, with no trigger firing, nor
  /// the action of a foreign key; a restore that no key could follow is refused.
  HRESULT Restore(int64_t operation, int side);
  /// Puts back the rows of the operation, whose keys are at stake, so that the keys, and what the
  /// transaction counts against them, come out as if they had been on.
  HRESULT RestoreCheckingKeys(const KeysAtStake& stake, int64_t operation, int side);
  /// Makes SQLite's count of the rows that break a deferred key `broken` more, then `mended` less.
  HRESULT CountBrokenKeys(int64_t broken, int64_t mended);
  /// The tables that the operation has rows of on `side`, with a query of their ids.
  HRESULT TablesOfOperation(int64_t operation, int side, std::vector<KeysAtStake::Written>& tables);
  HRESULT RestoreRows(int64_t operation, int side);
  /// Keeps the rows of the operation as they stand now as its copies after it.
  HRESULT KeepRowsAfter(const Copied& copied, int64_t operation);
  /// Inserts the rows that the operation's copies on `side` hold.
  HRESULT InsertRowsOf(const Copied& copied, int64_t operation, int side);
  /// Restores the last operation of `from` to its `side`, and moves it to the end of `to`.
  HRESULT MoveLastOperation(std::vector<int64_t>& from, std::vector<int64_t>& to, int side);
  HRESULT RunOnEach(const std::string& sql);
  HRESULT ForgetOperations(const std::vector<int64_t>& operations);

  Database& database_;
  KeptTables& kept_;
  std::map<String, Track> tracks_;
  /// The temporary tables made or taken before the session's transaction, or taken from those kept
  /// within it, quoted, with the stored columns, quoted, that they have; none once the session
  /// may have changed them.
  std::map<std::string, std::optional<std::string>> madeAhead_;
  /// The temporary tables that an earlier session left with rows and that could not be dropped,
  /// quoted, emptied as the session began: a rollback of the session brings their rows back.
  std::set<std::string> leftovers_;
  /// The temporary tables that the session made within its transaction, quoted.
  std::set<std::string> madeHere_;
  /// Whether the file as last committed gives the rows as the session found them.
  bool fileIsStart_ = false;
  std::unique_ptr<Database> found_;  ///< reads the file so; null until it is needed
  /// The tables whose rows as the session found them have been read: they are copied from then on,
  /// so that a view of them reads copies alone.
  std::set<String> readAsFound_;
  /// Whether each row that the session has not noted is as the file has it: a write of the
  /// caller's own statements, or a table rebuilt, ends it for the rest of the session.
  bool unnotedAsAtStart_ = false;
  int64_t lastIssued_ = 0;
  int64_t current_ = 0;          ///< the open operation; 0 when none is
  std::vector<int64_t> done_;    ///< the next undo takes the last
  std::vector<int64_t> undone_;  ///< the next redo takes the last
  /// The operations undone that the last write outside any operation forgot as it was noted, which
  /// still have their copies, and which of the forgetting writes it was. The connection watches
  /// the rows meanwhile.
  struct Forgotten {
    std::vector<int64_t> operations;
    uint64_t write = 0;
  } forgotten_;
  uint64_t forgettingWrites_ = 0;
  /// The operations whose copies `SettleForgotten` let go of while a savepoint was open, until it
  /// runs with none open; and whether a rollback since may have brought their copies back.
  std::vector<int64_t> settledWithinWork_;
  bool settledMayBeBack_ = false;
  /// The open operation can't be undone, and is forgotten when it stops.
  bool forgetCurrent_ = false;
  /// The undos and redos as the open operation found them, once it forgot some: an abort of the
  /// operation brings their copies back, and so them.
  struct Kept {
    std::vector<int64_t> done;
    std::vector<int64_t> undone;
  };
  std::optional<Kept> keptAtStart_;
  bool undoRedo_ = true;
  /// Whether the session has written what it keeps no copies of, as its mark in the temporary
  /// storage tells; unknown after a rollback, which may have taken the mark back.
  std::optional<bool> writtenBeside_ = false;
  /// What the operations and undos are at a moment, and whether undo is kept; the redos are kept by
  /// each step as it begins, since a write forgets them.
  struct Operations {
    int64_t current = 0;
    std::vector<int64_t> done;
    bool undoRedo = true;
    bool forgetCurrent = false;
    std::optional<Kept> keptAtStart;
    int64_t lastOperation = 0;
    int lastSide = 0;
  };
  /// What each open step found, the latest last. The operations are copied only once one of them
  /// changes within the step.
  struct StepStart {
    std::vector<int64_t> undone;
    int64_t operation = 0;
    std::optional<Operations> operations;
    uint64_t prepares = 0;  ///< `prepares_` as it opened
  };
  std::vector<StepStart> steps_;
  /// Counts the preparations of tables, which `Track::preparedAt` and `StepStart::prepares` note.
  uint64_t prepares_ = 0;
  /// The tables whose temporary tables a step taken back took with it, to be made again.
  std::vector<String> takenBack_;
  /// Before the operations change: each open step that has not yet copied them does.
  void KeepOperationsForSteps();
  /// The schema's version as the session started; an abort or a rollback brings it back.
  int64_t schemaAtStart_ = 0;
  /// The operation that the last undo or redo restored, and the side it put back.
  int64_t lastOperation_ = 0;
  int lastSide_ = 0;
};

/// Runs `work`, a write of rows, so that all of its writes happen or none does, as `Atomically`
/// does. When it fails, the rollback took back what it wrote, and the operations undone that its
/// notes made the session's journal forget can be redone again.
template <class Work>
HRESULT WriteAtomically(Database& database, Work work) {
  EditJournal* journal = database.Journal();
  const uint64_t forgetting = journal ? journal->ForgettingWrites() : 0;
  const HRESULT written = database.Atomically(work);
  if (journal) {
    if (FAILED(written)) {
      journal->NoteTakenBack(forgetting);
    } else {
      journal->NoteWritten(forgetting);
    }
  }
  return written;
}

}  // namespace morvath::sqlite
