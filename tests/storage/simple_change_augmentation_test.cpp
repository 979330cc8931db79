// What a simple relationship class adds to the change sets of a reconcile. The versions are a
// script: three real workspaces stand for the two versions compared and the edit version, and their
// tables carry the change sets that a versioning engine would have filled.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "morvath/core/fields/field_makers.h"
#include "morvath/core/idsets/id_lists.h"
#include "morvath/core/values/getters.h"
#include "morvath/datasets/relationships/simple/fdb_simple_relationship_class.h"
#include "morvath/model/class_ids/rows.h"
#include "morvath/model/classes/class_schema_edit.h"
#include "morvath/model/classes/object_class.h"
#include "morvath/model/versions/conflict_class.h"
#include "morvath/model/versions/version.h"
#include "support/errors.h"
#include "support/failing_cursor.h"
#include "support/forwarding_table.h"
#include "support/mock_workspace.h"
#include "support/odd_names.h"
#include "support/temp_workspace.h"

namespace morvath {
namespace {

using Ids = std::vector<int64_t>;

/// What a search answers where its rows break off.
constexpr HRESULT kSearchFailure = E_UNEXPECTED;

/// A real table that also carries the change sets of a reconcile.
class TableWithChanges final : public ForwardsTable<Implements<ITable, IConflictClassImpl>> {
 public:
  explicit TableWithChanges(ITable* table) : table_(table) {}

  std::map<ChangeSet, IFIDSetPtr> sets;
  int searchFailsAfter = -1;  ///< the rows a search gives before it fails; -1 never fails

  Ids Of(ChangeSet set) {
    Ids ids;
    EXPECT_OK(ReadAll(Set(set), ids));
    return ids;
  }
  IFIDSet* Set(ChangeSet set) {
    auto& ids = sets[set];
    if (!ids) ids = MakeFIDSet();
    return ids.Get();
  }

  HRESULT get_ChangeSet(ChangeSet set, IFIDSet** ids) override { return Answer(ids, Set(set)); }
  HRESULT BeginDifferenceAugmentation() override { return S_OK; }
  HRESULT EndDifferenceAugmentation() override { return S_OK; }
  HRESULT MarkRelatedObject(int64_t) override { return E_NOTIMPL; }
  HRESULT IsDifference(int64_t, qeltMergeState, qeltDifferenceType, VARIANT_BOOL*) override {
    return E_NOTIMPL;
  }
  HRESULT IsConflict(int64_t, qeltMergeState, VARIANT_BOOL*) override { return E_NOTIMPL; }

  // The rest is the table's.
  HRESULT InternalQueryInterface(const GUID& iid, void** object) override {
    const HRESULT own = ForwardsTable::InternalQueryInterface(iid, object);
    return own == E_NOINTERFACE ? table_->QueryInterface(iid, object) : own;
  }
  HRESULT Search(IQueryFilter* filter, VARIANT_BOOL recycling, ICursor** cursor) override {
    RETURN_IF_FAILED(table_->Search(filter, recycling, cursor));
    if (searchFailsAfter < 0) return S_OK;
    const ICursorPtr found = ICursorPtr::Adopt(*cursor);
    return Answer(cursor, MakeObject<FailingCursor>(found, kSearchFailure, searchFailsAfter));
  }

 protected:
  ITable* Inner() override { return table_; }

 private:
  const ITablePtr table_;
};

/// The names of the id and key columns of both tables.
struct Columns {
  const char16_t* id = u"OBJECTID";
  const char16_t* pin = u"PIN";
  const char16_t* parcelPin = u"PARCEL_PIN";

  bool operator==(const Columns&) const = default;
};

/// One version: a workspace of its own, whose tables carry change sets.
class Version : public Implements<testing::NiceMock<MockWorkspace>, IVersion> {
 public:
  explicit Version(const Columns& columns = {}) {
    const auto table = [&](TextView name, TextView key) {
      if (columns == Columns{}) {
        return workspace_.CreateTable(
            name, {MakeOIDField(columns.id), MakeField(key, qeltFieldTypeString)}, kObjectClass);
      }
      workspace_.PlainSql("CREATE TABLE " + ToUtf8(name) + " (" + SqlName(columns.id) +
                          " INTEGER PRIMARY KEY, " + SqlName(key) + " TEXT)");
      const ITablePtr made = workspace_.OpenTable(name);
      int32_t classId = 0;
      EXPECT_OK(IClassSchemaEditPtr(made)->RegisterAsObjectClass(columns.id, {}, &classId));
      return workspace_.OpenTable(name);
    };
    parcels_ = MakeObject<TableWithChanges>(table(u"Parcels", columns.pin));
    owners_ = MakeObject<TableWithChanges>(table(u"Owners", columns.parcelPin));
    ON_CALL(*this, OpenTable).WillByDefault([this](TextView name, ITable** table) {
      return Answer(table, name == u"Parcels" ? parcels_.Get() : owners_.Get());
    });
  }

