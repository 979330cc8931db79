#pragma once

// The yardsticks' JSON writing: numbers through std::to_chars, texts escaped as JSON needs, and
// the digest by which both sides' texts are compared.

#include <cstdint>
#include <string>
#include <string_view>

namespace morvath {

/// FNV-1a.
uint64_t Digest(std::string_view text);

void Append(std::string& out, double value);
void Append(std::string& out, int32_t value);
void AppendQuoted(std::string& out, std::string_view text);

}  // namespace morvath
