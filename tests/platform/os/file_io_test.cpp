/*
 * Checks file access, directory search and path handling, mostly against real files in a folder
 * that the fixture makes anew for a test. A typical test puts bytes in place, acts through FileIO
 * or FileSystemUtil, and then reads the file back by name, independently of the handle under test.
 * A refusal is judged by the false return and often by the stored error, which is read before the
 * next call can replace it. Sharing is tried between handles, threads and processes, because a
 * hold has to work across all three.
 */
#include "morvath/platform/os/file_io.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "morvath/platform/os/directory_cursor.h"
#include "morvath/platform/os/file.h"
#include "morvath/platform/os/file_fault.h"
#include "morvath/platform/os/file_system_path.h"
#include "morvath/platform/os/file_system_util.h"
#include "support/child_process.h"
#include "support/temp_folder.h"

namespace morvath {
namespace {

using testing::ElementsAre;

struct Files : testing::Test {
  TempFolder folder;
  // Declared after folder because members are initialised in order and the path is built from it.
  // The name has two letters beyond ASCII, so its conversion is covered as well.
  const String path = folder / u"größe.dat";
};

TEST_F(Files, ReadWriteSeekAndResize) {
  FileIO file(path);
  EXPECT_FALSE(file.Open());
  EXPECT_EQ(file.GetLastError(), kFileNotFound);
  ASSERT_TRUE(file.Create());
  // Writing at offset 2 of an empty file leaves two zero bytes before abcd, six bytes in all.
  // Three back from the end is offset 3, so the read below gets bcd although it asks for 7.
  ASSERT_TRUE(file.Seek(2) && file.Write("abcd", 4) && file.Seek(-3, FileIO::kFromEnd));

  char buffer[8] = {};
  uint32_t count = 0;
  ASSERT_TRUE(file.Read(buffer, 7, &count));
  EXPECT_EQ(std::string(buffer, count), "bcd");
  // The position is 6, the end of the file: ReadExactly refuses a short read, and seeking back by
  // 7 would lead to -1.
  EXPECT_FALSE(file.ReadExactly(buffer, 1));
  EXPECT_FALSE(file.Seek(-7, FileIO::kFromPosition));
  EXPECT_EQ(file.GetLastError(), kFileSeekError);

  // The z lands at offset 3, so SetLength has to bring the position back from 6 to the new end.
  // Otherwise a gap of zeros would stand before it.
  ASSERT_TRUE(file.SetLength(3) && file.Write("z", 1) && file.Flush());
  EXPECT_EQ(FileBytes(path), std::string("\0\0az", 4));

  ASSERT_TRUE(file.Open());
  EXPECT_FALSE(file.Write("x", 1));
  EXPECT_EQ(ToResult(file.GetLastError()), E_ACCESSDENIED);
  EXPECT_FALSE(file.Create(FileIO::kWrite, FileIO::kShareNone, FileIO::kCreateNew));
  EXPECT_EQ(file.GetLastError(), kFileExists);
  EXPECT_FALSE(FileIO(folder.Path()).Open());
  // The name goes on after a zero unit. If it were cut there, it would name the existing file and
  // the open would succeed.
  EXPECT_FALSE(FileIO(String(path).append(1, u'\0').append(u"x")).Open());
}

TEST_F(Files, ASecondOpenSucceedsOnlyWhenEachSharesWhatTheOtherDoes) {
  PutFileBytes(path, "data");
  // Bit 1 stands for reading and bit 2 for writing. The share masks are passed on as plain
  // numbers, so the check below relies on sharing using the same two bits.
  const auto accessOf = [](uint32_t uses) {
    return (uses & 1 ? FileIO::kRead : 0) | (uses & 2 ? FileIO::kWrite : 0);
  };
  for (uint32_t modes = 0; modes < 256; ++modes) {
    // Two bits each, from the lowest: what the first and second handle use, then what they share.
    // For modes 37 both read, the first shares writing only and the second shares nothing, so the
    // second open must fail.
    const uint32_t uses[] = {modes & 3, modes >> 2 & 3}, shares[] = {modes >> 4 & 3, modes >> 6};
    FileIO first(path), second(path);
    ASSERT_TRUE(first.Open(accessOf(uses[0]), shares[0]));
    EXPECT_EQ(second.Open(accessOf(uses[1]), shares[1]),
              !(uses[0] & ~shares[1]) && !(uses[1] & ~shares[0]))
        << modes;
  }
}

TEST_F(Files, AHeldFileIsSafeFromOtherProcessesUntilItsHolderDies) {
  PutFileBytes(path, "data");
  // The child pauses only while it has the file open, and the parent waits for that pause, so the
  // attempts below cannot run before the hold exists.
  ChildProcess holder([&](ChildProcess::Parent& parent) {
    FileIO file(path);
    if (file.Open(FileIO::kRead, FileIO::kShareRead)) parent.Pause();
  });
  ASSERT_TRUE(holder.WaitUntilPaused());

  FileIO file(path);
  // This asks for no more than the holder shares, yet creating the file anew is refused, and its
  // content is checked below to be untouched.
  EXPECT_FALSE(file.Create(FileIO::kRead, FileIO::kShareRead));
  EXPECT_EQ(file.GetLastError(), kFileSharingViolation);
  EXPECT_FALSE(file.Delete());
  EXPECT_FALSE(FileSystemUtil::RenameFile(path, folder / u"other"));
  EXPECT_FALSE(FileSystemUtil::WriteWholeFile(path, "new"));
  EXPECT_EQ(FileSystemUtil::GetError(), kFileSharingViolation);
  EXPECT_EQ(FileBytes(path), "data");

  // The child never closes its file, so the hold has to end with the process.
  holder.Kill();
  EXPECT_TRUE(file.Delete());
  EXPECT_THAT(folder.Names(), ElementsAre());
}

TEST_F(Files, ALockFileHasOneHolderWhileOthersRaceToCreateAndDeleteIt) {
  std::atomic<int> holders = 0, successes = 0;
  std::vector<std::jthread> threads;
  for (int thread = 0; thread < 4; ++thread) {
    threads.emplace_back([&] {
      for (int round = 0; round < 150; ++round) {
        FileSystemUtil::DeleteFileW(path);
        FileIO lock(path);
        if (!lock.Create(FileIO::kRead, FileIO::kShareRead)) continue;
        ++successes;
        // The count goes up after the lock is taken and down before the lock object is destroyed,
        // so a value above 1 means that two threads held the file together.
        EXPECT_EQ(++holders, 1);
        // Catches a holder whose file was deleted by another thread between opening and locking
        // it: it would hold a file that no longer has the name.
        EXPECT_TRUE(lock.Exists());
        --holders;
      }
    });
  }
  // Destroying a jthread joins it, so the count of successes is final here. Checking that it is
  // above 0 keeps the test from passing with no lock ever taken.
  threads.clear();
  EXPECT_GT(successes, 0);
}

TEST_F(Files, AFailedRewriteLeavesTheOldContentAndNoDraft) {
  PutFileBytes(path, "old");
  constexpr uint32_t kAll = FileFault::kWrite | FileFault::kFlush | FileFault::kRename;
  int failures = 0;
  // Moves the fault one operation further in each round. Faults 1 to 3 strike and the old content
  // stays; the fourth finds nothing left to strike, the write succeeds, and the break leaves
  // before the increment, so failures ends at 3.
  for (;; ++failures) {
    const FileFault fault({.nth = failures + 1, .operations = kAll, .torn = true});
    const bool written = FileSystemUtil::WriteWholeFile(path, "newer");
    ASSERT_EQ(written, !fault.HasStruck());
    EXPECT_EQ(FileBytes(path), written ? "newer" : "old");
    EXPECT_EQ(folder.Names().size(), 1u);
    if (written) break;
  }
  EXPECT_EQ(failures, 3);
}

TEST_F(Files, ABoundedReadLooksAtTheFileItOpenedAndNotAtItsName) {
  const std::string regular = ToUtf8(folder / u"regular");
  const std::string pipe = ToUtf8(folder / u"pipe");
  const std::string name = ToUtf8(folder / u"name");
  PutFileBytes(FromUtf8(regular), "abc");
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);

