/*
 * Checks stored settings, named mutexes and standard folders by what ends up on disk and by what
 * other processes and threads can see. The tests redirect the places concerned first, through
 * FreshSettings or ScopedEnvironment objects that have to stay in scope while the calls run. Child
 * processes act as rival writers or as a mutex owner that dies.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <list>
#include <thread>

#include "morvath/platform/framework/text/format.h"
#include "morvath/platform/os/folders.h"
#include "morvath/platform/os/mutex.h"
#include "morvath/platform/os/settings_key.h"
#include "support/child_process.h"
#include "support/temp_folder.h"

namespace morvath {
namespace {

namespace fs = std::filesystem;

TEST(Settings, KeepValuesKindsAndHandWrittenLines) {
  const FreshSettings settings;
  CRegKey key;
  EXPECT_FALSE(key.Open(u"Software\\A"));
  ASSERT_TRUE(key.Create(u"Software\\A"));

  const String file = settings.folder / u"morvath/settings.ini";
  // Replaces the file under a key that is already open, so the calls below have to work from this
  // content and not from what Create saw.
  PutFileBytes(file, "# mine\n[software\\a]\r\nhex=0x10\nminus = -1\nodd = 1x\n[B]\nn = 2\n");
  // The value holds quotes, a real line break, a section header and a backslash followed by n.
  // Stored unescaped, it would open a second section B.
  ASSERT_TRUE(key.SetStringValue(u"Text", u"ü \"q\"\n[B]\\n"));
  // Names ignore case, so the second call overwrites the first and N reads as 8.
  ASSERT_TRUE(key.SetDWORDValue(u"N", 7) && key.SetDWORDValue(u"n", 8));
  EXPECT_FALSE(key.SetDWORDValue(u"a\n[C]", 1));

  ASSERT_TRUE(key.Open(u"SOFTWARE\\A"));
  EXPECT_EQ(key.QueryStringValue(u"text"), String(u"ü \"q\"\n[B]\\n"));
  EXPECT_EQ(key.QueryDWORDValue(u"N"), 8u);
  EXPECT_EQ(key.QueryDWORDValue(u"hex"), 16u);
  // A negative number wraps to its unsigned 32-bit form, while 1x below exists as text but gives
  // no number.
  EXPECT_EQ(key.QueryDWORDValue(u"minus"), 0xFFFFFFFFu);
  EXPECT_TRUE(key.QueryValue(u"odd") && !key.QueryDWORDValue(u"odd"));
  EXPECT_TRUE(key.DeleteValue(u"n") && !key.QueryValue(u"n"));
  ASSERT_TRUE(key.Open(u"B"));
  EXPECT_EQ(key.QueryDWORDValue(u"n"), 2u);
  EXPECT_THAT(FileBytes(file), testing::StartsWith("# mine\n"));
}

TEST(Settings, ProcessesThatWriteAtOnceLoseNothing) {
  const FreshSettings settings;
  std::list<ChildProcess> writers;
  for (int writer = 0; writer < 3; ++writer) {
    writers.emplace_back([&](ChildProcess::Parent&) {
      CRegKey key;
      EXPECT_TRUE(key.Create(u"Key"));
      // Writer 1 sets v1, v4, v7 and v10 between the writes of the others. A process that wrote
      // back an outdated copy of the settings would drop values that the final loop looks for.
      for (int i = writer; i < 12; i += 3) EXPECT_TRUE(key.SetDWORDValue(Format(u"v%d", i), i));
    });
  }
  for (ChildProcess& writer : writers) EXPECT_TRUE(writer.Join());
  CRegKey key;
  ASSERT_TRUE(key.Open(u"Key"));
  for (uint32_t i = 0; i < 12; ++i) EXPECT_EQ(key.QueryDWORDValue(Format(u"v%d", i)), i);
}

TEST(NamedMutex, ExcludesProcessesAndThreadsButNotItsOwner) {
  ChildProcess holder([](ChildProcess::Parent& parent) {
    PumMutex mutex(false, u"a/name");
    if (mutex.Wait()) parent.Pause();
  });
  ASSERT_TRUE(holder.WaitUntilPaused());
  PumMutex mutex(false, u"a/name");
  EXPECT_FALSE(mutex.Wait(5));
  // Only the owner can release, and the wait above ran out without making this thread the owner.
  EXPECT_FALSE(mutex.Release());
  EXPECT_TRUE(PumMutex(false, u"another").Wait(0));

  holder.Kill();
  ASSERT_TRUE(mutex.Wait(0));
  // Ownership goes by thread, not by object, so a second object gets in at once. Its end must not
  // free the name, which the other thread tries next.
  EXPECT_TRUE(PumMutex(false, u"a/name").Wait(0));
  std::jthread([] { EXPECT_FALSE(PumMutex(false, u"a/name").Wait(5)); }).join();
  EXPECT_TRUE(mutex.Release());
  std::jthread([] { EXPECT_TRUE(PumMutex(false, u"a/name").Wait(0)); }).join();
}

TEST(Folders, TheTemporaryFolderIsPrivateEvenWhenItsNameWasTaken) {
  const TempFolder shared, cache, planted;
  const ScopedEnvironment tmp("TMPDIR", shared.Path()), xdg("XDG_CACHE_HOME", cache.Path());
  const fs::path usual = ToUtf8(shared / Format(u"morvath-%u", geteuid()));
  EXPECT_EQ(ToUtf8(QeltOSDir::GetTempPathW()), usual);
  EXPECT_EQ(fs::status(usual).permissions(), fs::perms::owner_all);

  fs::remove(usual);
  // A link now stands where the private folder was. Following it would put files into planted, so
  // the folder under the cache is used.
  fs::create_directory_symlink(ToUtf8(planted.Path()), usual);
  const FileSystemPath file = QeltOSDir::GetTempFileNameW(u"NAX");
  EXPECT_TRUE(file.Exists());
  EXPECT_EQ(file.GetPath(), cache / u"morvath/tmp");
}

TEST(Folders, DocumentsFollowTheDesktop) {
  const FreshSettings settings;
  const ScopedEnvironment home("HOME", u"/home/ann");
  EXPECT_EQ(QeltOSDir::GetDocumentsDir().GetPathName(), u"/home/ann/Documents");
  // The folder is worked out again at each call: this file appears after the first answer and
  // changes the second, with $HOME filled in.
  PutFileBytes(settings.folder / u"user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n");
  EXPECT_EQ(QeltOSDir::GetDocumentsDir().GetPathName(), u"/home/ann/Dokumente");
}

}  // namespace
}  // namespace morvath
