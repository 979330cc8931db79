#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "morvath/platform/com/text_view.h"
#include "morvath/platform/sqlite/connection.h"
#include "morvath/storage/sqlite/engine/sql_text.h"

namespace morvath::sqlite {

class EditJournal;

/// The terms of a workspace's file: its mark, the module's functions and rewriting of statements,
/// and failures in the object model's codes, chained for `IWorkspace`.
const ConnectionTerms& WorkspaceTerms();

/// One connection to a workspace's file.
class Database : public Connection {
 public:
  Database() : Connection(WorkspaceTerms()) {}

  static HRESULT Publish(TextView draft, TextView path) {
    return Connection::Publish(WorkspaceTerms(), draft, path);
  }

  /// `failure` as it stands, unless it is SQL that SQLite could not read and the fault lies in a
  /// where clause that a caller gave `selection`. Then the error information is replaced by one
  /// that says where in that clause, as given, SQLite gave up: the statement around it, which the
  /// caller never wrote, is not mentioned.
  HRESULT PointAtGivenClause(const Selection& selection, HRESULT failure);

  /// What a statement of `AppendRowsAsText` takes: `id` as ?1, `catalogId` as ?2 and `name` as
  /// ?3, as many of them as it names. The texts must last until the call returns.
  struct RowsOf {
    int64_t id = -1;
    std::string_view catalogId;
    std::string_view name;
  };
  /// Appends every value of every row that `sql` selects to `records`, each with its kind and its
  /// length, so that two such texts are equal only when the rows are. `firstValue`, when given,
  /// makes the text that stands for the first value of each row.
  HRESULT AppendRowsAsText(std::string_view sql, const RowsOf& keys, std::string& records,
                           std::string (*firstValue)(std::string_view) = nullptr);

  /// The journal of the edit session that is open; null when none is. Not owned.
  EditJournal* Journal() const { return journal_; }
  void SetJournal(EditJournal* journal) { journal_ = journal; }

  /// Where a writer found its table's entry among the ids given in the transaction, to find it
  /// again at once while the entries stand.
  struct GivenIdPlace {
    uint64_t generation = 0;
    size_t index = 0;
  };
  /// The highest id that this connection's writers gave a row of each table, by its name, since
  /// the last commit, in a transaction or in the batch. A rollback that SQLite makes of itself, as
  /// a statement fails, takes the table's sequence back before anyone could read it: these are the
  /// ids not to give out again.
  using GivenIds = std::vector<std::pair<std::string, int64_t>>;
  const GivenIds& GivenSinceCommit() const { return givenSinceCommit_; }
  /// Notes that a row of `table` was inserted with `id`, or handed `id` to be inserted later,
  /// within a transaction or the batch.
  void NoteGivenId(TextView table, int64_t id, GivenIdPlace& place) {
    if (!InTransaction() && !InBatch()) return;
    if (place.generation != givenGeneration_ || place.index >= givenSinceCommit_.size()) {
      FindGivenIdPlace(table, place);
    }
    int64_t& highest = givenSinceCommit_[place.index].second;
    if (highest < id) highest = id;
  }
  /// Once they are committed, the table's sequence holds them.
  void ForgetGivenIds() {
    givenSinceCommit_.clear();
    ++givenGeneration_;
  }

  /// Raises the tables' sequences past the ids given, within whatever is open.
  using RaiseIds = HRESULT (*)(Database& database, const GivenIds& ids);
  /// Keeps ids given out that `raise` could not raise the tables' sequences past, as on a full disk
  /// or once the file is closed: `HighestUnraisedId` tells them to what hands out ids, and `raise`
  /// runs again before anything else is written, until it succeeds and a commit keeps what it did.
  void KeepUnraisedIds(const GivenIds& ids, RaiseIds raise);
  /// The highest of those ids of `table`; 0 when none.
  int64_t HighestUnraisedId(std::string_view table) const {
    if (unraised_.empty()) [[likely]]
      return 0;
    return HighestIn(unraised_, table);
  }
  /// Raises the sequences past them now, as the file is opened again. They stay kept when that
  /// fails, and until a commit.
  HRESULT RaiseUnraisedIds();
  /// For the listeners of commits and rollbacks: what a raise wrote is kept by a commit, and may
  /// have been taken back by a rollback.
  void AfterCommit() {
    if (!unraised_.empty() && raisedSinceRollback_) unraised_.clear();
  }
  void AfterRollback();

 private:
  void FindGivenIdPlace(TextView table, GivenIdPlace& place);
  static int64_t HighestIn(const GivenIds& ids, std::string_view table);
  void RaiseUnraisedFirst();

  EditJournal* journal_ = nullptr;
  GivenIds givenSinceCommit_;
  uint64_t givenGeneration_ = 1;
  GivenIds unraised_;
  RaiseIds raiseUnraised_ = nullptr;
  /// Whether `raiseUnraised_` succeeded since the last rollback.
  bool raisedSinceRollback_ = false;
};

}  // namespace morvath::sqlite
