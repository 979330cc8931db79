/*
 * Converts between the bytes of dBASE text and UTF-16, with one codec class for each way of
 * encoding, handed out behind TextCodec. The UTF-8 codec decodes by hand, the system codec passes
 * the work to a converter, and the table codec looks characters up. The Arabic codec goes through
 * Windows-1256: Encode lets an inner SystemCodec produce those bytes and maps them to seven bits,
 * and Decode takes the two steps in reverse.
 */
#include "morvath/formats/dbase/text_codecs.h"

#include <array>
#include <numeric>
#include <unordered_map>

#include "morvath/platform/framework/locale/code_page_converter.h"
#include "morvath/platform/services/event_log.h"

namespace morvath {
namespace {

constexpr char16_t kReplacement = u'\uFFFD';
constexpr uint32_t kLatin1 = 28591;
constexpr uint32_t kWindowsArabic = 1256;

class Utf8Codec final : public TextCodec {
 public:
  String Decode(std::string_view bytes) override {
    String text;
    while (!bytes.empty()) bytes.remove_prefix(DecodeOne(bytes, text));
    return text;
  }

  std::string Encode(TextView text, size_t maxBytes) override {
    std::string bytes = ToUtf8(text);
    // Beyond this check bytes[maxBytes] exists and is the first byte to be cut off. While it is a
    // continuation byte the cut moves back, so an é of two bytes with room for one leaves an empty
    // string.
    if (bytes.size() <= maxBytes) return bytes;
    while (maxBytes > 0 && IsContinuation(bytes[maxBytes])) --maxBytes;
    bytes.resize(maxBytes);
    return bytes;
  }

 private:
  static bool IsContinuation(char byte) { return (byte & 0xC0) == 0x80; }

  // Takes one byte, so decoding goes on with the very next one: C3 41 gives the replacement
  // character and then A.
  static size_t Refuse(String& text, TextView complaint) {
    EventLog::Write(EventLog::kDebug, complaint);
    text += kReplacement;
    return 1;
  }

  /// Appends the first character and tells how many bytes it took.
  static size_t DecodeOne(std::string_view bytes, String& text) {
    const auto lead = static_cast<uint8_t>(bytes[0]);
    const auto continues = [&](size_t i) { return i < bytes.size() && IsContinuation(bytes[i]); };
    const auto bits = [&](size_t i) { return bytes[i] & 0x3F; };

    if (lead < 0x80) {
      text += lead;
      return 1;
    }
    if (lead < 0xC2) return Refuse(text, u"Wrong character code: (c < 0xc2)\n");
    if (lead < 0xE0) {
      if (!continues(1)) {
        return Refuse(text, u"Wrong character code: (!((pFromStr[i + 1] ^ 0x80) < 0x40))\n");
      }
      text += static_cast<char16_t>((lead & 0x1F) << 6 | bits(1));
      return 2;
    }
    if (lead < 0xF0) {
      // E0 needs a second byte of at least A0, as a smaller one would be an overlong form. ED A0
      // BD passes as the surrogate D83D, and a following ED B8 80 adds DE00 to complete the pair.
      if (!continues(1) || !continues(2) || (lead == 0xE0 && bits(1) < 0x20)) {
        return Refuse(text, u"Wrong character code: (c >= 0xe1 || pFromStr[i + 1] >= 0xa0)\n");
      }
      text += static_cast<char16_t>((lead & 0x0F) << 12 | bits(1) << 6 | bits(2));
      return 3;
    }
    const size_t length = continues(1) && continues(2) && continues(3) ? 4 : 1;
    AppendFromUtf8(text, bytes.substr(0, length));
    return length;
  }
};

class SystemCodec final : public TextCodec {
 public:
  explicit SystemCodec(uint32_t codePage) : converter_(CodePageConverter::Open(codePage)) {
    if (!converter_) converter_ = CodePageConverter::Open(kLatin1);
  }

  String Decode(std::string_view bytes) override { return converter_->Decode(bytes); }

  std::string Encode(TextView text, size_t maxBytes) override {
    return converter_->Encode(text, maxBytes);
  }

