// The breadth-first walks over a utility network's association table, by layers and by one
// recursive query, against the reachability worked out from the rows themselves.

#include "morvath/networks/associations/association_traversal.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

#include "morvath/core/queries/filter_makers.h"
#include "morvath/model/class_ids/rows.h"
#include "morvath/model/errors/fields.h"
#include "morvath/model/errors/general.h"
#include "morvath/model/errors/tables.h"
#include "morvath/model/queries/query_filter.h"
#include "morvath/model/rows/cursor.h"
#include "morvath/model/rows/selection_set.h"
#include "morvath/model/workspace/transactions.h"
#include "morvath/platform/com/class_registry.h"
#include "support/association_tables.h"
#include "support/failing_cursor.h"
#include "support/forwarding_table.h"

namespace morvath {
namespace {

// Checks walks up and down an association table, which start from features or from association
// rows and collect the associations and spatial features they meet. Tests add rows through the
// fixture's Add, which also keeps a copy, so that Reachable can work out the expected answer
// without the walker. Walker builds an initialized AssociationTraversal that goes either layer by
// layer or by one recursive query, and several tests run both and want equal results. Later tests
// cover filters, locating features through their parents, and cursors that fail midway.
constexpr auto kJunctionJunction = qeltUNATJunctionJunctionConnectivity;
constexpr auto kContainment = qeltUNATContainment;
constexpr auto kAttachment = qeltUNATAttachment;
constexpr auto kEdgeFrom = qeltUNATJunctionEdgeFromConnectivity;
constexpr auto kEdgeTo = qeltUNATJunctionEdgeToConnectivity;

using Numbers = std::set<std::pair<uint32_t, uint32_t>>;

// Only the numbers of the two ends are kept, so two records with the same ends become one pair.
// Tests that care about repeats also compare the size of the record set itself.
Numbers PairsOf(const NetworkAssociationRecordSet& associations) {
  Numbers pairs;
  for (const BaseNetworkAssociationRecord& association : associations) {
    pairs.emplace(association.fromRecord.globalID.Data1, association.toRecord.globalID.Data1);
  }
  return pairs;
}

// Source IDs are dropped, so a match tells which numbers were found but not under which source.
std::set<uint32_t> NumbersOf(const NetworkRecordSet& records) {
  std::set<uint32_t> numbers;
  for (const BaseNetworkRecord& record : records) numbers.insert(record.globalID.Data1);
  return numbers;
}

// Takes pairs of source ID and feature number: {{6, 100003}} is feature 100003 of source 6.
std::vector<BaseNetworkRecord> Starts(std::initializer_list<std::pair<int32_t, uint32_t>> ends) {
  std::vector<BaseNetworkRecord> starts;
  for (const auto& [source, number] : ends) starts.emplace_back(source, TestGuid(number));
  return starts;
}

// The table and the rows vector must hold the same rows, since Reachable reads only the vector. A
// row inserted past Add would be found by the walker and missing from the expectation.
class AssociationWalk : public testing::Test {
 protected:
  // The returned GUID is that of the association row, not of a feature; it lets a test name the
  // row itself as a start.
  GUID Add(const AssociationRow& row) {
    rows.push_back(row);
    return InsertAssociation(table, row);
  }

  // With bypass true the walk goes by layers, with false by the recursive query. Source 3 is the
  // only spatial one, so features count as spatial in these tests just when their source is 3. The
  // walker keeps no reference to the table, so the fixture has to outlive it.
  AssociationTraversal Walker(bool bypass) {
    AssociationTraversal walker(table);
    EXPECT_EQ(walker.Initialize(), S_OK);
    walker.SetBypassCTEQueryFlag(bypass);
    walker.SetSpatialNetworkSourceIDs({3});
    return walker;
  }

