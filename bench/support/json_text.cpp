/*
 * Appends JSON pieces to the caller's string, leaving commas and brackets to the caller, and
 * hashes finished texts.
 */
#include "support/json_text.h"

#include <charconv>

namespace morvath {

uint64_t Digest(std::string_view text) {
  uint64_t hash = 14695981039346656037u;
  for (const char c : text) hash = (hash ^ static_cast<uint8_t>(c)) * 1099511628211u;
  return hash;
}

void Append(std::string& out, double value) {
  char room[32];
  out.append(room, std::to_chars(room, room + sizeof room, value).ptr);
}

void Append(std::string& out, int32_t value) {
  char room[16];
  out.append(room, std::to_chars(room, room + sizeof room, value).ptr);
}

void AppendQuoted(std::string& out, std::string_view text) {
  out += '"';
  for (const char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (static_cast<uint8_t>(c) < 0x20) {
      constexpr char kHex[] = "0123456789abcdef";
      out += "\\u00";
      out += kHex[c >> 4];
      out += kHex[c & 15];
    } else {
      out += c;
    }
  }
  out += '"';
}

}  // namespace morvath
