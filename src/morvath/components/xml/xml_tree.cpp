/*
 * Turns XML text into a pugixml tree and back, and answers small questions about nodes, names and
 * characters. `ParseXml` converts its text to UTF-8 and hands it to `Parse`, whose checks run in a
 * fixed order and stop at the first `Fault`. A fault holds a byte offset into that UTF-8 text,
 * which `Locate` turns into a line and a position. Raw bytes go through `DecodeXml` first.
 */
#include "morvath/components/xml/xml_tree.h"

#include <algorithm>
#include <charconv>
#include <utility>

#include "morvath/model/errors/general.h"
#include "morvath/platform/com/error_info.h"
#include "morvath/platform/framework/text/format.h"

namespace morvath {
namespace {

constexpr char16_t kByteOrderMark = 0xFEFF;
// In UTF-8 bytes. At most half of them come before the fault, which keeps the fault in the quote
// even on a very long line.
constexpr size_t kLongestQuote = 200;

struct Fault {
  const char* reason;
  ptrdiff_t offset;
};

XmlParseError Locate(const Fault& fault, std::string_view source) {
  const std::string_view before = source.substr(0, std::max<ptrdiff_t>(fault.offset, 0));
  // On the first line `rfind` gives npos, and adding 1 wraps it to 0.
  const size_t lineStart = before.rfind('\n') + 1;
  const size_t quoteStart =
      std::max(lineStart, before.size() - std::min(before.size(), kLongestQuote / 2));
  const std::string_view quote = source.substr(quoteStart, kLongestQuote);
  return {.reason = FromUtf8(fault.reason),
          .sourceLine = FromUtf8(quote.substr(0, quote.find_first_of("\r\n"))),
          .line = 1 + static_cast<int32_t>(std::ranges::count(before, '\n')),
          .position = 1 + FromUtf8(before.substr(lineStart)).GetLength()};
}

/// The parser takes any sequence of nodes for a document.
std::optional<Fault> CheckTopLevel(const pugi::xml_document& tree, DocumentTypes documentTypes) {
  int elements = 0;
  for (const pugi::xml_node node : tree.children()) {
    if (node.type() == pugi::node_element && ++elements > 1) {
      return Fault{"More than one document element", node.offset_debug()};
    }
    // White space between the top nodes is kept by the parse options and has to pass here. A CDATA
    // section is refused even when blank, because `IsBlankText` accepts plain text only.
    if (IsTextNode(node) && !IsBlankText(node)) {
      return Fault{"Text outside the document element", node.offset_debug()};
    }
    if (node.type() == pugi::node_doctype && documentTypes == DocumentTypes::kRefused) {
      return Fault{"A document type declaration is prohibited", node.offset_debug()};
    }
  }
  if (elements == 0) return Fault{"No document element", 0};
  return std::nullopt;
}

std::optional<Fault> CheckDepth(pugi::xml_document& tree) {
  struct Walker : pugi::xml_tree_walker {
    bool for_each(pugi::xml_node& node) override {
      // The document element has depth 0, so depth 256 passes and 257 fails. Text and comments are
      // visited too and count like elements.
      if (depth() > kXmlDepthLimit) fault = {"Elements are nested too deeply", node.offset_debug()};
      // Returning false ends the traversal, so the first fault is the one reported.
      return !fault;
    }
    std::optional<Fault> fault;
  } walker;
  tree.traverse(walker);
  return walker.fault;
}

bool IsXmlCharacter(uint32_t c) {
  return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) ||
         (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
}

/// Whether the character reference at the start of `text` names a character that XML allows. The
/// parser would write whatever number it finds, and a zero would cut the text short.
bool IsAllowedReference(std::string_view text) {
  const bool hex = text.starts_with("&#x");
  const std::string_view digits = text.substr(hex ? 3 : 2);
  const char* const digitsEnd = digits.data() + digits.size();
  uint32_t code = 0;
  const auto [end, error] = std::from_chars(digits.data(), digitsEnd, code, hex ? 16 : 10);
  if (end == digits.data() || end == digitsEnd || *end != ';') return true;  // the parser judges it
  // A number too large for 32 bits still has all its digits consumed, so it gets past the check
  // above and is refused here through `error`. `&#0;` parses well and is refused by
  // `IsXmlCharacter`.
  return error == std::errc{} && IsXmlCharacter(code);
}

/// Finds a character reference that XML forbids, outside comments, character data sections and
/// processing instructions, where nothing is expanded.
std::optional<Fault> FindForbiddenReference(std::string_view source) {
  constexpr std::pair<std::string_view, std::string_view> kUnexpanded[] = {
      {"<!--", "-->"}, {"<![CDATA[", "]]>"}, {"<?", "?>"}};
  for (size_t at = source.find_first_of("<&"); at != source.npos;
       at = source.find_first_of("<&", at + 1)) {
    const std::string_view rest = source.substr(at);
    if (rest.starts_with("&#")) {
      if (!IsAllowedReference(rest)) {
        return Fault{"A reference to a character that XML does not allow",
                     static_cast<ptrdiff_t>(at)};
      }
      continue;
    }
    for (const auto& [open, close] : kUnexpanded) {
      if (!rest.starts_with(open)) continue;
      const size_t closed = source.find(close, at + open.size());
      if (closed == source.npos) return std::nullopt;  // the parser says where it is unclosed
      // Stops on the last byte of the closing mark, because the loop resumes at `at + 1`. In
      // `<!--&#0;-->` the mark is found at 8, `at` becomes 10, and the reference inside is
      // skipped.
      at = closed + close.size() - 1;
      break;
    }
  }
  return std::nullopt;
}

// The byte after `source` must be readable and zero, since the load below takes `size() + 1`
// bytes; the `std::string` in `ParseXml` provides it. References are checked before the load
// because the parser expands them, while the top level and the depth can be checked only on the
// finished tree.
std::optional<Fault> Parse(std::string_view source, pugi::xml_document& tree,
                           DocumentTypes documentTypes) {
  if (const size_t zero = source.find('\0'); zero != source.npos) {
    return Fault{"A zero character", static_cast<ptrdiff_t>(zero)};
  }
  if (const auto fault = FindForbiddenReference(source)) return fault;
  // The parser drops the last character of a fragment that ends in text, so the zero goes in too.
  const pugi::xml_parse_result parsed = tree.load_buffer(
      source.data(), source.size() + 1,
      pugi::parse_full | pugi::parse_ws_pcdata | pugi::parse_fragment, pugi::encoding_utf8);
  if (!parsed) return Fault{parsed.description(), parsed.offset};
  if (const auto fault = CheckTopLevel(tree, documentTypes)) return fault;
  return CheckDepth(tree);
}

String DecodeUtf16(std::span<const uint8_t> bytes, bool bigEndian) {
  String text(bytes.size() / 2, u'\0');
  for (size_t i = 0; i < text.size(); ++i) {
    // `bigEndian` serves as an index of 0 or 1. The big-endian pair 00 3C takes its low byte from
    // index 1 and its high byte from index 0, giving U+003C. An odd last byte is dropped.
    text[i] = static_cast<char16_t>(bytes[2 * i + bigEndian] | bytes[2 * i + !bigEndian] << 8);
  }
  return text;
}

String DecodeBytes(std::span<const uint8_t> bytes) {
  if (bytes.size() >= 2) {
    // XML begins with an ASCII character, so even without a byte-order mark a zero in the second
    // byte means little-endian (3C 00) and one in the first means big-endian (00 3C). A mark stays
    // in the decoded text for `WithoutFraming` to remove.
    if (bytes[1] == 0 || (bytes[0] == 0xFF && bytes[1] == 0xFE)) return DecodeUtf16(bytes, false);
    if (bytes[0] == 0 || (bytes[0] == 0xFE && bytes[1] == 0xFF)) return DecodeUtf16(bytes, true);
  }
  const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  // The search ends at the first `>`, so the name of the encoding counts in the declaration and
  // not in later content. Each Latin-1 byte equals its code point, which is why widening the bytes
  // is enough: E9 becomes U+00E9.
  const bool declaresLatin1 =
      text.starts_with("<?xml") &&
      FromUtf8(text.substr(0, text.find('>'))).FindNoCase(u"ISO-8859-1") >= 0;
  return declaresLatin1 ? String(std::u16string(bytes.begin(), bytes.end())) : FromUtf8(text);
}

/// Stored XML may begin with a byte-order mark and end in terminators.
TextView WithoutFraming(TextView xml) {
  if (xml.starts_with(kByteOrderMark)) xml.remove_prefix(1);
  while (xml.ends_with(u'\0')) xml.remove_suffix(1);
  return xml;
}

}  // namespace

std::optional<XmlParseError> ParseXml(TextView xml, pugi::xml_document& tree,
                                      DocumentTypes documentTypes) {
  const std::string source = ToUtf8(WithoutFraming(xml));
  const std::optional<Fault> fault = Parse(source, tree, documentTypes);
  if (!fault) return std::nullopt;
  // The fault holds only a reason and an offset, and `Locate` reads `source`, so the tree can be
  // emptied first.
  tree.reset();
  return Locate(*fault, source);
}

HRESULT LoadXml(TextView xml, pugi::xml_document& tree, const GUID& iid) {
  const std::optional<XmlParseError> error = ParseXml(xml, tree);
  if (!error) return S_OK;
  return ReportError(kErrorXmlParse, iid,
                     Format(u"%s at line %d, position %d of the XML.", error->reason, error->line,
                            error->position));
}

std::string XmlOf(pugi::xml_node node) {
  struct Writer : pugi::xml_writer {
    // A parser turns a bare carriage return into a line feed.
    void write(const void* data, size_t size) override {
      // The printer may call this several times, each with one piece of the output. A carriage
      // return is a single byte, so it cannot be split between two pieces.
      std::string_view rest(static_cast<const char*>(data), size);
      for (size_t at; (at = rest.find('\r')) != rest.npos; rest.remove_prefix(at + 1)) {
        xml.append(rest.substr(0, at)).append("&#13;");
      }
      xml.append(rest);
    }
    std::string xml;
  } writer;
  node.print(writer, "", pugi::format_raw, pugi::encoding_utf8);
  return std::move(writer.xml);
}

String DecodeXml(std::span<const uint8_t> bytes) { return WithoutFraming(DecodeBytes(bytes)); }

// Joins all text and CDATA children, because a comment or a child element splits the text into
// several nodes: `1<!-- -->2` gives `12`, and `a<b>c</b>d` gives `ad`.
std::string OwnTextOf(pugi::xml_node element) {
  std::string text;
  for (const pugi::xml_node child : element.children()) {
    if (IsTextNode(child)) text += child.value();
  }
  return text;
}

pugi::xml_node NextNode(pugi::xml_node node, pugi::xml_node top) {
  if (node.first_child()) return node.first_child();
  // Climbs until an ancestor has a next sibling. Testing for `top` before looking at siblings
  // keeps the walk from leaving the subtree. A null node gives null again.
  for (; node && node != top; node = node.parent()) {
    if (node.next_sibling()) return node.next_sibling();
  }
  return {};
}

// Without a colon `find` gives npos, which wraps to 0 and keeps the whole name.
std::string_view LocalPart(std::string_view name) { return name.substr(name.find(':') + 1); }

bool IsTextNode(pugi::xml_node node) {
  return node.type() == pugi::node_pcdata || node.type() == pugi::node_cdata;
}

bool IsBlankText(pugi::xml_node node) {
  const std::string_view text = node.value();
  return node.type() == pugi::node_pcdata && text.find_first_not_of(" \t\r\n") == text.npos;
}

bool IsXmlName(TextView name) {
  const auto canBegin = [](char16_t c) { return IsLetter(c) || c == u'_'; };
  const auto canFollow = [](char16_t c) { return IsLetterOrDigit(c) || Contains(u"_-.:", c); };
  return !name.empty() && canBegin(name[0]) && std::ranges::all_of(name, canFollow);
}

bool IsXmlText(TextView text) {
  const auto isLead = [](char16_t c) { return (c & 0xFC00) == 0xD800; };
  const auto isTrail = [](char16_t c) { return (c & 0xFC00) == 0xDC00; };
  char16_t previous = 0;
  for (const char16_t c : text) {
    if (c < u' ' && c != u'\t' && c != u'\n' && c != u'\r') return false;
    // A lead surrogate must be followed by a trail, and a trail must follow a lead. D83D DE00
    // passes; D83D followed by a letter fails on the letter, and a lone DE00 fails at once. A lead
    // at the very end is left for the return below.
    if (c >= 0xFFFE || isLead(previous) != isTrail(c)) return false;
    previous = c;
  }
  return !isLead(previous);
}

}  // namespace morvath
