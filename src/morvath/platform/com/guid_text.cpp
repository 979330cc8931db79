/*
 * Makes random GUIDs and converts them to and from their hexadecimal text. New ids come from a
 * per-thread pool, which is refilled from the kernel once it is empty. The writer and the parser
 * walk a GUID's bytes in memory order and share one table of digit positions, so both directions
 * agree on the layout. The functions that answer an HRESULT wrap these and add checks of pointers
 * and braces.
 */
#include "morvath/platform/com/guid_text.h"

#include <pthread.h>
#include <sys/random.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <cstdlib>

#include "morvath/platform/com/bstring.h"

namespace morvath {
namespace {

using GuidBytes = std::array<uint8_t, sizeof(GUID)>;

constexpr std::u16string_view kBareShape = u"00000000-0000-0000-0000-000000000000";
/// Where the two digits of each byte of a GUID stand in the bare text. The first three groups are
/// little-endian numbers.
constexpr std::array<uint8_t, sizeof(GUID)> kDigitsOfByte = {6,  4,  2,  0,  11, 9,  16, 14,
                                                             19, 21, 24, 26, 28, 30, 32, 34};

int HexValue(char16_t digit) {
  if (IsAsciiDigit(digit)) return digit - u'0';
  const char16_t upper = AsciiUpper(digit);
  return upper >= u'A' && upper <= u'F' ? upper - u'A' + 10 : -1;
}

// The size is tested first, so that `front` and `back` are not asked of an empty text.
bool IsBraced(TextView text) {
  return text.size() == kGuidTextLength && text.front() == u'{' && text.back() == u'}';
}

/// Random GUIDs, fetched from the kernel many at a time because every new row may need one.
struct RandomPool {
  std::array<GUID, 64> guids;
  size_t left = 0;
};
thread_local RandomPool pool;

// Runs on the thread whose pool is empty. The fork handler is registered once per process and
// clears the pool of the thread that forked, which is the one thread the child has.
void Refill() {
  // A child process must not hand out the GUIDs that its parent still holds.
  [[maybe_unused]] static const int kDropOnFork =
      pthread_atfork(nullptr, nullptr, [] { pool.left = 0; });

  auto* const bytes = reinterpret_cast<uint8_t*>(pool.guids.data());
  for (size_t filled = 0; filled < sizeof pool.guids;) {
    // getrandom may give fewer bytes than asked, or be interrupted by a signal, so the loop goes
    // on from `filled` until all 1024 are in.
    const ssize_t count = getrandom(bytes + filled, sizeof pool.guids - filled, 0);
    if (count < 0 && errno != EINTR) std::abort();  // Repeated ids would corrupt data.
    if (count > 0) filled += static_cast<size_t>(count);
  }
  pool.left = pool.guids.size();
}

}  // namespace

GUID NewGuid() {
  if (pool.left == 0) Refill();
  GUID guid = pool.guids[--pool.left];
  // Puts version 4 in the top digit: 0xABCD becomes 0x4BCD.
  guid.Data3 = (guid.Data3 & 0x0FFF) | 0x4000;
  // Sets the top two bits to 10, the variant: 0xFF becomes 0xBF.
  guid.Data4[0] = (guid.Data4[0] & 0x3F) | 0x80;
  return guid;
}

HRESULT CoCreateGuid(GUID* guid) {
  if (!guid) return E_POINTER;
  *guid = NewGuid();
  return S_OK;
}

String GuidToText(const GUID& guid) {
  char16_t text[kGuidTextLength + 1];
  QELT_StringFromGUID2(guid, text, kGuidTextLength + 1);
  return String(text, kGuidTextLength);
}

int32_t QELT_StringFromGUID2(const GUID& guid, char16_t* buffer, int32_t capacity) {
  if (!buffer || capacity <= kGuidTextLength) return 0;

  constexpr char16_t kDigits[] = u"0123456789ABCDEF";
  char16_t* const bare = buffer + 1;
  // The shape brings the hyphens, and the loop overwrites the zeros. For a Data1 of 0x022F7462 the
  // first byte in memory is 0x62, whose digits go to positions 6 and 7.
  std::ranges::copy(kBareShape, bare);
  const auto bytes = std::bit_cast<GuidBytes>(guid);
  for (size_t i = 0; i < bytes.size(); ++i) {
    bare[kDigitsOfByte[i]] = kDigits[bytes[i] >> 4];
    bare[kDigitsOfByte[i] + 1] = kDigits[bytes[i] & 0xF];
  }
  buffer[0] = u'{';
  buffer[kGuidTextLength - 1] = u'}';
  buffer[kGuidTextLength] = 0;
  return kGuidTextLength + 1;
}

HRESULT QELT_StringFromCLSID(const GUID& guid, BSTR* text) {
  return Answer(text, GuidToText(guid));
}

std::optional<GUID> ParseGuid(TextView text) {
  if (IsBraced(text)) text = text.substr(1, kBareShape.size());
  if (text.size() != kBareShape.size()) return std::nullopt;
  for (const size_t hyphen : {8, 13, 18, 23}) {
    if (text[hyphen] != u'-') return std::nullopt;
  }

  GuidBytes bytes;
  // A hyphen in a digit's place is refused here, as HexValue gives -1 for it.
  for (size_t i = 0; i < bytes.size(); ++i) {
    const int high = HexValue(text[kDigitsOfByte[i]]);
    const int low = HexValue(text[kDigitsOfByte[i] + 1]);
    if (high < 0 || low < 0) return std::nullopt;
    bytes[i] = static_cast<uint8_t>(high << 4 | low);
  }
  return std::bit_cast<GUID>(bytes);
}

HRESULT QELT_CLSIDFromString(TextView text, GUID* guid) {
  if (!guid) return E_POINTER;
  // ParseGuid takes bare text too, so the braces are required before it is asked.
  const std::optional<GUID> parsed = IsBraced(text) ? ParseGuid(text) : std::nullopt;
  *guid = parsed.value_or(GUID{});
  return parsed ? S_OK : CO_E_CLASSSTRING;
}

}  // namespace morvath
