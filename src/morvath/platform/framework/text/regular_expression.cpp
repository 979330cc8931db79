#include "morvath/platform/framework/text/regular_expression.h"

#include <boost/regex/icu.hpp>
#include <exception>
#include <vector>

namespace morvath {
namespace {

boost::regex::flag_type FlagsOf(RegularExpression::Grammar grammar, bool ignoreCase) {
  using Grammar = RegularExpression::Grammar;
  boost::regex::flag_type flags = grammar == Grammar::kEcmaScript      ? boost::regex::ECMAScript
                                  : grammar == Grammar::kPosixExtended ? boost::regex::extended
                                                                       : boost::regex::perl;
  if (ignoreCase) flags |= boost::regex::icase;
  // In the ECMAScript grammar "^" and "$" mark only the ends of the text, not of its lines.
  if (grammar == Grammar::kEcmaScript) flags |= boost::regex::no_mod_m;
  return flags;
}

const char16_t* FirstOf(TextView text) { return text.empty() ? u"" : text.data(); }

bool IsAsciiLetter(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }

/// The first construct of the pattern that the engine's ECMAScript mode takes but the grammar
/// itself does not (the engine reads that mode as its Perl grammar); empty when there is none.
/// Lookbehind, named and atomic groups, inline modifiers, comments, conditionals and recursion
/// all begin "(?" with something but ":", "=" or "!"; possessive quantifiers put "+" after a
/// quantifier; the other escapes of letters are anchors, classes and quotes of that grammar.
String BeyondEcmaScript(TextView pattern) {
  constexpr TextView kLetterEscapes = u"dDsSwWbBfnrtvcxu";
  bool inBracket = false;
  bool afterQuantifier = false;
  for (size_t i = 0; i < pattern.size(); ++i) {
    const char16_t c = pattern[i];
    if (c == u'\\') {
      if (i + 1 < pattern.size()) {
        const char16_t next = pattern[i + 1];
        if (IsAsciiLetter(next) && kLetterEscapes.find(next) == TextView::npos) {
          return u"the escape \\" + String(1, next) + u" is not part of the ECMAScript grammar";
        }
      }
      ++i;
      afterQuantifier = false;
      continue;
    }
    if (inBracket) {
      if (c == u']') inBracket = false;
      continue;
    }
    if (c == u'+' && afterQuantifier)
      return u"possessive quantifiers are not part of the ECMAScript grammar";
    afterQuantifier = false;
    switch (c) {
      case u'[':
        inBracket = true;
        // A "]" first in the set is one of its members.
        if (i + 1 < pattern.size() && pattern[i + 1] == u'^') ++i;
        if (i + 1 < pattern.size() && pattern[i + 1] == u']') ++i;
        break;
      case u'(':
        if (i + 1 < pattern.size() && pattern[i + 1] == u'?') {
          const char16_t kind = i + 2 < pattern.size() ? pattern[i + 2] : u'\0';
          if (kind != u':' && kind != u'=' && kind != u'!') {
            return u"the group \"(?" + String(kind ? 1 : 0, kind) +
                   u"\" is not part of the ECMAScript grammar";
          }
          i += 2;
        }
        break;
      case u'*':
      case u'+':
      case u'}':
        afterQuantifier = true;
        break;
      case u'?':
        // A quantifier, or the mark that makes one lazy; a "+" after either is refused.
        afterQuantifier = true;
        break;
      default:
        break;
    }
  }
  return String();
}

/// The members of a class escape of the ECMAScript grammar, as ranges to stand inside a set: digits
/// and word characters are those of ASCII, white space is the grammar's own list; empty for a
/// letter that names no class.
TextView EcmaScriptClassRanges(char16_t letter) {
  switch (letter) {
    case u'd':
      return u"0-9";
    case u'D':
      return u"\\x{0}-\\x{2F}\\x{3A}-\\x{10FFFF}";
    case u'w':
      return u"A-Za-z0-9_";
    case u'W':
      return u"\\x{0}-\\x{2F}\\x{3A}-\\x{40}\\x{5B}-\\x{5E}\\x{60}\\x{7B}-\\x{10FFFF}";
    case u's':
      return u"\\x{9}-\\x{D}\\x{20}\\x{A0}\\x{1680}\\x{2000}-\\x{200A}\\x{2028}\\x{2029}"
             u"\\x{202F}\\x{205F}\\x{3000}\\x{FEFF}";
    case u'S':
      return u"\\x{0}-\\x{8}\\x{E}-\\x{1F}\\x{21}-\\x{9F}\\x{A1}-\\x{167F}\\x{1681}-\\x{1FFF}"
             u"\\x{200B}-\\x{2027}\\x{202A}-\\x{202E}\\x{2030}-\\x{205E}\\x{2060}-\\x{2FFF}"
             u"\\x{3001}-\\x{FEFE}\\x{FF00}-\\x{10FFFF}";
    default:
      return {};
  }
}

/// The pattern in the engine's terms for what the ECMAScript grammar gives a meaning of its own,
/// where the engine reads its Unicode-aware Perl grammar: "." outside a set takes no line
/// terminator, the class escapes take the grammar's members, and word boundaries are between
/// ASCII word characters and the rest.
String InEngineTerms(TextView pattern) {
  constexpr TextView kAnyButLineTerminators = u"[^\n\r\u2028\u2029]";
  const String word = u"[" + String(EcmaScriptClassRanges(u'w')) + u"]";
  const String boundary =
      u"(?:(?<=" + word + u")(?!" + word + u")|(?<!" + word + u")(?=" + word + u"))";
  const String inside =
      u"(?:(?<=" + word + u")(?=" + word + u")|(?<!" + word + u")(?!" + word + u"))";
  String written;
  written.reserve(pattern.size());
  bool inBracket = false;
  for (size_t i = 0; i < pattern.size(); ++i) {
    const char16_t c = pattern[i];
    if (c == u'\\') {
      const char16_t next = i + 1 < pattern.size() ? pattern[i + 1] : u'\0';
      if (next) ++i;
      if (const TextView members = EcmaScriptClassRanges(next); !members.empty()) {
        written += inBracket ? String(members) : u"[" + String(members) + u"]";
      } else if (!inBracket && (next == u'b' || next == u'B')) {
        // Inside a set "\b" is a backspace.
        written += next == u'b' ? boundary : inside;
      } else {
        written += c;
        if (next) written += next;
      }
      continue;
    }
    if (inBracket) {
      // A class name, an equivalence class or a collating element ends with its own "]".
      if (c == u'[' && i + 1 < pattern.size() &&
          TextView(u":=.").find(pattern[i + 1]) != TextView::npos) {
        const size_t close = pattern.find(String(1, pattern[i + 1]) + u"]", i + 2);
        if (close != TextView::npos) {
          written += pattern.substr(i, close + 2 - i);
          i = close + 1;
          continue;
        }
      }
      if (c == u']') inBracket = false;
      written += c;
      continue;
    }
    if (c == u'.') {
      written += kAnyButLineTerminators;
      continue;
    }
    written += c;
    if (c == u'[') {
      inBracket = true;
      // A "]" first in the set is one of its members, as the compatibility check reads it.
      if (i + 1 < pattern.size() && pattern[i + 1] == u'^') written += pattern[++i];
      if (i + 1 < pattern.size() && pattern[i + 1] == u']') written += pattern[++i];
    }
  }
  return written;
}

}  // namespace

struct RegularExpression::Compiled {
  boost::u32regex regex;
};

RegularExpression::RegularExpression(TextView pattern, Grammar grammar, bool ignoreCase) {
  String ecmaScript;
  if (grammar == Grammar::kEcmaScript) {
    error_ = BeyondEcmaScript(pattern);
    if (!error_.empty()) return;
    ecmaScript = InEngineTerms(pattern);
    pattern = ecmaScript;
  }
  try {
    // The parser can read one character past the end of an unclosed bracket such as "[a-b", so
    // the code points it parses are followed by a terminator of our own.
    using Units = boost::u16_to_u32_iterator<const char16_t*, UChar32>;
    const char16_t* first = FirstOf(pattern);
    const char16_t* last = first + pattern.size();
    std::vector<UChar32> points(Units(first, first, last), Units(last, first, last));
    const size_t count = points.size();
    points.push_back(0);
    // A pointer to constant code points, so that the expression parses this buffer, not a copy.
    const UChar32* start = points.data();
    compiled_ = std::make_shared<const Compiled>(
        Compiled{boost::u32regex(start, start + count, FlagsOf(grammar, ignoreCase))});
  } catch (const std::exception& error) {
    error_ = FromUtf8(error.what());
    if (error_.empty()) error_ = u"invalid regular expression";
  }
}

bool RegularExpression::Matches(TextView text) const {
  if (!compiled_) return false;
  try {
    const char16_t* first = FirstOf(text);
    return boost::u32regex_match(first, first + text.size(), compiled_->regex);
  } catch (const std::exception&) {
    return false;
  }
}

std::optional<String> RegularExpression::ReplaceAll(TextView text, TextView format) const {
  if (!compiled_) return std::nullopt;
  try {
    const std::u16string subject(text);
    const std::u16string pattern(format);
    return String(boost::u32regex_replace(subject, compiled_->regex, pattern.c_str(),
                                          boost::match_default | boost::format_perl));
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

}  // namespace morvath
