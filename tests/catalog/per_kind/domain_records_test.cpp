/*
 * Checks how domains are stored and read back, first as the bytes of a coded value list, then as
 * rows of the catalog tables. Small helpers build the domains in memory. The list tests encode
 * them and decode the bytes into a new domain; the record tests write them to a workspace, alter
 * or delete them by name and compare the rows by plain SQL, once for each value of kCacheStates.
 */
#include "morvath/catalog/per_kind/domains/domain_records.h"
#include "morvath/catalog/per_kind/domains/coded_value_list.h"
#include "morvath/catalog/per_kind/domains/domain_administration.h"
#include "morvath/core/persistence/blobs.h"
#include "morvath/core/values/getters.h"
#include "morvath/core/values/lists.h"
#include "morvath/model/class_ids/schema.h"
#include "morvath/model/errors/domains.h"
#include "morvath/model/schema/domain.h"
#include "morvath/model/workspace/transactions.h"

#include "catalog/per_kind/per_kind_fixture.h"

namespace morvath::KivCoreUtil {
namespace {

using Bytes = std::vector<uint8_t>;
using Codes = std::vector<std::pair<Variant, String>>;

IDomainPtr NewDomain(const GUID& classId, TextView name, qeltFieldType type) {
  const auto domain = CreateObject<IDomain>(classId);
  domain->put_Name(name);
  domain->put_FieldType(type);
  return domain;
}

ICodedValueDomainPtr Coded(qeltFieldType type, const Codes& codes = {}) {
  const ICodedValueDomainPtr domain(NewDomain(kCodedValueDomainClass, u"Kinds", type));
  for (const auto& [value, name] : codes) EXPECT_OK(domain->AddCode(value, name));
  return domain;
}

// The apostrophe in the name has to survive the statements that look the domain up by name.
IDomainPtr Range(qeltFieldType type, const Variant& minimum, const Variant& maximum) {
  const IDomainPtr domain = NewDomain(kRangeDomainClass, u"O'Clock", type);
  IRangeDomainPtr(domain)->put_MinValue(minimum);
  IRangeDomainPtr(domain)->put_MaxValue(maximum);
  return domain;
}

// Reads by index, so comparing the result covers the order of the codes too.
Codes CodesOf(ICodedValueDomain* domain) {
  Codes codes;
  for (int32_t i = 0; i < ValueOf(domain, &ICodedValueDomain::get_CodeCount); ++i) {
    Variant value;
    BString name;
    domain->get_Value(i, &value);
    domain->get_Name(i, &name);
    codes.emplace_back(value, name);
  }
  return codes;
}

// A list is a count in four bytes and a variant type in two, low byte first, then each value
// followed by its name. Texts are UTF-8 and end with a zero byte. The code 7 named abc thus gives
// 1 0 0 0, 2 0, 7 0 and a b c 0.
TEST(CodedValueList, MatchesWorkedExamplesAndRefusesEveryShorterForm) {
  const struct {
    qeltFieldType type;
    Codes codes;
    Bytes bytes;
  } cases[] = {
      {qeltFieldTypeInteger, {}, {0, 0, 0, 0, 3, 0}},
      {qeltFieldTypeGUID, {}, {0, 0, 0, 0, 0, 0}},
      {qeltFieldTypeSmallInteger,
       {{int16_t{7}, u"abc"}},
       {1, 0, 0, 0, 2, 0, 7, 0, 'a', 'b', 'c', 0}},
      {qeltFieldTypeSingle, {{1.0f, u"a"}}, {1, 0, 0, 0, 4, 0, 0, 0, 0x80, 0x3F, 'a', 0}},
      {qeltFieldTypeBigInteger,
       {{int64_t{1} << 40, u"a"}},
       {1, 0, 0, 0, 20, 0, 0, 0, 0, 0, 0, 1, 0, 0, 'a', 0}},
      {qeltFieldTypeString,
       {{u"é", u"e"}, {u"x", u"€"}},
       {2, 0, 0, 0, 8, 0, 0xC3, 0xA9, 0, 'e', 0, 'x', 0, 0xE2, 0x82, 0xAC, 0}},
  };
  for (const auto& [type, codes, expected] : cases) {
    SCOPED_TRACE(type);
    Bytes bytes;
    ASSERT_EQ(EncodeCodedValueDomainInfo(Coded(type, codes), bytes), S_OK);
    EXPECT_EQ(bytes, expected);

    const ICodedValueDomainPtr read = Coded(type);
    // Each cut is tried, from no bytes up to one too few. They all go into the domain that then
    // takes the whole list, so a code left over from a cut list would spoil the final comparison.
    for (size_t size = 0; size < expected.size(); ++size) {
      EXPECT_EQ(DecodeCodedValueDomainInfo(Variant(NewBlob({expected.data(), size})), read),
                kErrorCodedValueListTruncated);
    }
    ASSERT_OK(DecodeCodedValueDomainInfo(Variant(NewBlob(expected)), read));
    EXPECT_EQ(CodesOf(read), codes);
  }
}

// The type written is 5, a double, and day 2 becomes the eight bytes of 2.0, where only the last,
// 0x40, isn't zero.
TEST(CodedValueList, StoresADateAsADouble) {
  Bytes bytes;
  ASSERT_EQ(EncodeCodedValueDomainInfo(Coded(qeltFieldTypeDate, {{Variant::Date(2), u"a"}}), bytes),
            S_OK);
  EXPECT_EQ(bytes, (Bytes{1, 0, 0, 0, 5, 0, 0, 0, 0, 0, 0, 0, 0, 0x40, 'a', 0}));

  // A list that holds dates as such is read as dates.
  bytes[4] = VT_DATE;
  // Byte 4 is the low byte of the type. The value bytes can stay, because a variant date is itself
  // a double.
  const ICodedValueDomainPtr read = Coded(qeltFieldTypeDate);
  ASSERT_OK(DecodeCodedValueDomainInfo(Variant(NewBlob(bytes)), read));
  EXPECT_EQ(CodesOf(read), (Codes{{Variant::Date(2), u"a"}}));
}

TEST(CodedValueList, RefusesWhatItCannotHoldOrRead) {
  Bytes bytes;
  EXPECT_EQ(EncodeCodedValueDomainInfo(Coded(qeltFieldTypeInteger, {{1, u""}}), bytes),
            kErrorCodedValueNameEmpty);
  EXPECT_NE(TakeErrorText().find("domain name: Kinds"), std::string::npos);
  // The first list claims 0xFFFFFFFF codes and has none. The second claims 0x7FFFFFFF texts, but
  // its last two bytes are one empty value and one empty name, so it ends at the second code. The
  // third is refused for its type, 99.
  const std::pair<Bytes, HRESULT> damaged[] = {
      {{0xFF, 0xFF, 0xFF, 0xFF, 3, 0}, kErrorCodedValueListTruncated},
      {{0xFF, 0xFF, 0xFF, 0x7F, 8, 0, 0, 0}, kErrorCodedValueListTruncated},
      {{1, 0, 0, 0, 99, 0, 1, 'a', 0}, kErrorCodedValueListInvalidType}};
  for (const auto& [bytes, refusal] : damaged) {
    EXPECT_EQ(DecodeCodedValueDomainInfo(Variant(NewBlob(bytes)), Coded(qeltFieldTypeInteger)),
              refusal);
  }
  // A value that holds no list at all is no damaged list.
  EXPECT_EQ(DecodeCodedValueDomainInfo(Variant::Null(), Coded(qeltFieldTypeInteger)), E_FAIL);
}

using DomainRecords = PerKindTest;
INSTANTIATE_TEST_SUITE_P(Caches, DomainRecords, kCacheStates);

TEST_P(DomainRecords, BothKindsAreRecordedRenamedAndDeleted) {
  const IDomainPtr range = Range(qeltFieldTypeDate, Variant::Date(1.5), Variant::Date(40000));
  const ICodedValueDomainPtr coded = Coded(qeltFieldTypeSmallInteger, {{int16_t{7}, u"abc"}});
  int32_t rangeId = 0, codedId = 0;
  // The range writer refuses a coded value domain; the range domain written next is still expected
  // to get ID 1.
  EXPECT_EQ(WriteRangeDomainRecord(workspace_, IDomainPtr(coded), &rangeId), E_INVALIDARG);
  ASSERT_OK(WriteRangeDomainRecord(workspace_, range, &rangeId));
  ASSERT_OK(WriteCodedValueDomainRecord(workspace_, IDomainPtr(coded), &codedId));
  Reopen();

  int32_t id = 0;
  qeltDomainType type{};
  qeltFieldType fieldType{};
  ASSERT_OK(
      ReadDomainsRecord(workspace_, u"O'Clock", &id, nullptr, &type, &fieldType, nullptr, nullptr));
  EXPECT_EQ(std::tuple(id, type, fieldType), std::tuple(rangeId, qeltDTRange, qeltFieldTypeDate));
  EXPECT_EQ(Sql("SELECT DomainID, MinValue, MaxValue FROM KIV_RangeDomains"), "1|1.5|40000.0");
  const ICodedValueDomainPtr read = Coded(qeltFieldTypeSmallInteger);
  ASSERT_OK(DecodeCodedValueDomainInfo(
      ReadRows(workspace_.OpenTable(u"KIV_CodedDomains"), u"CodedValues").at(0).at(0), read));
  EXPECT_EQ(CodesOf(read), CodesOf(coded));

  // The domain already has its new name when it is altered, so the old one is passed along to find
  // the record.
  IDomainPtr(coded)->put_Name(u"Sorts");
  IDomainPtr(coded)->put_Description(u"What it's of");
  coded->DeleteCode(Variant(int16_t{7}));
  ASSERT_OK(AlterDomain(workspace_, IDomainPtr(coded), u"Kinds", nullptr, true));
  // Without its last code the list is still stored: four zero bytes of count, then the type 02 00.
  EXPECT_EQ(Sql("SELECT DomainName, Description, hex(CodedValues) FROM KIV_Domains "
                "JOIN KIV_CodedDomains ON ID = DomainID"),
            "Sorts|What it's of|000000000200");

  EXPECT_EQ(DeleteDomain(workspace_, {}, u"Kinds", false), E_FAIL);
  ASSERT_OK(DeleteDomain(workspace_, {}, u"Sorts", false));
  ASSERT_OK(DeleteDomain(workspace_, {}, u"O'Clock", false));
  EXPECT_EQ(Sql("SELECT ID FROM KIV_Domains UNION ALL SELECT DomainID FROM KIV_RangeDomains "
                "UNION ALL SELECT DomainID FROM KIV_CodedDomains"),
            "");
}

TEST_P(DomainRecords, AnAlterationThatFailsChangesNothing) {
  int32_t id = 0;
  ASSERT_OK(WriteCodedValueDomainRecord(workspace_, IDomainPtr(Coded(qeltFieldTypeInteger)), &id));
  // The stored domain holds coded integers. The first case differs in field type and the second in
  // the kind of domain; the third agrees in both and is refused for its empty code name.
  const std::pair<IDomainPtr, HRESULT> cases[] = {
      {IDomainPtr(Coded(qeltFieldTypeDouble)), kErrorDomainFieldTypeChanged},
      {Range(qeltFieldTypeInteger, 1, 2), kErrorDomainTypeChanged},
      {IDomainPtr(Coded(qeltFieldTypeInteger, {{1, u""}})), kErrorCodedValueNameEmpty},
  };
  for (const auto& [domain, error] : cases) {
    // With a new name on each domain, a change that got through before the refusal would show in
    // the row read at the end.
    domain->put_Name(u"Changed");
    EXPECT_EQ(AlterDomain(workspace_, domain, u"Kinds", nullptr, false), error);
  }
  EXPECT_EQ(AlterDomain(workspace_, cases[0].first, u"Absent", nullptr, false),
            kErrorDomainNotFound);
  TakeErrorText();
  EXPECT_EQ(Sql("SELECT DomainName FROM KIV_Domains JOIN KIV_CodedDomains ON ID = DomainID"),
            "Kinds");
}

TEST_P(DomainRecords, AnAlterationLeavesTheCallersTransactionOpen) {
  int32_t id = 0;
  ASSERT_OK(WriteRangeDomainRecord(workspace_, Range(qeltFieldTypeInteger, 1, 2), &id));
  const auto transactions = workspace_.As<ITransactions>();
  // If the alteration committed on its own, the minimum would stay at 3. The abort has to succeed
  // and bring back 1.
  ASSERT_OK(transactions->StartTransaction());
  ASSERT_OK(AlterDomain(workspace_, Range(qeltFieldTypeInteger, 3, 4), u"O'Clock", nullptr, false));
  ASSERT_EQ(transactions->AbortTransaction(), S_OK);
  EXPECT_EQ(Sql("SELECT MinValue FROM KIV_RangeDomains"), "1.0");
}

TEST(DomainTable, WithoutOneNothingIsDeleted) {
  TempWorkspace workspace(SchemaForm::kNone);
  int32_t id = 1;
  // S_FALSE is a success code: for the single record a missing table means nothing to delete,
  // while deleting the whole domain fails.
  EXPECT_EQ(DeleteDomainsRecord(workspace, u"Kinds", &id), S_FALSE);
  EXPECT_EQ(DeleteDomain(workspace, {}, u"Kinds", false), E_UNEXPECTED);
}

}  // namespace
}  // namespace morvath::KivCoreUtil
