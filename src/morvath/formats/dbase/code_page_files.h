#pragma once

// What the installation's code-page data files say. Built-in maps serve where they are absent.

#include <array>
#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>

namespace morvath::CodePageFiles {

using NumberMap = std::unordered_map<uint32_t, uint32_t>;

/// Language-driver byte to code page.
NumberMap LoadDBase2CPG();

/// Language id * 1,000,000 + code page, to language-driver byte.
NumberMap LoadCPG2DBase();

/// The characters of the bytes 128 to 255.
using MatchTable = std::array<char16_t, 128>;
std::optional<MatchTable> LoadMatchTable(uint32_t codePage);

/// The Windows bytes of the 7-bit codes from 64 on; at most 64.
std::vector<uint8_t> LoadArabicIndex(bool isAsmo);

}  // namespace morvath::CodePageFiles
