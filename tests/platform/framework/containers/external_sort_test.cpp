/*
 * Checks that a sorter with limited memory gives the same stable order whether or not it has to
 * use a file, and that it refuses to sort once a record was lost. The calls go in the order Init,
 * Add, Sort, Next, and a later Init starts the same sorter afresh.
 */
#include "morvath/platform/framework/containers/external_sort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "morvath/platform/os/directory_cursor.h"
#include "morvath/platform/os/file_error.h"
#include "morvath/platform/os/file_fault.h"
#include "morvath/platform/os/folders.h"
#include "support/errors.h"

namespace morvath {
namespace {

// Looks at the first byte alone, so many records are equal and stability shows.
int ByFirstByte(const ExternalSort::Element& a, const ExternalSort::Element& b) {
  return a.As<char>() - b.As<char>();
}

TEST(ExternalSort, IsStableInMemoryAndThroughItsFile) {
  std::mt19937 random(1);
  std::vector<std::string> records;
  for (int i = 0; i < 2000; ++i) {
    // Every 500th record is over 5,000 bytes, more than the whole smaller memory limit.
    const size_t length = i % 500 == 0 ? 5000 : 1 + random() % 20;
    // The number makes each record unique, so swapped equals would be noticed.
    records.push_back(std::string(length, 'a' + random() % 26) + std::to_string(i));
  }
  std::vector<std::string> expected = records;
  std::ranges::stable_sort(expected, {}, [](const std::string& record) { return record[0]; });

  ExternalSort sorter;
  for (size_t memory : {1 << 20, 4000}) {
    ASSERT_OK(sorter.Init(ByFirstByte, memory, 64));
    for (const std::string& record : records) ASSERT_OK(sorter.Add(record.size(), record.data()));
    ASSERT_OK(sorter.Sort());
    // Even while the sorter is in use, no file named sort* may be visible in the temporary folder.
    EXPECT_FALSE(DirectoryCursor(QeltOSDir::GetTempPathW(), u"sort*").Next());

    std::vector<std::string> sorted;
    for (ExternalSort::Element element; sorter.Next(&element) == S_OK;) {
      sorted.emplace_back(static_cast<const char*>(element.record), element.size);
    }
    EXPECT_TRUE(sorted == expected) << memory;
  }
}

TEST(ExternalSort, NeverDeliversAfterLosingRecords) {
  ExternalSort sorter;
  // With 30 bytes of memory the second record already forces a write, which the injected fault
  // turns into a full disk.
  ASSERT_OK(sorter.Init(ByFirstByte, 30, 8));
  ASSERT_OK(sorter.Add(1, "a"));
  {
    const FileFault fault({.nth = 1});
    EXPECT_EQ(sorter.Add(1, "b"), ToResult(kFileDiskFull));
  }
  EXPECT_EQ(sorter.Sort(), E_UNEXPECTED);
}

}  // namespace
}  // namespace morvath
