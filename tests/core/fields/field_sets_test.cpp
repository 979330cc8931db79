/*
 * Checks two helpers for sets of fields: one that recognises an attachment table by its fields,
 * and one that clones a set so that the copy no longer follows the original.
 */
#include "morvath/core/fields/field_sets.h"

#include <gtest/gtest.h>

#include <vector>

#include "morvath/core/fields/field_makers.h"
#include "morvath/core/values/getters.h"
#include "morvath/model/schema/field.h"
#include "support/errors.h"

namespace morvath {
namespace {

TEST(FieldSets, TellAnAttachmentTableByAllFourOfItsFields) {
  const std::vector<IFieldPtr> all{
      MakeOIDField(u"ATTACHMENTID"), MakeField(u"CONTENT_TYPE", qeltFieldTypeString),
      MakeField(u"ATT_NAME", qeltFieldTypeString), MakeField(u"DATA", qeltFieldTypeBlob),
      MakeField(u"DATA_SIZE", qeltFieldTypeInteger)};
  EXPECT_TRUE(HasAttachmentTableFields(MakeFields(all)));
  // Starts at 1 because the id field is kept throughout. Each pass drops one other field, first
  // CONTENT_TYPE, and that alone must be enough for a no.
  for (size_t left = 1; left < all.size(); ++left) {
    std::vector<IFieldPtr> fewer = all;
    fewer.erase(fewer.begin() + static_cast<std::ptrdiff_t>(left));
    EXPECT_FALSE(HasAttachmentTableFields(MakeFields(fewer))) << left;
  }
  EXPECT_FALSE(HasAttachmentTableFields(nullptr));
}

TEST(FieldSets, CloneIntoIndependentFields) {
  const IFieldsEditPtr fields = MakeFields({MakeOIDField(u"OBJECTID")});
  IFieldsPtr clone;
  ASSERT_OK(KivCopyUtil::CloneFields(fields, &clone));
  ASSERT_TRUE(clone);
  ASSERT_OK(fields->AddField(MakeField(u"Later", qeltFieldTypeInteger)));
  // The field added to the original must not appear in the clone.
  EXPECT_EQ(ValueOf(clone, &IFields::get_FieldCount), 1);
  // Cloning nothing succeeds and clears the earlier clone from the pointer.
  ASSERT_OK(KivCopyUtil::CloneFields(nullptr, &clone));
  EXPECT_FALSE(clone);
}

}  // namespace
}  // namespace morvath
