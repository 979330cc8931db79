/*
 * Seals text with AES-256-GCM under a 32-byte key kept in a file, opens it again, and turns sealed
 * bytes into hexadecimal text and back. EncryptString and DecryptString each hold the whole sealed
 * form in one buffer, load the key into key_ on first need, and let Transform work on that buffer
 * in place. Only encryption may create the key file, since a new key could open nothing that was
 * sealed before. The hexadecimal conversions use no key and don't check the form.
 */
#include "morvath/platform/framework/crypto/encrypt.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <algorithm>
#include <memory>
#include <span>
#include <vector>

#include "morvath/platform/com/variant.h"
#include "morvath/platform/framework/bytes/byte_reader.h"
#include "morvath/platform/framework/text/format.h"
#include "morvath/platform/os/file_system_util.h"
#include "morvath/platform/os/folders.h"
#include "morvath/platform/os/settings_key.h"

namespace morvath {
namespace {

// The sealed form: one byte for the version, the nonce, the tag, and the encrypted UTF-16 units.
constexpr uint8_t kVersion = 1;
constexpr size_t kNonceSize = 12;
constexpr size_t kTagSize = 16;
// The nonce fills bytes 1 to 12, the tag 13 to 28, and the text begins at 29, so "ab" seals to 29
// + 4 = 33 bytes.
constexpr size_t kTagStart = 1 + kNonceSize;
constexpr size_t kTextStart = kTagStart + kTagSize;

constexpr size_t kKeySize = 32;
// Two bytes a unit plus the 29 in front stay under INT32_MAX, which the cast to int in Transform
// needs and DecryptString demands.
constexpr size_t kLongestText = INT32_MAX / 4;

uint8_t* AsBytes(void* data) { return static_cast<uint8_t*>(data); }

// A non-empty setting wins over the file in the config folder; with neither, the path is empty.
FileSystemPath KeyFile() {
  CRegKey settings;
  settings.Open(u"Software\\QELT\\Vornast");
  const String chosen = settings.QueryStringValue(u"EncryptionKeyFile").value_or(String());
  if (!chosen.empty()) return FileSystemPath(chosen);

  const FileSystemPath folder = QeltOSDir::GetConfigDir();
  return folder.IsEmpty() ? folder : folder / u"secret.key";
}

/// Of processes that make the key at the same time, the first wins and all use its key.
HRESULT CreateKeyFile(const FileSystemPath& path) {
  using namespace FileSystemUtil;
  std::string key(kKeySize, 0);
  if (RAND_priv_bytes(AsBytes(key.data()), kKeySize) != 1) return E_FAIL;
  const bool created = CreateFolder(path.GetPath(), 0700) &&
                       WriteWholeFile(path, key, FileReaders::kOwnerOnly, IfExists::kFail);
  OPENSSL_cleanse(key.data(), key.size());
  // Losing the race counts as success because LoadKey reads the file afterwards and never uses the
  // key drawn here.
  return created || GetError() == kFileExists ? S_OK : ToResult(GetError());
}

/// Encrypts or decrypts the text of a sealed form in place, and writes or checks its tag.
bool Transform(const std::string& key, std::span<uint8_t> form, bool encrypting) {
  const std::unique_ptr<EVP_CIPHER_CTX, void (*)(EVP_CIPHER_CTX*)> owner(EVP_CIPHER_CTX_new(),
                                                                         EVP_CIPHER_CTX_free);
  EVP_CIPHER_CTX* cipher = owner.get();
  const auto* keyBytes = reinterpret_cast<const uint8_t*>(key.data());
  const std::span<uint8_t> text = form.subspan(kTextStart);
  const auto tag = [&](int command) {
    return EVP_CIPHER_CTX_ctrl(cipher, command, kTagSize, &form[kTagStart]) == 1;
  };
  int count = 0;
  // The order matters: decryption must supply the tag before the final step, which compares it,
  // while encryption can fetch it only after that step. When the comparison fails, the text has
  // already been overwritten, so the caller must discard it.
  return cipher &&
         EVP_CipherInit_ex(cipher, EVP_aes_256_gcm(), nullptr, keyBytes, &form[1], encrypting) &&
         EVP_CipherUpdate(cipher, text.data(), &count, text.data(),
                          static_cast<int>(text.size())) &&
         (encrypting || tag(EVP_CTRL_GCM_SET_TAG)) &&
         EVP_CipherFinal_ex(cipher, text.data() + count, &count) == 1 &&
         (!encrypting || tag(EVP_CTRL_GCM_GET_TAG));
}

// Without the range test, U+0141 would be narrowed to 0x41 and pass for 'A'.
int HexDigit(char16_t unit) { return unit < 128 ? OPENSSL_hexchar2int(unit) : -1; }

}  // namespace

Encrypt::~Encrypt() { OPENSSL_cleanse(key_.data(), key_.size()); }

HRESULT Encrypt::LoadKey(bool createIfMissing) {
  if (key_.size() == kKeySize) return S_OK;

  const FileSystemPath path = KeyFile();
  if (createIfMissing && !path.Exists()) RETURN_IF_FAILED(CreateKeyFile(path));
  if (!FileSystemUtil::ReadWholeFile(path, &key_)) return ToResult(FileSystemUtil::GetError());
  // Transform reads 32 bytes through a bare pointer, so a key of another length is refused here;
  // the next call reads the file again.
  return key_.size() == kKeySize ? S_OK : E_FAIL;
}

HRESULT Encrypt::EncryptString(TextView plain, VARIANT* sealed) {
  RETURN_IF_FAILED(ClearOut(sealed));
  if (plain.size() > kLongestText) return E_INVALIDARG;
  RETURN_IF_FAILED(LoadKey(true));

  const auto units = std::as_bytes(std::span(plain));
  std::vector<uint8_t> form(kTextStart + units.size());
  form[0] = kVersion;
  std::ranges::copy(units, reinterpret_cast<std::byte*>(form.data() + kTextStart));
  // GCM must not meet the same nonce twice under one key, so each call draws a new one.
  if (RAND_bytes(&form[1], kNonceSize) != 1 || !Transform(key_, form, true)) return E_FAIL;
  return Answer(sealed, Variant::Bytes(form));
}

HRESULT Encrypt::DecryptString(const VARIANT& sealed, BSTR* plain) {
  RETURN_IF_FAILED(ClearOut(plain));
  std::vector<uint8_t> form(BytesOf(sealed).begin(), BytesOf(sealed).end());
  // The size test comes first so that form[0] exists; exactly 29 bytes is an empty text.
  if (form.size() < kTextStart || form.size() > INT32_MAX || form[0] != kVersion) return E_FAIL;
  RETURN_IF_FAILED(LoadKey(false));
  if (!Transform(key_, form, false)) return E_FAIL;

  ByteReader text(form.data() + kTextStart, form.size() - kTextStart);
  return Answer(plain, text.ReadText(text.Remaining() / sizeof(char16_t)));
}

HRESULT Encrypt::ToString(const VARIANT& sealed, BSTR* text) {
  RETURN_IF_FAILED(ClearOut(text));
  if (BytesOf(sealed).empty()) return E_INVALIDARG;
  String digits;
  for (uint8_t byte : BytesOf(sealed)) AppendFormat(digits, u"%02X", byte);
  return Answer(text, digits);
}

HRESULT Encrypt::FromString(TextView text, VARIANT* sealed) {
  RETURN_IF_FAILED(ClearOut(sealed));
  if (text.empty() || text.size() % 2 != 0) return E_INVALIDARG;
  std::vector<uint8_t> bytes;
  for (size_t i = 0; i < text.size(); i += 2) {
    const int high = HexDigit(text[i]), low = HexDigit(text[i + 1]);
    if (high < 0 || low < 0) return E_INVALIDARG;
    // "1F" gives 1 << 4 | 15 = 31.
    bytes.push_back(static_cast<uint8_t>(high << 4 | low));
  }
  return Answer(sealed, Variant::Bytes(bytes));
}

}  // namespace morvath
