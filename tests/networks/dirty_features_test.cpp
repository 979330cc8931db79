// Dirty features of a utility network, through its dirty areas and the status of its associations.

#include "morvath/networks/util/dirty_features.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

#include "morvath/core/values/lists.h"
#include "morvath/model/classes/feature_class.h"
#include "morvath/model/errors/fields.h"
#include "morvath/model/workspace/transactions.h"
#include "morvath/networks/util/system_table_definitions.h"
#include "morvath/networks/util/system_table_fields.h"
#include "morvath/platform/com/guid_text.h"
#include "support/association_tables.h"
#include "support/failing_cursor.h"
#include "support/forwarding_table.h"
#include "support/geometries.h"
#include "support/refused_feature_class.h"

namespace morvath {
namespace {

using namespace UtilityNetworkUtil;

constexpr auto kContainment = qeltUNATContainment;

/// A class that hands everything to a real one, but counts its searches and can make each cursor
/// fail after its first row.
class SearchedClass final
    : public RefusesFeatureClass<ForwardsTable<Implements<ITable, IFeatureClass>>> {
 public:
  // With the default S_OK the cursors pass through untouched, and the object does nothing but
  // count. Any other value is what a cursor returns once its first row has been read.
  explicit SearchedClass(ITable* inner, HRESULT failure = S_OK)
      : inner_(inner), failure_(failure) {}

  HRESULT Search(IQueryFilter* filter, VARIANT_BOOL recycling, ICursor** cursor) override {
    // Counted before the call is passed on, so a search that the inner table refuses counts too.
    ++searches;
    ICursorPtr rows;
    RETURN_IF_FAILED(inner_->Search(filter, recycling, &rows));
    if (failure_ == S_OK) return Answer(cursor, rows);
    return Answer(cursor, MakeObject<FailingCursor>(rows, failure_, 1));
  }
  // The wrapper answers for its own interfaces first, so that code asking for ITable or
  // IFeatureClass stays on it and its Search. Other interfaces come straight from the inner class,
  // and searches made through one of those would be neither counted nor made to fail.
  HRESULT InternalQueryInterface(const GUID& iid, void** object) override {
    const HRESULT own = Implements::InternalQueryInterface(iid, object);
    return SUCCEEDED(own) ? own : inner_->QueryInterface(iid, object);
  }

  int searches = 0;

 private:
  ITable* Inner() override { return inner_; }
  const ITablePtr inner_;
  const HRESULT failure_;
};

// The tests name features by small numbers. The same number gives the same ID in a row and in a
// list of IDs asked for, which is how the two are made to match.
String Text(uint32_t number) { return GuidToText(TestGuid(number)); }
std::string Utf8(uint32_t number) { return ToUtf8(Text(number)); }

IStringArrayPtr Ids(const std::vector<String>& ids) { return MakeStringArray(ids); }

// The end is not included: Numbers(0, 1001) gives the 1,001 IDs from 0 to 1000.
IStringArrayPtr Numbers(uint32_t first, uint32_t end) {
  std::vector<String> ids;
  for (uint32_t number = first; number < end; ++number) ids.push_back(Text(number));
  return Ids(ids);
}

using SourcedIds = std::vector<std::pair<int32_t, std::string>>;

// The functions under test return two parallel arrays, where entry i of one belongs to entry i of
// the other. Different lengths fail the test, and the loop then runs over the shorter one so as to
// stay within both.
SourcedIds Read(ILongArray* sources, IStringArray* ids) {
  std::vector<int32_t> numbers;
  std::vector<String> texts;
  EXPECT_EQ(ReadAll(sources, numbers), S_OK);
  EXPECT_EQ(ReadAll(ids, texts), S_OK);
  EXPECT_EQ(numbers.size(), texts.size());
  SourcedIds pairs;
  for (size_t i = 0; i < std::min(numbers.size(), texts.size()); ++i) {
    pairs.emplace_back(numbers[i], ToUtf8(texts[i]));
  }
  return pairs;
}

// Holds one class of dirty areas and one association table, both empty at the start of each test.
class DirtyFeatures : public testing::Test {
 protected:
  DirtyFeatures() {
    const BNMetadataTable* definition = FindMetadataTable(true, u"DirtyAreas");
    const IFieldsPtr fields =
        MakeSystemTableFields(*definition, 6, false, MakeSpatialReference(4326));
    // EXPECT is used because ASSERT isn't allowed in a constructor.
    EXPECT_EQ(workspace.Features()->CreateFeatureClass(u"UN_5_DirtyAreas", fields, nullptr, nullptr,
                                                       qeltFTSimple, u"DIRTYAREA", {}, &dirtyAreas),
              S_OK);
  }

