/*
 * Feeds a dialog scripted answers through an installed handler and checks which names it accepts,
 * refuses or completes with the extension.
 */
#include "morvath/formats/dialogs/new_workspace_dialog.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "support/temp_folder.h"

namespace morvath {
namespace {

TEST(NewWorkspaceDialog, AsksUntilTheNameIsNewOrTheUserCancels) {
  const TempFolder folder;
  PutFileBytes(folder / u"taken.db", "");
  NewWorkspaceDlg dialog(folder.Path(), u"db", u"", 0);
  EXPECT_FALSE(dialog.DoModal()) << "nobody to ask";

  // The first run refuses the empty and the existing name, then cuts 90 letters to 79. The second
  // keeps the extension of a.own; the third is refused once more and cancelled.
  std::deque<std::optional<String>> answers = {u"",      u"taken",    String(90, u'n'),
                                               u"a.own", u"taken.db", std::nullopt};
  std::vector<std::string> refusals;
  NewWorkspaceDlg::InstallHandler([&](const NamePrompt& prompt) {
    if (!prompt.refusal.empty()) refusals.push_back(ToUtf8(prompt.refusal));
    const auto answer = answers.front();
    answers.pop_front();
    return answer;
  });

  EXPECT_TRUE(dialog.DoModal());
  EXPECT_EQ(dialog.GetPathName(), folder / (String(79, u'n') + u".db"));
  EXPECT_THAT(refusals,
              testing::ElementsAre("Enter a workspace name", testing::HasSubstr("already exists")));
  EXPECT_TRUE(dialog.DoModal());
  EXPECT_EQ(dialog.GetPathName(), folder / u"a.own");
  EXPECT_FALSE(dialog.DoModal());
  EXPECT_EQ(dialog.GetPathName(), u"");
  // The handler refers to locals of this test, so it must be gone before they are.
  NewWorkspaceDlg::InstallHandler(nullptr);
}

}  // namespace
}  // namespace morvath