  /// Rows with these ids and keys; an empty key is null.
  void Fill(const std::map<int64_t, const char16_t*>& parcels,
            const std::map<int64_t, const char16_t*>& owners) {
    for (const auto& [table, rows] : {std::pair{u"Parcels", &parcels}, {u"Owners", &owners}}) {
      for (const auto& [id, key] : *rows) {
        const std::string sql = std::string("INSERT INTO ") + ToUtf8(table) + " VALUES (" +
                                std::to_string(id) + ", " +
                                (*key ? "'" + ToUtf8(key) + "'" : std::string("NULL")) + ")";
        workspace_.PlainSql(sql);
      }
    }
  }

  TableWithChanges& Parcels() { return *parcels_; }
  TableWithChanges& Owners() { return *owners_; }

  HRESULT get_VersionName(BSTR* name) override { return Answer(name, u"version"); }
  HRESULT put_VersionName(TextView) override { return E_NOTIMPL; }
  HRESULT RefreshVersion() override { return S_OK; }
  HRESULT DeleteVersion() override { return E_NOTIMPL; }
  HRESULT CreateVersion(TextView, IVersion**) override { return E_NOTIMPL; }

 private:
  TempWorkspace workspace_{SchemaForm::kPerKind};
  ComPtr<TableWithChanges> parcels_, owners_;
};

/// The edit version, which knows the two that the reconcile compares.
class EditVersion final : public Implements<Version, IVersionEdit, IReconcileOptions> {
 public:
  explicit EditVersion(const Columns& columns = {})
      : Implements(columns),
        pulled(MakeObject<Version>(columns)),
        beforehand(MakeObject<Version>(columns)) {}

  ComPtr<Version> pulled;      // version A
  ComPtr<Version> beforehand;  // version B
  bool pulledChangesConflictWithDeletes = false;

  HRESULT get_PreReconcileVersion(IVersion** version) override {
    return Answer(version, beforehand);
  }
  HRESULT get_ReconcileVersion(IVersion** version) override { return Answer(version, pulled); }
  HRESULT get_PulledChangesConflictWithDeletes(VARIANT_BOOL* value) override {
    return Answer(value, pulledChangesConflictWithDeletes);
  }
};

/// Parcels keyed by PIN, owners naming them.
class Ownership final : public FdbSimpleRelationshipClass {
 public:
  explicit Ownership(IWorkspace* workspace, const Columns& columns = {})
      : FdbSimpleRelationshipClass(workspace, u"Ownership", u"relationship class") {
    originClassName_ = u"Parcels";
    destinationClassName_ = u"Owners";
    originPrimaryKey_ = columns.pin;
    destinationPrimaryKey_ = columns.id;
    originForeignKey_ = columns.parcelPin;
    registered_ = false;
  }

