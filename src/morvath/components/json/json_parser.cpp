#include "morvath/components/json/json_parser.h"

#include <algorithm>

#include "morvath/model/errors/general.h"
#include "morvath/platform/com/error_info.h"
#include "morvath/platform/framework/text/format.h"

namespace morvath {
namespace {

constexpr std::string_view kByteOrderMark = "\uFEFF";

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
    if (end == at_ || parser_.parse(text_.data() + at_, end - at_).error()) return false;
    at_ = end;
    return true;
  }

  bool PassValue(int depth) {
    const bool isObject = Sees('{');
    if (!isObject && !Sees('[')) return PassToken();
    const char close = isObject ? '}' : ']';
    const size_t open = at_++;
    if (Pass(close)) return true;
    if (depth >= kJsonDepthLimit) {
      at_ = open;
      tooDeep_ = true;
      return false;
    }
    do {
      if (isObject && !(Sees('"') && PassToken() && Pass(':'))) return false;
      if (!PassValue(depth + 1)) return false;
    } while (Pass(','));
    return Pass(close);
  }

  std::string_view text_;
  size_t at_ = 0;
  bool tooDeep_ = false;
  simdjson::dom::parser parser_;
};

HRESULT ReportFault(std::string_view text, const GUID& iid) {
  FaultFinder finder(text);
  const std::string_view before = text.substr(0, finder.Find());
  const std::string_view line = before.substr(before.rfind('\n') + 1);
  return ReportError(kErrorInvalidJson, iid,
                     Format(u"The JSON %s at line %d, position %d.",
                            finder.FoundTooDeep() ? "is nested too deeply" : "is not valid",
                            1 + std::ranges::count(before, '\n'), 1 + FromUtf8(line).size()));
}

}  // namespace

HRESULT ParseJson(std::string_view utf8, const GUID& iid, ParsedJson& parsed) {
  if (utf8.starts_with(kByteOrderMark)) utf8.remove_prefix(kByteOrderMark.size());
  if (utf8.empty()) return ReportFault(utf8, iid);

  simdjson::dom::parser parser;
  auto document = std::make_shared<simdjson::dom::document>();
  simdjson::dom::element root;
  simdjson::error_code error = parser.allocate(utf8.size(), kJsonDepthLimit + 1);
  if (!error) error = parser.parse_into_document(*document, utf8.data(), utf8.size()).get(root);
  if (error == simdjson::MEMALLOC || error == simdjson::CAPACITY) return E_OUTOFMEMORY;
  if (error) return ReportFault(utf8, iid);
  parsed = {std::move(document), root};
  return S_OK;
}

}  // namespace morvath