  // The name points at the regular file and at the pipe in turn, each swap atomic, while it is
  // read: a check of the name before the open would let the pipe through as an empty file.
  std::atomic<bool> done = false;
  std::thread swapper([&] {
    const std::string draft = ToUtf8(folder / u"draft");
    for (bool toPipe = true; !done; toPipe = !toPipe) {
      if (::symlink(toPipe ? pipe.c_str() : regular.c_str(), draft.c_str()) != 0) break;
      if (::rename(draft.c_str(), name.c_str()) != 0) break;
    }
  });
  int reads = 0, refusals = 0;
  // Trouble is noted here and checked after the join. A fatal assertion inside the loop would
  // return while the swapper is still joinable, and destroying such a std::thread ends the
  // program.
  std::string wrong;
  // Reads at least 2,000 times, and up to 20,000 while refusals are none or all of the reads,
  // which means that the swaps have not yet shown both sides.
  for (; wrong.empty() && reads < 20'000 && (reads < 2'000 || refusals == 0 || refusals == reads);
       ++reads) {
    std::string bytes;
    if (FileSystemUtil::ReadRegularFile(FromUtf8(name), 16, &bytes)) {
      if (bytes != "abc") wrong = "read \"" + bytes + "\"";
    } else if (const FileError error = FileSystemUtil::GetError(); error == kFileNotRegular) {
      ++refusals;
    } else if (error != kFileNotFound) {
      // A missing file is passed over, since reading may start before the first rename has made
      // the name.
      wrong = "failed with " + std::to_string(error);
    }
  }
  done = true;
  swapper.join();
  EXPECT_EQ(wrong, "") << "after " << reads << " reads";
  EXPECT_GT(refusals, 0);
  EXPECT_LT(refusals, reads);

