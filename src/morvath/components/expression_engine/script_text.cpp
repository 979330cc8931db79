/*
 * Cuts a rule script into tokens in one forward pass and draws two answers from them: a form of
 * the script that can be compiled, and the fields that it reads through one variable. For the
 * first, StatementFinder walks the tokens to learn whether the top level returns and where its
 * last statement begins, and PrepareScript then wraps the script's own text accordingly. For the
 * second, FindNamesRead looks at the tokens around each use of the variable. No syntax tree is
 * built: brackets, line breaks and neighbouring words decide. Tokens hold offsets only, so the
 * script's characters must outlive them.
 */
#include "morvath/components/expression_engine/script_text.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <unordered_map>
#include <unordered_set>

namespace morvath {
namespace {

// A template with substitutions gives one kTemplate token for each stretch of its text. The
// template `a${b}c` becomes the stretch up to and including `${`, the name b, and the stretch from
// `}` to the closing backquote, so names inside substitutions are seen like others.
enum class TokenKind { kName, kNumber, kText, kTemplate, kPattern, kPunctuator };

// Covers the characters from `begin` up to, but not including, `end`. `followsLineBreak` tells
// whether a line break lies between this token and the one before, which BeginsStatement needs
// where no semicolon ends a statement.
struct Token {
  TokenKind kind;
  size_t begin;
  size_t end;
  bool followsLineBreak;
};

bool IsLineBreak(char16_t c) { return c == u'\n' || c == u'\r' || c == 0x2028 || c == 0x2029; }
bool IsBlank(char16_t c) {
  return c == u' ' || c == u'\t' || c == u'\v' || c == u'\f' || c == 0xA0 || c == 0xFEFF;
}
bool IsNameStart(char16_t c) {
  return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'$' || c == u'_' ||
         c == u'\\' || c >= 0x80;
}
bool IsNamePart(char16_t c) { return IsNameStart(c) || (c >= u'0' && c <= u'9'); }

/// Names after which a slash begins a pattern rather than a division.
bool IsOperatorWord(TextView word) {
  // EndsExpression uses this list too: a line that ends in one of these words, `return` apart,
  // goes on in the next line.
  static constexpr std::array<TextView, 11> kWords = {u"return", u"typeof", u"case",       u"do",
                                                      u"else",   u"in",     u"instanceof", u"new",
                                                      u"delete", u"void",   u"throw"};
  return std::ranges::find(kWords, word) != kWords.end();
}

/// Words that begin a statement that is not an expression.
bool IsStatementWord(TextView word) {
  // `else`, `case` and `default` begin no statement of their own, but `else` can follow a block's
  // end, as in `if (a) { b } else { c }`, where Scan takes it for a beginning. Listing it keeps a
  // `return` from being put before it.
  static constexpr std::array<TextView, 21> kWords = {
      u"var",      u"let",    u"const",  u"if",       u"for",   u"while",    u"do",
      u"switch",   u"try",    u"return", u"throw",    u"class", u"function", u"break",
      u"continue", u"import", u"export", u"debugger", u"else",  u"case",     u"default"};
  return std::ranges::find(kWords, word) != kWords.end();
}

/// Control words whose parenthesis is followed by a block that is no function body.
bool IsControlWord(TextView word) {
  static constexpr std::array<TextView, 6> kWords = {u"if",     u"for",   u"while",
                                                     u"switch", u"catch", u"with"};
  return std::ranges::find(kWords, word) != kWords.end();
}

class Lexer {
 public:
  explicit Lexer(TextView text) : text_(text) {}

  // Comments are tested before Next is called, since Next would take their slash for a pattern or
  // a division. The position ends at the end of the text, so a Lexer gives its tokens once.
  std::vector<Token> Tokens() {
    std::vector<Token> tokens;
    bool lineBreak = false;
    while (position_ < text_.size()) {
      const char16_t c = text_[position_];
      if (IsLineBreak(c)) {
        lineBreak = true;
        ++position_;
      } else if (IsBlank(c)) {
        ++position_;
      } else if (StartsWith(u"//")) {
        while (position_ < text_.size() && !IsLineBreak(text_[position_])) ++position_;
      } else if (StartsWith(u"/*")) {
        const size_t end = text_.find(u"*/", position_ + 2);
        // A comment that is never closed runs to the end of the script.
        const size_t stop = end == TextView::npos ? text_.size() : end + 2;
        // A block comment that spans lines counts as a line break, as in the language, so the
        // tokens on its two sides may belong to different statements.
        if (text_.substr(position_, stop - position_).find_first_of(u"\r\n") != TextView::npos) {
          lineBreak = true;
        }
        position_ = stop;
      } else {
        const size_t begin = position_;
        const TokenKind kind = Next(tokens);
        tokens.push_back({kind, begin, position_, lineBreak});
        lineBreak = false;
      }
    }
    return tokens;
  }

