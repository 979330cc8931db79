// The saved form of a BlockBitset, little-endian:
//
//     u64 size of the pages in bytes, the pages, u32 CRC-32 of the pages
//
// A page holds the set bits among 65,536 consecutive ones. Pages ascend, and none is empty:
//
//     u64 page number, u8 encoding, then by encoding, whichever is shortest:
//     list    u16 count - 1, ascending u16 offsets
//     runs    u16 count - 1, ascending pairs of u16 first and last offsets
//     bitmap  1,024 u64 words

#include <algorithm>
#include <bit>
#include <boost/crc.hpp>
#include <utility>
#include <vector>

#include "morvath/platform/com/stream.h"
#include "morvath/platform/framework/bytes/byte_reader.h"
#include "morvath/platform/framework/bytes/byte_writer.h"
#include "morvath/platform/framework/containers/block_bitset.h"

namespace morvath {
namespace {

// The numbers are saved. `kBitmap` has to stay the highest, because `ReadPages` refuses anything
// above it.
enum class Encoding : uint8_t { kList = 0, kRuns = 1, kBitmap = 2 };

constexpr int kOffsetBits = 16;
// This is 2^47 - 1; a higher page number would overflow when shifted back to an index.
constexpr int64_t kLastPage = INT64_MAX >> kOffsetBits;
constexpr size_t kBitmapWords = 1024;
constexpr uint32_t kTransferSize = 64 * 1024;

uint32_t Checksum(std::span<const uint8_t> bytes) {
  boost::crc_32_type crc;
  crc.process_bytes(bytes.data(), bytes.size());
  return crc.checksum();
}

// Turns the page's offsets into runs, then picks the shortest encoding. Offsets 3, 4, 5 and 9 give
// the runs 3, 5, 9, 9, as many values as the list, so the list is written; 3 to 8 give 3, 8 and
// are written as runs. The offsets must ascend and must not be empty.
void WritePage(ByteWriter& out, int64_t page, const std::vector<uint16_t>& offsets) {
  std::vector<uint16_t> runs;
  for (uint16_t offset : offsets) {
    // A new run puts its offset in twice, as first and last, and later neighbours move the last.
    // The sum is an int, so 65,535 + 1 doesn't wrap to 0.
    if (runs.empty() || runs.back() + 1 != offset) runs.insert(runs.end(), 2, offset);
    runs.back() = offset;
  }

  out.Write<int64_t>(page);
  // Both other forms need at least 8,192 bytes here, the size of the bitmap: 4,096 values or more.
  if (std::min(offsets.size(), runs.size()) * sizeof(uint16_t) >= kBitmapWords * sizeof(uint64_t)) {
    std::vector<uint64_t> words(kBitmapWords);
    for (uint16_t offset : offsets) words[offset / 64] |= uint64_t{1} << (offset % 64);
    out.Write<Encoding>(Encoding::kBitmap);
    out.WriteArray(words);
    return;
  }
  const bool asRuns = runs.size() < offsets.size();
  out.Write<Encoding>(asRuns ? Encoding::kRuns : Encoding::kList);
  out.Write<uint16_t>((asRuns ? runs.size() / 2 : offsets.size()) - 1);
  out.WriteArray(asRuns ? runs : offsets);
}

bool ReadBitmap(ByteReader& in, int64_t base, BlockBitset& bits) {
  const auto words = in.ReadArray<uint64_t>(kBitmapWords);
  for (int64_t i = 0; i < std::ssize(words); ++i) {
    // Each round drops the lowest set bit. In word 1, the value 8 gives `base` + 64 + 3.
    for (uint64_t word = words[i]; word != 0; word &= word - 1) {
      if (!bits.Set(base + i * 64 + std::countr_zero(word))) return false;
    }
  }
  return in.Ok();
}

bool ReadListOrRuns(ByteReader& in, bool asRuns, int64_t base, BlockBitset& bits) {
  struct Run {
    uint16_t first, last;
  };
  std::vector<Run> runs;
  // The saved count is one less, so at least one run is read and `runs.front()` below exists.
  for (int32_t count = in.Read<uint16_t>() + 1; count > 0; --count) {
    const uint16_t first = in.Read<uint16_t>();
    const uint16_t last = asRuns ? in.Read<uint16_t>() : first;
    if (!in.Ok() || last < first || (!runs.empty() && first <= runs.back().last)) return false;
    runs.push_back({first, last});
  }

  // A page that begins with a long run is kept as runs, so its memory follows its saved size.
  std::swap(runs.front(),
            *std::ranges::max_element(runs, {}, [](Run r) { return r.last - r.first; }));
  // The swap may have broken the ascending order, so the check for it had to come earlier; for the
  // set the order makes no difference.
  return std::ranges::all_of(runs, [&](Run run) {
    return asRuns ? bits.SetRange(base + run.first, base + run.last) : bits.Set(base + run.first);
  });
}

bool ReadPages(ByteReader in, BlockBitset& bits) {
  for (int64_t previous = -1; !in.AtEnd();) {
    const auto page = in.Read<int64_t>();
    const auto encoding = in.Read<Encoding>();
    if (page <= previous || page > kLastPage || encoding > Encoding::kBitmap) return false;
    previous = page;

    const int64_t base = page << kOffsetBits;
    const bool read = encoding == Encoding::kBitmap
                          ? ReadBitmap(in, base, bits)
                          : ReadListOrRuns(in, encoding == Encoding::kRuns, base, bits);
    if (!read) return false;
  }
  return true;
}

bool WriteBytes(IStream& stream, std::span<const uint8_t> bytes) {
  while (!bytes.empty()) {
    const auto count = static_cast<uint32_t>(std::min<size_t>(bytes.size(), kTransferSize));
    uint32_t written = 0;
    if (FAILED(stream.Write(bytes.data(), count, &written)) || written != count) return false;
    bytes = bytes.subspan(count);
  }
  return true;
}

/// Memory grows only as bytes arrive, whatever `size` claims. A cut stream gives no bytes.
std::vector<uint8_t> ReadBytes(IStream& stream, uint64_t size) {
  std::vector<uint8_t> bytes;
  while (bytes.size() < size) {
    const size_t held = bytes.size();
    const auto count = static_cast<uint32_t>(std::min<uint64_t>(size - held, kTransferSize));
    bytes.resize(held + count);
    uint32_t got = 0;
    if (FAILED(stream.Read(&bytes[held], count, &got)) || got != count) return {};
  }
  return bytes;
}

}  // namespace

HRESULT BlockBitset::Save(IStream* stream) const {
  if (!stream) return E_POINTER;

  ByteWriter out;
  // Holds the place of the size, which is known only after the pages are written.
  out.Write<uint64_t>(0);
  int64_t page = 0;
  std::vector<uint16_t> offsets;
  const auto finishPage = [&] {
    if (!offsets.empty()) WritePage(out, page, offsets);
    offsets.clear();
  };
  ForEachSet([&](int64_t index) {
    // Index 65,541 is offset 5 of page 1. The indexes ascend, so a new page number means that the
    // former page is complete; it is written before `page` changes, as it goes out under the old
    // number.
    if (index >> kOffsetBits != page) finishPage();
    page = index >> kOffsetBits;
    offsets.push_back(static_cast<uint16_t>(index));
    return S_OK;
  });
  finishPage();

  const auto pages = out.Bytes().subspan(sizeof(uint64_t));
  out.Overwrite<uint64_t>(0, pages.size());
  out.Write<uint32_t>(Checksum(pages));
  return WriteBytes(*stream, out.Bytes()) ? S_OK : E_FAIL;
}

HRESULT BlockBitset::Load(IStream* stream) {
  if (!stream) return E_POINTER;

  const std::vector<uint8_t> head = ReadBytes(*stream, sizeof(uint64_t));
  const auto size = ByteReader(head).Read<uint64_t>();
  // The bound keeps `size` plus the checksum's 4 bytes from wrapping round to a small number.
  if (head.empty() || size > INT64_MAX) return E_FAIL;

  const std::vector<uint8_t> rest = ReadBytes(*stream, size + sizeof(uint32_t));
  ByteReader in(rest);
  const auto pages = in.ReadBytes(size);
  const auto checksum = in.Read<uint32_t>();
  // The pages go into a set of their own, which replaces this one only after the last check has
  // passed.
  BlockBitset loaded;
  if (!in.Ok() || !ReadPages(ByteReader(pages), loaded) || checksum != Checksum(pages)) {
    return E_FAIL;
  }
  *this = std::move(loaded);
  return S_OK;
}

}  // namespace morvath
