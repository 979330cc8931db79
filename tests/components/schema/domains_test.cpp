/*
 * Checks which values range and coded domains accept, and when two domains count as equal. Two
 * helpers build a domain through its own interface and return it as a plain domain, so one table
 * of cases can cover both kinds. Each domain is tried as built and again after a trip through a
 * stream, which must not change any answer.
 */
#include <gtest/gtest.h>
#include <vector>

#include "morvath/core/values/cloning.h"
#include "morvath/core/values/getters.h"
#include "morvath/core/values/timestamps.h"
#include "morvath/model/class_ids/schema.h"
#include "morvath/model/schema/domain.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/platform/com/variant.h"
#include "support/errors.h"
#include "support/round_trip.h"

namespace morvath {
namespace {

IDomainPtr Range(qeltFieldType type, const Variant& minimum, const Variant& maximum) {
  const auto range = CreateObject<IRangeDomain>(kRangeDomainClass);
  range->put_MinValue(minimum);
  range->put_MaxValue(maximum);
  const IDomainPtr domain(range);
  domain->put_FieldType(type);
  return domain;
}

// A code that is refused, such as a duplicate, fails the test at this point and not later in a
// membership check.
IDomainPtr Coded(qeltFieldType type, const std::vector<Variant>& codes) {
  const auto coded = CreateObject<ICodedValueDomain>(kCodedValueDomainClass);
  for (const Variant& code : codes) EXPECT_OK(coded->AddCode(code, u"Code " + code.AsString()));
  const IDomainPtr domain(coded);
  domain->put_FieldType(type);
  return domain;
}

bool Holds(IDomain* domain, const Variant& value) {
  VARIANT_BOOL member = VARIANT_FALSE;
  EXPECT_OK(domain->MemberOf(value, &member));
  return member;
}

TEST(Domains, TestMembershipByValueWhateverTypeCarriesIt) {
  // This is 2^53 + 1, which a double rounds to 2^53. A comparison by way of doubles would wrongly
  // accept kBeyondDoubles - 1.
  constexpr int64_t kBeyondDoubles = (int64_t{1} << 53) + 1;
  // Some cases look wrong until they are worked out. 0.1f is slightly more than 0.1 as a double,
  // yet it belongs to a Single range ending at 0.1. In a date before day 0 the fraction still
  // counts forward, so -1.5 is noon and -1.25 is 06:00 on the same day, while -1.1 is 02:24 and
  // too early. 10.25 at -360 minutes is 10.5 in UTC and just fits, whereas 10.5 at +60 is an hour
  // too early.
  const struct {
    IDomainPtr domain;
    std::vector<Variant> members, others;
  } cases[] = {
      {Range(qeltFieldTypeInteger, 0.5, 10.0), {1, int16_t{10}, u"5"}, {0, 11, 2.5, u"x"}},
      {Range(qeltFieldTypeBigInteger, kBeyondDoubles, {}),
       {kBeyondDoubles, INT64_MAX},
       {kBeyondDoubles - 1}},
      {Range(qeltFieldTypeSingle, 0.0, 0.1), {0.1f, 0.1}, {0.11}},
      {Range(qeltFieldTypeDate, Variant::Date(-1.25), Variant::Date(1)),
       {Variant::Date(-1.5)},
       {Variant::Date(-1.1)}},
      {Range(qeltFieldTypeTimestampOffset, MakeTimestampOffset(10.5, 0), {}),
       {MakeTimestampOffset(10.25, -360)},
       {MakeTimestampOffset(10.5, 60)}},
      {Coded(qeltFieldTypeSmallInteger, {1, 2.0}), {int16_t{1}, int64_t{2}}, {3, 1.5}},
      {Coded(qeltFieldTypeString, {u"a", 7}), {u"a", u"7"}, {u"A", u""}},
  };
  for (const auto& [domain, members, others] : cases) {
    for (IDomainPtr copy : {domain, IDomainPtr(ThroughStream(domain))}) {
      // Null belongs to each of these domains, even where the bounds or codes would not cover it.
      EXPECT_TRUE(Holds(copy, Variant::Null()));
      for (const Variant& value : members) EXPECT_TRUE(Holds(copy, value)) << value;
      for (const Variant& value : others) EXPECT_FALSE(Holds(copy, value)) << value;
    }
    EXPECT_TRUE(SurvivesCopying(domain));
  }
}

TEST(Domains, CodesAreDistinctAndCanBeDeleted) {
  const IDomainPtr domain = Coded(qeltFieldTypeInteger, {1, 2});
  const ICodedValueDomainPtr coded(domain);
  // Codes are compared by value, so 1.0 is the same code as 1, both for adding and for deleting.
  EXPECT_EQ(coded->AddCode(Variant(1.0), u"again"), E_INVALIDARG);
  EXPECT_EQ(coded->AddCode(Variant::Null(), u"null"), E_INVALIDARG);
  EXPECT_EQ(coded->DeleteCode(Variant(1.0)), S_OK);
  // Deleting a code that is already gone gives S_FALSE, not an error.
  EXPECT_EQ(coded->DeleteCode(Variant(1)), S_FALSE);
  EXPECT_FALSE(Holds(domain, 1));
  EXPECT_TRUE(AreEqualObjects(domain, Coded(qeltFieldTypeInteger, {2})));
}

TEST(Domains, EqualityLeavesOutWhereTheyAreStored) {
  // One has bounds given as doubles and the other as integers, and the names differ in case.
  // Neither counts as a difference, nor do the ID and the owner.
  const IDomainPtr stored = Range(qeltFieldTypeInteger, 1.0, 9.0),
                   fresh = Range(qeltFieldTypeInteger, 1, 9);
  stored->put_Name(u"SIZES");
  stored->put_DomainID(4);
  stored->put_Owner(u"owner");
  fresh->put_Name(u"sizes");
  EXPECT_TRUE(AreEqualObjects(stored, fresh));

  IRangeDomainPtr(fresh)->put_MaxValue(Variant(10));
  EXPECT_FALSE(AreEqualObjects(stored, fresh));
  ASSERT_OK(IDomainBindingPtr(fresh)->CopyTo(stored));
  EXPECT_TRUE(Holds(stored, 10));
  // CopyTo brings over the new maximum but leaves the target's own ID in place.
  EXPECT_EQ(ValueOf(stored, &IDomain::get_DomainID), 4);
  // A range can't be copied into a coded domain.
  EXPECT_EQ(IDomainBindingPtr(fresh)->CopyTo(Coded(qeltFieldTypeInteger, {})), E_INVALIDARG);
}

}  // namespace
}  // namespace morvath