 private:
  bool StartsWith(TextView prefix) const { return text_.substr(position_).starts_with(prefix); }

  // Takes one token and moves `position_` behind it by at least one character, which keeps the
  // loop in Tokens finite. It needs the tokens so far because the meaning of a slash depends on
  // the one before it.
  TokenKind Next(const std::vector<Token>& before) {
    const char16_t c = text_[position_];
    if (IsNameStart(c)) {
      while (position_ < text_.size() && IsNamePart(text_[position_])) ++position_;
      return TokenKind::kName;
    }
    // Letters and points are taken along, so `0x1F` and `1.5e3` are one token each. `1e-3` comes
    // out as `1e`, `-` and `3`, which still reads as one expression.
    if ((c >= u'0' && c <= u'9') ||
        (c == u'.' && position_ + 1 < text_.size() && text_[position_ + 1] >= u'0' &&
         text_[position_ + 1] <= u'9')) {
      while (position_ < text_.size() && (IsNamePart(text_[position_]) || text_[position_] == u'.'))
        ++position_;
      return TokenKind::kNumber;
    }
    if (c == u'"' || c == u'\'') {
      SkipQuoted(c);
      return TokenKind::kText;
    }
    if (c == u'`') {
      ++position_;
      SkipTemplate();
      return TokenKind::kTemplate;
    }
    // Must come before the plain braces below. In the substitution `${ {a: 1}.a }` the stack holds
    // true for `${` and false for the object: the first `}` pops the false as a punctuator, and
    // the second finds the true and goes on with the template's text.
    if (c == u'}' && !braces_.empty() && braces_.back()) {
      braces_.pop_back();
      ++position_;
      SkipTemplate();
      return TokenKind::kTemplate;
    }
    if (c == u'/' && StartsPattern(before)) {
      SkipPattern();
      return TokenKind::kPattern;
    }
    if (c == u'{') braces_.push_back(false);
    if (c == u'}' && !braces_.empty()) braces_.pop_back();
    position_ += PunctuatorLength();
    return TokenKind::kPunctuator;
  }

  void SkipQuoted(char16_t quote) {
    ++position_;
    while (position_ < text_.size() && text_[position_] != quote &&
           !IsLineBreak(text_[position_])) {
      // A backslash takes the next character with it, so the inner quote of `'it\'s'` doesn't end
      // the text.
      position_ += text_[position_] == u'\\' ? 2 : 1;
    }
    // Steps over the closing quote. After a backslash at the very end the position is already past
    // the text, and the minimum brings it back.
    position_ = std::min(position_ + 1, text_.size());
  }

  /// From inside a template to behind its end, or behind the `${` of its next substitution.
  void SkipTemplate() {
    while (position_ < text_.size()) {
      const char16_t c = text_[position_];
      if (c == u'\\') {
        position_ += 2;
      } else if (c == u'`') {
        ++position_;
        return;
      } else if (StartsWith(u"${")) {
        position_ += 2;
        braces_.push_back(true);
        return;
      } else {
        ++position_;
      }
    }
    position_ = text_.size();
  }

  // After a value such as `a`, `2` or `)` a slash divides; after `=`, `(` or `return`, or at the
  // start of the script, it begins a pattern. Mistaking one for the other would hide the brackets
  // and quotes that follow, or invent some.
  bool StartsPattern(const std::vector<Token>& before) const {
    if (before.empty()) return true;
    const Token& last = before.back();
    const TextView word = text_.substr(last.begin, last.end - last.begin);
    switch (last.kind) {
      case TokenKind::kName:
        return IsOperatorWord(word);
      case TokenKind::kPunctuator:
        return word != u")" && word != u"]" && word != u"}" && word != u"++" && word != u"--";
      default:
        return false;
    }
  }

  // A slash inside a character class or behind a backslash doesn't end the pattern: `/[/]\//g` is
  // one token, with its flags. A line break ends a pattern that isn't closed.
  void SkipPattern() {
    bool inClass = false;
    ++position_;
    while (position_ < text_.size() && !IsLineBreak(text_[position_])) {
      const char16_t c = text_[position_++];
      if (c == u'\\') {
        ++position_;
      } else if (c == u'[') {
        inClass = true;
      } else if (c == u']') {
        inClass = false;
      } else if (c == u'/' && !inClass) {
        break;
      }
    }
    while (position_ < text_.size() && IsNamePart(text_[position_])) ++position_;
    position_ = std::min(position_, text_.size());
  }

