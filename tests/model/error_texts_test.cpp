/*
 * Looks up the texts of two known error codes, comparing characters and not pointers, and expects
 * a null pointer, not an empty text, for a code that has no text.
 */
#include "morvath/platform/com/error_texts.h"

#include <gtest/gtest.h>

#include "morvath/model/errors/attribute_rules.h"
#include "morvath/model/errors/rows.h"
#include "morvath/platform/com/text_view.h"

namespace morvath {
namespace {

TEST(ErrorTexts, AreTheCommentsAboveTheCodes) {
  EXPECT_TRUE(TextView(FindErrorText(kErrorRowNotFound)) == u"The row was not found.");
  EXPECT_TRUE(TextView(FindErrorText(kErrorRuleErrorMessageNotAlone)) ==
              u"A script's error message cannot be returned with other keywords.");
  EXPECT_EQ(FindErrorText(AsResult(0x8004FFFE)), nullptr);
}

}  // namespace
}  // namespace morvath
