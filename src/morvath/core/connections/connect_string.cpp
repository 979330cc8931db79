/*
 * Splits connection strings into key and value views, writes pairs back with quotes where needed,
 * and builds on both to convert passwords or leave out credentials. Tokens point into the parsed
 * text, so that text must stay unchanged while they are in use. Both password conversions run
 * through `ConvertPairs`, which differs only in the keys and the function it is given.
 */
#include "morvath/core/connections/connect_string.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "morvath/platform/com/variant.h"

namespace morvath {
namespace {

constexpr TextView kBlanks = u" \t\n";
constexpr TextView kKeyBlanks = u" \t\n\r";
constexpr size_t kNone = TextView::npos;

void SkipAny(TextView& text, TextView blanks) {
  // For text that is all blanks the search gives `npos`, which `min` turns into the whole length.
  text.remove_prefix(std::min(text.find_first_not_of(blanks), text.size()));
}

/// Takes a value and the ";" after it off the front of `rest`; nothing for an unclosed quote.
std::optional<TextView> TakeValue(TextView& rest) {
  SkipAny(rest, kBlanks);
  // 0 stands for "no opening quote", `kNone` for one that is never closed.
  const size_t closingQuote = rest.starts_with(u'"') ? rest.find(u'"', 1) : 0;
  if (closingQuote == kNone) return std::nullopt;

  // Searching from the closing quote skips any ";" inside the quotes: `"a;b";` gives a;b. In
  // `"a"b;` the quote doesn't end the value, so all of `"a"b` is taken, quotes included.
  const size_t end = std::min(rest.find(u';', closingQuote), rest.size());
  const bool quoted = closingQuote > 0 && end == closingQuote + 1;
  const TextView value = quoted ? rest.substr(1, closingQuote - 1) : rest.substr(0, end);
  rest.remove_prefix(std::min(end + 1, rest.size()));
  return value;
}

std::vector<ConnectStrToken> TokensOf(TextView text) {
  std::vector<ConnectStrToken> tokens;
  ParseConnectString(text, tokens);
  return tokens;
}

using Conversion = HRESULT (*)(Encrypt&, TextView, BSTR*);

HRESULT ConvertPairs(Encrypt& encrypt, String& text, TextView fromKey, TextView toKey,
                     Conversion convert) {
  std::vector<ConnectStrToken> tokens;
  // A malformed piece may hide a password; rebuilding the text drops it.
  bool rebuild = ParseConnectString(text, tokens) > 0 && ContainsNoCase(text, fromKey);
  String rebuilt;
  for (const auto& [key, value] : tokens) {
    if (!EqualsNoCase(key, fromKey)) {
      AppendConnectPair(rebuilt, key, value);
      continue;
    }
    BString newValue;
    RETURN_IF_FAILED(convert(encrypt, value, &newValue));
    // A value that would be read back differently fails the whole conversion, rather than leaving
    // a wrong password in the text.
    if (!AppendConnectPair(rebuilt, toKey, newValue)) return E_INVALIDARG;
    rebuild = true;
  }
  // The tokens are views of `text`, so it is replaced only after the loop. This also leaves it
  // untouched when a conversion fails.
  if (rebuild) text = std::move(rebuilt);
  return S_OK;
}

}  // namespace

// "A=1;junk;B = 2" gives the pairs A, 1 and B, 2 and a count of 1. Blanks around a key and before
// a value are dropped, but those after a value stay part of it.
int32_t ParseConnectString(TextView text, std::vector<ConnectStrToken>& tokens) {
  int32_t malformed = 0;
  for (SkipAny(text, kKeyBlanks); !text.empty(); SkipAny(text, kKeyBlanks)) {
    const size_t end = text.find_first_of(u"=;");
    if (end == kNone) return malformed + 1;
    const bool hasValue = text[end] == u'=';
    const TextView padded = text.substr(0, end);
    const TextView key = padded.substr(0, padded.find_last_not_of(kKeyBlanks) + 1);
    text.remove_prefix(end + 1);
    if (!hasValue || key.empty()) {
      ++malformed;
      continue;
    }
    const std::optional<TextView> value = TakeValue(text);
    // Without a closing quote nothing tells where the value ends, so the rest of the text is given
    // up.
    if (!value) return malformed + 1;
    tokens.push_back({key, *value});
  }
  return malformed;
}

bool AppendConnectPair(std::u16string& text, TextView key, TextView value) {
  // Quotes cannot be escaped, so a value that holds one is safest as it stands.
  const bool needsQuotes = value.find_first_of(u"=;") != kNone || value.find_first_of(kBlanks) == 0;
  const TextView quote = needsQuotes && !Contains(value, u'"') ? u"\"" : u"";
  const String pair = key + u'=' + quote + value + quote;
  if (!text.empty()) text += u';';
  text += pair;

  // By now the pair is in `text`, even if the answer is false. The value `a;b"` fails here: it
  // goes in unquoted and is read back as "a".
  const std::vector<ConnectStrToken> readBack = TokensOf(pair);
  return readBack.size() == 1 && readBack[0].key == key && readBack[0].value == value;
}

HRESULT ProtectPassword(Encrypt& encrypt, TextView password, BSTR* protectedText) {
  Variant sealed;
  RETURN_IF_FAILED(encrypt.EncryptString(password, &sealed));
  return Encrypt::ToString(sealed, protectedText);
}

HRESULT RestorePassword(Encrypt& encrypt, TextView protectedText, BSTR* password) {
  Variant sealed;
  RETURN_IF_FAILED(Encrypt::FromString(protectedText, &sealed));
  return encrypt.DecryptString(sealed, password);
}

HRESULT EncryptPasswordInConnectString(Encrypt& encrypt, String& text) {
  return ConvertPairs(encrypt, text, kPasswordKey, kEncryptedPasswordKey, ProtectPassword);
}

HRESULT DecryptPasswordInConnectString(Encrypt& encrypt, String& text) {
  return ConvertPairs(encrypt, text, kEncryptedPasswordKey, kPasswordKey, RestorePassword);
}

void RemoveCredentialsFromConnectString(TextView text, std::u16string& output) {
  const String copy = text;  // `text` may be a view of `output`
  for (const auto& [key, value] : TokensOf(copy)) {
    // Looking for "PASSWORD" anywhere in the key also catches "Encrypted Password". Malformed
    // pieces yield no token and so are left out too.
    const bool isCredential = EqualsNoCase(key, u"USER") || ContainsNoCase(key, u"PASSWORD");
    if (!isCredential) AppendConnectPair(output, key, value);
  }
}

}  // namespace morvath
