// The tables of a folder of comma-separated text are the files of that folder, and no others.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "morvath/core/fields/field_makers.h"
#include "morvath/model/class_ids/workspaces.h"
#include "morvath/model/classes/table.h"
#include "morvath/model/workspace/feature_workspace.h"
#include "morvath/model/workspace/workspace.h"
#include "morvath/model/workspace/workspace_factory.h"
#include "morvath/platform/com/class_registry.h"
#include "support/temp_folder.h"

namespace morvath {
namespace {

// Tries names that are really paths, for opening and for creating, and then names that merely look
// unusual. Both operations must refuse the first kind and leave no table in the output.
TEST(TextWorkspace, RefusesATableNameThatLeavesItsFolder) {
  const TempFolder outer;
  const String folder = outer / u"tables";
  std::filesystem::create_directory(ToUtf8(folder));
  // Lies beside the tables folder, so the names with .. lead to a file that does exist. A refusal
  // is then due to the name and not to a missing file.
  PutFileBytes(outer / u"secret.csv", "KEY\nhidden\n");
  PutFileBytes(outer / u"tables/owners.csv", "NAME\nAnna\n");
  const auto factory = CreateObject<IWorkspaceFactory>(kTextFileWorkspaceFactoryClass);
  ASSERT_TRUE(factory);
  IWorkspacePtr workspace;
  ASSERT_EQ(factory->OpenFromFile(folder, &workspace), S_OK);
  const IFeatureWorkspacePtr tables(workspace);

  // Has both kinds of slash, a path further down, an absolute path and the two special folder
  // names, with and without the extension.
  const char16_t* names[] = {
      u"../secret", u"../secret.csv", u"..\\secret.csv", u"sub/owners", u"/etc/hosts", u"..", u"."};
  for (const char16_t* name : names) {
    ITablePtr table;
    EXPECT_EQ(tables->OpenTable(name, &table), E_INVALIDARG) << ToUtf8(name);
    EXPECT_FALSE(table) << ToUtf8(name);
    EXPECT_EQ(tables->CreateTable(name, MakeFields({MakeField(u"A", qeltFieldTypeString)}), nullptr,
                                  nullptr, u"", &table),
              E_INVALIDARG)
        << ToUtf8(name);
    EXPECT_FALSE(table) << ToUtf8(name);
  }
  // Creating a table under these names has left nothing new beside the folder.
  EXPECT_EQ(outer.Names(), (std::vector<std::string>{"secret.csv", "tables"}));

  // A name of the folder's own opens its file, dots and all.
  ITablePtr owners;
  ASSERT_EQ(tables->OpenTable(u"owners", &owners), S_OK);
  int64_t rows = 0;
  ASSERT_EQ(owners->RowCount(nullptr, &rows), S_OK);
  // The first line holds the column names and is not counted.
  EXPECT_EQ(rows, 1);
  ITablePtr dotted;
  // Two leading dots without a separator are an ordinary part of a file name. The extension is
  // already there and is not added again.
  ASSERT_EQ(tables->CreateTable(u"..kept.csv", MakeFields({MakeField(u"A", qeltFieldTypeString)}),
                                nullptr, nullptr, u"", &dotted),
            S_OK);
  EXPECT_TRUE(std::filesystem::exists(ToUtf8(outer / u"tables/..kept.csv")));
}

}  // namespace
}  // namespace morvath
