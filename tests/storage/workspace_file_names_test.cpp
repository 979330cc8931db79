// The names that the SQLite workspace factory takes for a new workspace file.

#include <gtest/gtest.h>

#include <filesystem>
#include <string_view>

#include "morvath/model/class_ids/workspaces.h"
#include "morvath/model/naming/workspace_name.h"
#include "morvath/model/workspace/workspace_factory.h"
#include "morvath/platform/com/class_registry.h"
#include "support/temp_folder.h"

namespace morvath {
namespace {

TEST(WorkspaceFileNames, ANameThatLeavesItsFolderIsRefusedAndMakesNoFile) {
  // The new files belong in a folder inside this one, so that a name that climbs one level would
  // leave its file where the test can list it.
  const TempFolder outer;
  const String folder = outer / u"workspaces";
  std::filesystem::create_directory(ToUtf8(folder));
  const IWorkspaceFactoryPtr factory =
      CreateObject<IWorkspaceFactory>(kSqliteWorkspaceFactoryClass);
  ASSERT_TRUE(factory);

  // Both separators are refused, and so are a trailing one, an absolute path and the two dot
  // names.
  const char16_t* names[] = {u"../escape.sqlite",
                             u"../../escape.sqlite",
                             u"sub/escape.sqlite",
                             u"..\\escape.sqlite",
                             u"..",
                             u".",
                             u"escape.sqlite/",
                             u"/tmp/escape.sqlite"};
  for (const char16_t* name : names) {
    IWorkspaceNamePtr made;
    EXPECT_EQ(factory->Create(folder, name, nullptr, &made), E_INVALIDARG) << ToUtf8(name);
    EXPECT_FALSE(made) << ToUtf8(name);
  }
  // A zero would end the path of the file before the rest of the name.
  IWorkspaceNamePtr cut;
  // The length is given because a view made from the pointer alone would end at the zero and pass
  // the valid name cut.sqlite: 10 characters, the zero and 3 more make 14.
  EXPECT_EQ(factory->Create(folder, std::u16string_view(u"cut.sqlite\0.db", 14), nullptr, &cut),
            E_INVALIDARG);
  EXPECT_FALSE(cut);
  EXPECT_EQ(outer.Names(), std::vector<std::string>{"workspaces"});
  EXPECT_TRUE(std::filesystem::is_empty(ToUtf8(folder)));

  IWorkspaceNamePtr made;
  // Two leading dots are no step upwards when more of the name follows, so a check of the prefix
  // alone would refuse too much.
  EXPECT_EQ(factory->Create(folder, u"..plain.sqlite", nullptr, &made), S_OK);
  EXPECT_TRUE(std::filesystem::exists(ToUtf8(outer / u"workspaces/..plain.sqlite")));
}

}  // namespace
}  // namespace morvath