  size_t PunctuatorLength() const {
    // The first match wins, so a longer punctuator must stand before its own beginnings: with `==`
    // ahead of `===`, the latter would be cut in two. What isn't listed is taken one character at
    // a time, so `|=` gives two tokens, which changes nothing for the questions asked here.
    static constexpr std::array<TextView, 24> kLong = {
        u">>>=", u"...", u"===", u"!==", u"**=", u"<<=", u">>=", u">>>",
        u"=>",   u"==",  u"!=",  u"<=",  u">=",  u"&&",  u"||",  u"??",
        u"++",   u"--",  u"+=",  u"-=",  u"*=",  u"/=",  u"**",  u"?."};
    for (const TextView punctuator : kLong) {
      if (StartsWith(punctuator)) return punctuator.size();
    }
    return 1;
  }

  TextView text_;
  size_t position_ = 0;
  /// For each open brace, whether it ends a template substitution.
  std::vector<bool> braces_;
};

class StatementFinder {
 public:
  StatementFinder(TextView text, const std::vector<Token>& tokens) : text_(text), tokens_(tokens) {}

  /// Whether the top level returns; `lastStatement` is then the token that begins the last
  /// statement at the top level, or the number of tokens when there is none to return.
  bool Scan(size_t& lastStatement) {
    lastStatement = tokens_.size();
    struct Open {
      char16_t bracket;
      bool isFunctionBody;
      bool isBlock;
    };
    // The brackets open around the current token, innermost last. Empty means the top level, the
    // only place where statements are told apart.
    std::vector<Open> open;
    std::vector<size_t> parentheses;  // where each open parenthesis is
    bool returns = false;
    // A script in which no later beginning is found is a single statement, starting at token 0.
    size_t last = 0;
    for (size_t i = 0; i < tokens_.size(); ++i) {
      const TextView word = Text(i);
      const bool atTop = open.empty();
      if (atTop && i > 0 && BeginsStatement(i)) last = i;
      // A `return` inside an `if` block at the top level counts, since only function bodies shield
      // it: `if (a) { return 1 }` returns, `function f() { return 1 }` doesn't.
      if (word == u"return" && tokens_[i].kind == TokenKind::kName &&
          std::ranges::none_of(open, &Open::isFunctionBody)) {
        returns = true;
      }
      if (tokens_[i].kind != TokenKind::kPunctuator) continue;
      if (word == u"(" || word == u"[") {
        open.push_back({word[0], false, false});
        if (word == u"(") parentheses.push_back(i);
      } else if (word == u"{") {
        // Both flags are settled when the brace opens, from the tokens before it, and read when it
        // closes. The brace in `x = {a: 1}` gets neither, so its end isn't taken for the end of a
        // statement.
        open.push_back({u'{', IsFunctionBody(i, parentheses), IsBlockPosition(i)});
      } else if ((word == u")" || word == u"]" || word == u"}") && open.empty()) {
        // It would close the function that the script is put in; the compiler is to refuse it.
        return false;
      } else if (word == u")" || word == u"]" || word == u"}") {
        const Open closed = open.back();
        open.pop_back();
        if (word == u")" && !parentheses.empty()) {
          // Recorded before the scan reaches a `{` behind the parenthesis, where IsFunctionBody
          // looks it up.
          closing_[i] = parentheses.back();
          parentheses.pop_back();
        }
        // Only a block that closes back to the top level ends a statement there, so that in `if
        // (a) { b } c` the name `c` begins a new one without a semicolon or line break.
        if (word == u"}" && open.empty() && (closed.isBlock || closed.isFunctionBody)) {
          blockEnds_.insert(i);
        }
      }
    }
    lastStatement = last;
    // With no tokens at all, `last` is 0 and equals the size, so an empty script has no statement
    // to return.
    if (last < tokens_.size() && IsExpressionStart(last)) return returns;
    lastStatement = tokens_.size();
    return returns;
  }

 private:
  TextView Text(size_t i) const {
    return text_.substr(tokens_[i].begin, tokens_[i].end - tokens_[i].begin);
  }

