#include "morvath/storage/sqlite/engine/functions.h"

#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <new>
#include <span>
#include <string>

#include "morvath/platform/framework/text/string.h"
#include "morvath/platform/sqlite/stored_value.h"
#include "morvath/storage/sqlite/engine/stored_dates.h"

namespace morvath::sqlite {
namespace {

using Arguments = std::span<sqlite3_value*>;

std::string_view TextArgument(sqlite3_value* argument) { return StoredValue(argument).Text(); }

void Give(sqlite3_context* call, const std::string& text) {
  sqlite3_result_text64(call, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
}

void Upper(sqlite3_context* call, Arguments arguments) {
  Give(call, ToUtf8(FromUtf8(TextArgument(arguments[0])).MakeUpper()));
}

void Lower(sqlite3_context* call, Arguments arguments) {
  Give(call, ToUtf8(FromUtf8(TextArgument(arguments[0])).MakeLower()));
}

void Concat(sqlite3_context* call, Arguments arguments) {
  std::string joined;
  for (sqlite3_value* argument : arguments) joined += TextArgument(argument);
  Give(call, joined);
}

/// Where the first text begins in the second, in characters from 1; 0 when it is not there.
void Position(sqlite3_context* call, Arguments arguments) {
  const std::string_view text = TextArgument(arguments[1]);
  const size_t found = text.find(TextArgument(arguments[0]));
  if (found == text.npos) return sqlite3_result_int(call, 0);
  const auto startsCharacter = [](char c) { return (c & 0xC0) != 0x80; };
  sqlite3_result_int64(call, 1 + std::ranges::count_if(text.substr(0, found), startsCharacter));
}

void Truncate(sqlite3_context* call, Arguments arguments) {
  const double scale = arguments.size() > 1 ? std::pow(10.0, sqlite3_value_int(arguments[1])) : 1;
  sqlite3_result_double(call, std::trunc(sqlite3_value_double(arguments[0]) * scale) / scale);
}

/// A calendar field of a stored date, time or timestamp with offset, as its local reading gives
/// it. SECOND has the milliseconds as its fraction; TIMEZONE_HOUR and TIMEZONE_MINUTE are the
/// signed parts of the offset, and null for a value without one.
void Extract(sqlite3_context* call, Arguments arguments) {
  static constexpr std::pair<TextView, uint16_t SYSTEMTIME::*> kParts[] = {
      {u"YEAR", &SYSTEMTIME::wYear}, {u"MONTH", &SYSTEMTIME::wMonth},   {u"DAY", &SYSTEMTIME::wDay},
      {u"HOUR", &SYSTEMTIME::wHour}, {u"MINUTE", &SYSTEMTIME::wMinute},
  };
  const auto moment = ReadStoredDate(StoredValue(arguments[1]));
  SYSTEMTIME fields;
  if (!moment || !SplitDate(moment->date, &fields)) return;
  const String asked = FromUtf8(TextArgument(arguments[0]));
  for (const auto& [name, field] : kParts) {
    if (EqualsNoCase(name, asked)) return sqlite3_result_int(call, fields.*field);
  }
  if (EqualsNoCase(u"SECOND", asked)) {
    if (fields.wMilliseconds == 0) return sqlite3_result_int(call, fields.wSecond);
    return sqlite3_result_double(call, fields.wSecond + fields.wMilliseconds / 1000.0);
  }
  const bool isHour = EqualsNoCase(u"TIMEZONE_HOUR", asked);
  if (isHour || EqualsNoCase(u"TIMEZONE_MINUTE", asked)) {
    if (!moment->hasOffset) return;
    return sqlite3_result_int(call,
                              isHour ? moment->offsetMinutes / 60 : moment->offsetMinutes % 60);
  }
  sqlite3_result_error(call, "no such part of a date", -1);
}

/// Each of these functions is null when an argument is.
template <void (*Function)(sqlite3_context*, Arguments)>
void Call(sqlite3_context* call, int count, sqlite3_value** values) {
  const Arguments arguments(values, count);
  const auto isNull = [](sqlite3_value* value) { return StoredValue(value).IsNull(); };
  if (std::ranges::any_of(arguments, isNull)) return;
  try {
    Function(call, arguments);
  } catch (const std::bad_alloc&) {
    sqlite3_result_error_nomem(call);
  }
}

constexpr struct {
  const char* name;
  int argumentCount;
  void (*call)(sqlite3_context*, int, sqlite3_value**);
} kFunctions[] = {
    {kUpperFunction, 1, Call<Upper>}, {kLowerFunction, 1, Call<Lower>},
    {"concat", -1, Call<Concat>},     {"position", 2, Call<Position>},
    {"truncate", 1, Call<Truncate>},  {"truncate", 2, Call<Truncate>},
    {"extract", 2, Call<Extract>},
};

}  // namespace

int RegisterFunctions(sqlite3* connection) {
  // Direct only: a stored view, trigger or index that used one would be lost on other programs.
  constexpr int kFlags = SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_DIRECTONLY;
  for (const auto& [name, argumentCount, call] : kFunctions) {
    const int code = sqlite3_create_function(connection, name, argumentCount, kFlags, nullptr, call,
                                             nullptr, nullptr);
    if (code != SQLITE_OK) return code;
  }
  return SQLITE_OK;
}

}  // namespace morvath::sqlite
