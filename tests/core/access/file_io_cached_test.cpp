/*
 * Checks a file object that keeps one block of the file in memory for reading. The fixture opens a
 * new file in a temporary folder, and the tests tell cached bytes from fresh ones by rewriting
 * that file behind the object's back. A long random run compares the object with a string that
 * models the file, while the shorter tests pin down which block is held, what drops it, and which
 * errors are reported.
 */
#include "morvath/core/access/file_io_cached.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>

#include "morvath/platform/os/file_fault.h"
#include "support/temp_folder.h"

namespace morvath {
namespace {

constexpr int64_t kBlock = FileIOCached::kBlockSize;

struct CachedFile : testing::Test {
  // The file is shared for all access because the tests replace and read it by path while the
  // object still has it open.
  void SetUp() override { ASSERT_TRUE(file->Create(FileIO::kReadWrite, FileIO::kShareAll)); }

  // Returns only the bytes that were read, so a short result means that the file, or the cached
  // block, ended there.
  std::string ReadAt(int64_t position, uint32_t count) {
    std::string bytes(count, '?');
    EXPECT_TRUE(file->Seek(position) && file->Read(bytes.data(), count, count, &count));
    return bytes.substr(0, count);
  }

  // The folder is declared first so that it is destroyed last, after the file in it has been
  // closed.
  TempFolder folder;
  const std::unique_ptr<FileIOCached> file = std::make_unique<FileIOCached>(folder / u"file");
};

TEST_F(CachedFile, AgreesWithAPlainFileUnderRandomUse) {
  std::mt19937 random(1);
  // Picks a position around one of the first four block edges, half the time within 3 bytes of it,
  // where an error of one would show. At edge 0 an offset of -3 would be negative, so it is folded
  // to 3.
  const auto nearABlockEdge = [&]() -> int64_t {
    const int64_t spread = random() % 2 ? 3 : 20'000;
    return std::abs(int64_t(random() % 4) * kBlock + int64_t(random() % (2 * spread)) - spread);
  };
  std::string model;
  int64_t position = 0;
  for (int step = 0; step < 6000; ++step) {
    const auto count = static_cast<uint32_t>(random() % 2 ? random() % 9 : nearABlockEdge());
    std::string bytes(count, static_cast<char>(step));
    const uint32_t action = random() % 10;
    if (action < 3) {
      const auto method = static_cast<FileIO::MoveMethod>(action);
      // Indexed by the move method, so the order must be start, current position, end. Each seek
      // aims at the same kind of absolute target, whatever it is measured from.
      const int64_t origins[] = {0, position, std::ssize(model)};
      position = nearABlockEdge();
      ASSERT_TRUE(file->Seek(position - origins[method], method));
    } else if (action == 3) {
      // Changing the length also moves the position to the new end.
      position = nearABlockEdge();
      model.resize(position);
      ASSERT_TRUE(file->SetLength(position));
    } else if (action == 4 && count > 0) {
      // Writing past the end fills the gap with zeros, as resize does here.
      if (position > std::ssize(model)) model.resize(position);
      model.replace(position, count, bytes);
      position += count;
      ASSERT_TRUE(file->Write(bytes.data(), count));
    } else if (uint32_t got = 0; file->Read(bytes.data(), count, count, &got)) {
      // Clamped because substr throws when it starts past the end.
      const size_t from = std::min<size_t>(position, model.size());
      ASSERT_TRUE(bytes.substr(0, got) == model.substr(from, count)) << step;
      position += got;
    } else {
      // A read may fail only when the position lies past the end. At the end itself it succeeds
      // and gives nothing.
      ASSERT_GT(position, std::ssize(model)) << step;
      ASSERT_EQ(file->GetLastError(), kFileSeekError);
    }
    int64_t told = -1;
    ASSERT_TRUE(file->Tell(&told) && told == position) << step;
  }
  // The object is still open here, so its writes must have reached the file without waiting for
  // Close.
  EXPECT_TRUE(FileBytes(folder / u"file") == model);
}

TEST_F(CachedFile, ServesOneBlockUntilItIsDropped) {
  PutFileBytes(folder / u"file", "old");
  // Asking for one byte loads the whole block, which is why the next read gives all of "old" after
  // the file has changed.
  EXPECT_EQ(ReadAt(0, 1), "o");
  PutFileBytes(folder / u"file", "new");
  EXPECT_EQ(ReadAt(0, 9), "old");
  file->InvalidateCache();
  EXPECT_EQ(ReadAt(0, 9), "new");

  PutFileBytes(folder / u"file", "again");
  // Opening the file again drops the block too.
  ASSERT_TRUE(file->Open());
  EXPECT_EQ(ReadAt(0, 9), "again");
}

TEST_F(CachedFile, CachesTheBlockThatEachReadEndsIn) {
  // Each step rewrites the file behind the object's back, so a byte tells which block was cached.
  const struct {
    int64_t position;
    uint32_t count;
    std::string firstAndLast;
  } steps[] = {
      {0, 40'000, "aa"},              // read straight from the file, and nothing cached
      {0, 12, "bb"},                  // loads the first block
      {1'000, 40'000, "bc"},          // the rest of the first block, then the second, now cached
      {40'000, 10, "cc"},             // served from the second block
      {70'000, 0, ""},                // loads the third block, though it reads nothing
      {70'000, 5, "ee"},              // served from the third block
      {kBlock * 3 - 100, 100, "ee"},  // ends where the third block ends, and loads the fourth
      {kBlock * 3, 5, "gg"},
  };
  // The letter is the step's number: the third step finds a file full of c, yet its first byte is
  // b, from the block that the second step loaded.
  for (char version = 'a'; const auto& [position, count, firstAndLast] : steps) {
    PutFileBytes(folder / u"file", std::string(100'000, version++));
    const std::string bytes = ReadAt(position, count);
    const std::string ends = bytes.empty() ? "" : std::string{bytes.front(), bytes.back()};
    EXPECT_EQ(ends, firstAndLast) << position;
  }
  EXPECT_EQ(ReadAt(100'000, 5), "");
  std::string rest(5, '?');
  uint32_t got = 0;
  EXPECT_FALSE(file->Seek(100'010) && file->Read(rest.data(), 5, 5, &got));
  EXPECT_EQ(file->GetLastError(), kFileSeekError);
}

TEST_F(CachedFile, ShowsWhatAPartlyFailedWriteLeft) {
  ASSERT_TRUE(file->Write("aaaa", 4));
  EXPECT_EQ(ReadAt(0, 4), "aaaa");
  const FileFault fault({.nth = 1, .torn = true});
  // The fault lets two of the four bytes through before the write fails. The block read earlier
  // still said "aaaa", so it must not be served afterwards.
  EXPECT_FALSE(file->Seek(0) && file->Write("bbbb", 4));
  EXPECT_EQ(file->GetLastError(), kFileDiskFull);
  EXPECT_EQ(ReadAt(0, 4), "bbaa");
}

TEST_F(CachedFile, ReportsItsOwnErrors) {
  char buffer[4];
  uint32_t got = 0;
  const auto errorOf = [&](bool succeeded) { return succeeded ? kFileOk : file->GetLastError(); };
  // Asks for 5 bytes with room for only 4.
  EXPECT_EQ(errorOf(file->Read(buffer, 4, 5, &got)), kFileFailed);
  EXPECT_EQ(errorOf(file->Seek(-1, FileIO::kFromPosition)), kFileSeekError);
  EXPECT_EQ(errorOf(file->Seek(-1, FileIO::kFromEnd)), kFileSeekError);
  // The file is empty. Read would report a short count as success, but ReadExactly treats it as an
  // error.
  EXPECT_EQ(errorOf(file->ReadExactly(buffer, 4)), kFileUnexpectedEnd);
  // Seeking past the end is allowed, and only the read that follows fails.
  EXPECT_EQ(errorOf(file->Seek(1) && file->Read(buffer, 4, 4, &got)), kFileSeekError);
  file->Close();
  EXPECT_EQ(errorOf(file->Read(buffer, 4, 4, &got)), kFileNotOpen);
}

}  // namespace
}  // namespace morvath
