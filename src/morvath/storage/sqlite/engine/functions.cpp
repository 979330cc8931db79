#include "morvath/storage/sqlite/engine/functions.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <span>
#include <string>

#include "morvath/platform/framework/text/string.h"
#include "morvath/platform/sqlite/functions.h"
#include "morvath/storage/sqlite/engine/stored_dates.h"

namespace morvath::sqlite {
namespace {

using Arguments = FunctionArguments;

std::string_view TextArgument(StoredValue argument) { return argument.Text(); }

void Give(FunctionResult& call, const std::string& text) { call.SetText(text); }

void Upper(FunctionResult& call, Arguments arguments) {
  Give(call, ToUtf8(FromUtf8(TextArgument(arguments[0])).MakeUpper()));
}

void Lower(FunctionResult& call, Arguments arguments) {
  Give(call, ToUtf8(FromUtf8(TextArgument(arguments[0])).MakeLower()));
}

void Concat(FunctionResult& call, Arguments arguments) {
  std::string joined;
  for (size_t i = 0; i < arguments.size(); ++i) joined += TextArgument(arguments[i]);
  Give(call, joined);
}

/// Where the first text begins in the second, in characters from 1; 0 when it is not there.
void Position(FunctionResult& call, Arguments arguments) {
  const std::string_view text = TextArgument(arguments[1]);
  const size_t found = text.find(TextArgument(arguments[0]));
  if (found == text.npos) return call.SetInteger(0);
  const auto startsCharacter = [](char c) { return (c & 0xC0) != 0x80; };
  call.SetInteger(1 + std::ranges::count_if(text.substr(0, found), startsCharacter));
}

void Truncate(FunctionResult& call, Arguments arguments) {
  const double scale =
      arguments.size() > 1 ? std::pow(10.0, static_cast<int>(arguments[1].Integer())) : 1;
  call.SetReal(std::trunc(arguments[0].Real() * scale) / scale);
}

/// A calendar field of a stored date, time or timestamp with offset, as its local reading gives
/// it. SECOND has the milliseconds as its fraction; TIMEZONE_HOUR and TIMEZONE_MINUTE are the
/// signed parts of the offset, and null for a value without one.
void Extract(FunctionResult& call, Arguments arguments) {
  static constexpr std::pair<TextView, uint16_t SYSTEMTIME::*> kParts[] = {
      {u"YEAR", &SYSTEMTIME::wYear}, {u"MONTH", &SYSTEMTIME::wMonth},   {u"DAY", &SYSTEMTIME::wDay},
      {u"HOUR", &SYSTEMTIME::wHour}, {u"MINUTE", &SYSTEMTIME::wMinute},
  };
  const auto moment = ReadStoredDate(arguments[1]);
  SYSTEMTIME fields;
  if (!moment || !SplitDate(moment->date, &fields)) return;
  const String asked = FromUtf8(TextArgument(arguments[0]));
  for (const auto& [name, field] : kParts) {
    if (EqualsNoCase(name, asked)) return call.SetInteger(fields.*field);
  }
  if (EqualsNoCase(u"SECOND", asked)) {
    if (fields.wMilliseconds == 0) return call.SetInteger(fields.wSecond);
    return call.SetReal(fields.wSecond + fields.wMilliseconds / 1000.0);
  }
  const bool isHour = EqualsNoCase(u"TIMEZONE_HOUR", asked);
  if (isHour || EqualsNoCase(u"TIMEZONE_MINUTE", asked)) {
    if (!moment->hasOffset) return;
    return call.SetInteger(isHour ? moment->offsetMinutes / 60 : moment->offsetMinutes % 60);
  }
  call.SetError("no such part of a date");
}

/// Each of these functions is null when an argument is.
template <void (*Function)(FunctionResult&, Arguments)>
void Call(FunctionResult& call, Arguments arguments) {
  if (!arguments.AnyNull()) Function(call, arguments);
}

constexpr struct {
  const char* name;
  int argumentCount;
  sqlite::Function call;
} kFunctions[] = {
    {kUpperFunction, 1, Call<Upper>}, {kLowerFunction, 1, Call<Lower>},
    {"concat", -1, Call<Concat>},     {"position", 2, Call<Position>},
    {"truncate", 1, Call<Truncate>},  {"truncate", 2, Call<Truncate>},
    {"extract", 2, Call<Extract>},
};

}  // namespace

int RegisterFunctions(sqlite3* connection) {
  for (const auto& [name, argumentCount, call] : kFunctions) {
    const int code = AddFunction(connection, name, argumentCount, call);
    if (code != SQLITE_OK) return code;
  }
  return SQLITE_OK;
}

}  // namespace morvath::sqlite
