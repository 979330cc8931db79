#pragma once

#include <cstdint>
#include <optional>

#include "morvath/model/enums/sql_syntax.h"
#include "morvath/platform/com/text_view.h"
#include "morvath/platform/framework/text/string.h"
#include "morvath/platform/framework/time/datetime_format.h"
#include "morvath/sql/return_code.h"
#include "morvath/sql/text/lexer.h"

namespace morvath {

/// A place in SQL text, which it borrows, with the token that comes next. Every `Take` and `Expect`
/// steps over what it names when that is there, and otherwise leaves the place as it is.
class SqlCursor {
 public:
  using Mark = const char16_t*;

  struct Number {
    double value;
    String text;  ///< With its minus sign.
  };
  struct Datetime {
    qeltSQLDatetimeType type;
    ParsedDate value;
    String text;
  };

  explicit SqlCursor(TextView text);

  const SqlToken& Peek() const { return next_; }
  bool AtEnd() const { return next_.kind == SqlTokenKind::kEnd; }
  /// The text after the last token that was taken.
  TextView Rest() const { return {place_, static_cast<size_t>(end_ - place_)}; }

  Mark Here() const { return place_; }
  void MoveTo(Mark mark);
  /// The text from the first token after `mark` through the last one taken.
  TextView Since(Mark mark) const;

  /// Any token. The cursor never passes an invalid one.
  SqlToken Take();
  bool TakeWord(const char16_t* word);
  /// Both words or neither.
  bool TakeWords(const char16_t* first, const char16_t* second);
  bool TakeSymbol(const char16_t* symbol);
  bool TakeIdentifier(String& name);
  bool TakeString(String& content);
  /// Steps over a "+" or a "-", and tells whether it was a minus.
  bool TakeSign();
  bool TakeInteger(int32_t& value);
  std::optional<Number> TakeNumber();
  std::optional<Datetime> TakeDatetime();

  // eSemanticError for another word or symbol, eSyntaxError for a token of another kind.
  SqlReturnCode ExpectWord(const char16_t* word);
  SqlReturnCode ExpectSymbol(const char16_t* symbol);

 private:
  void Advance() { MoveTo(afterNext_); }

  Mark place_;
  Mark end_;
  Mark afterNext_;
  SqlToken next_;
};

}  // namespace morvath
