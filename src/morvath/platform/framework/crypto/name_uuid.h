#pragma once

// Name-based UUIDs.

#include <array>
#include <cstdint>

#include "morvath/platform/com/text_view.h"

namespace morvath {

using UuidBytes = std::array<uint8_t, 16>;

/// The version-5 UUID of `name` in `nameSpace`: SHA-1 over the namespace's bytes and the name's
/// UTF-16LE code units, with the version and variant bits set. The bytes are in their text order.
UuidBytes NameUuidSha1(const UuidBytes& nameSpace, TextView name);

}  // namespace morvath
