#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "morvath/platform/com/error_info.h"
#include "morvath/platform/framework/text/case_folding.h"
#include "morvath/platform/sqlite/connection.h"

namespace morvath::sqlite {

/// Told by a reader that its rows left are to be fetched again by their ids, and asked before each
/// fetch: whoever reads the rows may know that the statement that fetches them no longer reads the
/// table that they came from.
class FetchGuard {
 public:
  /// The reader is noting the ids of the rows left.
  virtual void NotingIds() = 0;
  /// S_OK while the rows may be fetched by their ids; a failure ends the rows left with it.
  virtual HRESULT MayFetch() = 0;

 protected:
  ~FetchGuard() = default;
};

/// The rows of one query, each visited once whatever is written meanwhile.
///
/// It reads straight from the query until a write threatens that. It then notes what is left: the
/// rows' ids when they can be fetched again, in which case they come with their latest values and
/// deleted ones are passed over; otherwise the values themselves.
class ResultReader final : private OpenReader {
 public:
  explicit ResultReader(Connection& database) : database_(database) {}
  ResultReader(const ResultReader&) = delete;
  ~ResultReader() { database_.RemoveReader(*this); }

  /// The text of a statement that gives a row's columns for its id, shared by the readers of one
  /// plan of queries.
  using FetchText = std::shared_ptr<const std::string>;

  /// Runs the query up to its first row. With a `fetchById`, the query's column `idColumn`, or its
  /// last when that is -1, is the row's id, and that statement gives all of a row's columns for the
  /// id that is its parameter.
  HRESULT Open(Statement query, FetchText fetchById = nullptr, int idColumn = -1);

  /// Keeps the statement of the query, reset, once the query ends, for `TakeEndedQuery`, where it
  /// would otherwise go back to the connection's cache: for an owner that runs it again and again.
  void KeepEndedQuery() { keepsEndedQuery_ = true; }
  /// The statement of the query that has ended, when it was to be kept; empty otherwise.
  Statement TakeEndedQuery() { return std::move(ended_); }
  /// Lets go of the rows left, and of the query, as the reader's end would, so that `Open` may run
  /// another as if the reader were new. A query that was to be kept waits for `TakeEndedQuery`.
  void Abandon();

  /// The id of a row that `Next` handed out, read from the column that `Open` was told of.
  int64_t IdOf(StoredRow row) const {
    return (idColumn_ < 0 ? row.back() : row[idColumn_]).Integer();
  }

  /// The first row, before `Next` has been called; empty when there is none.
  StoredRow Peek() { return rowWaiting_ ? ViewOf(query_) : StoredRow(); }

  /// Hands the next row to `read`, which returns an HRESULT and must not write. S_FALSE at the end.
  template <class Read>
  [[gnu::always_inline]] HRESULT Next(Read read) {
    if (const HRESULT result = Advance(); result != S_OK) return result;
    const HRESULT result = read(StoredRow(row_));
    if (fetch_) fetch_.Reset();
    return FAILED(result) ? result : S_OK;
  }

  void Detach() override;
  /// Has `guard`, which outlives the reader, told and asked of the fetches by id.
  void GuardFetches(FetchGuard* guard) { guard_ = guard; }

  /// Whether it is known that no row is left.
  bool IsExhausted() const { return !query_ && ids_.Empty() && values_.Empty(); }
  /// Whether the rows still come straight from the query.
  bool IsReading() const { return static_cast<bool>(query_); }
  /// Steps the query past the row handed out last, unless it stands on a row already, so that
  /// whether rows are left is known without noting them. A failure waits, with its description,
  /// for the `Next` that would have met it.
  void StepAhead();
  /// Tells that the query running gives one row at most, as one that names a row of a table by its
  /// key does: once the row is handed out, `StepAhead` ends the query without a step to find that
  /// none follows.
  void GivesOneRowAtMost() { oneRowAtMost_ = true; }
  /// Whether the query is one select with none inside it: it then reads its rows in one pass, and a
  /// write of a row that it has passed, which keeps the row's place in every index, cannot change
  /// which rows it has yet to hand out.
  bool ReadsInOnePass() {
    return query_ && (readsInOnePass_ ? *readsInOnePass_ : SettleReadsInOnePass());
  }

  /// Runs `work`, which returns an HRESULT, with the query running on across the statements that
  /// write one table and nothing else: the one whose name gives `tableKey` by `HashNoCase`. The
  /// caller answers for them writing only rows that the query has passed, leaving their places in
  /// every index as they were. Once such a write has been made, the transaction's end detaches the
  /// reader: the rows left are then read again, since others may write them.
  template <class Work>
  HRESULT ReadingAcross(uint64_t tableKey, Work work) {
    outlastedTable_ = tableKey;
    const HRESULT result = work();
    outlastedTable_.reset();
    return result;
  }

 private:
  bool SettleReadsInOnePass();

  struct FreeValue {
    void operator()(sqlite3_value* value) const { sqlite3_value_free(value); }
  };
  using OwnedRow = std::vector<std::unique_ptr<sqlite3_value, FreeValue>>;
  /// What is left to hand out, in order. Unlike a deque it allocates nothing until an item comes,
  /// which most readers never have.
  template <class Item>
  class Queue {
   public:
    bool Empty() const { return head_ == items_.size(); }
    Item& Front() { return items_[head_]; }
    void Clear() {
      items_.clear();
      head_ = 0;
    }
    void Push(Item item) { items_.push_back(std::move(item)); }
    void Pop() {
      if (++head_ < items_.size()) return;
      items_.clear();
      head_ = 0;
    }

   private:
    std::vector<Item> items_;
    size_t head_ = 0;
  };

  void AfterTransaction() override;
  /// Moves to the next row. A row of the query that it steps to takes the short way, inline in the
  /// read of every row.
  HRESULT Advance() {
    if (!query_ || rowWaiting_) return AdvanceOtherwise();
    if (StepQuery() != S_OK) return ending_;
    query_.ViewColumns(row_);
    return S_OK;
  }
  /// The rest of `Advance`: the row that the query stands on already, or the rows that were noted.
  HRESULT AdvanceOtherwise();
  HRESULT AdvanceById();
  HRESULT StepQuery() {
    const HRESULT result = query_.StepInline();
    if (result != S_OK) EndQuery(result);
    return result;
  }
  /// Ends the run of the query with `ending`: the end of its rows or a failure.
  [[gnu::noinline]] void EndQuery(HRESULT ending);
  /// Gives the statement of the query that has ended back to the connection, or keeps it.
  void LetGoOfQuery();
  HRESULT KeepRow();
  StoredRow ViewOf(const Statement& statement);

  Connection& database_;
  Statement query_;
  /// The query stands on a row that has not been handed out.
  bool rowWaiting_ = false;
  std::vector<StoredValue> row_;
  /// What comes after the rows that were noted: the end, or the failure that cut them short.
  HRESULT ending_ = S_FALSE;
  /// The description of that failure when a write cut the rows short, kept until they are read.
  IErrorInfoPtr endingDescription_;

  /// Null, or a text that is not empty.
  FetchText fetchById_;
  int idColumn_ = -1;
  FetchGuard* guard_ = nullptr;
  Statement fetch_;
  Queue<int64_t> ids_;

  Queue<OwnedRow> values_;
  OwnedRow current_;

  std::optional<bool> readsInOnePass_;
  bool oneRowAtMost_ = false;
  bool keepsEndedQuery_ = false;
  Statement ended_;
};

}  // namespace morvath::sqlite