 private:
  std::optional<CodePageConverter> converter_;
};

class TableCodec final : public TextCodec {
 public:
  explicit TableCodec(const CodePageFiles::MatchTable& table) : characters_(table) {
    for (size_t i = 0; i < table.size(); ++i) bytes_[table[i]] = static_cast<char>(128 + i);
    // A replacement character in the table must not lead back to a byte, so ByteOf turns it into
    // '_'.
    bytes_.erase(kReplacement);
  }

  String Decode(std::string_view bytes) override {
    String text;
    for (const uint8_t byte : bytes) text += byte < 128 ? char16_t{byte} : characters_[byte - 128];
    return text;
  }

  std::string Encode(TextView text, size_t maxBytes) override {
    std::string bytes;
    for (const char16_t character : text.substr(0, maxBytes)) bytes += ByteOf(character);
    return bytes;
  }

 private:
  char ByteOf(char16_t character) const {
    if (character < 128) return static_cast<char>(character);
    const auto found = bytes_.find(character);
    return found == bytes_.end() ? '_' : found->second;
  }

  const CodePageFiles::MatchTable characters_;
  std::unordered_map<char16_t, char> bytes_;
};

class Arabic7Codec final : public TextCodec {
 public:
  Arabic7Codec(std::span<const uint8_t> index, bool arabicFirst) : arabicFirst_(arabicFirst) {
    std::iota(toWindows_.begin(), toWindows_.end(), 0);
    toSevenBit_ = toWindows_;
    // Entry k belongs to the seven-bit code 64 + k, so the index may hold at most 192 entries. A
    // zero entry makes Decode drop that code, and codes outside the index stand for themselves.
    for (size_t k = 0; k < index.size(); ++k) {
      toWindows_[64 + k] = index[k];
      if (index[k] != 0) toSevenBit_[index[k]] = static_cast<uint8_t>(64 + k);
    }
  }

  String Decode(std::string_view bytes) override {
    std::string windows;
    bool arabic = arabicFirst_;
    int openBrackets = 0;  // each run's own marker opens a bracket, which the other one closes
    for (const uint8_t byte : bytes) {
      const bool isOtherMarker = byte == MarkerOf(!arabic);
      if (isOtherMarker && openBrackets == 0) {
        arabic = !arabic;
        continue;
      }
      // In a Latin run of a{b}c}d, '{' raises the count to 1 and the first '}' lowers it to 0,
      // both staying in the text; the second '}' finds no open bracket and starts an Arabic run.
      openBrackets += (byte == MarkerOf(arabic)) - isOtherMarker;
      const uint8_t mapped = arabic ? toWindows_[byte] : byte;
      if (mapped != 0) windows += static_cast<char>(mapped);
    }
    return windows_.Decode(windows);
  }

  std::string Encode(TextView text, size_t maxBytes) override {
    std::string bytes;
    bool arabic = arabicFirst_;
    for (const uint8_t byte : windows_.Encode(text, maxBytes)) {
      // Digits and spaces never switch the run: from Latin only a byte above 127 does, and from
      // Arabic only an ASCII letter.
      if (arabic ? IsAsciiLetter(byte) : byte >= 128) {
        arabic = !arabic;
        bytes += MarkerOf(arabic);
      }
      bytes += static_cast<char>(arabic ? toSevenBit_[byte] : byte);
    }
    // The markers come on top of the maxBytes that windows_ was allowed, so the end is cut once
    // more.
    return bytes.substr(0, maxBytes);
  }

 private:
  static char MarkerOf(bool arabic) { return arabic ? '}' : '{'; }

  const bool arabicFirst_;
  SystemCodec windows_{kWindowsArabic};
  std::array<uint8_t, 256> toWindows_;
  std::array<uint8_t, 256> toSevenBit_;
};

}  // namespace

std::unique_ptr<TextCodec> MakeUtf8Codec() { return std::make_unique<Utf8Codec>(); }

std::unique_ptr<TextCodec> MakeSystemCodec(uint32_t codePage) {
  return std::make_unique<SystemCodec>(codePage);
}

std::unique_ptr<TextCodec> MakeTableCodec(const CodePageFiles::MatchTable& table) {
  return std::make_unique<TableCodec>(table);
}

std::unique_ptr<TextCodec> MakeArabic7Codec(std::span<const uint8_t> index, bool arabicFirst) {
  return std::make_unique<Arabic7Codec>(index, arabicFirst);
}

}  // namespace morvath