  /// What a descending walk must find, worked out from the rows alone: the rows whose from end is
  /// reached, of an even STATUS, junction-junction rows only when asked.
  Numbers Reachable(const std::vector<uint32_t>& starts, bool withType1, bool descending) const {
    std::set<uint32_t> reached(starts.begin(), starts.end());
    Numbers found;
    // Repeats whole passes over the rows until one adds nothing. Rows may stand in any order, so
    // one pass can miss a row whose near end is reached only by a later row.
    for (bool grew = true; grew;) {
      grew = false;
      for (const AssociationRow& row : rows) {
        // Status must be even and at most 62: 1 fails as odd, and 64 fails although it is even.
        if ((row.type == kJunctionJunction && !withType1) || row.status % 2 != 0 ||
            row.status > 62) {
          continue;
        }
        const uint32_t near = descending ? row.from : row.to;
        const uint32_t far = descending ? row.to : row.from;
        if (!reached.contains(near)) continue;
        // Both inserts must run even when grew is already true, which |= ensures and a
        // short-circuit "or" would not. On a cycle the inserts stop adding anything, and that ends
        // the loop.
        grew |= found.emplace(row.from, row.to).second;
        grew |= reached.insert(far).second;
      }
    }
    return found;
  }

  // The table is created from the workspace, so the workspace must stay declared before it.
  TempWorkspace workspace;
  ITablePtr table = CreateAssociationTable(workspace);
  std::vector<AssociationRow> rows;
};

TEST_F(AssociationWalk, ByLayersAndByRecursiveQueryFindsTheSameOnceAndStopsOnACycle) {
  // One transaction spans all 4805 inserts: four for each of the 1200 starts and five for the
  // cycle and its side rows.
  const ITransactionsPtr transactions = workspace.As<ITransactions>();
  ASSERT_EQ(transactions->StartTransaction(), S_OK);
  std::vector<uint32_t> starts;
  // Each start uses the five numbers base to base + 4, and bases lie 10 apart, so the nests share
  // no feature. The cycle below uses 1 to 4, far from the lowest base, 100000.
  for (uint32_t i = 0; i < 1200; ++i) {
    // Containers three deep below each start, and a connectivity beside the last.
    const uint32_t base = 100000 + i * 10;
    starts.push_back(base);
    Add({.type = kContainment, .from = base, .to = base + 1, .fromSource = 3, .toSource = 4});
    Add({.type = kContainment, .from = base + 1, .to = base + 2, .fromSource = 4, .toSource = 5});
    Add({.type = kAttachment, .from = base + 2, .to = base + 3, .fromSource = 5, .toSource = 6});
    Add({.type = kJunctionJunction,
         .from = base + 3,
         .to = base + 4,
         .fromSource = 6,
         .toSource = 7});
  }
  // A cycle, reached from the first start.
  Add({.type = kContainment, .from = 100003, .to = 1, .fromSource = 6, .toSource = 8});
  Add({.type = kContainment, .from = 1, .to = 2, .fromSource = 8, .toSource = 8});
  // This row closes the cycle 1>2>1. A walk that did not remember where it had been would never
  // end here.
  Add({.type = kContainment, .from = 2, .to = 1, .fromSource = 8, .toSource = 8});
  Add({.type = kContainment, .from = 2, .to = 3, .fromSource = 8, .status = 1});  // odd
  // Even, but above 62, so feature 4 must not be reached.
  Add({.type = kContainment, .from = 1, .to = 4, .fromSource = 8, .status = 64});
  ASSERT_EQ(transactions->CommitTransaction(), S_OK);

  std::vector<BaseNetworkRecord> records;
  // The starts are given source 4 while their rows store source 3. The expected pairs don't depend
  // on it, since Reachable goes by number alone.
  for (const uint32_t start : starts) records.emplace_back(4, TestGuid(start));
  for (const bool withType1 : {false, true}) {
    SCOPED_TRACE(withType1);
    const Numbers expected = Reachable(starts, withType1, true);
    // Without junction-junction rows a nest gives 3 rows, so 1200 * 3 + 3 = 3603; with them 4803.
    // The extra 3 are the row into the cycle and its two rows, which hang below the attachment and
    // are reached in both cases.
    EXPECT_EQ(expected.size(), 1200u * (withType1 ? 4 : 3) + 3);
    NetworkAssociationRecordSet byLayers;
    NetworkAssociationRecordSet byQuery;
    // The same walk is done twice, first by layers and then by the recursive query, into separate
    // sets so that neither can hide what the other missed.
    ASSERT_EQ(Walker(true).TraverseDescending(records, qeltADSFNone, qeltAESFNone, false, withType1,
                                              byLayers),
              S_OK);
    ASSERT_EQ(Walker(false).TraverseDescending(records, qeltADSFNone, qeltAESFNone, false,
                                               withType1, byQuery),
              S_OK);
    EXPECT_EQ(PairsOf(byLayers), expected);
    EXPECT_EQ(PairsOf(byQuery), expected);
    EXPECT_EQ(byLayers.size(), expected.size());  // each association once
    EXPECT_EQ(byQuery.size(), expected.size());
  }

  // Ascending from the bottom of the first nest finds its way back to the start, the one feature
  // of a spatial source, by either path.
  for (const bool bypass : {true, false}) {
    NetworkAssociationRecordSet associations;
    NetworkRecordSet spatial;
    ASSERT_EQ(Walker(bypass).TraverseAscending(Starts({{6, 100003}}), qeltADSFNone, qeltAESFNone,
                                               false, false, false, associations, spatial),
              S_OK);
    // Going up, Reachable swaps near and far, and finds the three rows from 100003 to 100000. The
    // junction-junction row and the cycle lie below the start and play no part.
    EXPECT_EQ(PairsOf(associations), Reachable({100003}, false, false));
    EXPECT_EQ(NumbersOf(spatial), (std::set<uint32_t>{100000}));
  }
}

TEST_F(AssociationWalk, FollowsDepthAndStatusFiltersAndReportsSpatialEndsOnce) {
  // Two ways lead from 1 to 4: straight by the row of status 4, or by way of 2 and 3. Features 2
  // and 4 are the spatial ones.
  Add({.type = kContainment, .from = 1, .to = 2, .fromSource = 4, .toSource = 3});
  Add({.type = kContainment, .from = 2, .to = 3, .fromSource = 3, .toSource = 5, .status = 2});
  Add({.type = kContainment, .from = 3, .to = 4, .fromSource = 5, .toSource = 3});
  Add({.type = kContainment, .from = 1, .to = 4, .fromSource = 4, .toSource = 3, .status = 4});

  // Starts from feature 1 and takes the number of layers to walk together with the dirty filter,
  // which reads STATUS as dirty when it isn't 0.
  const auto descend = [&](int32_t depth, qeltAssociationDirtyStatusFilter dirty) {
    NetworkAssociationRecordSet found;
    EXPECT_EQ(Walker(true).TraverseDescending(Starts({{4, 1}}), dirty, qeltAESFNone, depth, false,
                                              false, found),
              S_OK);
    return PairsOf(found);
  };
  // Depth 0 reads no layer and still succeeds. Depth 1 gives the rows that leave 1, and depth 2
  // adds 2>3 but not yet 3>4.
  EXPECT_EQ(descend(0, qeltADSFNone), Numbers{});
  EXPECT_EQ(descend(1, qeltADSFNone), (Numbers{{1, 2}, {1, 4}}));
  EXPECT_EQ(descend(2, qeltADSFNone), (Numbers{{1, 2}, {1, 4}, {2, 3}}));
  // Rows that fail the filter still spread the walk.
  EXPECT_EQ(descend(5, qeltADSFDirty), (Numbers{{1, 4}, {2, 3}}));
  // The row 3>4 is reported although 4 was already reached at depth 1: a visited feature is not
  // walked again, but a new row to it still counts.
  EXPECT_EQ(descend(5, qeltADSFNotDirty), (Numbers{{1, 2}, {3, 4}}));
  // A filter value that is none of the tested ones lets no row through, and the call still returns
  // S_OK.
  EXPECT_EQ(descend(5, static_cast<qeltAssociationDirtyStatusFilter>(3)), Numbers{});

  // Feature 4 is first reached by the row of STATUS 4, which fails the dirty filter: no later row
  // reports it.
  NetworkAssociationRecordSet associations;
  NetworkRecordSet spatial;
  ASSERT_EQ(Walker(true).TraverseAscending(Starts({{3, 4}}), qeltADSFNone, qeltAESFNone, false,
                                           false, true, associations, spatial),
            S_OK);
  // The last flag, true here, keeps rows with fewer than two spatial ends out of the associations.
  // They still carry the walk, which is how it gets from 4 through 3 to 2.
  EXPECT_EQ(NumbersOf(spatial), (std::set<uint32_t>{2}));  // 4 is a start; 1, 3 not spatial
  EXPECT_EQ(PairsOf(associations), Numbers{}) << "no row has two spatial ends";
}

TEST_F(AssociationWalk, SplitsAssociationRowsNamedAsStarts) {
  const GUID row = Add({.type = kContainment, .from = 1, .to = 2, .fromSource = 3, .toSource = 4});
  Add({.type = kContainment, .from = 2, .to = 3, .fromSource = 4, .toSource = 5});
  Add({.type = kContainment, .from = 7, .to = 1, .fromSource = 3, .toSource = 3});
  AssociationTraversal walker = Walker(true);
  NetworkAssociationRecordSet associations;
  NetworkRecordSet spatial;
  // Source 1 marks the start as an association row rather than a feature, so the GUID is looked up
  // among the rows and its ends are used.
  ASSERT_EQ(walker.TraverseAscending(std::vector<BaseNetworkRecord>{{1, row}}, qeltADSFNone,
                                     qeltAESFNone, false, false, false, associations, spatial),
            S_OK);
  // The spatial from end is reported at once and not walked from: the walk goes up from 2, and
  // reaches 1 again through the row, and 7 above it.
  EXPECT_EQ(NumbersOf(spatial), (std::set<uint32_t>{1, 7}));
  EXPECT_EQ(PairsOf(associations), (Numbers{{1, 2}, {7, 1}}));

  NetworkAssociationRecordSet below;
  ASSERT_EQ(walker.TraverseDescending({{1, row}}, qeltADSFNone, qeltAESFNone, false, false, below),
            S_OK);
  // Going down, the walk sets out from the row's to end, 2, and the row itself is not reported.
  // Had it set out from 1 as well, 1>2 would be in the result.
  EXPECT_EQ(PairsOf(below), (Numbers{{2, 3}}));
  // No starts is a success with nothing to do, not an error.
  EXPECT_EQ(walker.TraverseDescending({}, qeltADSFNone, qeltAESFNone, false, false, below), S_OK);
}

TEST_F(AssociationWalk, RestrictedDescentAddsTheBoundaryOneLevelDeep) {
  // Sources decide this test: 2 and 5 have the traversable source 4, while 3 and 6 have source 9
  // and form the boundary.
  Add({.type = kContainment, .from = 1, .to = 2, .toSource = 4});
  Add({.type = kContainment, .from = 2, .to = 3, .toSource = 9});
  Add({.type = kContainment, .from = 3, .to = 5, .toSource = 4});
  Add({.type = kContainment, .from = 1, .to = 6, .toSource = 9});
  for (const bool bypass : {true, false}) {
    AssociationTraversal walker = Walker(bypass);
    walker.SetTraversableNetworkSourceIDs({4});
    NetworkAssociationRecordSet found;
    ASSERT_EQ(
        walker.TraverseDescending(Starts({{3, 1}}), qeltADSFNone, qeltAESFNone, true, false, found),
        S_OK);
    // The rows into 3 and 6 are reported, but the walk does not go on from there. So 3>5 is
    // missing, although 5 is of a traversable source again. The start has source 3, outside the
    // list, and is still walked from.
    EXPECT_EQ(PairsOf(found), (Numbers{{1, 2}, {2, 3}, {1, 6}})) << bypass;
  }
}

TEST_F(AssociationWalk, ExpandsDirtyAreasThroughRowsOfEveryStatus) {
  // Status 33 is odd, so an ordinary walk would skip this row, and not 0, so it passes the dirty
  // filter.
  Add({.type = kContainment, .from = 1, .to = 2, .fromSource = 4, .toSource = 4, .status = 1 + 32});
  Add({.type = kContainment, .from = 5, .to = 2, .fromSource = 3, .toSource = 4});
  Add({.type = kJunctionJunction, .from = 2, .to = 6, .fromSource = 4, .toSource = 4});
  AssociationTraversal walker = Walker(true);
  NetworkAssociationRecordSet associations;
  NetworkRecordSet records;
  ASSERT_EQ(walker.ExpandDirtyAreas(Starts({{4, 1}}), qeltADSFDirty, qeltAESFNone, false,
                                    associations, records),
            S_OK);
  // Down through the odd row to 2 (the row to 6 is not dirty), then up from 2, whose bit 32 is
  // set, to the spatial 5; its row has one spatial end only and is not reported.
  EXPECT_EQ(PairsOf(associations), (Numbers{{1, 2}}));
  EXPECT_EQ(NumbersOf(records), (std::set<uint32_t>{5}));
  // The even-status rule holds again afterwards: the odd row is not followed.
  NetworkAssociationRecordSet after;
  // The same walker has to be used again: a new one could not show whether the expansion put the
  // status rule back.
  ASSERT_EQ(
      walker.TraverseDescending(Starts({{4, 1}}), qeltADSFNone, qeltAESFNone, false, true, after),
      S_OK);
  EXPECT_EQ(PairsOf(after), Numbers{});
}

TEST_F(AssociationWalk, LocatesFeaturesThroughSpatialParents) {
  // Feature 2 has one spatial container. Features 5 and 7 each hang between a from-side and a
  // to-side parent, and differ in that 6 is not spatial while 8 is.
  Add({.type = kContainment, .from = 1, .to = 2, .fromSource = 3, .toSource = 4});
  Add({.type = kEdgeFrom, .from = 3, .to = 5, .fromSource = 3, .toSource = 4});
  Add({.type = kEdgeTo, .from = 6, .to = 5, .fromSource = 4, .toSource = 4});
  Add({.type = kEdgeFrom, .from = 3, .to = 7, .fromSource = 3, .toSource = 4});
  Add({.type = kEdgeTo, .from = 8, .to = 7, .fromSource = 3, .toSource = 4});
  AssociationTraversal walker = Walker(true);
  walker.SetTraversableNetworkSourceIDs({3, 4});
  // The answer starts as false, so a call that succeeded without writing it would show up in the
  // tests that expect true.
  const auto locatable = [&](uint32_t number, int32_t source = 4) {
    bool answer = false;
    EXPECT_EQ(walker.IsLocatable({source, TestGuid(number)}, false, &answer), S_OK);
    return answer;
  };
  EXPECT_TRUE(locatable(2));
  EXPECT_FALSE(locatable(5)) << "its to-side parent 6 has no spatial ancestor";
  // Both parents of 7, 3 and 8, are of source 3. For 5 the spatial from-side parent 3 is not
  // enough by itself.
  EXPECT_TRUE(locatable(7));
  // No row names 99. With source 3 it is spatial itself and needs no parent; with source 4 it has
  // no parent to be located by.
  EXPECT_TRUE(locatable(99, 3)) << "of a spatial source";
  EXPECT_FALSE(locatable(99));
  // A null output is E_INVALIDARG here, while the cursor searches on the table answer E_POINTER.
  EXPECT_EQ(walker.IsLocatable({4, TestGuid(2)}, false, nullptr), E_INVALIDARG);
  NetworkRecordSet found;
  ASSERT_EQ(walker.FindLocatableRecords({4, TestGuid(7)}, false, true, found), S_OK);
  EXPECT_EQ(NumbersOf(found), (std::set<uint32_t>{3, 8}));

  AssociationTraversal bare(table);
  bool answer = false;
  // The feature is of source 3, but an uninitialized walker must report that state and not an
  // answer.
  EXPECT_EQ(bare.IsLocatable({3, TestGuid(1)}, false, &answer), kErrorNotInitialized);
  // The constructor accepts a null table; the error comes from Initialize.
  EXPECT_EQ(AssociationTraversal(nullptr).Initialize(), kErrorTableNotFound);
}

TEST_F(AssociationWalk, EndsOnAFailingFetchWithItsCode) {
  Add({.type = kContainment, .from = 1, .to = 2});
  Add({.type = kContainment, .from = 1, .to = 3});
  AssociationTraversal walker = Walker(true);
  ICursorPtr rows;
  ASSERT_EQ(table->Search(nullptr, VARIANT_TRUE, &rows), S_OK);
  // The last argument is the number of rows handed out before the failure: the first fetch gives a
  // row and the second returns E_OUTOFMEMORY.
  const auto failing = MakeObject<FailingCursor>(rows, E_OUTOFMEMORY, 1);
  GuidSet visited;
  std::vector<GUID> next;
  NetworkAssociationRecordSet associations;
  NetworkRecordSet records;
  // PerformFiltering handles one cursor of a layer: visited and next carry the walk's state
  // between layers, while associations and records gather the results. It is called directly here
  // so that the test can choose the cursor.
  EXPECT_EQ(walker.PerformFiltering(failing, qeltADSFNone, qeltAESFNone, false, visited, next,
                                    associations, records),
            E_OUTOFMEMORY);
  EXPECT_EQ(associations.size(), 1u) << "what came before the failure stays";
}

/// The association table, whose first search hands out a cursor that fails at once.
class FirstSearchFails final : public ForwardsTable<Implements<ITable, IClassEx>> {
 public:
  explicit FirstSearchFails(ITable* inner) : inner_(inner) {}
  // The search itself succeeds even the first time, and the error appears only when a row is
  // fetched. That tests the callers' fetch loops and not their check of Search.
  HRESULT Search(IQueryFilter* filter, VARIANT_BOOL recycling, ICursor** cursor) override {
    ICursorPtr rows;
    RETURN_IF_FAILED(inner_->Search(filter, recycling, &rows));
    // The count goes up only after the inner search has worked, so a search that fails there
    // doesn't use up the planned failure.
    if (searches_++ > 0) return Answer(cursor, rows);
    return Answer(cursor, MakeObject<FailingCursor>(rows, E_OUTOFMEMORY, 0));
  }
  /// A selection searches through this table too, so the named rows are read through it.
  HRESULT Select(IQueryFilter* filter, qeltSelectionType type, qeltSelectionOption option,
                 IWorkspace* container, ISelectionSet** selection) override {
    // The selection is initialized with this table and not the inner one. Made by the inner table,
    // it would search past the override above, and the planned failure would not be met.
    ISelectionSetInitPtr made;
    RETURN_IF_FAILED(CreateObject(kSelectionSetClass, &made));
    RETURN_IF_FAILED(made->Init(this, filter, type, option, container));
    return Answer(selection, ISelectionSetPtr(made));
  }
  // The inner table is held as ITable, so the two GlobalID questions are passed on through its
  // IClassEx interface.
  HRESULT get_HasGlobalID(VARIANT_BOOL* has) override {
    return IClassExPtr(inner_)->get_HasGlobalID(has);
  }
  HRESULT get_GlobalIDFieldName(BSTR* name) override {
    return IClassExPtr(inner_)->get_GlobalIDFieldName(name);
  }

