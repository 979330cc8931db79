/*
 * Checks that schema rules keep their state through copying, JSON, binary streams and XML, and how
 * two rules are compared. One helper builds the same filled attribute rule on every call, so a
 * test can change its own copy and compare it with a fresh one. The stream and XML tests also pin
 * down the stored layout and what a reader refuses.
 */
#include <gtest/gtest.h>

#include "morvath/core/persistence/blobs.h"
#include "morvath/core/persistence/xml_form.h"
#include "morvath/core/values/cloning.h"
#include "morvath/model/class_ids/schema.h"
#include "morvath/model/class_ids/serialization.h"
#include "morvath/model/json/json_object.h"
#include "morvath/model/json/json_serialize.h"
#include "morvath/model/schema/rules.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/platform/framework/bytes/persistence.h"
#include "support/errors.h"
#include "support/round_trip.h"

namespace morvath {
namespace {

// Leaves the category unset on purpose of two tests: the stream must then hold -1 for it, and the
// XML must have no such element.
IAttributeRulePtr DomainRule() {
  const auto rule = CreateObject<IAttributeRule2>(kAttributeRuleClass);
  rule->put_ID(3);
  rule->put_Helpstring(u"Help");
  rule->put_FieldName(u"Size");
  rule->put_DomainName(u"Sizes");
  rule->put_IsClassLevel(VARIANT_TRUE);
  return rule;
}

TEST(Rules, SurviveCopyingAndJson) {
  const auto relationship = CreateObject<IRelationshipRule>(kRelationshipRuleClass);
  relationship->put_Category(2);
  relationship->put_OriginSubtypeCode(5);
  relationship->put_DestinationMaximumCardinality(4);
  const std::pair<IRulePtr, GUID> cases[] = {{DomainRule(), kAttributeRuleClass},
                                             {relationship, kRelationshipRuleClass}};
  for (const auto& [rule, classId] : cases) {
    EXPECT_TRUE(SurvivesCopying(rule));
    const auto json = CreateObject<IJSONObjectEx>(kJSONObjectClass);
    const auto read = CreateObject<IJSONObjectSerialize>(classId);
    // The new object has to differ before it is read into, or the equality at the end would prove
    // nothing.
    EXPECT_FALSE(AreEqualObjects(rule, read));
    ASSERT_OK(IJSONObjectSerializePtr(rule)->SerializeJSONObject(nullptr, json));
    ASSERT_OK(read->DeserializeJSONObject(nullptr, json));
    EXPECT_TRUE(AreEqualObjects(rule, read));
  }
}

TEST(Rules, CompareTheirHelpWithoutCaseAndTheirOwnPropertiesToo) {
  const IAttributeRulePtr rule = DomainRule();
  // The help texts differ only in case, so the rules still count as equal; the subtype code set
  // next is enough to part them.
  rule->put_Helpstring(u"HELP");
  EXPECT_TRUE(AreEqualObjects(rule, DomainRule()));
  rule->put_SubtypeCode(1);
  EXPECT_FALSE(AreEqualObjects(rule, DomainRule()));
}

TEST(Rules, StreamBeginsWithTheCommonPropertiesAndClearsTheDirtyFlag) {
  const IPersistStreamPtr rule(DomainRule());
  const auto blob = NewBlob();
  EXPECT_EQ(rule->IsDirty(), S_OK);
  ASSERT_OK(rule->Save(blob, true));
  EXPECT_EQ(rule->IsDirty(), S_FALSE);
  // Starts at 99 so that the zero below shows the call writes its result even when it fails.
  uint64_t size = 99;
  EXPECT_EQ(rule->GetSizeMax(&size), E_NOTIMPL) << "no estimate";
  EXPECT_EQ(size, 0u);

  int16_t version = 0;
  String help;
  int32_t id = 0, category = 0;
  // Saving left the first blob's position behind the written bytes, so they are read through a new
  // blob that starts at 0. The order of the arguments is the stored order.
  StreamReader(NewBlob(BlobBytes(blob))).Read(version, help, id, category);
  EXPECT_TRUE(version == 1 && help == u"Help" && id == 3 && category == -1);
  // The bytes 2, 0 are a little-endian 16-bit 2, one above the version 1 that saving writes.
  const uint8_t newerVersion[] = {2, 0};
  EXPECT_EQ(rule->Load(NewBlob(newerVersion)), E_FAIL);
}

TEST(Rules, XmlOmitsAnAbsentCategoryAndNeedsTheId) {
  BString written;
  ASSERT_OK(ObjectToXml(DomainRule(), &written));
  String xml = written;
  EXPECT_FALSE(Contains(xml, u"Category"));
  xml.Replace(u"RuleID", u"Other");
  IUnknownPtr read;
  EXPECT_EQ(ObjectFromXml(Variant(xml), &read), E_FAIL);
}

}  // namespace
}  // namespace morvath