  const struct {
    std::string path;
    FileError error;
  } refused[] = {{pipe, kFileNotRegular},
                 {"/dev/zero", kFileNotRegular},
                 {ToUtf8(folder.Path()), kFileNotRegular},
                 {regular + "x", kFileNotFound}};
  for (const auto& [path, error] : refused) {
    // Filled beforehand to show that a refused read empties its target. The pipe has no writer, so
    // a plain blocking open would wait here for good.
    std::string bytes = "left over";
    EXPECT_FALSE(FileSystemUtil::ReadRegularFile(FromUtf8(path), 16, &bytes)) << path;
    EXPECT_EQ(FileSystemUtil::GetError(), error) << path;
    EXPECT_EQ(bytes, "") << path;
  }
  std::string bytes;
  // Three bytes against a limit of 2 are refused, not cut to fit.
  EXPECT_FALSE(FileSystemUtil::ReadRegularFile(FromUtf8(regular), 2, &bytes));
  EXPECT_EQ(FileSystemUtil::GetError(), kFileTooLarge);
}

TEST_F(Files, CopyAndRenameDoNotOverwriteUnasked) {
  const String other = folder / u"other";
  const std::string big(700'000, 'x');
  PutFileBytes(path, big);
  PutFileBytes(other, "keep");
  EXPECT_FALSE(FileSystemUtil::RenameFile(path, other));
  EXPECT_FALSE(FileSystemUtil::CopyFileW(path, other, false));
  EXPECT_EQ(FileSystemUtil::GetError(), kFileExists);
  EXPECT_EQ(FileBytes(other), "keep");

  EXPECT_TRUE(FileSystemUtil::CopyFileW(path, other, true));
  EXPECT_TRUE(FileSystemUtil::RenameFile(other, folder / u"third"));
  File copy(folder / u"third");
  ASSERT_TRUE(copy.Open());
  EXPECT_EQ(copy.GetLength(), 700'000);
  EXPECT_THAT(folder.Names(), ElementsAre("größe.dat", "third"));
}

TEST_F(Files, AreFoundByPatternAndByEitherCaseOfTheirExtension) {
  for (auto name : {u"T.host.1.rd.lock", u"t.wr.lock", u"t.x.2.rd.lock", u"ROADS.DBF"}) {
    PutFileBytes(folder / name, "");
  }
  std::vector<String> found;
  // Matching ignores case: the t finds T.host.1.rd.lock, with the star taking host and the
  // question mark taking 1.
  for (DirectoryCursor cursor(folder.Path(), u"t.*.?.rd.lock"); cursor.Next();) {
    found.push_back(cursor.GetPathName());
  }
  EXPECT_THAT(found, ElementsAre(folder / u"T.host.1.rd.lock", folder / u"t.x.2.rd.lock"));
  EXPECT_TRUE(PathMatchSpecW(u"abab", u"*ab*"));
  // A pattern has to cover the whole name, and here the last a is left over.
  EXPECT_FALSE(PathMatchSpecW(u"aba", u"*ab"));

  const FileSystemPath shapes(folder / u"ROADS.SHP");
  // ROADS.DBF exists, so its own spelling is returned for dbf. No prj file exists, so that
  // extension stays as given, and a leading dot is not doubled.
  EXPECT_EQ(shapes.Sibling(u"dbf").GetFile(), u"ROADS.DBF");
  EXPECT_EQ(shapes.Sibling(u".prj").GetFile(), u"ROADS.prj");
}

TEST(FileSystemPath, SplitsAndJoins) {
  // The last dot of the last part starts the extension, unless it is the first character, as in
  // .hidden. A dot in the folder does not count, and a closing slash is dropped.
  const struct {
    const char16_t *path, *folder, *base, *extension, *withExtension;
  } cases[] = {
      {u"/data/roads.old.shp", u"/data", u"roads.old", u"shp", u"/data/roads.old.x"},
      {u"/a.kiv/", u"/", u"a", u"kiv", u"/a.x"},
      {u"a.b//c", u"a.b", u"c", u"", u"a.b//c.x"},
      {u".hidden", u"", u".hidden", u"", u".hidden.x"},
  };
  for (const auto& expected : cases) {
    FileSystemPath path(expected.path);
    EXPECT_EQ(path.GetPath(), expected.folder);
    EXPECT_EQ(path.GetBaseName(), expected.base);
    EXPECT_EQ(path.GetExtension(), expected.extension);
    path.SetExtension(u"x");
    EXPECT_EQ(path.GetPathName(), expected.withExtension);
  }
  // A right side with a leading slash is appended, where std::filesystem::path would start over
  // from it.
  FileSystemPath path = FileSystemPath(u"/data/") / u"/a" / u"b.c";
  path.SetBaseName(u"new");
  EXPECT_EQ(path.GetPathName(), u"/data/a/new.c");
}

}  // namespace
}  // namespace morvath