 private:
  ITable* Inner() override { return inner_; }
  const ITablePtr inner_;
  // Counted per object, so a test that wants another failure needs a new table.
  int searches_ = 0;
};

TEST_F(AssociationWalk, SplitAndParentSearchEndOnAFailingFetchWithItsCode) {
  const GUID row = Add({.type = kContainment, .from = 1, .to = 2, .fromSource = 4, .toSource = 5});
  Add({.type = kContainment, .from = 2, .to = 3, .fromSource = 5, .toSource = 6});
  std::vector<ITablePtr> tables;  // the walker holds no reference to its table
  // Each call wraps the table anew, so the first search of each walker fails. The vector keeps the
  // wrappers alive; when it grows, only the pointers move and the tables stay where the walkers
  // expect them.
  const auto walker = [&] {
    AssociationTraversal made(tables.emplace_back(MakeObject<FirstSearchFails>(table)));
    // Initialize must not use up the failing search, or the first read of the walk would succeed
    // and the checks below would not see the error.
    EXPECT_EQ(made.Initialize(), S_OK);
    made.SetBypassCTEQueryFlag(true);
    made.SetSpatialNetworkSourceIDs({3});
    return made;
  };
  // The association row named as the start is read first.
  NetworkAssociationRecordSet associations;
  EXPECT_EQ(walker().TraverseDescending({BaseNetworkRecord(1, row)}, qeltADSFNone, qeltAESFNone,
                                        false, false, associations),
            E_OUTOFMEMORY);
  EXPECT_TRUE(associations.empty());
  // The parents of a feature are read first.
  NetworkRecordSet records;
  // Feature 3 has the parent 2, so a swallowed error would look like a feature that simply has no
  // spatial ancestor. The error code is what tells the two apart.
  EXPECT_EQ(walker().FindLocatableRecords(BaseNetworkRecord(6, TestGuid(3)), false, true, records),
            E_OUTOFMEMORY);
  // Set to true beforehand, so that a false written on the failing path would be noticed.
  bool locatable = true;
  EXPECT_EQ(walker().IsLocatable(BaseNetworkRecord(6, TestGuid(3)), false, &locatable),
            E_OUTOFMEMORY);
  EXPECT_TRUE(locatable) << "untouched";
}

TEST_F(AssociationWalk, TruncatesErrorCodesTowardZeroWithinSixtyFourBits) {
  const struct {
    double stored;
    // Rounding down would give -3 for -2.7, so the negative case separates it from truncation.
    // Values beyond 64 bits stop at the nearest limit; a plain C++ cast of 1e300 to int64_t would
    // be undefined.
    int64_t read;
  } cases[] = {{2.7, 2}, {-2.7, -2}, {1e300, INT64_MAX}, {-1e300, INT64_MIN}};
  uint32_t from = 1;
  for (const auto& [stored, read] : cases) {
    // The to numbers lie 1000 above the from numbers, so the rows form no chain. With depth 1 each
    // walk finds just the row of its own case, while the earlier rows stay in the table.
    Add({.type = kContainment, .from = from, .to = from + 1000, .errorCode = stored});
    NetworkAssociationRecordSet found;
    ASSERT_EQ(Walker(true).TraverseDescending(Starts({{3, from}}), qeltADSFNone, qeltAESFNone, 1,
                                              false, false, found),
              S_OK);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found.begin()->errorCode, read) << stored;
    ++from;
  }
}

TEST_F(AssociationWalk, NamesItsStatusFiltersAsText) {
  AssociationTraversal walker = Walker(true);
  BString clause;
  EXPECT_EQ(walker.GetAttributeFilterWYX(qeltADSFNone, qeltAESFNone, &clause), S_OK);
  // With no filter the text is null, not merely empty, and the call still returns S_OK.
  EXPECT_TRUE(clause.IsNull());
  EXPECT_EQ(walker.GetAttributeFilterWYX(qeltADSFDirty, qeltAESFNotInError, &clause), S_OK);
  // The status condition comes first, and AND appears only when both filters are set; the error
  // filter alone gives just its own condition.
  EXPECT_EQ(clause, u"STATUS <> 0 AND ERRORCODE = 0");
  EXPECT_EQ(walker.GetAttributeFilterWYX(qeltADSFNone, qeltAESFInError, &clause), S_OK);
  EXPECT_EQ(clause, u"ERRORCODE <> 0");
}

TEST(AssociationWalkInitialization, StopsAtTheFirstMissingField) {
  TempWorkspace workspace;
  // The table has the fields OBJECTID, STATUS and GLOBALID but none for the two ends of an
  // association, so there is nothing to walk along.
  const ITablePtr table = workspace.CreateTable(
      u"Partial", {MakeOIDField(u"OBJECTID"), MakeField(u"STATUS", qeltFieldTypeInteger),
                   MakeField(u"GLOBALID", qeltFieldTypeGlobalID)});
  AssociationTraversal walker(table);
  EXPECT_EQ(walker.Initialize(), kErrorFieldNotFound);
  // A failed Initialize leaves the walker uninitialized rather than half set up.
  EXPECT_FALSE(walker.IsInitialized());
}

TEST(RecursiveQueryFilters, AreRefusedWhereTheyCantRun) {
  TempWorkspace workspace;
  const ITablePtr table = CreateAssociationTable(workspace);
  // There is a row to find, so the failure can't be put down to an empty table.
  InsertAssociation(table, {.type = kContainment, .from = 1, .to = 2});
  const IQueryFilterPtr query = MakeQueryFilter();
  // The definition goes into the holder and the holder into the filter, which is how a recursive
  // query travels with an ordinary Search call.
  const auto holder = CreateObject<IFilterDefs>(kRecursiveQueryHolderClass);
  const auto walk = CreateObject<IRecursiveQueryDef>(kRecursiveQueryDefClass);
  // Start and next fields that exist describe a walk from the from end to the to end; the join
  // field below is the unknown one. No start values are given either.
  walk->put_StartFieldName(u"FROMGLOBALID");
  walk->put_NextFieldName(u"TOGLOBALID");
  walk->put_JoinFieldName(u"NOSUCHFIELD");
  ASSERT_EQ(holder->Add(IFilterDefPtr(walk)), S_OK);
  ASSERT_EQ(IQueryFilterDefinitionPtr(query)->putref_FilterDefs(holder), S_OK);
  ICursorPtr cursor;
  // Any failing code is accepted, since the query can be refused on either ground. What matters is
  // that Search reports it at once and hands out no cursor.
  EXPECT_LT(table->Search(query, VARIANT_FALSE, &cursor), 0) << "an unknown field, and no starts";
  EXPECT_EQ(cursor, nullptr);
}

}  // namespace
}  // namespace morvath
