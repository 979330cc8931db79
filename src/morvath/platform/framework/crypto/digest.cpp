/*
 * Hashes the bytes in one call through OpenSSL's EVP interface and returns the 16 bytes of MD5.
 */
#include "morvath/platform/framework/crypto/digest.h"

#include <openssl/evp.h>

namespace morvath {

std::array<uint8_t, 16> Md5Digest(std::span<const uint8_t> bytes) {
  std::array<uint8_t, 16> digest{};
  unsigned int length = 0;
  EVP_Digest(bytes.data(), bytes.size(), digest.data(), &length, EVP_md5(), nullptr);
  return digest;
}

}  // namespace morvath
