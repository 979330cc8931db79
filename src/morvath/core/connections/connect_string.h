#pragma once

// Connection strings: "key=value" pairs joined by ";". A value may stand in double quotes.

#include <cstdint>
#include <string>
#include <vector>

#include "morvath/platform/com/bstring.h"
#include "morvath/platform/framework/crypto/encrypt.h"
#include "morvath/platform/framework/text/string.h"

namespace morvath {

inline constexpr char16_t kPasswordKey[] = u"Password";
inline constexpr char16_t kEncryptedPasswordKey[] = u"Encrypted Password";

/// One pair, pointing into the text that was parsed.
struct ConnectStrToken {
  TextView key;
  TextView value;
};

/// Appends the pairs of `text`, which must outlive them, and tells how many pieces were malformed.
int32_t ParseConnectString(TextView text, std::vector<ConnectStrToken>& tokens);

/// Appends a pair, after a ";" unless `text` is empty. False when it would not be read back as it
/// is, as with a value that holds both a ";" and a double quote.
bool AppendConnectPair(std::u16string& text, TextView key, TextView value);

// Between a password and the text that protects it.
HRESULT ProtectPassword(Encrypt& encrypt, TextView password, BSTR* protectedText);
HRESULT RestorePassword(Encrypt& encrypt, TextView protectedText, BSTR* password);

/// Replaces each "Password" pair by an "Encrypted Password" pair. On failure the text is unchanged,
/// and so must be neither shown nor stored.
[[nodiscard]] HRESULT EncryptPasswordInConnectString(Encrypt& encrypt, String& text);

/// The reverse. On failure the text is unchanged.
HRESULT DecryptPasswordInConnectString(Encrypt& encrypt, String& text);

/// Appends the pairs whose key neither is "USER" nor holds "PASSWORD".
void RemoveCredentialsFromConnectString(TextView text, std::u16string& output);

}  // namespace morvath
