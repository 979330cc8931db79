#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace morvath::sqlite {

/// One token of SQLite's dialect, as a view into the UTF-8 text that was read.
struct Token {
  enum class Kind : uint8_t {
    kWord,        ///< a keyword, a plain name or a number
    kQuotedName,  ///< in double quotes, back quotes or brackets
    kText,        ///< in single quotes
    kSymbol,      ///< any other single character
    kUnclosed,    ///< a quotation or a comment that runs to the end
  };

  Kind kind;
  std::string_view text;

  bool Is(char symbol) const { return kind == Kind::kSymbol && text[0] == symbol; }
  /// `word` must be given in upper case.
  bool Is(std::string_view word) const;
  bool IsAnyOf(std::initializer_list<std::string_view> words) const;
  bool IsName() const;
};

using Tokens = std::vector<Token>;

/// Leaves out white space and comments.
Tokens Tokenize(std::string_view sql);
/// The first token of `sql` as `Tokenize` gives it, read alone; none when `sql` holds none.
std::optional<Token> FirstTokenOf(std::string_view sql);

/// The text from the start of `first` to the end of `last`.
inline std::string_view TextBetween(const Token& first, const Token& last) {
  return {first.text.begin(), last.text.end()};
}

/// The index after the column name, qualified or not, that starts at `first`; `first` when none
/// does.
size_t EndOfColumnName(const Tokens& tokens, size_t first);

}  // namespace morvath::sqlite
