/*
 * Registers plain functions and window aggregates with SQLite under the same flags; a plain
 * function travels as its registration's user data to one shared callback, while an aggregate's
 * callbacks are registered directly.
 */
#include "morvath/platform/sqlite/functions.h"

#include <algorithm>

namespace morvath::sqlite {
namespace {

constexpr int kFlags = SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_DIRECTONLY;

void CallFunction(sqlite3_context* call, int count, sqlite3_value** values) {
  const auto function = reinterpret_cast<Function>(sqlite3_user_data(call));
  FunctionResult result(call);
  // An exception must not unwind through SQLite's C frames, so running out of memory becomes the
  // statement's error here.
  try {
    function(result, FunctionArguments(values, count));
  } catch (const std::bad_alloc&) {
    result.SetOutOfMemory();
  }
}

}  // namespace

bool FunctionArguments::AnyNull() const {
  // A call without arguments gives an empty range, and so false.
  return std::any_of(values_, values_ + count_,
                     [](sqlite3_value* value) { return StoredValue(value).IsNull(); });
}

int AddFunction(sqlite3* connection, const char* name, int argumentCount, Function function) {
  return sqlite3_create_function(connection, name, argumentCount, kFlags,
                                 reinterpret_cast<void*>(function), CallFunction, nullptr, nullptr);
}

namespace aggregate_calls {

int Add(sqlite3* connection, const char* name, int argumentCount, StepCall step, ValueCall final,
        ValueCall value, StepCall inverse) {
  // The user data is null because the callbacks that AddAggregate passes are instantiated for
  // their State and need nothing to find it.
  return sqlite3_create_window_function(connection, name, argumentCount, kFlags, nullptr, step,
                                        final, value, inverse, nullptr);
}

}  // namespace aggregate_calls
}  // namespace morvath::sqlite
