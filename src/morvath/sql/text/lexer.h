#pragma once

// The tokens of SQL text. Each reader takes the text that remains and steps over what it read;
// after a failure the text stands where it stood.

#include <cstddef>
#include <cstdint>
#include <span>

#include "morvath/model/enums/sql_syntax.h"
#include "morvath/platform/com/text_view.h"
#include "morvath/platform/framework/text/string.h"
#include "morvath/platform/framework/time/datetime_format.h"
#include "morvath/sql/return_code.h"

namespace morvath {

enum class SqlTokenKind : int32_t {
  kInvalid = -1,  ///< No token can start here.
  kEnd = 0,       ///< The end of the text, or a semicolon: what follows that is never read.
  kSymbol = 1,
  kNumber = 2,
  kString = 3,
  kNationalString = 4,
  kIdentifier = 5,
  kQuotedIdentifier = 6,
  kBackQuotedIdentifier = 7,
  kKeyword = 8,
};

/// A token. It borrows from the text it was read from.
struct SqlToken {
  SqlTokenKind kind = SqlTokenKind::kEnd;
  /// As written, without the quotes around it.
  TextView spelling;

  /// The spelling, with the doubled quotes of a string or of a double-quoted name reduced to one.
  String Text() const;

  /// A keyword or an unquoted identifier.
  bool IsWord() const {
    return kind == SqlTokenKind::kKeyword || kind == SqlTokenKind::kIdentifier;
  }
  bool IsWord(TextView word) const { return IsWord() && EqualsNoCase(spelling, word); }
  bool IsSymbol(TextView symbol) const {
    return kind == SqlTokenKind::kSymbol && spelling.compare(symbol) == 0;
  }
  bool IsString() const {
    return kind == SqlTokenKind::kString || kind == SqlTokenKind::kNationalString;
  }
  bool IsIdentifier() const { return kind == SqlTokenKind::kIdentifier || Quote() != 0; }
  /// The character that encloses a quoted identifier; 0 for any other token.
  char16_t Quote() const {
    if (kind == SqlTokenKind::kQuotedIdentifier) return u'"';
    return kind == SqlTokenKind::kBackQuotedIdentifier ? u'`' : u'\0';
  }
};

namespace SqlLex {

inline constexpr size_t kMaxTokenLength = 32767;

/// The reserved words, in ascending order. The parser knows every other word by its text.
std::span<const TextView> Keywords();
SqlTokenKind KeywordOrIdentifier(TextView word);
bool TerminatesKeywordOrIdentifier(char16_t character);

/// The text from its first character that is neither white space nor a control.
TextView SkipBlanks(TextView text);

/// False, with an invalid token, when the text doesn't start with one.
bool GetToken(TextView& text, SqlToken& token);

// The typed readers give eSyntaxError for a token of another kind, and eSemanticError for one of
// the right kind that is not the expected one.

/// Any symbol will do when none is expected.
SqlReturnCode GetSymbol(TextView& text, String& symbol, TextView expected = {});
/// An expected word may be an identifier too. Otherwise it must be a keyword.
SqlReturnCode GetKeyword(TextView& text, String& word, TextView expected = {});
SqlReturnCode GetIdentifier(TextView& text, String& name, bool& quoted);
SqlReturnCode GetIdentifierBackTick(TextView& text, String& name, bool& quoted, bool& backTick);
SqlReturnCode GetString(TextView& text, String& content, bool& national);
/// An optional sign and digits, of a magnitude up to 2,147,483,647.
SqlReturnCode GetInteger(TextView& text, int32_t& value);
/// An optional sign and a number within the range of a double.
SqlReturnCode GetNumber(TextView& text, double& value);
/// DATE, TIME or TIMESTAMP, and a string that reads as a date.
SqlReturnCode GetDatetime(TextView& text, ParsedDate& date, qeltSQLDatetimeType& type);

}  // namespace SqlLex

}  // namespace morvath
