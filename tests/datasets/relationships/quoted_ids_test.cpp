// Simple relationship classes between tables whose id, key and editor-tracking columns are named so
// that SQL must quote them. The searches by IN list and by the keyset join find the same rows, and
// the join does so without falling back on the IN lists.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "morvath/core/cursors/for_each_row.h"
#include "morvath/core/idsets/id_lists.h"
#include "morvath/core/settings/user_settings.h"
#include "morvath/core/values/for_each.h"
#include "morvath/core/values/getters.h"
#include "morvath/core/values/lists.h"
#include "morvath/model/classes/class_schema_edit.h"
#include "morvath/model/classes/object_class.h"
#include "morvath/model/relationships/relationship.h"
#include "morvath/model/relationships/relationship_class.h"
#include "morvath/model/relationships/relationship_class_impl.h"
#include "morvath/model/rows/selection_set.h"
#include "morvath/model/values/id_sets.h"
#include "morvath/model/workspace/feature_workspace.h"
#include "morvath/model/workspace/workspace_edit.h"
#include "morvath/platform/os/settings_key.h"
#include "morvath/platform/services/event_log.h"
#include "support/errors.h"
#include "support/odd_names.h"
#include "support/temp_workspace.h"

namespace morvath {
namespace {

using Ids = std::vector<int64_t>;

/// The editor field's name for the tables of `names`: a name of another kind, two along the list,
/// which is neither of the names of this kind.
TextView EditorFieldOf(const OddNames& names) {
  const size_t at = static_cast<size_t>(&names - kOddNames);
  return kOddNames[(at + 2) % std::size(kOddNames)].id;
}

/// Asks the workspaces opened while it lives to report each attempt of a related search.
class ReportedAttempts {
 public:
  ReportedAttempts() {
    key_.Create(KivCoreUtil::kVornastSettingsKey);
    key_.SetDWORDValue(kSetting, 1);
  }
  ~ReportedAttempts() { key_.DeleteValue(kSetting); }

  /// The strategy, the attempt and the status of each report since the last call.
  std::vector<std::string> Take() { return std::exchange(lines_, {}); }

 private:
  static constexpr const char16_t* kSetting = u"GenerateRelatedSelectionsReport";

  CRegKey key_;
  std::vector<std::string> lines_;
  const EventLog::Listener listener_{
      EventLog::kInformation, [this](const EventLog::Event& event) {
        if (event.category != TextView(u"Vornast.RelationshipClass.RelatedSelections")) return;
        const std::string line = ToUtf8(event.message);
        size_t from = line.size();
        for (int commas = 0; commas < 3 && from > 0;) {
          if (line[--from] == ',') ++commas;
        }
        lines_.push_back(line.substr(from + 1));
      }};
};

const std::vector<std::string> kJoined = {"Join,First,Success"};
const std::vector<std::string> kListed = {"IN,First,Success"};

Ids Sorted(Ids ids) {
  std::ranges::sort(ids);
  return ids;
}

Ids Range(int64_t first, int64_t last) {
  Ids ids;
  for (int64_t id = first; id <= last; ++id) ids.push_back(id);
  return ids;
}

class QuotedRelationshipIds : public testing::TestWithParam<SchemaForm> {
 protected:
  QuotedRelationshipIds() : workspace_(GetParam()) {}

  /// Owners 1 to 150 keyed 'k1' to 'k150'; parcels 1 to 150 keyed as the owner of their id, and
  /// parcel 151 keyed 'x'. Both have an editor field.
  void Make(const OddNames& names) {
    owners_ = std::string("Owners_") + names.label;
    parcels_ = std::string("Parcels_") + names.label;
    const std::string columns = " (" + SqlName(names.id) + " INTEGER PRIMARY KEY, " +
                                SqlName(names.column) + " TEXT, " + SqlName(EditorFieldOf(names)) +
                                " TEXT)";
    workspace_.PlainSql("CREATE TABLE " + owners_ + columns + "; CREATE TABLE " + parcels_ +
                        columns);
    const std::string numbers =
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 150) ";
    workspace_.PlainSql(numbers + "INSERT INTO " + owners_ + " SELECT i, 'k' || i, NULL FROM n");
    workspace_.PlainSql(numbers + "INSERT INTO " + parcels_ + " SELECT i, 'k' || i, NULL FROM n");
    workspace_.PlainSql("INSERT INTO " + parcels_ + " VALUES (151, 'x', NULL)");
    for (const std::string& name : {owners_, parcels_}) {
      int32_t id = 0;
      ASSERT_OK(IClassSchemaEditPtr(workspace_.OpenTable(FromUtf8(name)))
                    ->RegisterAsObjectClass(names.id, {}, &id));
    }
    owners = workspace_.OpenTable(FromUtf8(owners_));
    parcels = workspace_.OpenTable(FromUtf8(parcels_));
    ASSERT_TRUE(owners && parcels);
    ASSERT_OK(workspace_.Features()->CreateRelationshipClass(
        u"Holdings_" + FromUtf8(names.label), IObjectClassPtr(owners), IObjectClassPtr(parcels),
        u"owns", u"owned by", qeltRelCardinalityOneToMany, qeltRelNotificationNone, VARIANT_TRUE,
        VARIANT_FALSE, nullptr, names.column, {}, names.column, {}, &holdings));
    attempts_.Take();
  }

