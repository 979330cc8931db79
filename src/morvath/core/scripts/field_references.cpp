#include "morvath/core/scripts/field_references.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "morvath/core/scripts/table_name_scanner.h"
#include "morvath/platform/framework/text/case_folding.h"

namespace morvath::TamzoKivUtils {
namespace {

constexpr TextView kFeature = u"$feature";
constexpr TextView kFeatureMember = u"$feature.";

/// The characters that end the name of a member reference.
constexpr TextView kSpecialCharacters = u"<>\\[]\"+-()*/=!,.;{}%^&|~:' \t\r\n\f\v";

bool IsSpecial(char16_t unit) { return kSpecialCharacters.find(unit) != TextView::npos; }
/// A member name ends also at any other white space, such as a no-break space, as the language
/// reads it.
bool EndsMemberName(char16_t unit) { return IsSpecial(unit) || IsWhiteSpace(unit); }
bool IsBlank(char16_t unit) {
  return unit == u' ' || unit == u'\t' || unit == u'\v' || unit == u'\f';
}

enum class Form { kMember, kBracketed, kDomainName, kDomainCode, kDomain };

/// Domain calls are told by their head; a name that merely holds "domain" is no call.
Form FormOf(TextView reference) {
  if (StartsWithNoCase(reference, u"domainname")) return Form::kDomainName;
  if (StartsWithNoCase(reference, u"domaincode")) return Form::kDomainCode;
  if (StartsWithNoCase(reference, u"domain")) return Form::kDomain;
  if (StartsWithNoCase(reference, kFeatureMember)) return Form::kMember;
  return Form::kBracketed;
}

/// The quotes that may close a quoted name: unescaped, and followed by blanks and one of `ends`.
/// Kept sorted, so that each reference finds its own in logarithmic time and a scan stays linear.
class Closings {
 public:
  Closings(TextView text, char16_t quote, TextView ends) {
    for (size_t at = 1; at < text.size(); ++at) {
      if (text[at] != quote || text[at - 1] == u'\\') continue;
      size_t behind = at + 1;
      while (behind < text.size() && IsBlank(text[behind])) ++behind;
      if (behind < text.size() && ends.find(text[behind]) != TextView::npos) {
        positions_.push_back({at, behind + 1});
      }
    }
  }

  /// The first closing quote after `opening`, and the end of the reference behind it.
  struct Closing {
    size_t quote;
    size_t end;
  };
  const Closing* After(size_t opening) const {
    const auto found =
        std::upper_bound(positions_.begin(), positions_.end(), opening,
                         [](size_t at, const Closing& closing) { return at < closing.quote; });
    return found == positions_.end() ? nullptr : &*found;
  }

 private:
  std::vector<Closing> positions_;
};

size_t SkipBlanks(TextView text, size_t at) {
  while (at < text.size() && IsBlank(text[at])) ++at;
  return at;
}

/// Behind `word`, compared without regard to case, when it stands at `at`; else npos.
size_t Behind(TextView text, size_t at, TextView word) {
  if (at == TextView::npos || !StartsWithNoCase(text.substr(at), word)) return TextView::npos;
  return at + word.size();
}

size_t BehindBlanksAnd(TextView text, size_t at, char16_t expected) {
  if (at == TextView::npos) return at;
  at = SkipBlanks(text, at);
  return at < text.size() && text[at] == expected ? at + 1 : TextView::npos;
}

struct Reference {
  size_t end = 0;
  String name;  ///< empty when the reference names no field that can be known
};

/// Whether a quoted name holds an unescaped quote of its own kind, as in `$feature['A' + 'B']`.
bool IsMultiString(char16_t quote, TextView name) {
  for (size_t at = 0; at < name.size(); ++at) {
    if (name[at] == quote && (at == 0 || name[at - 1] != u'\\')) return true;
  }
  return false;
}

class Scanner {
 public:
  explicit Scanner(TextView text)
      : text_(text),
        bracketSingle_(text, u'\'', u"]"),
        bracketDouble_(text, u'"', u"]"),
        argumentSingle_(text, u'\'', u",)"),
        argumentDouble_(text, u'"', u",)") {}

  /// The reference that starts at `at`, if one does.
  std::optional<Reference> At(size_t at) const {
    if (auto member = Member(at)) return member;
    if (auto bracketed = Quoted(BehindBlanksAnd(text_, Behind(text_, at, kFeature), u'['), false)) {
      return bracketed;
    }
    for (const TextView function : {u"domainname", u"domaincode", u"domain"}) {
      size_t head = BehindBlanksAnd(text_, Behind(text_, at, function), u'(');
      if (head != TextView::npos) head = Behind(text_, SkipBlanks(text_, head), kFeature);
      if (auto call = Quoted(BehindBlanksAnd(text_, head, u','), true)) return call;
    }
    return std::nullopt;
  }

 private:
  std::optional<Reference> Member(size_t at) const {
    const size_t start = Behind(text_, at, kFeatureMember);
    if (start == TextView::npos) return std::nullopt;
    size_t end = start;
    while (end < text_.size() && !EndsMemberName(text_[end])) ++end;
    if (end == start) return std::nullopt;
    return Reference{end, String(text_.substr(start, end - start))};
  }