  // The source is a Variant so that a test can also leave it empty. The area's shape isn't set, as
  // these tests match rows by their ID.
  void DirtyArea(const Variant& sourceId, TextView globalId) {
    InsertRow(ITablePtr(dirtyAreas), {{u"SOURCEID", sourceId}, {u"GUID", Variant(globalId)}});
  }

  // When a failure is expected, both arrays have to stay null, so that no caller can take a
  // partial result for a whole one. The empty list returned then is only a filler.
  SourcedIds FromDirtyAreas(IStringArray* first, IStringArray* second, HRESULT expected = S_OK) {
    ILongArrayPtr sources;
    IStringArrayPtr ids;
    EXPECT_EQ(get_DirtyFeaturesFromDirtyAreas(dirtyAreas, first, second, &sources, &ids), expected);
    if (FAILED(expected)) {
      EXPECT_FALSE(sources);
      EXPECT_FALSE(ids);
      return {};
    }
    return Read(sources, ids);
  }

  // Has to stay above the association table, whose initializer uses it: members are initialized in
  // the order of their declaration.
  TempWorkspace workspace;
  IFeatureClassPtr dirtyAreas;
  ITablePtr associations = CreateAssociationTable(workspace);
};

TEST_F(DirtyFeatures, AreFoundInTheDirtyAreasByTheirExactText) {
  DirtyArea(Variant(int32_t{7}), Text(1));
  DirtyArea(Variant(int32_t{8}), Text(4));
  String lower = Text(1);
  // Changes only the letters among the hex digits. That is enough for the ID not to be found,
  // since the text is compared exactly.
  for (char16_t& c : lower) c = static_cast<char16_t>(std::tolower(c));
  const struct {
    IStringArrayPtr first, second;
    bool dirty;
  } cases[] = {
      {Ids({}), nullptr, false},
      {Ids({Text(2)}), Ids({Text(1)}), true},
      {nullptr, Ids({Text(4)}), true},
      {Ids({lower}), nullptr, false},
  };
  for (const auto& [first, second, dirty] : cases) {
    // Starts as the opposite of the expected answer, so a function that never writes the flag
    // fails the test. An empty list does get an answer, false; two null lists leave the flag as it
    // was.
    bool found = !dirty;
    EXPECT_EQ(HasDirtyFeature(dirtyAreas, first, second, &found), S_OK);
    EXPECT_EQ(found, dirty);
  }
  bool untouched = true;
  EXPECT_EQ(HasDirtyFeature(dirtyAreas, static_cast<IStringArray*>(nullptr), nullptr, &untouched),
            S_OK);
  EXPECT_TRUE(untouched) << "no lists: nothing is asked, not even the flag written";
  // A missing class is an error as soon as a list is given, even an empty one.
  EXPECT_EQ(HasDirtyFeature(nullptr, Ids({}), nullptr, &untouched), E_INVALIDARG);
  EXPECT_EQ(HasDirtyFeature(dirtyAreas, Ids({}), nullptr, nullptr), E_POINTER);

  // The same through arrays of BSTRs.
  const BString three(Text(3)), one_(Text(1));
  const SafeArrayPtr none = SafeArrayPtr::From(std::vector<BSTR>{three.Get()});
  const SafeArrayPtr one = SafeArrayPtr::From(std::vector<BSTR>{three.Get(), one_.Get()});
  for (const auto& [list, dirty] : {std::pair{none.Get(), false}, std::pair{one.Get(), true}}) {
    bool found = !dirty;
    EXPECT_EQ(HasDirtyFeature(dirtyAreas, list, nullptr, &found), S_OK);
    EXPECT_EQ(found, dirty);
  }
  // The flag's pointer is checked before the lists: with no list at all, a null pointer is still
  // refused.
  EXPECT_EQ(HasDirtyFeature(dirtyAreas, static_cast<SAFEARRAY*>(nullptr), nullptr, nullptr),
            E_POINTER);
  untouched = true;
  // With no list there is nothing to look up, so not even the missing class is an error.
  EXPECT_EQ(HasDirtyFeature(nullptr, static_cast<SAFEARRAY*>(nullptr), nullptr, &untouched), S_OK);
  EXPECT_TRUE(untouched);
}

TEST_F(DirtyFeatures, ReportACursorThatFailsInsteadOfTakingItForTheEnd) {
  // The row for 2 goes in first because the cursor gives one row before it fails. That row is no
  // match for 1, so the answer depends on the next read. Code that took the failure for the end of
  // the rows would return S_OK and "not dirty".
  DirtyArea(Variant(int32_t{7}), Text(2));
  DirtyArea(Variant(int32_t{7}), Text(1));
  const auto failing = MakeObject<SearchedClass>(ITablePtr(dirtyAreas), E_UNEXPECTED);
  bool dirty = true;
  EXPECT_EQ(HasDirtyFeature(failing, Ids({Text(1)}), nullptr, &dirty), E_UNEXPECTED);
  // The flag was true before the call, so it is reset even when the search fails.
  EXPECT_FALSE(dirty);
  ILongArrayPtr sources;
  IStringArrayPtr ids;
  EXPECT_EQ(get_DirtyFeaturesFromDirtyAreas(failing, Ids({Text(1)}), nullptr, &sources, &ids),
            E_UNEXPECTED);
  EXPECT_FALSE(sources);
  const auto failingAssociations = MakeObject<SearchedClass>(associations, E_UNEXPECTED);
  for (int32_t i = 0; i < 2; ++i) {
    // Status 4 marks the to side. For feature 1, on the from side, the first row settles nothing
    // and the failing read has to be reported. For feature 2 the first row is a match, yet the
    // lists must not be returned with just that one in them.
    InsertAssociation(associations, {.type = kContainment, .from = 1, .to = 2, .status = 4});
  }
  EXPECT_EQ(HasDirtyAssociation(failingAssociations, Ids({Text(1)}), nullptr, &dirty),
            E_UNEXPECTED);
  EXPECT_EQ(DirtyObjectsFromAssociationsBatched(failingAssociations, Ids({Text(2)}), nullptr,
                                                &sources, &ids),
            E_UNEXPECTED);
  EXPECT_FALSE(sources);
}

TEST_F(DirtyFeatures, ComeFromTheDirtyAreasOnceEachInOrderWithTheLastSource) {
  DirtyArea(Variant(int32_t{7}), Text(3));
  DirtyArea(Variant(int32_t{7}), Text(1));
  DirtyArea(Variant(int32_t{9}), Text(3));
  DirtyArea(Variant(int32_t{4}), Text(5));
  // Feature 3 has areas of sources 7 and 9, and the later one wins. Feature 1 is asked for in both
  // lists but reported once, 2 has no area, and 5 wasn't asked for. The result is ordered by ID,
  // not by the order of the rows or of the question.
  EXPECT_EQ(FromDirtyAreas(Ids({Text(3), Text(2), Text(1)}), Ids({Text(1)})),
            (SourcedIds{{7, Utf8(1)}, {9, Utf8(3)}}));
  EXPECT_EQ(FromDirtyAreas(nullptr, nullptr), SourcedIds{});
  EXPECT_EQ(FromDirtyAreas(Ids({}), Ids({})), SourcedIds{});

  // An empty Variant leaves the area without a source, so there is no number to report for feature
  // 6.
  DirtyArea(Variant(), Text(6));
  FromDirtyAreas(Ids({Text(6)}), nullptr, E_UNEXPECTED);
  EXPECT_EQ(FromDirtyAreas(Ids({Text(5)}), nullptr), (SourcedIds{{4, Utf8(5)}}))
      << "a dirty area without a source is refused only when it is asked for";
}

TEST_F(DirtyFeatures, MatchTenThousandDirtyAreasAsABruteForceScan) {
  const ITransactionsPtr transactions = workspace.As<ITransactions>();
  // One transaction around all 10,000 inserts spares a commit for each row; it has to be committed
  // before the searches below.
  ASSERT_EQ(transactions->StartTransaction(), S_OK);
  std::vector<std::pair<int32_t, uint32_t>> areas;
  for (uint32_t i = 0; i < 10000; ++i) {
    // 7919 and 6000 have no common factor, so the first 6,000 rows reach every feature once and
    // the other 4,000 give a second area to some. Feature 0, for example, gets source 2 at i = 0
    // and source 9 at i = 6000, so 9 is expected for it.
    const uint32_t feature = (i * 7919u) % 6000u;
    const auto source = static_cast<int32_t>(i % 13 + 2);
    DirtyArea(Variant(source), Text(feature));
    areas.emplace_back(source, feature);
  }
  ASSERT_EQ(transactions->CommitTransaction(), S_OK);

  std::vector<String> asked;
  std::set<String> askedSet;
  // Asks for 3,000 features: the 2,000 below 6000 have dirty areas, the 1,000 above have none.
  for (uint32_t feature = 0; feature < 9000; feature += 3) {
    asked.push_back(Text(feature));
    askedSet.insert(Text(feature));
  }
  // The map states the expected rules by itself: its keys keep the IDs in order and unique, and
  // assigning in the order of insertion leaves the last source.
  std::map<String, int32_t> expected;
  for (const auto& [source, feature] : areas) {
    if (askedSet.contains(Text(feature))) expected[Text(feature)] = source;
  }
  SourcedIds want;
  for (const auto& [id, source] : expected) want.emplace_back(source, ToUtf8(id));
  EXPECT_EQ(FromDirtyAreas(Ids(asked), nullptr), want);
  bool dirty = false;
  EXPECT_EQ(HasDirtyFeature(dirtyAreas, Ids(asked), nullptr, &dirty), S_OK);
  EXPECT_TRUE(dirty);
}

// The status is a set of bits, and which of them count depends on what is asked for: 0x02 and 0x10
// mark the from side, 0x04 and 0x20 the to side, 0x01 and 0x08 the association itself. Features 5
// and 4 are therefore not dirty: 0x20 in the row of 5 marks only its to side, and 2 in the row of
// 4 only its from side.
TEST_F(DirtyFeatures, AreMarkedInTheAssociationsBySideAndByRow) {
  InsertAssociation(associations, {.type = kContainment, .from = 1, .to = 2, .status = 4});
  InsertAssociation(associations, {.type = kContainment, .from = 3, .to = 4, .status = 2});
  InsertAssociation(associations, {.type = kContainment, .from = 5, .to = 6, .status = 0x20});
  // An association can be asked for by its own ID, so this one is kept. Status 8 makes the row
  // dirty but neither of its ends, 7 and 8.
  const GUID row =
      InsertAssociation(associations, {.type = kContainment, .from = 7, .to = 8, .status = 8});
  const struct {
    IStringArrayPtr first, second;
    bool dirty;
  } cases[] = {
      {Ids({Text(1)}), nullptr, false},  // dirty for its to side only
      {Ids({Text(2)}), nullptr, true},
      {nullptr, Ids({Text(3)}), true},
      {Ids({Text(5), Text(4)}), Ids({Text(7), Text(8)}), false},
      {Ids({Text(6)}), nullptr, true},
      {Ids({GuidToText(row)}), nullptr, true},
      {Ids({}), Ids({}), false},
  };
  for (const auto& [first, second, dirty] : cases) {
    bool found = !dirty;
    EXPECT_EQ(HasDirtyAssociation(associations, first, second, &found), S_OK);
    EXPECT_EQ(found, dirty);
  }
  bool untouched = true;
  EXPECT_EQ(HasDirtyAssociation(associations, nullptr, nullptr, &untouched), S_OK);
  EXPECT_TRUE(untouched);

  const ITablePtr plain = workspace.CreateTable(
      u"Plain", {MakeOIDField(u"OBJECTID"), MakeField(u"GLOBALID", qeltFieldTypeGlobalID)});
  // The table lacks the fields of an association. That is reported as an error and not taken for
  // "not dirty".
  EXPECT_EQ(HasDirtyAssociation(plain, Ids({Text(1)}), nullptr, &untouched), kErrorFieldNotFound);
}

TEST_F(DirtyFeatures, AreAskedOfTheAssociationsAThousandIdsAtATime) {
  InsertAssociation(associations, {.type = kContainment, .from = 5000, .to = 2, .status = 2});
  // Each batch takes three searches: from side, to side and the rows' own IDs. 1,000 IDs are one
  // batch and 3 searches; 1,001 are two and 6. From 4000 to 5000, the first batch finds nothing in
  // 3, and the second holds just 5000, which its first search finds on the from side: 4 in all.
  // Feature 2 lies in the first two ranges, but status 2 doesn't mark its to side.
  for (const auto& [first, end, searches, dirty] :
       {std::tuple{0u, 1000u, 3, false}, std::tuple{0u, 1001u, 6, false},
        std::tuple{4000u, 5001u, 4, true}}) {
    const auto counted = MakeObject<SearchedClass>(associations);
    bool found = !dirty;
    EXPECT_EQ(HasDirtyAssociation(counted, Numbers(first, end), nullptr, &found), S_OK);
    EXPECT_EQ(counted->searches, searches) << end;
    EXPECT_EQ(found, dirty) << "the first row that is dirty ends the search";
  }
}

TEST_F(DirtyFeatures, FromTheAssociationsAreTheSameByFieldAndInBatches) {
  // 2,500 features, of which some are dirty on either side, some twice, some only as rows.
  const ITransactionsPtr transactions = workspace.As<ITransactions>();
  ASSERT_EQ(transactions->StartTransaction(), S_OK);
  // A multiset, since a feature that is dirty on both sides is expected once for each side.
  std::multiset<std::pair<int32_t, std::string>> expected;
  std::vector<String> asked;
  for (uint32_t feature = 0; feature < 2500; ++feature) asked.push_back(Text(feature));
  for (uint32_t i = 0; i < 1200; ++i) {
    // 37 and 53 have no common factor with 3000, so within the 1,200 rows no feature comes twice
    // on the same side. Features from 2500 up are in the table but aren't asked for, and must not
    // be reported.
    const uint32_t from = (i * 37) % 3000;
    const uint32_t to = (i * 53 + 11) % 3000;
    // Runs through all combinations of the six status bits.
    const int32_t status = static_cast<int32_t>(i % 64);
    const GUID row = InsertAssociation(associations, {.type = kContainment,
                                                      .from = from,
                                                      .to = to,
                                                      .fromSource = 3,
                                                      .toSource = 4,
                                                      .status = status});
    if (from < 2500 && (status & 0x12)) expected.emplace(3, Utf8(from));
    if (to < 2500 && (status & 0x24)) expected.emplace(4, Utf8(to));
    // Every fifth association is also asked for by its own ID and is then expected with source 1.
    // For i = 5 the status is 5, that is 4 and 1: feature 276 is expected for the to side and the
    // row for itself, but not feature 185 on the from side.
    if (i % 5 == 0) {
      asked.push_back(GuidToText(row));
      if (status & 0x09) expected.emplace(1, ToUtf8(GuidToText(row)));
    }
  }
  ASSERT_EQ(transactions->CommitTransaction(), S_OK);
  // The first list gives some IDs twice; the file workspace's way reports them twice.
  const IStringArrayPtr first = Ids(asked);
  // Both IDs are in the first list already. Feature 10 is a from side at i = 730, where the status
  // is 26 and so marks it; the batched way has to report it once, although it is asked for twice.
  // The way by field gets the first list alone.
  const IStringArrayPtr second = Ids({Text(10), Text(11)});

  ILongArrayPtr sources;
  IStringArrayPtr ids;
  ASSERT_EQ(DirtyObjectsFromAssociationsBatched(associations, first, second, &sources, &ids), S_OK);
  const SourcedIds batched = Read(sources, ids);
  ASSERT_EQ(DirtyObjectsFromAssociationsPerField(associations, first, nullptr, &sources, &ids),
            S_OK);
  const SourcedIds perField = Read(sources, ids);
  ASSERT_EQ(get_DirtyFeaturesOrObjectsFromAssociations(associations, first, second, &sources, &ids),
            S_OK);
  // Compared as lists and not as multisets, so the order has to agree too.
  EXPECT_EQ(Read(sources, ids), batched) << "a SQLite workspace takes the batched way";

  EXPECT_EQ(std::multiset(batched.begin(), batched.end()), expected);
  EXPECT_EQ(std::multiset(perField.begin(), perField.end()), expected);
  // By field: every from side, then every to side, then every row.
  const auto rank = [](int32_t source) { return source == 3 ? 0 : source == 4 ? 1 : 2; };
  EXPECT_TRUE(
      std::ranges::is_sorted(perField, {}, [&](const auto& pair) { return rank(pair.first); }));

  const ITablePtr plain = workspace.CreateTable(
      u"Plain", {MakeOIDField(u"OBJECTID"), MakeField(u"GLOBALID", qeltFieldTypeGlobalID)});
  // Still holds the array of the call before, so it is cleared to show that a failed call returns
  // none.
  sources = nullptr;
  EXPECT_EQ(get_DirtyFeaturesOrObjectsFromAssociations(plain, first, nullptr, &sources, &ids),
            kErrorFieldNotFound);
  EXPECT_FALSE(sources);
  // The same table that was refused above is accepted here: without lists its fields aren't looked
  // up.
  EXPECT_EQ(get_DirtyFeaturesOrObjectsFromAssociations(plain, nullptr, nullptr, &sources, &ids),
            S_OK);
  EXPECT_EQ(Read(sources, ids), SourcedIds{}) << "no lists: two empty arrays";
}

TEST_F(DirtyFeatures, AreAskedOfTheAssociationsWithTheQuotesOfAnIdDoubled) {
  // 0x3F sets all six bits, so if the ID's text let any row through, that row would count as dirty
  // on every side.
  InsertAssociation(associations, {.type = kContainment, .from = 1, .to = 2, .status = 0x3F});
  // Taken into the statement as it stands, this ID would select every row.
  const IStringArrayPtr ids = Ids({u"') OR (1=1) OR ('"});
  bool dirty = true;
  EXPECT_EQ(HasDirtyAssociation(associations, ids, nullptr, &dirty), S_OK);
  EXPECT_FALSE(dirty);
  // The two ways build their statements separately, so each is tried with the same ID.
  for (const auto way :
       {&DirtyObjectsFromAssociationsBatched, &DirtyObjectsFromAssociationsPerField}) {
    ILongArrayPtr sources;
    IStringArrayPtr found;
    ASSERT_EQ(way(associations, ids, nullptr, &sources, &found), S_OK);
    EXPECT_EQ(Read(sources, found), SourcedIds{});
  }
}

}  // namespace
}  // namespace morvath
