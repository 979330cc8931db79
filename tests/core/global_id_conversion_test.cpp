// Object ids turned into global ids and back, by querying a real table.

#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "morvath/core/idsets/id_lists.h"
#include "morvath/core/queries/global_id_conversion.h"
#include "morvath/model/class_ids/collections.h"
#include "morvath/model/class_ids/rows.h"
#include "morvath/model/classes/class_internals.h"
#include "morvath/model/errors/fields.h"
#include "morvath/model/queries/bind_cursor.h"
#include "morvath/model/queries/query_filter.h"
#include "morvath/model/values/id_sets.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/platform/com/guid_text.h"
#include "morvath/platform/services/event_log.h"
#include "support/forwarding_table.h"
#include "support/temp_workspace.h"

namespace morvath {
namespace {

using KivCoreUtil::QueryGlobalIDsUsingObjectIDs;
using KivCoreUtil::QueryObjectIDsUsingGlobalIDs;

// The ids are read with the set's own cursor, which may stand anywhere after a query, so it is
// reset first. The sorted result makes comparisons independent of the order in which ids were
// found.
std::set<int64_t> Members(IFIDSet* ids) {
  std::set<int64_t> members;
  ids->Reset();
  int64_t id = 0;
  while (ids->Next(&id) == S_OK) members.insert(id);
  return members;
}

// Each test gets a new table of five rows whose Kind runs 0, 1, 0, 1, 0. ids_[i] and guids_[i]
// belong to the same row, and the tests count on that order: rows 1 and 3 are the ones of Kind 1.
class GlobalIdConversion : public testing::Test {
 protected:
  void SetUp() override {
    table_ = workspace_.CreateTable(
        u"Things", {MakeOIDField(u"OBJECTID"), MakeField(u"Key", qeltFieldTypeGlobalID),
                    MakeField(u"Kind", qeltFieldTypeInteger)});
    // The table gives each row its global id.
    for (int i = 0; i < 5; ++i) InsertRow(table_, {{u"Kind", i % 2}});
    // Both ids are read back, since the rows were inserted with a Kind alone. One pass fills the
    // two lists, which keeps their indexes paired.
    for (const auto& row : ReadRows(table_, u"OBJECTID,Key")) {
      ids_.push_back(row[0].AsInt64());
      GUID guid;
      ASSERT_EQ(QELT_CLSIDFromString(row[1].AsString(), &guid), S_OK);
      guids_.push_back(guid);
    }
    ASSERT_EQ(ids_.size(), 5u);
  }

  IGUIDSetPtr GuidSet(const std::vector<GUID>& guids) const {
    auto set = CreateObject<IGUIDSet>(kGUIDSetClass);
    for (const GUID& guid : guids) set->Add(guid);
    return set;
  }

  TempWorkspace workspace_;
  ITablePtr table_;
  std::vector<GUID> guids_;
  std::vector<int64_t> ids_;
};

TEST_F(GlobalIdConversion, FindsTheObjectIdsInBatches) {
  // Five global ids are asked for one at a time, in batches with an uneven rest (2 + 2 + 1), and
  // in one batch larger than the whole set.
  for (uint64_t batch : {1u, 2u, 100u}) {
    const IFIDSetPtr found = MakeFIDSet();
    ASSERT_EQ(
        QueryObjectIDsUsingGlobalIDs(table_, nullptr, u"Key", GuidSet(guids_), found, false, batch),
        S_OK);
    EXPECT_EQ(Members(found), std::set<int64_t>(ids_.begin(), ids_.end())) << batch;
  }
}

TEST_F(GlobalIdConversion, KeepsTheCallersFilter) {
  const IQueryFilterPtr filter = CreateObject<IQueryFilter>(kQueryFilterClass);
  filter->put_WhereClause(u"Kind = 1");
  const IFIDSetPtr found = MakeFIDSet();
  ASSERT_EQ(QueryObjectIDsUsingGlobalIDs(table_, filter, u"Key", GuidSet(guids_), found, false, 2),
            S_OK);
  // All five global ids are asked for, but the caller's clause leaves only the two rows of Kind 1.
  EXPECT_EQ(Members(found), (std::set<int64_t>{ids_[1], ids_[3]}));
  BString where;
  filter->get_WhereClause(&where);
  // The search may need a clause of its own, but the caller's filter must read the same
  // afterwards.
  EXPECT_EQ(where.View(), u"Kind = 1");
}

TEST_F(GlobalIdConversion, BindsEachGlobalIdWhereTheTableCanPrepare) {
  // The listener writes to this list by reference, so the list is declared first and outlives it.
  std::vector<String> logged;
  const EventLog::Listener listener(
      3, [&](const EventLog::Event& event) { logged.emplace_back(event.message); });
  const IQueryFilterPtr filter = CreateObject<IQueryFilter>(kQueryFilterClass);
  filter->put_WhereClause(u"Kind = 0");
  const IFIDSetPtr found = MakeFIDSet();
  // Of the four ids asked for, guids_[1] is dropped by the clause because its Kind is 1, and the
  // made-up GUID matches no row. Rows 0 and 4 remain.
  ASSERT_EQ(QueryObjectIDsUsingGlobalIDs(
                table_, filter, u"Key",
                GuidSet({guids_[0], guids_[1], guids_[4], GUID{1, 2, 3, {4}}}), found, true, 10),
            S_OK);
  EXPECT_EQ(Members(found), (std::set<int64_t>{ids_[0], ids_[4]}));
  // A fallback to lists would have been logged, so silence shows that the ids were bound.
  EXPECT_TRUE(logged.empty());
  BString where;
  filter->get_WhereClause(&where);
  EXPECT_EQ(where.View(), u"Kind = 0");
}

/// The table, as one whose storage can't prepare a search shows it.
class UnpreparedTable final : public ForwardsTable<Implements<ITable, IClassImpl>> {
 public:
  explicit UnpreparedTable(ITable* table) : table_(table) {}

