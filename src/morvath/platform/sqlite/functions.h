#pragma once

// Functions and aggregates of our own, written in SQL like SQLite's. All are deterministic and
// direct only: a stored view, trigger or index that used one would be lost on other programs.
// Running out of memory fails the statement.

#include <cstddef>
#include <new>
#include <string_view>

#include "morvath/platform/sqlite/stored_value.h"

namespace morvath::sqlite {

/// The arguments of one call. They, and what they hand out, last for the call.
class FunctionArguments {
 public:
  FunctionArguments(sqlite3_value** values, int count) : values_(values), count_(count) {}

  size_t size() const { return static_cast<size_t>(count_); }
  StoredValue operator[](size_t index) const { return StoredValue(values_[index]); }
  bool AnyNull() const;

 private:
  sqlite3_value** values_;
  int count_;
};

/// Where a call puts its value. Without one, the value is null.
class FunctionResult {
 public:
  explicit FunctionResult(sqlite3_context* call) : call_(call) {}

  void SetNull() { sqlite3_result_null(call_); }
  void SetInteger(int64_t value) { sqlite3_result_int64(call_, value); }
  void SetReal(double value) { sqlite3_result_double(call_, value); }
  /// Copies the UTF-8 text.
  void SetText(std::string_view text) {
    sqlite3_result_text64(call_, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
  }
  /// Fails the statement.
  void SetError(const char* why) { sqlite3_result_error(call_, why, -1); }
  void SetOutOfMemory() { sqlite3_result_error_nomem(call_); }

  sqlite3_context* Handle() const { return call_; }

 private:
  sqlite3_context* call_;
};

using Function = void (*)(FunctionResult& result, FunctionArguments arguments);

/// Adds a function that takes `argumentCount` arguments; -1 for any number. An SQLite result code.
int AddFunction(sqlite3* connection, const char* name, int argumentCount, Function function);

/// Adds an aggregate that also serves as a window function. An SQLite result code. Each group has
/// a `State` of its own, made on its first row:
///
///     struct State {
///       /// Takes in a row, or with a `sign` of -1 takes it out again as the window moves on.
///       void Add(FunctionResult& result, FunctionArguments arguments, int sign);
///       /// Gives the value of the rows taken in; those of a new State for a group without rows.
///       void Give(FunctionResult& result) const;
///     };
template <class State>
int AddAggregate(sqlite3* connection, const char* name, int argumentCount);

// ---- The calls that SQLite makes

namespace aggregate_calls {

/// The state of one group, kept behind a pointer in SQLite's zeroed context memory.
template <class State>
State* StateOf(sqlite3_context* call, bool create) {
  auto** slot = static_cast<State**>(sqlite3_aggregate_context(call, create ? sizeof(State*) : 0));
  if (!slot) return nullptr;
  if (!*slot && create) *slot = new (std::nothrow) State();
  return *slot;
}

template <class State>
void Step(sqlite3_context* call, int count, sqlite3_value** values) {
  State* state = StateOf<State>(call, true);
  if (!state) return sqlite3_result_error_nomem(call);
  FunctionResult result(call);
  try {
    state->Add(result, FunctionArguments(values, count), 1);
  } catch (const std::bad_alloc&) {
    result.SetOutOfMemory();
  }
}

template <class State>
void Inverse(sqlite3_context* call, int count, sqlite3_value** values) {
  FunctionResult result(call);
  if (State* state = StateOf<State>(call, false)) {
    state->Add(result, FunctionArguments(values, count), -1);
  }
}

template <class State>
void Value(sqlite3_context* call) {
  FunctionResult result(call);
  if (const State* state = StateOf<State>(call, false)) return state->Give(result);
  State().Give(result);
}

template <class State>
void Final(sqlite3_context* call) {
  Value<State>(call);
  delete StateOf<State>(call, false);
}

using StepCall = void (*)(sqlite3_context*, int, sqlite3_value**);
using ValueCall = void (*)(sqlite3_context*);

int Add(sqlite3* connection, const char* name, int argumentCount, StepCall step, ValueCall final,
        ValueCall value, StepCall inverse);

}  // namespace aggregate_calls

template <class State>
int AddAggregate(sqlite3* connection, const char* name, int argumentCount) {
  using namespace aggregate_calls;
  return aggregate_calls::Add(connection, name, argumentCount, Step<State>, Final<State>,
                              Value<State>, Inverse<State>);
}

}  // namespace morvath::sqlite
