#include "morvath/components/json/json_parser.h"

#include <algorithm>

#include "morvath/model/errors/general.h"
#include "morvath/platform/com/error_info.h"
#include "morvath/platform/framework/text/format.h"
#include "morvath/platform/framework/text/string.h"

namespace morvath {
namespace {

constexpr std::string_view kByteOrderMark = "\uFEFF";

/// Whether a token is written as a JSON number: -?(0|[1-9][0-9]*)(.[0-9]+)?([eE][+-]?[0-9]+)?.
bool IsNumberText(std::string_view token) {
  size_t at = 0;
  const auto digits = [&] {
    const size_t from = at;
    while (at < token.size() && token[at] >= '0' && token[at] <= '9') ++at;
    return at > from;
  };
  if (at < token.size() && token[at] == '-') ++at;
  if (at < token.size() && token[at] == '0') {
    ++at;
  } else if (!digits()) {
    return false;
  }
  if (at < token.size() && token[at] == '.' && (++at, !digits())) return false;
  if (at < token.size() && (token[at] == 'e' || token[at] == 'E')) {
    ++at;
    if (at < token.size() && (token[at] == '+' || token[at] == '-')) ++at;
    if (!digits()) return false;
  }
  return at == token.size();
}

/// The index of the quote that closes the string whose opening quote is at `open`, or the end.
size_t EndOfString(std::string_view text, size_t open) {
  for (size_t at = open + 1;; ++at) {
    at = text.find('"', at);
    if (at == text.npos) return text.size();
    size_t backslashes = 0;
    while (text[at - 1 - backslashes] == '\\') ++backslashes;
    if (backslashes % 2 == 0) return at;
  }
}

/// Whether objects and arrays nest deeper than the limit in a text that the parser took.
bool NestsTooDeeply(std::string_view text) {
  int depth = 0;
  for (size_t at = 0; at < text.size(); ++at) {
    switch (text[at]) {
      case '"':
        at = EndOfString(text, at);
        break;
      case '[':
      case '{':
        if (++depth > kJsonDepthLimit) return true;
        break;
      case ']':
      case '}':
        --depth;
        break;
      default:
        break;
    }
  }
  return false;
}

/// Finds where a text that the parser refused goes wrong, which the parser doesn't tell. It follows
/// the structure itself and has the parser judge each token.
class FaultFinder {
 public:
  explicit FaultFinder(std::string_view text) : text_(text) {}

  size_t Find() {
    if (PassValue(0)) SkipBlanks();
    return at_;
  }

  bool FoundTooDeep() const { return tooDeep_; }
  /// Whether it stopped at a number that is written well but lies outside what a double holds, or
  /// is whole and outside 64 bits.
  bool FoundOutOfRange() const { return outOfRange_; }
  /// Whether it stopped at a token that holds bytes that are not UTF-8.
  bool FoundNotUtf8() const { return notUtf8_; }

 private:
  void SkipBlanks() { at_ = std::min(text_.find_first_not_of(" \t\r\n", at_), text_.size()); }

  bool Sees(char c) {
    SkipBlanks();
    return at_ < text_.size() && text_[at_] == c;
  }

  bool Pass(char c) { return Sees(c) && ++at_; }

  size_t TokenEnd() {
    if (!Sees('"')) return std::min(text_.find_first_of(" \t\r\n,:[]{}\"", at_), text_.size());
    size_t end = at_ + 1;
    while (end < text_.size() && text_[end] != '"') end += text_[end] == '\\' ? 2 : 1;
    return std::min(end + 1, text_.size());
  }

  bool PassToken() {
    const size_t end = TokenEnd();
    if (end == at_) return false;
    const std::string_view token = text_.substr(at_, end - at_);
    if (const simdjson::error_code error = parser_.parse(token.data(), token.size()).error()) {
      outOfRange_ = IsNumberText(token);
      notUtf8_ = error == simdjson::UTF8_ERROR;
      return false;
    }
    at_ = end;
    return true;
  }

