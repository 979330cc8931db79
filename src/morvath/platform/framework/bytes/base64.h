#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace morvath {

/// The padded text of RFC 4648, on one line.
std::string EncodeBase64(std::span<const uint8_t> bytes);

/// White space is skipped and the padding may be missing. Nothing for any other fault.
std::optional<std::vector<uint8_t>> DecodeBase64(std::string_view text);

}  // namespace morvath