  /// A quoted name at `at`, after blanks, up to its closing quote and what must follow that.
  std::optional<Reference> Quoted(size_t at, bool isArgument) const {
    if (at == TextView::npos) return std::nullopt;
    at = SkipBlanks(text_, at);
    if (at >= text_.size() || (text_[at] != u'\'' && text_[at] != u'"')) return std::nullopt;
    const char16_t quote = text_[at];
    const Closings& closings = isArgument ? (quote == u'\'' ? argumentSingle_ : argumentDouble_)
                                          : (quote == u'\'' ? bracketSingle_ : bracketDouble_);
    const Closings::Closing* closing = closings.After(at);
    if (!closing) return std::nullopt;
    const TextView name = text_.substr(at + 1, closing->quote - at - 1);
    if (name.empty() || IsMultiString(quote, name)) return Reference{closing->end, {}};
    return Reference{closing->end, String(name)};
  }

  TextView text_;
  Closings bracketSingle_;
  Closings bracketDouble_;
  Closings argumentSingle_;
  Closings argumentDouble_;
};

/// Every occurrence of `sought`, compared without regard to case, replaced; the replacement is not
/// searched again. An occurrence of a member reference inside a longer name is left alone.
String ReplaceAllNoCase(TextView text, TextView sought, TextView replacement) {
  const bool isMember = FormOf(sought) == Form::kMember;
  String result;
  size_t copied = 0;
  for (int32_t at = 0; (at = FindNoCase(text, sought, at)) >= 0;) {
    const size_t end = at + sought.size();
    if (isMember && end < text.size() && !EndsMemberName(text[end])) {
      ++at;
      continue;
    }
    result.append(text.substr(copied, at - copied)).append(replacement);
    copied = end;
    at = static_cast<int32_t>(end);
  }
  result.append(text.substr(copied));
  return result;
}

}  // namespace

TamzoFieldParser::TamzoFieldParser(TextView expression) : expression_(expression) {
  const Scanner scanner(expression_);
  const TextView text = expression_;
  for (size_t at = 0; at < text.size();) {
    const char16_t unit = text[at] | 0x20;
    const auto reference = unit == u'$' || unit == u'd' ? scanner.At(at) : std::nullopt;
    if (!reference) {
      ++at;
      continue;
    }
    if (!reference->name.empty()) {
      fieldNames_.emplace(String(text.substr(at, reference->end - at)), reference->name);
    }
    at = reference->end;
  }
}

bool TamzoFieldParser::GetFieldName(String& name) const {
  if (fieldNames_.size() != 1) return false;
  String script = expression_;
  std::erase(script, u' ');
  const String& field = fieldNames_.begin()->second;
  for (const String& written :
       {String(kFeatureMember + field), String(u"$feature['" + field + u"']"),
        String(u"$feature[\"" + field + u"\"]")}) {
    if (CompareNoCase(script, written) == 0) {
      name = field;
      return true;
    }
  }
  return false;
}

bool TamzoFieldParser::UsesSubtypesAndDomains() {
  for (const TextView function :
       {u"DOMAIN", u"DOMAINCODE", u"DOMAINNAME", u"SUBTYPECODE", u"SUBTYPENAME", u"SUBTYPES"}) {
    // Each occurrence is tried in turn, also one that starts inside a word that failed, as in
    // "SUBTYPESUBTYPES(".
    for (int32_t at = 0; (at = FindNoCase(expression_, function, at)) >= 0; ++at) {
      size_t behind = at + function.size();
      while (behind < expression_.size() && IsWhiteSpace(expression_[behind])) ++behind;
      if (behind < expression_.size() && expression_[behind] == u'(') return true;
    }
  }
  return false;
}

void TamzoFieldParser::AddFieldReplacement(TextView reference, TextView newName) {
  const String end = reference.ends_with(u',') ? u"," : u")";
  String replacement;
  switch (FormOf(reference)) {
    case Form::kDomainName:
      replacement = u"domainName($feature, '" + newName + u"'" + end;
      break;
    case Form::kDomainCode:
      replacement = u"domainCode($feature, '" + newName + u"'" + end;
      break;
    case Form::kDomain:
      replacement = u"domain($feature, '" + newName + u"'" + end;
      break;
    case Form::kMember:
    case Form::kBracketed:
      replacement = ConvertFieldNameToTamzoFieldDeclaration(String(newName).c_str());
      break;
  }
  replacements_[String(reference)] = std::move(replacement);
}

const String TamzoFieldParser::GetUpdatedExpression() {
  for (const auto& [reference, replacement] : replacements_) {
    expression_ = ReplaceAllNoCase(expression_, reference, replacement);
  }
  return expression_;
}

String ConvertFieldNameToTamzoFieldDeclaration(const char16_t* name) {
  const TextView field = name ? TextView(name) : TextView();
  if (field.empty()) return {};
  const bool needsBrackets =
      (field[0] >= u'0' && field[0] <= u'9') || std::any_of(field.begin(), field.end(), IsSpecial);
  return needsBrackets ? u"$feature['" + field + u"']" : kFeatureMember + field;
}

}  // namespace morvath::TamzoKivUtils