  bool PassValue(int depth) {
    const bool isObject = Sees('{');
    if (!isObject && !Sees('[')) return PassToken();
    const char close = isObject ? '}' : ']';
    if (depth >= kJsonDepthLimit) {
      tooDeep_ = true;
      return false;
    }
    ++at_;
    if (Pass(close)) return true;
    do {
      if (isObject && !(Sees('"') && PassToken() && Pass(':'))) return false;
      if (!PassValue(depth + 1)) return false;
    } while (Pass(','));
    return Pass(close);
  }

  std::string_view text_;
  size_t at_ = 0;
  bool tooDeep_ = false;
  bool outOfRange_ = false;
  bool notUtf8_ = false;
  simdjson::dom::parser parser_;
};

HRESULT ReportFault(std::string_view text, const GUID& iid) {
  FaultFinder finder(text);
  const std::string_view before = text.substr(0, finder.Find());
  const std::string_view line = before.substr(before.rfind('\n') + 1);
  const char* fault = finder.FoundTooDeep()      ? "is nested too deeply"
                      : finder.FoundOutOfRange() ? "holds a number out of range"
                      : finder.FoundNotUtf8()    ? "holds bytes that are not UTF-8"
                                                 : "is not valid";
  return ReportError(kErrorInvalidJson, iid,
                     Format(u"The JSON %s at line %d, position %d.", fault,
                            1 + std::ranges::count(before, '\n'), 1 + FromUtf8(line).size()));
}

}  // namespace

HRESULT ParseJson(std::string_view utf8, const GUID& iid, ParsedJson& parsed,
                  size_t readableAfter) {
  if (utf8.starts_with(kByteOrderMark)) utf8.remove_prefix(kByteOrderMark.size());
  if (utf8.empty()) return ReportFault(utf8, iid);

  simdjson::dom::parser parser;
  auto document = std::make_shared<simdjson::dom::document>();
  simdjson::dom::element root;
  const auto parse = [&](int depth) {
    simdjson::error_code error = parser.allocate(utf8.size(), depth);
    const bool copy = readableAfter < simdjson::SIMDJSON_PADDING;
    if (!error) {
      error = parser.parse_into_document(*document, utf8.data(), utf8.size(), copy).get(root);
    }
    return error;
  };
  // The parser counts a level that holds values one deeper than an empty one. Within its limit of
  // 100 a text is within ours; a text that it finds deeper may still be, when its deepest levels
  // hold values, and is then parsed with one more level and scanned for empty ones beyond.
  simdjson::error_code error = parse(kJsonDepthLimit);
  bool tooDeep = false;
  if (error == simdjson::DEPTH_ERROR) {
    error = parse(kJsonDepthLimit + 1);
    tooDeep = !error && NestsTooDeeply(utf8);
  }
  if (error == simdjson::MEMALLOC || error == simdjson::CAPACITY) return E_OUTOFMEMORY;
  if (error || tooDeep) return ReportFault(utf8, iid);
  parsed = {std::move(document), root};
  return S_OK;
}

HRESULT JsonUtf8(TextView json, const GUID& iid, std::string& utf8) {
  // Each unit but an ASCII one takes more than one byte, a lone surrogate too, so a text of as many
  // bytes as units holds no surrogate and needs no look for one.
  utf8.clear();
  utf8.reserve(json.size() + simdjson::SIMDJSON_PADDING);
  AppendUtf8(utf8, json);
  if (utf8.size() == json.size()) return S_OK;
  const auto isSurrogate = [](char16_t unit) { return (unit & 0xF800) == 0xD800; };
  for (size_t at = 0; at < json.size(); ++at) {
    if (!isSurrogate(json[at])) continue;
    const bool paired =
        json[at] <= 0xDBFF && at + 1 < json.size() && (json[at + 1] & 0xFC00) == 0xDC00;
    if (paired) {
      ++at;
      continue;
    }
    // Where it stands is worked out only for a text that is refused.
    int32_t line = 1;
    size_t lineStart = 0;
    for (size_t before = 0; before < at; ++before) {
      if (json[before] != u'\n') continue;
      ++line;
      lineStart = before + 1;
    }
    return ReportError(
        kErrorInvalidJson, iid,
        Format(u"The JSON holds a lone surrogate, which is no character, at line %d, "
               u"position %d.",
               line, 1 + (at - lineStart)));
  }
  return S_OK;
}

}  // namespace morvath
