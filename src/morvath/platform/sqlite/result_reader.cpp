#include "morvath/platform/sqlite/result_reader.h"

#include <algorithm>
#include <utility>

#include "morvath/platform/sqlite/sql_tokens.h"

namespace morvath::sqlite {

HRESULT ResultReader::Open(Statement query, FetchText fetchById, int idColumn) {
  // A query that failed to start may be followed by another.
  ending_ = S_FALSE;
  readsInOnePass_.reset();
  oneRowAtMost_ = false;
  query_ = std::move(query);
  fetchById_ = fetchById && !fetchById->empty() ? std::move(fetchById) : nullptr;
  idColumn_ = idColumn;
  use_ = &query_.Use();
  database_.AddReader(*this);
  rowWaiting_ = StepQuery() == S_OK;
  // The columns are settled once the query runs, and stay for as long as it reads.
  if (rowWaiting_) row_.resize(query_.ColumnCount());
  return FAILED(ending_) ? ending_ : S_OK;
}

void ResultReader::EndQuery(HRESULT ending) {
  ending_ = ending;
  database_.RemoveReader(*this);
  LetGoOfQuery();
}

void ResultReader::LetGoOfQuery() {
  if (!query_) return;  // a step on the way to it may have ended the query already
  if (!keepsEndedQuery_) {
    query_ = {};
    return;
  }
  // Reset, so that it holds no read of the file while it waits.
  query_.Reset();
  ended_ = std::move(query_);
}

void ResultReader::Abandon() {
  database_.RemoveReader(*this);
  LetGoOfQuery();
  query_ = {};
  rowWaiting_ = false;
  ending_ = S_FALSE;
  endingDescription_ = nullptr;
  ids_.Clear();
  values_.Clear();
  current_.clear();
  outlastedTable_.reset();
  outlastedWrite_ = false;
}

StoredRow ResultReader::ViewOf(const Statement& statement) {
  const int count = statement.ColumnCount();
  row_.resize(count);
  StoredValue* const values = row_.data();
  for (int i = 0; i < count; ++i) values[i] = statement.Column(i);
  return row_;
}

HRESULT ResultReader::AdvanceOtherwise() {
  if (query_) {
    // Closing the database ends the run, and stepping then reports that.
    const bool waiting = std::exchange(rowWaiting_, false) && query_.IsRunning();
    if (!waiting && StepQuery() != S_OK) return ending_;
    query_.ViewColumns(row_);
    return S_OK;
  }
  if (values_.Empty()) return AdvanceById();

  current_ = std::move(values_.Front());
  values_.Pop();
  row_.clear();
  for (const auto& value : current_) row_.emplace_back(value.get());
  return S_OK;
}

HRESULT ResultReader::AdvanceById() {
  if (!ids_.Empty() && guard_) RETURN_IF_FAILED(guard_->MayFetch());
  while (!ids_.Empty()) {
    if (!fetch_) RETURN_IF_FAILED(database_.Prepare(*fetchById_, fetch_));
    fetch_.BindInteger(1, ids_.Front());
    const HRESULT result = fetch_.Step();
    RETURN_IF_FAILED(result);
    ids_.Pop();
    if (result == S_OK) {
      ViewOf(fetch_);
      return S_OK;
    }
  }
  if (FAILED(ending_) && endingDescription_) SetErrorInfo(0, endingDescription_);
  return ending_;
}

HRESULT ResultReader::KeepRow() {
  const int count = query_.ColumnCount();
  if (fetchById_) {
    ids_.Push(query_.Column(idColumn_ < 0 ? count - 1 : idColumn_).Integer());
    return S_OK;
  }
  OwnedRow row;
  for (int i = 0; i < count; ++i) {
    if (!row.emplace_back(sqlite3_value_dup(query_.Column(i).Handle()))) return E_OUTOFMEMORY;
  }
  values_.Push(std::move(row));
  return S_OK;
}

// A step that succeeds leaves the thread's error information as the step of `Next` would. One that
// fails leaves it as it was, and the failure waits for `Next`. So the caller's information is set
// aside only when there is some.
void ResultReader::StepAhead() {
  if (!query_ || rowWaiting_) return;
  // The one row has been handed out, and the statement still stands on it.
  if (oneRowAtMost_ && query_.IsRunning()) return EndQuery(S_FALSE);
  IErrorInfoPtr callers;
  if (HasErrorInfo()) GetErrorInfo(0, &callers);
  rowWaiting_ = StepQuery() == S_OK;
  if (FAILED(ending_)) {
    GetErrorInfo(0, &endingDescription_);
    SetErrorInfo(0, callers);
  } else if (callers) {
    SetErrorInfo(0, callers);
  }
}

bool ResultReader::SettleReadsInOnePass() {
  const Tokens tokens = Tokenize(query_.Text());
  readsInOnePass_ =
      std::ranges::count_if(tokens, [](const Token& token) { return token.Is("SELECT"); }) == 1;
  return *readsInOnePass_;
}

void ResultReader::AfterTransaction() {
  if (outlastedWrite_) Detach();
}

// The write that detaches the reader goes on whatever the reader's query met: a failure here is
// the reader's to report, with its description, once its rows are read that far. Until then the
// thread's error information stays that of the write's caller.
void ResultReader::Detach() {
  if (!query_) return;
  IErrorInfoPtr callers;
  GetErrorInfo(0, &callers);
  bool onRow = (std::exchange(rowWaiting_, false) && query_.IsRunning()) || StepQuery() == S_OK;
  if (onRow && guard_ && fetchById_) guard_->NotingIds();
  while (onRow && SUCCEEDED(ending_ = KeepRow())) onRow = StepQuery() == S_OK;
  if (FAILED(ending_)) GetErrorInfo(0, &endingDescription_);
  SetErrorInfo(0, callers);
  database_.RemoveReader(*this);
  LetGoOfQuery();
}

}  // namespace morvath::sqlite