  // Needs `i` to be at least 1, which Scan checks. In `a = 1`, line break, `b`, the `1` may end an
  // expression and `b` can't continue it, so `b` begins a statement; were the second line `+ b`,
  // it would belong to the first.
  bool BeginsStatement(size_t i) const {
    const TextView before = Text(i - 1);
    if (tokens_[i - 1].kind == TokenKind::kPunctuator && before == u";") return true;
    if (blockEnds_.contains(i - 1)) return true;
    return tokens_[i].followsLineBreak && EndsExpression(i - 1) && !ContinuesExpression(i);
  }

  bool EndsExpression(size_t i) const {
    const TextView word = Text(i);
    switch (tokens_[i].kind) {
      case TokenKind::kName:
        // `return` is an exception among the operator words because the language ends the
        // statement at a line break right after it.
        return !IsOperatorWord(word) || word == u"return";
      case TokenKind::kPunctuator:
        return word == u")" || word == u"]" || word == u"}" || word == u"++" || word == u"--";
      default:
        return true;
    }
  }

  bool ContinuesExpression(size_t i) const {
    if (tokens_[i].kind != TokenKind::kPunctuator) {
      const TextView word = Text(i);
      return tokens_[i].kind == TokenKind::kName && (word == u"in" || word == u"instanceof");
    }
    const TextView word = Text(i);
    // These punctuators can't carry on an expression from the line before; others, such as `(`,
    // `.` or `+`, can, so the line break doesn't end the statement.
    return word != u"{" && word != u"!" && word != u"~" && word != u"++" && word != u"--";
  }

  // Whether a `return` may be put before the token. A `{` is refused because at the start of a
  // statement it opens a block, not an object.
  bool IsExpressionStart(size_t i) const {
    const TextView word = Text(i);
    if (tokens_[i].kind == TokenKind::kName) return !IsStatementWord(word);
    if (tokens_[i].kind != TokenKind::kPunctuator) return true;
    return word == u"(" || word == u"[" || word == u"!" || word == u"-" || word == u"+" ||
           word == u"~";
  }

  bool IsBlockPosition(size_t i) const {
    if (i == 0) return true;
    const TextView before = Text(i - 1);
    if (tokens_[i - 1].kind == TokenKind::kName) {
      return before == u"else" || before == u"do" || before == u"try" || before == u"finally";
    }
    return before == u";" || before == u"}" || before == u")" || before == u"{";
  }

  // A brace after `=>` opens a body. One after `)` does so when a name that is no control word
  // stands before the matching `(`: `function (a) {` and `function f(a) {` qualify, `if (a) {`
  // doesn't.
  bool IsFunctionBody(size_t i, const std::vector<size_t>&) const {
    if (i == 0) return false;
    const TextView before = Text(i - 1);
    if (before == u"=>") return true;
    if (before != u")") return false;
    const auto opening = closing_.find(i - 1);
    // An opening parenthesis at token 0 has no word before it, and the subtraction below would
    // wrap around.
    if (opening == closing_.end() || opening->second == 0) return false;
    const size_t head = opening->second - 1;
    if (tokens_[head].kind != TokenKind::kName) return false;
    return !IsControlWord(Text(head));
  }

