#pragma once

#include <string>

#include "morvath/platform/com/interface.h"

namespace morvath {

/// Protects short secrets, such as passwords, with authenticated encryption (AES-256-GCM).
///
/// The key is the user's own: the 32 bytes of "$XDG_CONFIG_HOME/morvath/secret.key", a file of mode
/// 0600 that is made on first use. To share a key between users or computers, name another file in
/// the text setting "EncryptionKeyFile" of the key "Software\QELT\Vornast".
class Encrypt {
 public:
  Encrypt() = default;
  Encrypt(const Encrypt&) = delete;
  Encrypt& operator=(const Encrypt&) = delete;
  ~Encrypt();

  /// Gives an array of bytes, a different one each time.
  HRESULT EncryptString(TextView plain, VARIANT* sealed);

  /// E_FAIL when the bytes were changed, or sealed under another key.
  HRESULT DecryptString(const VARIANT& sealed, BSTR* plain);

  // Between sealed bytes and their text, which is only hexadecimal digits.
  static HRESULT ToString(const VARIANT& sealed, BSTR* text);
  static HRESULT FromString(TextView text, VARIANT* sealed);

 private:
  HRESULT LoadKey(bool createIfMissing);

  std::string key_;
};

}  // namespace morvath
