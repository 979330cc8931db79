/*
 * Checks the streams that stored objects are written to, in memory and in files, then the form in
 * which values are laid out in them, and finally Base64. The value tests write through a
 * StreamWriter and read through a StreamReader, which pass over a list of arguments in order, so
 * both sides must name the same types in the same sequence. Reading has to end in an error, with
 * no crash or huge allocation, when the bytes are cut short, claim too many elements or nest too
 * deeply.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>

#include "morvath/core/persistence/blobs.h"
#include "morvath/model/class_ids/serialization.h"
#include "morvath/model/streams/file_stream.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/platform/com/error_info.h"
#include "morvath/platform/framework/bytes/base64.h"
#include "morvath/platform/framework/bytes/persistence.h"
#include "morvath/platform/framework/text/string.h"
#include "support/temp_folder.h"

namespace morvath {
namespace {

using Bytes = std::vector<uint8_t>;

// Copies the bytes out, so the result stays the same when the blob is written to later.
Bytes ContentOf(IUnknown* blob) { return {BlobBytes(blob).begin(), BlobBytes(blob).end()}; }

TEST(MemoryBlobStream, FillsGapsAndStopsAtItsEnds) {
  const auto blob = NewBlob(Bytes{1, 2});
  EXPECT_EQ(blob->Seek(-1, STREAM_SEEK_SET, nullptr), STG_E_INVALIDFUNCTION);
  ASSERT_EQ(blob->Seek(1, STREAM_SEEK_END, nullptr), S_OK);
  // The position is 3, one past the end of two bytes, so byte 2 becomes a zero and the size grows
  // to 5. The source is the blob's own memory, which may move as it grows, so the write must not
  // read from the old place afterwards.
  ASSERT_EQ(blob->Write(BlobBytes(blob).data(), 2, nullptr), S_OK);  // from its own memory
  EXPECT_EQ(ContentOf(blob), (Bytes{1, 2, 0, 1, 2}));

  uint8_t buffer[8];
  uint32_t read = 0;
  // Goes from 5 back to 3, which leaves two bytes. Asking for eight is still S_OK; the count tells
  // how many came.
  blob->Seek(-2, STREAM_SEEK_CUR, nullptr);
  EXPECT_EQ(blob->Read(buffer, sizeof buffer, &read), S_OK);
  EXPECT_EQ(read, 2u);
}

TEST(MemoryBlobStream, WorksOnAttachedMemoryUntilItGrows) {
  Bytes mine{1, 2};
  const auto blob = NewBlob();
  blob->AttachToMemory(mine.data(), 2);
  // The 7 fits into the attached memory and lands in the caller's array. The 16-bit value, stored
  // as the bytes 8 and 9, would need a third byte, so the blob moves to memory of its own and the
  // array's second byte stays 2.
  StreamWriter(blob).Write(uint8_t{7}, uint16_t{0x0908});
  EXPECT_EQ(mine, (Bytes{7, 2}));
  EXPECT_EQ(ContentOf(blob), (Bytes{7, 8, 9}));
}

TEST(FileStream, KeepsAnExistingFileAndItsPositionWhenCut) {
  const TempFolder folder;
  const String path = folder / u"log";
  // The first pass creates the file and the second opens the one that is there.
  for (const uint16_t word : {0x0201, 0x0403}) {
    const auto file = CreateObject<IFileStream>(kFileStreamClass);
    EXPECT_TRUE(FAILED(file->Write(&word, 2, nullptr)));
    ASSERT_EQ(file->Open(path, FileStreamMode::kOpenOrCreate), S_OK);
    ASSERT_EQ(file->Seek(0, STREAM_SEEK_END, nullptr), S_OK);
    // Setting the size must not move the position. In the first pass it stays at 0, so the word
    // fills bytes 0 and 1 of eight; in the second it stays at 8, so the word is appended and the
    // file has ten bytes.
    ASSERT_EQ(file->SetSize(8), S_OK);
    ASSERT_EQ(file->Write(&word, 2, nullptr), S_OK);
  }
  const auto file = CreateObject<IFileStream>(kFileStreamClass);
  ASSERT_EQ(file->Open(path, FileStreamMode::kRead), S_OK);
  std::string bytes;
  ASSERT_EQ(ReadToEnd(file, &bytes), S_OK);
  // The length is given because the text contains zero bytes, at the first of which a plain
  // literal would end.
  EXPECT_EQ(bytes, std::string("\1\2\0\0\0\0\0\0\3\4", 10));
}

// Mixes fixed-size values, texts, bytes and a nested array, with extremes such as the smallest
// 64-bit integer and a character that takes two UTF-16 units.
std::vector<Variant> SampleValues() {
  return {Variant(),
          Variant::Null(),
          int16_t{-2},
          std::numeric_limits<int64_t>::min(),
          0.1f,
          true,
          Variant::Date(45000.25),
          u"\U0001F30D",
          TextView(),
          Variant::Bytes(Bytes{0, 255}),
          Variant::Array(std::vector<Variant>{1, u"nested"})};
}

TEST(StreamForm, ReadsBackWhatWasWrittenAndFailsOnEveryTruncation) {
  const auto whole = NewBlob();
  const std::optional<double> some = 1.5;
  ASSERT_EQ(StreamWriter(whole)
                .Write(u"text", SampleValues(), some, NewBlob(Bytes{4, 5}), IUnknownPtr())
                .Result(),
            S_OK);

  // Tries every length from nothing to the whole. Each shorter one must fail with a read fault,
  // wherever the cut falls, and only the last may succeed.
  for (size_t size = 0; size <= BlobBytes(whole).size(); ++size) {
    String text;
    std::vector<Variant> values;
    std::optional<double> number;
    IMemoryBlobStreamPtr blob;
    // Starts out set, so that the check at the end shows that reading a null object clears it.
    IUnknownPtr none = whole;
    const auto part = NewBlob(BlobBytes(whole).first(size));
    const HRESULT result = StreamReader(part).Read(text, values, number, blob, none).Result();
    if (size < BlobBytes(whole).size()) {
      EXPECT_EQ(result, STG_E_READFAULT) << size;
      continue;
    }
    ASSERT_EQ(result, S_OK);
    EXPECT_EQ(text, u"text");
    EXPECT_EQ(values, SampleValues());
    EXPECT_EQ(number, some);
    EXPECT_EQ(ContentOf(blob), (Bytes{4, 5}));
    EXPECT_FALSE(none);
  }
}

TEST(StreamForm, RefusesACountBeyondTheBytesAndSaysWhere) {
  std::vector<double> numbers;
  // The first four bytes are a little-endian count of 0x7F000000, over two billion doubles, with a
  // single byte behind it. The error names byte 4, the place just after the count.
  EXPECT_EQ(StreamReader(NewBlob(Bytes{0, 0, 0, 0x7F, 1})).Read(numbers).Result(), STG_E_READFAULT);
  IErrorInfoPtr error;
  ASSERT_EQ(GetErrorInfo(0, &error), S_OK);
  BString description;
  error->GetDescription(&description);
  EXPECT_TRUE(Contains(description, u"at byte 4")) << description;
}

TEST(StreamForm, RefusesEndlessNesting) {
  const auto stream = NewBlob();
  for (int i = 0; i < 100000; ++i) {
    // Writes the header of an array with one dimension and one element, whose element is the next
    // such array. A reader that followed all 100000 levels by recursion could run out of stack, so
    // it has to stop at a limit.
    StreamWriter(stream).Write(VARTYPE{VT_ARRAY | VT_VARIANT}, uint16_t{1}, SAFEARRAYBOUND{1, 0});
  }
  stream->Seek(0, STREAM_SEEK_SET, nullptr);
  Variant value;
  EXPECT_EQ(StreamReader(stream).Read(value).Result(), E_FAIL);
}

TEST(StreamForm, ChoosesTheVersionByTheDocument) {
  constexpr int16_t kOlder[] = {-1, 1, 2};
  constexpr int16_t kNewer[] = {-1, 7};
  const auto stream = NewBlob();
  const auto chosen = [&] {
    return PumStreamGetZinSaveVersion(PumStreamGetDocumentVersion(stream), kOlder, kNewer);
  };
  // With no document version set the result is 2, the last of the older list. Version 1 gives 1,
  // and a version past the start of the newer line takes 7 from the other list.
  EXPECT_EQ(chosen(), 2);
  IDocumentVersionPtr(stream)->put_DocumentVersion(1);
  EXPECT_EQ(chosen(), 1);
  IDocumentVersionPtr(stream)->put_DocumentVersion(kNewerLineDocumentVersion + 5);
  EXPECT_EQ(chosen(), 7);
}

TEST(Base64, FollowsTheStandardsExamples) {
  const Bytes plain{'f', 'o', 'o', 'b', 'a', 'r'};
  // Each text stands at the index that equals the number of bytes it encodes. One byte left over
  // gives two padding signs, and two give one.
  const char* texts[] = {"", "Zg==", "Zm8=", "Zm9v", "Zm9vYg==", "Zm9vYmE=", "Zm9vYmFy"};
  for (size_t size = 0; size <= plain.size(); ++size) {
    const Bytes part(plain.begin(), plain.begin() + size);
    EXPECT_EQ(EncodeBase64(part), texts[size]);
    EXPECT_EQ(DecodeBase64(texts[size]), part);
  }
  // A lone character is too short to hold a byte, the second text goes on after its padding, and
  // the third has a character outside the alphabet.
  for (const char* bad : {"Z", "Zg=g", "Z?=="}) EXPECT_FALSE(DecodeBase64(bad)) << bad;
}

}  // namespace
}  // namespace morvath