  /// The tables of the first state that a resolve compares.
  void PutFirstState(ITable* destinations, ITable* origins) {
    resolveTables_[0] = destinations;
    resolveTables_[1] = origins;
  }
};

// Parcel 1 is new in version A; parcel 2 changed in the edit version; parcel 5 is held already.
// Owner 1 was deleted on the pushed side; owner 3 has a key only in B; owner 4 moved from parcel 3
// in A to parcel 2 in B.
void ScriptChanges(EditVersion& edit) {
  edit.pulled->Fill({{1, u"P1"}, {2, u"P2"}, {3, u"P3"}, {5, u"P5"}},
                    {{1, u"P1"}, {2, u"P2"}, {3, u""}, {4, u"P3"}, {5, u"P5"}});
  edit.beforehand->Fill({{2, u"P2"}, {3, u"P3"}}, {{2, u"P2"}, {3, u"P2"}, {4, u"P2"}});
  edit.Fill({{2, u"P2"}, {3, u"P3"}, {5, u"P5"}}, {{2, u"P2"}, {3, u"P2"}, {4, u"P2"}});

  auto& parcels = edit.Parcels();
  auto& owners = edit.Owners();
  parcels.Set(ChangeSet::kNoChangeUpdate)->Add(2);
  parcels.Set(ChangeSet::kHeldPulledInsert)->Add(5);
  owners.Set(ChangeSet::kDeleteNoChange)->Add(1);
  for (const int64_t id : {3, 4}) owners.Set(ChangeSet::kNoChangeInsert)->Add(id);
  owners.Set(ChangeSet::kNoChangeDelete)->Add(2);
  owners.Set(ChangeSet::kHeldPulledUpdate)->Add(5);
}

/// Where the scripted changes end up.
void ExpectFiled(EditVersion& edit) {
  const bool conflicts = edit.pulledChangesConflictWithDeletes;
  auto& parcels = edit.Parcels();
  auto& owners = edit.Owners();
  // Parcel 2 changed while owner 2, related to it in B, did not: the parcel and its owners are
  // held.
  EXPECT_EQ(parcels.Of(ChangeSet::kNoChangeUpdate), Ids{});
  EXPECT_EQ(parcels.Of(ChangeSet::kHeldPulledInsert), (Ids{2, 5}));
  EXPECT_EQ(owners.Of(ChangeSet::kNoChangeInsert), Ids{});
  // Owner 2 moves from the deleted set only when pulled changes conflict with deletes.
  EXPECT_EQ(owners.Of(ChangeSet::kHeldPulledUpdate),
            conflicts ? (Ids{2, 3, 4, 5}) : (Ids{3, 4, 5}));
  EXPECT_EQ(owners.Of(ChangeSet::kNoChangeDelete), conflicts ? Ids{} : Ids{2});
  // Of the origins that changed keys name in A, parcel 1 alone is missing from B and filed nowhere.
  EXPECT_EQ(parcels.Of(ChangeSet::kUpdateUpdate), Ids{1});
}

class SimpleChangeAugmentation : public testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    edit_->pulledChangesConflictWithDeletes = GetParam();
    ScriptChanges(*edit_);
  }

  ComPtr<EditVersion> edit_ = MakeObject<EditVersion>();
};

INSTANTIATE_TEST_SUITE_P(PulledChangesConflictWithDeletes, SimpleChangeAugmentation,
                         testing::Bool());

TEST_P(SimpleChangeAugmentation, FilesTheOriginsAndDestinationsOfChangedKeys) {
  const auto ownership = MakeObject<Ownership>(edit_.Get());
  ASSERT_OK(ownership->AugumentObjectDifferences());
  ExpectFiled(*edit_);
}

// Id and key columns named so that SQL must quote them; the two keys share a name.
TEST_P(SimpleChangeAugmentation, FilesTheSameWhereTheNamesMustBeQuoted) {
  for (const OddNames& names : kOddNames) {
    SCOPED_TRACE(names.label);
    const Columns columns{names.id, names.column, names.column};
    const auto edit = MakeObject<EditVersion>(columns);
    edit->pulledChangesConflictWithDeletes = GetParam();
    ScriptChanges(*edit);
    const auto ownership = MakeObject<Ownership>(edit.Get(), columns);
    ASSERT_OK(ownership->AugumentObjectDifferences());
    ExpectFiled(*edit);
  }
}

TEST_P(SimpleChangeAugmentation, WithNoChangesNothingMoves) {
  for (Version* version :
       {static_cast<Version*>(edit_.Get()), edit_->pulled.Get(), edit_->beforehand.Get()}) {
    for (TableWithChanges* table : {&version->Parcels(), &version->Owners()}) table->sets.clear();
  }
  const auto ownership = MakeObject<Ownership>(edit_.Get());
  ASSERT_OK(ownership->AugumentObjectDifferences());
  for (TableWithChanges* table : {&edit_->Parcels(), &edit_->Owners()}) {
    for (const auto& [set, ids] : table->sets) {
      EXPECT_EQ(table->Of(set), Ids{}) << static_cast<int>(set);
    }
  }
}

TEST_P(SimpleChangeAugmentation, ARelatedIdQueryThatFailsMidwayReturnsTheFailure) {
  const auto ownership = MakeObject<Ownership>(edit_.Get());
  auto& pulled = *edit_->pulled;
  ownership->PutFirstState(&pulled.Owners(), &pulled.Parcels());
  const int32_t parcels =
      ValueOf(IObjectClassPtr(&edit_->Parcels()), &IObjectClass::get_ObjectClassID);

  std::vector<int64_t> related;
  ASSERT_OK(ownership->GetRelatedObjectIDsBasic(parcels, {1, 3}, related, VARIANT_FALSE));
  EXPECT_EQ(related, (Ids{1, 4}));  // the owners that version A relates to them

  pulled.Owners().searchFailsAfter = 1;
  related.clear();
  EXPECT_EQ(ownership->GetRelatedObjectIDsBasic(parcels, {1, 3}, related, VARIANT_FALSE),
            kSearchFailure);
  EXPECT_EQ(related.size(), 1u);  // what came before the failure stays
}

}  // namespace
}  // namespace morvath
