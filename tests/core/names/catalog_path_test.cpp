/*
 * Splits catalog paths into file and parent, and joins them again, through one table of cases.
 */
#include "morvath/core/names/catalog_path.h"

#include <gtest/gtest.h>

namespace morvath {
namespace {

TEST(CatalogPath, SplitsAndJoinsAtEitherSlash) {
  const struct {
    const char16_t *path, *file, *parent, *appended, *renamed;
  } cases[] = {
      {u"\\Water\\Pipes\\", u"Pipes", u"\\Water", u"\\Water\\Pipes\\X", u"\\Water\\X"},
      {u"\\Pipes", u"Pipes", u"", u"\\Pipes\\X", u"\\X"},
      {u"\\", u"", u"", u"\\X", u"\\X"},
      {u"/tmp/a.csv", u"a.csv", u"/tmp", u"/tmp/a.csv\\X", u"/tmp/X"},
      {u"", u"", u"", u"X", u"X"},
  };
  for (const auto& [path, file, parent, appended, renamed] : cases) {
    EXPECT_EQ(GPCatalogPath(path).GetFile(), file);
    EXPECT_EQ(GPCatalogPath(path).GetPath(false), parent);
    // A joined name gets a backslash even after forward slashes, as in /tmp/a.csv\X, but an empty
    // path gets none. SetFile keeps the separator already there, giving /tmp/X.
    EXPECT_EQ(GPCatalogPath(path).AppendFile(u"X").GetText(), appended);
    EXPECT_EQ(GPCatalogPath(path).SetFile(u"X").GetText(), renamed);
  }
}

}  // namespace
}  // namespace morvath
