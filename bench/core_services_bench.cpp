/*
 * Times two basic services against established libraries: set operations on feature ids against
 * CRoaring bitmaps, and small sequential reads through the cached file against buffered C stdio.
 * Both sides of a pair work on the same generated input and reduce their results to a digest by
 * the same formula. The digests depend on order, so the two sides must take their steps in the
 * same sequence.
 */
#include <roaring/roaring.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "morvath/core/access/file_io_cached.h"
#include "morvath/core/idsets/id_lists.h"
#include "support/comparison.h"
#include "support/temp_folder.h"

namespace morvath {
namespace {

constexpr int kRuns = 7;

/// A million ids: half of them dense, as in a fresh table, and half scattered widely.
std::vector<uint32_t> MakeIds(uint32_t seed) {
  std::mt19937 random(seed);
  std::vector<uint32_t> ids;
  for (uint32_t id = 0; ids.size() < 1'000'000;) {
    // Ids rise by 1 to 4 in the first half and by 1 to 200 after it, so they are sorted and free
    // of duplicates. They stay at or below 102,000,000, well within 32 bits.
    ids.push_back(id += 1 + random() % (ids.size() < 500'000 ? 4 : 200));
  }
  return ids;
}

const bool kIdSetAlgebra = RegisterComparison("idset-algebra", 1.5, [](Comparison& run) {
  const auto idsA = MakeIds(1), idsB = MakeIds(2);
  const IFIDSetOperatorPtr a(MakeFIDSet(idsA));
  const IFIDSetPtr b = MakeFIDSet(idsB);
  using Bitmap = std::unique_ptr<roaring_bitmap_t, decltype(&roaring_bitmap_free)>;
  const Bitmap bitmapA(roaring_bitmap_of_ptr(idsA.size(), idsA.data()), roaring_bitmap_free);
  const Bitmap bitmapB(roaring_bitmap_of_ptr(idsB.size(), idsB.data()), roaring_bitmap_free);

  for (int i = 0; i < kRuns; ++i) {
    run.Ours([&] {
      uint64_t digest = 0;
      for (auto operation :
           {&IFIDSetOperator::Union, &IFIDSetOperator::Intersect, &IFIDSetOperator::Difference}) {
        IFIDSetPtr result;
        int64_t count = 0;
        RequireOk((a.Get()->*operation)(b, &result));
        RequireOk(result->Count(&count));
        digest = digest * 31 + count;
      }
      return digest;
    });
    run.Yardstick([&] {
      uint64_t digest = 0;
      // Or, and, and-not, in the order of Union, Intersect and Difference above; multiplying by 31
      // makes the digest depend on it.
      for (auto operation : {roaring_bitmap_or, roaring_bitmap_and, roaring_bitmap_andnot}) {
        const Bitmap result(operation(bitmapA.get(), bitmapB.get()), roaring_bitmap_free);
        digest = digest * 31 + roaring_bitmap_get_cardinality(result.get());
      }
      return digest;
    });
  }
});

/// Reads pieces of 4 to 35 bytes, as of record headers and index entries, up to the end.
template <class Read>
uint64_t DigestOfSmallReads(Read read) {
  uint64_t digest = 0;
  uint8_t piece[64];
  // Stops at the first read that gives nothing. A short last piece still counts: at 32 MiB it asks
  // for 13 bytes and gets 8, and got - 1 is then its last byte.
  for (uint32_t i = 0; const uint32_t got = read(piece, 4 + i % 32); ++i) {
    digest = digest * 31 + piece[0] + piece[got - 1];
  }
  return digest;
}

const bool kCachedRead = RegisterComparison("cached-read", 1.5, [](Comparison& run) {
  const TempFolder folder;
  const String path = folder / u"records";
  std::string bytes(32 << 20, 0);
  std::mt19937 random(1);
  for (char& byte : bytes) byte = static_cast<char>(random());
  PutFileBytes(path, bytes);

  for (int i = 0; i < kRuns; ++i) {
    run.Ours([&] {
      const auto file = std::make_unique<FileIOCached>(path);
      Require(file->Open(), "the file opens");
      return DigestOfSmallReads([&](void* piece, uint32_t count) {
        // A failed read answers 0 and so ends the loop just as the end of the file does.
        return file->Read(piece, count, count, &count) ? count : 0;
      });
    });
    run.Yardstick([&] {
      // Declared before the file so that it is destroyed after it: fclose must run while the
      // stream's buffer still exists.
      std::vector<char> buffer(FileIOCached::kBlockSize);
      const std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(ToUtf8(path).c_str(), "rb"),
                                                       std::fclose);
      Require(file != nullptr, "the file opens");
      std::setvbuf(file.get(), buffer.data(), _IOFBF, buffer.size());
      return DigestOfSmallReads([&](void* piece, uint32_t count) {
        return static_cast<uint32_t>(std::fread(piece, 1, count, file.get()));
      });
    });
  }
});

}  // namespace
}  // namespace morvath
