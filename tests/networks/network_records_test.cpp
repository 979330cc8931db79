// The records that name network features: identity by global ID, and the encoded error lists.

#include "morvath/networks/records/network_records.h"

#include <gtest/gtest.h>

#include "morvath/core/queries/where_clauses.h"
#include "morvath/platform/com/guid_text.h"
#include "support/geometries.h"

namespace morvath {
namespace {

const GUID kFeature = "{0D5E3D7A-0000-4000-8000-000000000001}"_guid;
const GUID kRelated = "{0D5E3D7A-0000-4000-8000-000000000002}"_guid;
const String kRelatedText = GuidToText(kRelated);

// Equality and hash read the global ID and leave out the source ID, so one feature recorded under
// sources 3 and 9 is a single set entry. Code that must tell such records apart has to compare
// networkSourceID itself.
TEST(NetworkRecords, AreOneByTheirGlobalIDAlone) {
  const BaseNetworkRecord a(3, kFeature);
  const BaseNetworkRecord b(9, kFeature);
  EXPECT_EQ(a, b);
  EXPECT_EQ(NetworkRecordHash()(a), NetworkRecordHash()(b));
  // The third record shares source 3 with the first but has another GUID, so it stays: three
  // inserted, two kept.
  NetworkRecordSet set{a, b, BaseNetworkRecord(3, kRelated)};
  EXPECT_EQ(set.size(), 2u);
  EXPECT_EQ(set.find(b)->networkSourceID, 3);  // the first stays

  EXPECT_EQ(BaseNetworkRecord(4, GuidToText(kFeature)).globalID, kFeature);
  // Text that doesn't parse gives the zero GUID and no error, so all such records compare equal.
  EXPECT_EQ(BaseNetworkRecord(4, u"not a guid").globalID, GUID{});

  const BaseNetworkAssociationRecord empty;
  EXPECT_EQ(empty.networkSourceID, -1);
  EXPECT_EQ(empty.errorCode, 0);
  // This constructor is given no source ID or error code of its own and sets 1 and -1, whereas the
  // default constructor above leaves -1 and 0.
  const BaseNetworkAssociationRecord row(kFeature, 5, kRelated, 6, kRelated, 2);
  EXPECT_EQ(row.networkSourceID, 1);
  EXPECT_EQ(row.errorCode, -1);
  EXPECT_EQ(row.fromRecord.networkSourceID, 5);
  EXPECT_EQ(row, BaseNetworkAssociationRecord(kFeature, 7, kFeature, 8, kFeature, 0, 3));
}

// An entry is the code, the trimmed context, then the related source ID and GUID, joined by commas
// and closed by a semicolon. An empty context drops out with its comma, and with no related record
// either there is no entry at all.
TEST(NetworkErrorRecords, EncodeTheirOneErrorAsAnEntry) {
  const struct {
    const char16_t* context;
    bool related;
    String entry;
  } cases[] = {
      {u"  valve open \t", false, u"5,valve open;"},
      {u"  valve open ", true, u"5,valve open,12," + kRelatedText + u";"},
      {u"", true, u"5,12," + kRelatedText + u";"},
      {u"", false, u""},
  };
  for (const auto& [context, related, entry] : cases) {
    BaseNetworkErrorRecord record(2, kFeature, 5, u"message", context);
    if (related) record.relatedRecord = BaseNetworkRecord(12, kRelated);
    EXPECT_EQ(record.GetEncodedContextualMessage(), entry);
    record.EncodeErrorCodeAndMessage();
    EXPECT_TRUE(record.isEncoded);
    // Encoding turns the code into a bit mask: code 5 becomes 1 << 5 = 32.
    EXPECT_EQ(record.GetErrorCode(), 32);
    EXPECT_EQ(record.GetContextualErrorMessage(), entry);
    // The codes are decoded from the mask, not from the text, so 5 comes back even in the last
    // case, where the entry is empty.
    EXPECT_EQ(record.GetDecodedErrors(), std::unordered_set<int32_t>{5});
    EXPECT_EQ(record.GetErrorMessage(), u"message");
  }
}

// Bit positions wrap at 64, so code 64 lands on bit 0, gives the mask 1 and decodes as 0. A code
// of -1 stands for no error and is left unencoded.
TEST(NetworkErrorRecords, FoldCodesIntoSixtyThreeBits) {
  BaseNetworkErrorRecord wide(2, kFeature, 64, u"", u"");
  wide.EncodeErrorCodeAndMessage();
  EXPECT_EQ(wide.errorCode, 1);
  EXPECT_EQ(wide.GetDecodedErrors(), std::unordered_set<int32_t>{0});

  BaseNetworkErrorRecord none(2, kFeature, -1, u"", u"text");
  none.EncodeErrorCodeAndMessage();
  EXPECT_FALSE(none.isEncoded);
  EXPECT_EQ(none.GetErrorCode(), -1);
  EXPECT_TRUE(none.GetDecodedErrors().empty());

  // A code of -1 merged in sets the sign bit, which is never reported.
  BaseNetworkErrorRecord target(2, kFeature, 3, u"", u"a");
  // Merging first encodes the target's own error as "3,a;" and then appends the other's entry. The
  // text keeps "-1,text;" although the decoded codes leave -1 out.
  target.Merge(none);
  EXPECT_TRUE(target.isEncoded);
  EXPECT_LT(target.errorCode, 0);
  EXPECT_EQ(target.GetDecodedErrors(), std::unordered_set<int32_t>{3});
  EXPECT_EQ(target.contextualErrorMessage, u"3,a;-1,text;");

  // A record whose own code is -1 stays unencoded, and its code stays -1.
  BaseNetworkErrorRecord unencoded(2, kFeature, -1, u"", u"");
  unencoded.Merge(BaseNetworkErrorRecord(2, kFeature, 4, u"", u"b"));
  EXPECT_FALSE(unencoded.isEncoded);
  EXPECT_EQ(unencoded.errorCode, -1);
}

// Merging the same entry again changes nothing, and a match counts only when it covers an entire
// entry between semicolons.
TEST(NetworkErrorRecords, MergeEachEntryOnceAndOnlyWholeEntries) {
  BaseNetworkErrorRecord record(2, kFeature, 15, u"", u"x");
  const BaseNetworkErrorRecord again(2, kFeature, 15, u"", u"x");
  const BaseNetworkErrorRecord tail(2, kFeature, 5, u"", u"x");  // "5,x;" ends "15,x;"
  record.Merge(again);
  record.Merge(again);
  EXPECT_EQ(record.contextualErrorMessage, u"15,x;");
  // A plain substring search would find "5,x;" inside "15,x;" and lose code 5.
  record.Merge(tail);
  EXPECT_EQ(record.contextualErrorMessage, u"15,x;5,x;");
  EXPECT_EQ(record.GetDecodedErrors(), (std::unordered_set<int32_t>{5, 15}));
  record.Merge(tail);
  EXPECT_EQ(record.contextualErrorMessage, u"15,x;5,x;");

  // An encoded record brings its mask and its whole list.
  BaseNetworkErrorRecord other(3, kRelated, 7, u"", u"y");
  // This merge encodes the record, so it now holds bits 7 and 8 and the list "7,y;8,z;".
  other.Merge(BaseNetworkErrorRecord(3, kRelated, 8, u"", u"z"));
  record.Merge(other);
  EXPECT_EQ(record.contextualErrorMessage, u"15,x;5,x;7,y;8,z;");
  EXPECT_EQ(record.GetDecodedErrors(), (std::unordered_set<int32_t>{5, 7, 8, 15}));
}

// Flags are combined as bits: 1 | 2 = 3, then 3 | 4 = 7. A record without a geometry takes the
// first one merged in as its own, and later ones go to otherGeometries.
TEST(NetworkEditRecords, MergeFlagsAndGeometries) {
  const IGeometryPtr first = MakePoint(1, 1);
  const IGeometryPtr second = MakePoint(2, 2);
  BaseNetworkEditRecord bare(4, kFeature, 1);
  bare.Merge(BaseNetworkEditRecord(4, kFeature, 2, first));
  EXPECT_EQ(bare.flags, 3);
  EXPECT_EQ(bare.geometry, first);
  EXPECT_TRUE(bare.otherGeometries.empty());

  // The record's own geometry isn't replaced. The list receives the incoming fifth argument before
  // the fourth, and keeps `first` although it is already the record's own geometry.
  bare.Merge(BaseNetworkEditRecord(4, kFeature, 4, first, second));
  EXPECT_EQ(bare.flags, 7);
  EXPECT_EQ(bare.geometry, first);
  ASSERT_EQ(bare.otherGeometries.size(), 2u);
  EXPECT_EQ(bare.otherGeometries[0], second);
  EXPECT_EQ(bare.otherGeometries[1], first);

  const BaseNetworkEditRecord edit(BaseNetworkRecord(4, kFeature), 9);
  EXPECT_EQ(edit.GetErrorCode(), 0);
  EXPECT_TRUE(edit.GetDecodedErrors().empty());
  // Flags and geometries carry over from the edit, but the error code starts at -1 for none, not
  // at the 0 that an edit record reports.
  const BaseNetworkErrorRecord fromEdit(bare);
  EXPECT_EQ(fromEdit.flags, 7);
  EXPECT_EQ(fromEdit.errorCode, -1);
  EXPECT_EQ(fromEdit.otherGeometries.size(), 2u);
}

// One ID gives a plain equality, several give an IN list, and an empty range answers S_FALSE even
// with a null output, so callers must check for S_OK before using the clause.
TEST(NetworkRecords, NameTheirGlobalIDsInAnInClause) {
  std::unordered_map<GUID, BaseNetworkErrorRecord> errors;
  errors.emplace(kFeature, BaseNetworkErrorRecord(BaseNetworkRecord(3, kFeature)));
  BString clause;
  ASSERT_EQ(
      KivCoreUtil::GetInClauseWithGlobalIDs(u"GLOBALID", errors.begin(), errors.end(), &clause),
      S_OK);
  EXPECT_EQ(clause, u"GLOBALID = '" + GuidToText(kFeature) + u"'");
  errors.emplace(kRelated, BaseNetworkErrorRecord(BaseNetworkRecord(3, kRelated)));
  ASSERT_EQ(
      KivCoreUtil::GetInClauseWithGlobalIDs(u"GLOBALID", errors.begin(), errors.end(), &clause),
      S_OK);
  // Just the start is compared, because an unordered_map doesn't fix which of the two IDs comes
  // first.
  EXPECT_TRUE(clause.View().starts_with(u"GLOBALID IN ( '"));
  errors.clear();
  EXPECT_EQ(
      KivCoreUtil::GetInClauseWithGlobalIDs(u"GLOBALID", errors.begin(), errors.end(), nullptr),
      S_FALSE);
}

}  // namespace
}  // namespace morvath
