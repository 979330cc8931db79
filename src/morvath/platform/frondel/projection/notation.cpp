/*
 * Reads a written latitude and longitude into degrees. The text is cut into numbers and hemisphere
 * letters, with separators thrown away; the tokens are split in halves, and each half becomes an
 * angle. The letters and the count of numbers then decide which angle is the longitude, whether
 * the two fit together and which notation was used.
 */
#include "morvath/platform/frondel/projection/notation.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace morvath::QELT::Frondel {
namespace {

/// A number, or the letter of a hemisphere.
struct Token {
  double size = 0;
  // Kept apart from `size`, so that the minus of "-0 30" is not lost.
  char sign = 0;
  char hemisphere = 0;
};

struct Angle {
  double degrees = 0;
  char hemisphere = 0;
  size_t numbers = 0;

  bool is_longitude() const { return hemisphere == 'E' || hemisphere == 'W'; }
};

bool skip_separator(std::string_view& text) {
  // Marks are skipped whatever they mean, so 34:03:08 reads like 34°03'08". Some take several
  // bytes in UTF-8, hence strings and not characters.
  for (const std::string_view mark :
       {" ", "\t", ",", ";", ":", "/", "'", "\"", "°", "º", "′", "″"}) {
    if (!text.starts_with(mark)) continue;
    text.remove_prefix(mark.size());
    return true;
  }
  return false;
}

std::optional<Token> read_token(std::string_view& text) {
  Token token;
  if (const size_t letter = std::string_view("NSEWnsew").find(text[0]); letter != text.npos) {
    text.remove_prefix(1);
    // Lower case repeats the order of upper case: w is found at 7, and 7 % 4 = 3 gives W.
    return Token{.hemisphere = "NSEW"[letter % 4]};
  }
  if (text[0] == '-' || text[0] == '+') {
    token.sign = text[0];
    text.remove_prefix(1);
  }
  const std::string_view digits = text.substr(0, text.find_first_not_of("0123456789."));
  const char* end = digits.data() + digits.size();
  const auto [stop, error] = std::from_chars(digits.data(), end, token.size);
  // Refuses "1.2.3", where reading stops after 1.2, and a character that begins no number.
  if (error != std::errc() || stop != end) return std::nullopt;
  text.remove_prefix(digits.size());
  return token;
}

std::optional<Angle> read_angle(std::span<const Token> tokens) {
  Angle angle;
  if (!tokens.empty() && tokens.front().hemisphere) {
    angle.hemisphere = tokens.front().hemisphere;
    tokens = tokens.subspan(1);
  } else if (!tokens.empty() && tokens.back().hemisphere) {
    angle.hemisphere = tokens.back().hemisphere;
    tokens = tokens.first(tokens.size() - 1);
  }
  angle.numbers = tokens.size();
  if (tokens.empty() || tokens.size() > 3 || (angle.hemisphere && tokens[0].sign)) {
    return std::nullopt;
  }

  for (size_t i = 0; i < tokens.size(); ++i) {
    const auto [size, sign, hemisphere] = tokens[i];
    // Only the last number may have a fraction: 34 3.5 can be read, 34.5 3 cannot.
    const bool has_stray_fraction = i + 1 < tokens.size() && size != std::floor(size);
    if (hemisphere || has_stray_fraction || (i > 0 && (sign || size >= 60))) return std::nullopt;
    angle.degrees += size / std::pow(60, i);
  }
  // The sign covers the whole sum: -118 14 37 is -(118 + 14/60 + 37/3600), about -118.2436.
  if (tokens[0].sign == '-' || angle.hemisphere == 'S' || angle.hemisphere == 'W') {
    angle.degrees = -angle.degrees;
  }
  return angle;
}

}  // namespace

int32_t zp_notation_convert(std::string_view text, int32_t notation, std::array<double, 2>& pair) {
  std::vector<Token> tokens;
  while (!text.empty()) {
    if (skip_separator(text)) continue;
    const auto token = read_token(text);
    if (!token) return 0;
    tokens.push_back(*token);
  }

  // Both angles are written the same way, so each has half of the tokens.
  auto latitude = read_angle(std::span(tokens).first(tokens.size() / 2));
  auto longitude = read_angle(std::span(tokens).subspan(tokens.size() / 2));
  if (!latitude || !longitude || latitude->numbers != longitude->numbers) return 0;
  if (latitude->is_longitude()) std::swap(latitude, longitude);
  // If the latitude has E or W even after the swap, both angles had one. N or S on the latitude
  // also requires E or W on the longitude.
  if (latitude->is_longitude() || longitude->is_longitude() != (latitude->hemisphere != 0))
    return 0;
  if (std::abs(latitude->degrees) > 90 || std::abs(longitude->degrees) > 180) return 0;

  constexpr std::array kByNumbers{zp_notation_degrees, zp_notation_degrees_minutes,
                                  zp_notation_degrees_minutes_seconds};
  // `read_angle` lets through one to three numbers, so the index stays in range.
  if (notation != zp_notation_detect && notation != kByNumbers[latitude->numbers - 1]) return 0;
  pair = {longitude->degrees, latitude->degrees};
  return 1;
}

}  // namespace morvath::QELT::Frondel
