#include <gtest/gtest.h>

#include "morvath/core/values/getters.h"
#include "morvath/model/data_elements/data_element.h"
#include "morvath/workspace/fdb_workspace.h"
#include "support/errors.h"
#include "support/temp_workspace.h"

namespace morvath {
namespace {

class WorkspaceServices : public testing::Test {
 protected:
  const TempWorkspace temp_;
  FdbWorkspace& workspace_ = static_cast<FdbWorkspace&>(*temp_.Get());
};

TEST_F(WorkspaceServices, MakeNewGuidsAndCheckTheirForm) {
  BString first, second;
  ASSERT_OK(workspace_.CreateGUID(&first));
  ASSERT_OK(workspace_.CreateGUID(&second));
  EXPECT_NE(String(first), String(second));
  EXPECT_EQ(String(first), ToUpper(first));
  EXPECT_EQ(workspace_.CreateGUID(nullptr), E_POINTER);

  const struct {
    const char16_t* text;
    bool valid;
  } cases[] = {
      {u"{7a566981-C114-11d2-8A28-006097AFF44E}", true},
      {u"7A566981-C114-11D2-8A28-006097AFF44E", false},
      {u"{7A566981-C114-11D2-8A28-006097AFF44}", false},
      {u"{7A566981-C114-11D2-8A28-006097AFF44E0}", false},
      {u"{7A566981-C114-11D2-8A28-006097AFF44E}x", false},
  };
  for (const auto& [text, valid] : cases) {
    VARIANT_BOOL answer = VARIANT_FALSE;
    ASSERT_OK(workspace_.ValidateGUID(text, &answer));
    EXPECT_EQ(answer != VARIANT_FALSE, valid) << ToUtf8(text);
  }
  VARIANT_BOOL answer = VARIANT_FALSE;
  EXPECT_EQ(workspace_.ValidateGUID(TextView(), &answer), E_INVALIDARG);
}

TEST_F(WorkspaceServices, AnswerTheCommonPartOfTheDialect) {
  const String longName(300, u'n');
  BString truncated;
  ASSERT_OK(workspace_.TruncateToLimit(static_cast<qeltIdentifierType>(1), longName, &truncated));
  EXPECT_EQ(String(truncated), longName);
  ASSERT_OK(workspace_.TruncateToLimit(qeltIdentifierField, longName, &truncated));
  EXPECT_LT(String(truncated).size(), longName.size());
  EXPECT_EQ(workspace_.TruncateToLimit(qeltIdentifierField, TextView(), &truncated), E_POINTER);

  BString format;
  EXPECT_EQ(workspace_.GetFunctionFormat(static_cast<qeltSQLFunctionName>(1),
                                         static_cast<qeltGeometryStorage>(0), 1, &format),
            S_FALSE);
  EXPECT_TRUE(String(format).empty());
}

TEST_F(WorkspaceServices, DescribeTheWorkspaceThroughTheMapper) {
  IDataElementPtr element;
  ASSERT_OK(workspace_.GetWorkspaceDataElement(nullptr, &element));
  ASSERT_TRUE(element);
}

}  // namespace
}  // namespace morvath