  // IClassImpl is forwarded by hand to the wrapped table, while the ITable calls come from the
  // base. ITableBindCursor is not among the interfaces named, so a query for it on this object
  // finds nothing even though the table behind it may offer it.
  HRESULT get_OIDFieldIndex(int32_t* index) override { return Impl()->get_OIDFieldIndex(index); }
  HRESULT get_GlobalIDFieldIndex(int32_t* index) override {
    return Impl()->get_GlobalIDFieldIndex(index);
  }
  HRESULT put_OIDFieldName(TextView name) override { return Impl()->put_OIDFieldName(name); }
  HRESULT get_HasOID64(VARIANT_BOOL* has64) override { return Impl()->get_HasOID64(has64); }
  HRESULT FindFieldIgnoringQualification(TextView name, int32_t* index) override {
    return Impl()->FindFieldIgnoringQualification(name, index);
  }
  HRESULT FindFieldEx(TextView name, int32_t* index) override {
    return Impl()->FindFieldEx(name, index);
  }
  HRESULT CanParentDelete(VARIANT_BOOL* can) override { return Impl()->CanParentDelete(can); }

 private:
  ITable* Inner() override { return table_; }
  IClassImplPtr Impl() const { return IClassImplPtr(table_); }

  const ITablePtr table_;
};

TEST_F(GlobalIdConversion, FallsBackToListsWhereBindingIsNotOffered) {
  const auto table = MakeObject<UnpreparedTable>(table_);
  // The test means something only if the wrapper really hides the bind cursor.
  ASSERT_FALSE(ITableBindCursorPtr(table));
  std::vector<String> logged;
  const EventLog::Listener listener(
      3, [&](const EventLog::Event& event) { logged.emplace_back(event.message); });
  const IFIDSetPtr found = MakeFIDSet();
  // Binding is asked for with the same argument as in the test above. Its absence is no error: the
  // ids are still found and one message tells of the slower way.
  ASSERT_EQ(
      QueryObjectIDsUsingGlobalIDs(table, nullptr, u"Key", GuidSet({guids_[2]}), found, true, 10),
      S_OK);
  EXPECT_EQ(Members(found), (std::set<int64_t>{ids_[2]}));
  ASSERT_EQ(logged.size(), 1u);
  // Only the start and the end are compared, because the table's name stands between them.
  EXPECT_TRUE(logged[0].starts_with(u"Bind cursors not supported by table `"));
  EXPECT_TRUE(logged[0].ends_with(
      u"`. Falling back to SQL IN clause method for converting GlobalIDs into ObjectIDs."));
}

TEST_F(GlobalIdConversion, RefusesBatchesOfNothing) {
  const IFIDSetPtr found = MakeFIDSet();
  EXPECT_EQ(QueryObjectIDsUsingGlobalIDs(table_, nullptr, u"Key", GuidSet(guids_), found, false, 0),
            E_INVALIDARG);
  // An empty set is answered with S_FALSE even for a batch size of 0, so having nothing to look up
  // is decided before the batch size is judged.
  EXPECT_EQ(QueryObjectIDsUsingGlobalIDs(table_, nullptr, u"Key", GuidSet({}), found, false, 0),
            S_FALSE);
  EXPECT_EQ(
      QueryObjectIDsUsingGlobalIDs(table_, nullptr, u"Nope", GuidSet(guids_), found, false, 1),
      kErrorFieldNotFound);
  EXPECT_EQ(
      QueryObjectIDsUsingGlobalIDs(nullptr, nullptr, u"Key", GuidSet(guids_), found, false, 1),
      E_INVALIDARG);
}

TEST_F(GlobalIdConversion, FindsTheGlobalIdsOfObjects) {
  const IFIDSetPtr ids = MakeFIDSet(std::vector<int64_t>{ids_[0], ids_[4]});
  const IGUIDSetPtr found = GuidSet({});
  const IQueryFilterPtr filter = CreateObject<IQueryFilter>(kQueryFilterClass);
  // The object ids limit the search through the filter that the caller passes in, which is why the
  // constraint is looked at again below.
  ASSERT_EQ(QueryGlobalIDsUsingObjectIDs(table_, filter, u"Key", ids, found), S_OK);
  int32_t count = 0;
  found->Count(&count);
  EXPECT_EQ(count, 2);
  VARIANT_BOOL member = VARIANT_FALSE;
  found->Find(guids_[4], &member);
  EXPECT_TRUE(member);
  IFIDSetPtr constraint;
  IQueryFilterIDSetPtr(filter)->get_FIDSet(&constraint);
  EXPECT_FALSE(constraint);  // taken away again
  // No ids to look up gives S_FALSE here too, and a null filter is accepted.
  EXPECT_EQ(QueryGlobalIDsUsingObjectIDs(table_, nullptr, u"Key", MakeFIDSet(), found), S_FALSE);
}

}  // namespace
}  // namespace morvath
