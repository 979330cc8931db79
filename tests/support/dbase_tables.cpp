/*
 * Lets tests check dBASE tables against a separate Python reader, and set the default code page
 * for the length of a scope through a settings key.
 */
#include "support/dbase_tables.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "morvath/platform/framework/text/format.h"
#include "morvath/platform/os/settings_key.h"
#include "support/temp_folder.h"

namespace morvath {
namespace {

constexpr TextView kKey = u"SOFTWARE\\QELT\\Common\\CodePage";
constexpr TextView kValue = u"dbfDefault";

}  // namespace

std::string ReadWithDbfread(TextView table, const std::string& encoding,
                            const std::string& expression) {
  const TempFolder folder;
  const String script = folder / u"read.py";
  const String output = folder / u"read.txt";
  // load=True makes records a list, so an expression such as len(records) or records[0] works. The
  // empty end keeps print from adding a newline, so the output is exactly the expression's text.
  PutFileBytes(script, "import dbfread, sys\nrecords = dbfread.DBF(sys.argv[1], encoding='" +
                           encoding + "', load=True).records\nprint(" + expression + ", end='')");
  const String command = Format(u"/usr/bin/python3 -X utf8 %s '%s' > %s", script, table, output);
  // A Python error gives a nonzero status, which fails the test without stopping it.
  EXPECT_EQ(std::system(ToUtf8(command).c_str()), 0);
  return FileBytes(output);
}

DefaultCodePage::DefaultCodePage(TextView setting) {
  CRegKey key;
  EXPECT_TRUE(key.Create(kKey) && key.SetStringValue(kValue, setting));
}

DefaultCodePage::~DefaultCodePage() {
  CRegKey key;
  if (key.Open(kKey)) key.DeleteValue(kValue);
}

}  // namespace morvath
