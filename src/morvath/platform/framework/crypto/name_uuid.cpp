/*
 * Splits each UTF-16 unit of the name into two bytes and has Boost's SHA-1 name generator hash
 * them after the namespace.
 */
#include "morvath/platform/framework/crypto/name_uuid.h"

#include <algorithm>
#include <boost/uuid/name_generator_sha1.hpp>
#include <boost/uuid/uuid.hpp>
#include <vector>

namespace morvath {

UuidBytes NameUuidSha1(const UuidBytes& nameSpace, TextView name) {
  boost::uuids::uuid space;
  std::copy(nameSpace.begin(), nameSpace.end(), space.begin());

  // The units as bytes, low byte first, whatever the machine's order.
  std::vector<uint8_t> bytes;
  bytes.reserve(name.size() * 2);
  for (const char16_t unit : name) {
    // U+0141 gives 0x41, then 0x01.
    bytes.push_back(static_cast<uint8_t>(unit & 0xFF));
    bytes.push_back(static_cast<uint8_t>(unit >> 8));
  }
  // Given a pointer and a byte count, the generator hashes the bytes just as they are.
  const boost::uuids::uuid made =
      boost::uuids::name_generator_sha1(space)(bytes.data(), bytes.size());

  UuidBytes result;
  std::copy(made.begin(), made.end(), result.begin());
  return result;
}

}  // namespace morvath
