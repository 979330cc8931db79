#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace morvath {

/// The MD5 digest (RFC 1321) of the bytes. It names things; it protects nothing.
std::array<uint8_t, 16> Md5Digest(std::span<const uint8_t> bytes);

}  // namespace morvath