  TextView text_;
  const std::vector<Token>& tokens_;
  std::unordered_map<size_t, size_t> closing_;  // closing parenthesis → its opening one
  std::unordered_set<size_t> blockEnds_;
};

// Keeps the order of first appearance and compares with case, so `Name` and `name` are both kept.
// Quoted texts lose their quotes and share the list with names; a lone quote at the end of the
// script is left out.
std::vector<String> SpellingsOf(TextView text, const std::vector<Token>& tokens) {
  std::vector<String> spellings;
  std::unordered_set<std::u16string> seen;
  for (const Token& token : tokens) {
    TextView spelling = text.substr(token.begin, token.end - token.begin);
    if (token.kind == TokenKind::kText && spelling.size() >= 2) {
      spelling = spelling.substr(1, spelling.size() - 2);
    } else if (token.kind != TokenKind::kName) {
      continue;
    }
    if (seen.emplace(spelling).second) spellings.emplace_back(spelling);
  }
  return spellings;
}

TextView TextOfToken(TextView text, const Token& token) {
  return text.substr(token.begin, token.end - token.begin);
}

/// A quoted text without its quotes.
TextView Unquoted(TextView text) {
  return text.size() >= 2 ? text.substr(1, text.size() - 2) : TextView();
}

}  // namespace

// Names are listed as often as they are read, so duplicates can occur. When `passesWhole` is set,
// the names are not the full list of fields that may be read.
NamesRead FindNamesRead(TextView script, TextView variable) {
  const std::vector<Token> tokens = Lexer(script).Tokens();
  const auto is = [&](size_t i, TextView word) {
    return i < tokens.size() && TextOfToken(script, tokens[i]) == word;
  };
  // The variable is matched without regard to case, while `is` compares exactly.
  const auto isVariable = [&](size_t i) {
    return i < tokens.size() && tokens[i].kind == TokenKind::kName &&
           EqualsNoCase(TextOfToken(script, tokens[i]), variable);
  };
  // A name written with an escape is not the name as written.
  const auto hasEscape = [&](size_t i) { return Contains(TextOfToken(script, tokens[i]), u'\\'); };
  NamesRead read;
  for (size_t i = 0; i < tokens.size(); ++i) {
    // Code that the script evaluates may read any member of any variable.
    if (tokens[i].kind == TokenKind::kName && is(i, u"eval") && !(i > 0 && is(i - 1, u"."))) {
      read.passesWhole = true;
    }
    // Behind a point the same word is a member of some other object, as in `a.$feature`, and not
    // the variable.
    if (!isVariable(i) || (i > 0 && is(i - 1, u"."))) continue;
    // This test comes before the one for calls, so `f($feature.Name)` reads just `Name` and
    // doesn't hand on the variable. `$feature?.Name` has another token in this place and ends up
    // as `passesWhole`.
    if (is(i + 1, u".") && i + 2 < tokens.size() && tokens[i + 2].kind == TokenKind::kName) {
      read.names.emplace_back(TextOfToken(script, tokens[i + 2]));
      // A method of the variable, such as hasOwnProperty, may look at any of its members.
      if (is(i + 3, u"(") || hasEscape(i + 2)) read.passesWhole = true;
    } else if (is(i + 1, u"[") && i + 2 < tokens.size() && tokens[i + 2].kind == TokenKind::kText &&
               is(i + 3, u"]")) {
      read.names.emplace_back(Unquoted(TextOfToken(script, tokens[i + 2])));
      if (hasEscape(i + 2)) read.passesWhole = true;
    } else if (i >= 2 && is(i - 1, u"(") && tokens[i - 2].kind == TokenKind::kName) {
      const TextView function = TextOfToken(script, tokens[i - 2]);
      // In `DomainName($feature, 'Kind')` the quoted second argument names the field. In other
      // calls, or when that argument isn't a quoted text, the variable counts as handed on whole.
      const bool namesField = EqualsNoCase(function, u"Domain") ||
                              EqualsNoCase(function, u"DomainName") ||
                              EqualsNoCase(function, u"DomainCode");
      if (namesField && is(i + 1, u",") && i + 2 < tokens.size() &&
          tokens[i + 2].kind == TokenKind::kText) {
        read.names.emplace_back(Unquoted(TextOfToken(script, tokens[i + 2])));
      } else {
        read.passesWhole = true;
      }
    } else if (!is(i + 1, u".")) {
      // Passed on, or read by a key that the script computes: any field may be read.
      read.passesWhole = true;
    }
  }
  return read;
}

ScriptText PrepareScript(TextView script) {
  const std::vector<Token> tokens = Lexer(script).Tokens();
  ScriptText prepared;
  prepared.spellings = SpellingsOf(script, tokens);

  size_t last = tokens.size();
  const bool returns = StatementFinder(script, tokens).Scan(last);
  // Nothing to return and no `return` at the top level, as in `var x = 1`: the script is left as
  // code, and both sources are the script itself.
  if (!returns && last == tokens.size()) {
    prepared.source = script;
    prepared.plainSource = script;
    return prepared;
  }
  // The function's head stays on the first line, so that lines count as in the script.
  prepared.isFunction = true;
  prepared.plainIsCode = !returns;
  const String head = u"function () {";
  // The line break keeps the closing brace of the function out of a `//` comment on the script's
  // last line.
  prepared.plainBody = script + u"\n";
  if (last < tokens.size()) {
    const size_t at = tokens[last].begin;
    // The `return` goes on the same line as the statement's first token, as a line break between
    // them would return nothing. For `a = 1; a * 2` the body is `a = 1; return a * 2` and a line
    // break.
    prepared.body = script.substr(0, at) + u"return " + script.substr(at) + u"\n";
  } else {
    prepared.body = prepared.plainBody;
  }
  prepared.source = head + prepared.body + u"}";
  prepared.plainSource = head + prepared.plainBody + u"}";
  return prepared;
}

}  // namespace morvath