  /// The ids of the other class that the selection of `ids` in `table` relates to.
  Ids SelectRelated(ITable* table, const Ids& ids) {
    ISelectionSetPtr selection, related;
    EXPECT_OK(table->Select(nullptr, qeltSelectionTypeIDSet, qeltSelectionOptionEmpty, nullptr,
                            &selection));
    for (const int64_t id : ids) selection->Add(id);
    EXPECT_OK(
        IRelationshipClassImpl2Ptr(holdings)->SelectObjectsRelatedToSelection(selection, &related));
    Ids found;
    IEnumIDsPtr members;
    if (related && SUCCEEDED(related->get_IDs(&members))) {
      int64_t id = -1;
      while (members->Next(&id) == S_OK) found.push_back(id);
    }
    return Sorted(found);
  }

  std::vector<std::string> Attempts() { return attempts_.Take(); }

  ReportedAttempts attempts_;  // before the workspace, which reads the settings when it opens
  TempWorkspace workspace_;
  std::string owners_, parcels_;
  ITablePtr owners, parcels;
  IRelationshipClassPtr holdings;
};

TEST_P(QuotedRelationshipIds, SelectTheRelatedIdsByListAndByJoin) {
  for (const OddNames& names : kOddNames) {
    SCOPED_TRACE(names.label);
    Make(names);
    EXPECT_EQ(SelectRelated(owners, {1, 3}), (Ids{1, 3}));
    EXPECT_EQ(Attempts(), kListed);
    EXPECT_EQ(SelectRelated(parcels, {2, 151}), Ids{2});
    EXPECT_EQ(Attempts(), kListed);
    EXPECT_EQ(SelectRelated(owners, Range(1, 150)), Range(1, 150));
    EXPECT_EQ(Attempts(), kJoined);
    EXPECT_EQ(SelectRelated(parcels, Range(2, 151)), Range(2, 150));
    EXPECT_EQ(Attempts(), kJoined);
  }
}

// Ids of the origins stand for their keys, which are read first.
TEST_P(QuotedRelationshipIds, FindTheRowsRelatedToObjectIdsByListAndByJoin) {
  for (const OddNames& names : kOddNames) {
    SCOPED_TRACE(names.label);
    Make(names);
    const IRelationshipClassImpl2Ptr byIds(holdings);
    for (const auto& [ids, attempts] :
         {std::pair{Ids{2, 4}, kListed}, std::pair{Range(1, 150), kJoined}}) {
      ICursorPtr rows;
      ASSERT_OK(byIds->GetObjectsRelatedToObjectIds(MakeFIDSet(ids), qeltRelRoleOrigin,
                                                    VARIANT_FALSE, &rows));
      EXPECT_EQ(SortedIds(rows), ids);
      EXPECT_EQ(Attempts(), attempts);
      ASSERT_OK(byIds->GetRelationshipsForObjectIds(MakeFIDSet(ids), qeltRelRoleOrigin,
                                                    VARIANT_FALSE, &rows));
      EXPECT_EQ(SortedIds(rows), ids);
      EXPECT_EQ(Attempts(), attempts);
    }
  }
}

// The relationships of a simple class are its destination rows, read with their keys and the
// fields that track their editor.
TEST_P(QuotedRelationshipIds, EnumerateTheRelationshipsOfDestinationsThatTrackTheirEditor) {
  if (GetParam() != SchemaForm::kCatalog) GTEST_SKIP() << "editor tracking needs the catalog";
  for (const OddNames& names : kOddNames) {
    SCOPED_TRACE(names.label);
    Make(names);
    ASSERT_OK(IClassSchemaEdit4Ptr(parcels)->put_EditorFieldName(EditorFieldOf(names)));
    for (const auto& [ids, attempts] :
         {std::pair{Ids{2, 4}, kListed}, std::pair{Range(1, 150), kJoined}}) {
      const ISetPtr objects = MakeSet();
      for (const int64_t id : ids) {
        IRowPtr owner;
        ASSERT_OK(owners->GetRow(id, &owner));
        objects->Add(owner);
      }
      IEnumRelationshipPtr relationships;
      ASSERT_OK(holdings->GetRelationshipsForObjectSet(objects, &relationships));
      Ids destinations;
      IRelationshipPtr relationship;
      while (relationships->Next(&relationship) == S_OK && relationship) {
        IObjectPtr destination;
        ASSERT_OK(relationship->get_DestinationObject(&destination));
        destinations.push_back(ValueOf(IRowPtr(destination), &IRow::get_OID, int64_t{-1}));
      }
      EXPECT_EQ(Sorted(destinations), ids);
      EXPECT_EQ(Attempts(), attempts);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(, QuotedRelationshipIds, testing::ValuesIn(kBothSchemaForms));

}  // namespace
}  // namespace morvath
