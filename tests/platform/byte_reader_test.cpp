/*
 * Checks the byte writer and reader against one shared record, so the layout written is also the
 * layout read. The reader keeps failure as a state: after one read beyond the end, later reads
 * give empty or zero values, which lets a caller read a whole record and ask Ok() once.
 */
#include "morvath/platform/framework/bytes/byte_reader.h"

#include <gtest/gtest.h>

#include <vector>

#include "morvath/platform/framework/bytes/byte_writer.h"

namespace morvath {
namespace {

// The 32-bit count 2, the big-endian mark, two UTF-16 units, then 1 and -2 in 16 bits: 4 + 2 + 4 +
// 4 = 14 bytes.
const std::vector<uint8_t> kRecord = {2, 0, 0, 0, 0x12, 0x34, 'h', 0, 'i', 0, 1, 0, 0xFE, 0xFF};

TEST(ByteWriter, WritesLittleEndian) {
  ByteWriter out;
  // Holds the place of the count, which is filled in by Overwrite once the rest is written.
  out.Fill(4);
  out.WriteBigEndian<uint16_t>(0x1234);
  out.WriteText(u"hi");
  out.WriteArray(std::vector<int16_t>{1, -2});
  EXPECT_TRUE(out.Overwrite<int32_t>(0, 2));
  // Four bytes from offset 11 would end at 15, past the 14 written; the record must stay
  // unchanged.
  EXPECT_FALSE(out.Overwrite<int32_t>(11, 0));
  EXPECT_EQ(out.TakeBytes(), kRecord);
}

TEST(ByteReader, ReadsAWholeRecordAndFailsOnEveryShorterOne) {
  for (size_t size = 0; size <= kRecord.size(); ++size) {
    const std::vector<uint8_t> bytes(kRecord.begin(), kRecord.begin() + size);
    ByteReader in(bytes);
    const auto count = in.Read<int32_t>();
    const auto mark = in.ReadBigEndian<uint16_t>();
    const String text = in.ReadText(count);
    const auto values = in.ReadArray<int16_t>(count);
    ASSERT_EQ(in.Ok(), size == kRecord.size());
    if (!in.Ok()) continue;
    EXPECT_EQ(mark, 0x1234);
    EXPECT_EQ(text, u"hi");
    EXPECT_EQ(values, (std::vector<int16_t>{1, -2}));
  }
}

TEST(ByteReader, AHostileCountAllocatesNothingAndFailsForGood) {
  // 2^61 doubles take 2^64 bytes, which wraps to 0 in 64 bits, so a check on the product alone
  // would let that count pass.
  for (const int64_t count : {int64_t{-1}, int64_t{1} << 61, int64_t{1} << 40}) {
    ByteReader in(kRecord);
    EXPECT_TRUE(in.ReadArray<double>(count).empty());
    EXPECT_FALSE(in.Seek(0));
    EXPECT_EQ(in.Read<uint8_t>(), 0);
  }
}

}  // namespace
}  // namespace morvath
