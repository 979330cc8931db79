// Summaries of association rows held in memory: filed by type, and the collectors of their IDs.

#include "morvath/networks/associations/association_summaries.h"

#include <gtest/gtest.h>

#include "support/association_tables.h"

namespace morvath {
namespace {

using namespace UtilityNetworkAssociationsUtil;

// Feeds association rows built in memory, with no workspace or table, to the summary classes and
// compares the GUIDs they give back. Row makes a record from small numbers, and Numbers turns the
// resulting GUIDs back into those numbers, so the expected lists read like the input. The tests
// cover filing by type, lookup of a row by its two ends, grouping of children by source, and
// filtering of candidates against the rows.
AssociationRecord Row(qeltUtilityNetworkAssociationType type, uint32_t id, int32_t fromSource,
                      uint32_t from, int32_t toSource, uint32_t to) {
  return AssociationRecord(type, TestGuid(id), {fromSource, TestGuid(from), 0},
                           {toSource, TestGuid(to), 0}, false, 0, 0);
}

// Works because TestGuid puts its number in Data1. Order and repeats are kept, so the comparisons
// check both.
std::vector<uint32_t> Numbers(const std::vector<GUID>& ids) {
  std::vector<uint32_t> numbers;
  for (const GUID& id : ids) numbers.push_back(id.Data1);
  return numbers;
}

TEST(AssociationInfo, FilesRowsByTypeAndAnswersByRoleAndSource) {
  AssociationInfo info;
  info.AddAssociations({Row(qeltUNATContainment, 100, 5, 1, 9, 2),
                        Row(qeltUNATContainment, 101, 5, 1, 9, 3),
                        Row(qeltUNATAttachment, 102, 5, 4, 9, 2),
                        Row(qeltUNATJunctionEdgeFromConnectivity, 103, 6, 7, 8, 8),
                        Row(static_cast<qeltUtilityNetworkAssociationType>(7), 104, 1, 50, 1, 51)});
  // Parent 1 has two containment rows but is listed once. No row has source 99, and both calls
  // still answer in full, while 6, the from source of row 103, gives an empty answer below.
  EXPECT_EQ(Numbers(info.GetParents(qeltUNATContainment, 99)), (std::vector<uint32_t>{1}));
  EXPECT_EQ(Numbers(info.GetChildren(qeltUNATContainment, 99)), (std::vector<uint32_t>{2, 3}));
  EXPECT_TRUE(info.GetParents(qeltUNATJunctionEdgeFromConnectivity, 6).empty());
  EXPECT_EQ(info.GetParentSources(qeltUNATJunctionEdgeFromConnectivity), std::list<int32_t>{6});
  // Sources are listed per type without merging: 5 and 9 from containment, then 5 and 9 from
  // attachment. The connectivity sources 6 and 8 are absent.
  EXPECT_EQ(info.GetAllSources(), (std::list<int32_t>{5, 9, 5, 9}));
  // Here -1 takes in features of any source, connectivity ends included. Feature 2 occurs in three
  // types' worth of calls but is listed once, and 50 and 51 from the row cast from 7 do not
  // appear.
  EXPECT_EQ(Numbers(info.GetAllFeatures(-1)), (std::vector<uint32_t>{1, 2, 3, 4, 7, 8}));
  EXPECT_EQ(Numbers(info.GetAllFeatures(9)), (std::vector<uint32_t>{2, 3}));
  EXPECT_EQ(Numbers(info.GetContent(9, {})), (std::vector<uint32_t>{2, 3}));
  // An empty ID list means no filter, as above. A filled one keeps the content it names, so 4,
  // which is no content, leaves nothing.
  EXPECT_EQ(Numbers(info.GetContent(9, {TestGuid(3)})), (std::vector<uint32_t>{3}));
  EXPECT_TRUE(info.GetContent(9, {TestGuid(4)}).empty());
  EXPECT_EQ(Numbers(info.GetStructures(5, {})), (std::vector<uint32_t>{4}));
  EXPECT_EQ(Numbers(info.GetAttachments(9, {})), (std::vector<uint32_t>{2}));
  AssociationInfo moved;
  moved = std::move(info);
  EXPECT_EQ(Numbers(moved.GetContainers(5, {})), (std::vector<uint32_t>{1}));
}

TEST(AssociationFeatureIDs, LooksPairsUpByTheirOwnRows) {
  AssociationFeatureIDs ids;
  ids(Row(qeltUNATContainment, 100, 1, 1, 2, 2));
  ids(Row(qeltUNATContainment, 101, 1, 1, 2, 3));  // the from end repeats: its list keeps one
  ids(Row(qeltUNATContainment, 102, 1, 4, 2, 3));
  EXPECT_EQ(Numbers(ids.FromIDs()), (std::vector<uint32_t>{1, 4}));
  EXPECT_EQ(ids(TestGuid(1), TestGuid(3)), TestGuid(101));
  EXPECT_EQ(ids(TestGuid(4), TestGuid(3)), TestGuid(102));
  // Both ends are known, but no single row joins 4 to 2, so the answer is the zero GUID.
  EXPECT_EQ(ids(TestGuid(4), TestGuid(2)), GUID{});
  AssociationFeatureIDs more;
  more(Row(qeltUNATAttachment, 103, 1, 5, 2, 6));
  ids += more;
  // The merge must carry over the pairing of ends to rows, not just the ID lists.
  EXPECT_EQ(ids(TestGuid(5), TestGuid(6)), TestGuid(103));
  // From ends come first and to ends after them: 1, 4, 5, then 2, 3, 6.
  EXPECT_EQ(Numbers(ids.GetAllFeatureIDs()), (std::vector<uint32_t>{1, 4, 5, 2, 3, 6}));
  ids(Row(qeltUNATAttachment, 104, 1, 5, 2, 2));  // ends that came with the merge, or before
  EXPECT_EQ(Numbers(ids.FromIDs()), (std::vector<uint32_t>{1, 4, 5}));
  EXPECT_EQ(Numbers(ids.ToIDs()), (std::vector<uint32_t>{2, 3, 6}));
  EXPECT_EQ(Numbers(ids.AssociationIDs()), (std::vector<uint32_t>{100, 101, 102, 103, 104}));
}

TEST(AssociationCollectors, GatherChildrenAndKeepWhatNothingHolds) {
  ChildrenBySource children;
  children(Row(qeltUNATContainment, 100, 1, 1, 7, 2));
  children(Row(qeltUNATContainment, 101, 1, 3, 7, 2));
  children(Row(qeltUNATContainment, 102, 1, 1, 8, 2));
  // Child 2 arrives under source 7 from two parents and is held once. Under source 8 the same GUID
  // is filed separately.
  EXPECT_EQ(children.Children().at(7).size(), 1u);
  EXPECT_TRUE(children.ContainsID(8, TestGuid(2)));
  EXPECT_FALSE(children.ContainsID(9, TestGuid(2)));

  const std::vector<AssociationRecord> rows = {
      Row(qeltUNATContainment, 100, 1, 9, 2, 1),
      Row(qeltUNATJunctionJunctionConnectivity, 101, 1, 3, 2, 4),
      Row(qeltUNATJunctionEdgeFromConnectivity, 102, 1, 5, 2, 6)};
  const std::vector<GUID> candidates = {TestGuid(1), TestGuid(2), TestGuid(1), TestGuid(9)};
  // With false, the to ends of containment rows are held back: both entries of 1 go, while 9, a
  // from end, stays. With true it is the from end 9 that goes, and the repeated 1 is kept twice.
  EXPECT_EQ(Numbers(RemoveableAssociationFeatures(rows, candidates, qeltUNATContainment, false)()),
            (std::vector<uint32_t>{2, 9}));
  EXPECT_EQ(Numbers(RemoveableAssociationFeatures(rows, candidates, qeltUNATContainment, true)()),
            (std::vector<uint32_t>{1, 2, 1}));
  // Features 3 and 4 are held by the junction to junction row. The junction to edge row does not
  // hold 5, so it remains.
  EXPECT_EQ(Numbers(RemoveableConnectivity(rows, {TestGuid(3), TestGuid(5), TestGuid(4)})()),
            (std::vector<uint32_t>{5}));
}

}  // namespace
}  // namespace morvath
