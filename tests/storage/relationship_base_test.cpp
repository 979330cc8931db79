// What every relationship class shares: the keys it writes into the keyset table, the object ids it
// finds for primary keys, and the choice between IN lists and the keyset join that the workspace's
// settings and the size of the input make.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "morvath/catalog/per_kind/relationships/relationship_records.h"
#include "morvath/core/settings/user_settings.h"
#include "morvath/core/values/for_each.h"
#include "morvath/core/values/getters.h"
#include "morvath/datasets/relationships/simple/fdb_simple_relationship_class.h"
#include "morvath/model/class_ids/collections.h"
#include "morvath/model/class_ids/rows.h"
#include "morvath/model/classes/class_schema_edit.h"
#include "morvath/model/classes/object_class.h"
#include "morvath/model/errors/tables.h"
#include "morvath/model/queries/query_filter.h"
#include "morvath/model/relationships/related_queries.h"
#include "morvath/model/relationships/relationship_class.h"
#include "morvath/model/values/id_sets.h"
#include "morvath/model/values/value_arrays.h"
#include "morvath/model/workspace/feature_workspace.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/platform/framework/text/number_text.h"
#include "morvath/platform/os/settings_key.h"
#include "morvath/platform/services/event_log.h"
#include "support/errors.h"
#include "support/temp_workspace.h"

namespace morvath {
namespace {

/// A relationship class whose shared operations the test calls directly.
class Probe final : public FdbSimpleRelationshipClass {
 public:
  using FdbRelationshipClass::ComputeKeyColumnInfo;
  using FdbRelationshipClass::GetFIDSetFromPrimaryKeys;
  using FdbRelationshipClass::GetFIDSetFromPrimaryKeysUsingIn;
  using FdbRelationshipClass::GetKeyFIDMapFromPrimaryKeys;
  using FdbRelationshipClass::InsertKeysFromStringArray;
  using FdbRelationshipClass::InsertKeysInKeysetTable;
  using FdbSimpleRelationshipClass::FdbSimpleRelationshipClass;
};

/// Sets the chooser's settings for as long as it lives; they are read when a workspace opens.
class Settings {
 public:
  explicit Settings(const std::vector<std::pair<const char16_t*, uint32_t>>& values) {
    key_.Create(KivCoreUtil::kVornastSettingsKey);
    for (const auto& [name, value] : values) {
      key_.SetDWORDValue(name, value);
      names_.push_back(name);
    }
  }
  ~Settings() {
    for (const char16_t* name : names_) key_.DeleteValue(name);
  }

 private:
  CRegKey key_;
  std::vector<const char16_t*> names_;
};

class RelationshipBase : public testing::Test {
 protected:
  void Open() {
    workspace_ = std::make_unique<TempWorkspace>(SchemaForm::kPerKind);
    owners_ = workspace_->CreateTable(
        u"Owners",
        {MakeOIDField(u"OBJECTID"), MakeField(u"CODE", qeltFieldTypeString, {.length = 32}),
         MakeField(u"NUM", qeltFieldTypeInteger)},
        kObjectClass);
    for (int i = 0; i < 250; ++i) {
      InsertRow(owners_, {{u"CODE", Variant(u"it's " + NumberToText(i))}, {u"NUM", Variant(i)}});
    }
    probe_ = MakeObject<Probe>(workspace_->Get(), u"Probe", u"Relationship Class");
  }

  int64_t KeysetRows() {
    ITablePtr keysets;
    EXPECT_OK(workspace_->As<IKeysetProvider>()->get_KeysetTable(&keysets));
    int64_t count = 0;
    EXPECT_OK(keysets->RowCount(nullptr, &count));
    return count;
  }

  static std::vector<int64_t> IdsOf(IFIDSet* set) {
    std::vector<int64_t> ids;
    EXPECT_OK(ForEach(set, [&](int64_t id) { ids.push_back(id); }));
    std::sort(ids.begin(), ids.end());
    return ids;
  }

  static StringArray Codes(int count) {
    StringArray codes;
    for (int i = 0; i < count; ++i) codes.push_back(u"it's " + NumberToText(i));
    return codes;
  }

  std::unique_ptr<TempWorkspace> workspace_;
  ITablePtr owners_;
  ComPtr<Probe> probe_;
};

std::vector<int64_t> FirstIds(int count) {
  std::vector<int64_t> ids(count);
  for (int i = 0; i < count; ++i) ids[i] = i + 1;
  return ids;
}

TEST_F(RelationshipBase, JoinsFromTheThresholdOnUnlessTheSettingsSayOtherwise) {
  const struct {
    std::vector<std::pair<const char16_t*, uint32_t>> settings;
    int keys;
    bool joins;
  } cases[] = {
      {{}, 99, false},
      {{}, 100, true},
      {{{u"InQueryBatchSize", 5}}, 5, true},
      {{{u"InQueryBatchSize", 0}}, 99, false},  // not above 0: the threshold stays 100
      {{{u"KeysetTableBasedSelection", 0}}, 250, false},
  };
  for (const auto& [values, keys, joins] : cases) {
    const Settings settings(values);
    Open();
    const int64_t before = KeysetRows();
    IFIDSetPtr ids;
    ASSERT_OK(probe_->GetFIDSetFromPrimaryKeys(owners_, u"CODE", Codes(keys), &ids));
    EXPECT_EQ(IdsOf(ids), FirstIds(keys));
    EXPECT_EQ(KeysetRows() > before, joins) << keys << " keys";
  }
}

TEST_F(RelationshipBase, FindsObjectIdsOfPrimaryKeysInEitherForm) {
  Open();
  // 250 keys, which quote their quotes, in three IN lists, and in one join.
  IFIDSetPtr byIn, byJoin;
  ASSERT_OK(probe_->GetFIDSetFromPrimaryKeysUsingIn(owners_, u"CODE", Codes(250), &byIn));
  ASSERT_OK(probe_->GetFIDSetFromPrimaryKeys(owners_, u"CODE", Codes(250), &byJoin));
  EXPECT_EQ(IdsOf(byIn), FirstIds(250));
  EXPECT_EQ(IdsOf(byJoin), FirstIds(250));

  // Keys of a number field must be numbers: others match no row, and can't change the query.
  IFIDSetPtr numbers;
  ASSERT_OK(probe_->GetFIDSetFromPrimaryKeysUsingIn(
      owners_, u"NUM", StringArray{u"3", u"4) OR (1=1", u"x", u"7.0"}, &numbers));
  EXPECT_EQ(IdsOf(numbers), (std::vector<int64_t>{4, 8}));

  // Keys of the object id field are the ids, with no query, whether the rows exist or not.
  IFIDSetPtr own;
  ASSERT_OK(
      probe_->GetFIDSetFromPrimaryKeys(owners_, u"objectid", StringArray{u"2", u"9999"}, &own));
  EXPECT_EQ(IdsOf(own), (std::vector<int64_t>{2, 9999}));

  KeyFIDMap map;
  ASSERT_OK(probe_->GetKeyFIDMapFromPrimaryKeys(owners_, u"CODE", Codes(3), map));
  EXPECT_EQ(map, (KeyFIDMap{{u"it's 0", 1}, {u"it's 1", 2}, {u"it's 2", 3}}));
}

// Id and key columns named so that SQL must quote them, in IN lists and in the join.
TEST_F(RelationshipBase, FindsObjectIdsOfKeysWhoseNamesSqlMustQuote) {
  Open();
  const struct {
    const char* id;
    const char16_t* idName;
    const char* key;
    const char16_t* keyName;
  } cases[] = {
      {"\"Road Id\"", u"Road Id", "\"Road Code\"", u"Road Code"},
      {"\"I\"\"d\"", u"I\"d", "\"Co\"\"de\"", u"Co\"de"},
      {"\"Order\"", u"Order", "\"Group\"", u"Group"},
      {"\"[Id]\"", u"[Id]", "\"[Code]\"", u"[Code]"},
      {"\"1 = 1 OR Id\"", u"1 = 1 OR Id", "\"1 = 1 OR Code\"", u"1 = 1 OR Code"},
  };
  int made = 0;
  for (const auto& [id, idName, key, keyName] : cases) {
    SCOPED_TRACE(key);
    const std::string name = "Odd" + std::to_string(++made);
    workspace_->PlainSql("CREATE TABLE " + name + " (" + id + " INTEGER PRIMARY KEY, " + key +
                         " TEXT)");
    workspace_->PlainSql(
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i "
        "< 150) INSERT INTO " +
        name + " SELECT i, 'it''s ' || (i - 1) FROM n");
    int32_t classId = 0;
    ASSERT_OK(IClassSchemaEditPtr(workspace_->OpenTable(FromUtf8(name)))
                  ->RegisterAsObjectClass(idName, {}, &classId));
    const ITablePtr table = workspace_->OpenTable(FromUtf8(name));
    IFIDSetPtr byIn, byJoin;
    ASSERT_OK(probe_->GetFIDSetFromPrimaryKeysUsingIn(table, keyName, Codes(3), &byIn));
    EXPECT_EQ(IdsOf(byIn), FirstIds(3));
    ASSERT_OK(probe_->GetFIDSetFromPrimaryKeys(table, keyName, Codes(150), &byJoin));
    EXPECT_EQ(IdsOf(byJoin), FirstIds(150));
    KeyFIDMap map;
    ASSERT_OK(probe_->GetKeyFIDMapFromPrimaryKeys(table, keyName, Codes(2), map));
    EXPECT_EQ(map, (KeyFIDMap{{u"it's 0", 1}, {u"it's 1", 2}}));
  }
}

TEST_F(RelationshipBase, WritesKeysIntoTheColumnWhereBothKindsMeet) {
  Open();
  ITablePtr keysets;
  ASSERT_OK(workspace_->As<IKeysetProvider>()->get_KeysetTable(&keysets));
  const struct {
    qeltFieldType key, other;
    const char16_t* column;
  } columns[] = {
      {qeltFieldTypeInteger, qeltFieldTypeDouble, u"DBL_VAL"},
      {qeltFieldTypeSmallInteger, qeltFieldTypeOID, u"LONG_VAL"},
      {qeltFieldTypeInteger, qeltFieldTypeString, u"STR_VAL"},
      {qeltFieldTypeGUID, qeltFieldTypeGlobalID, u"STR_VAL"},
      {qeltFieldTypeDate, qeltFieldTypeDate, u"DATE_VAL"},
  };
  for (const auto& [key, other, column] : columns) {
    int32_t idIndex = -1, valueIndex = -1;
    KeysetType type{};
    BString name;
    ASSERT_OK(
        Probe::ComputeKeyColumnInfo(key, other, keysets, &idIndex, &valueIndex, &type, &name));
    EXPECT_EQ(name, TextView(column));
  }
  int32_t idIndex = -1, valueIndex = -1;
  KeysetType type{};
  BString name;
  EXPECT_EQ(Probe::ComputeKeyColumnInfo(qeltFieldTypeGeometry, qeltFieldTypeGeometry, keysets,
                                        &idIndex, &valueIndex, &type, &name),
            E_FAIL);

  // Small integers widen, keys past 32 bits stay whole, and nulls are passed over.
  const auto values = CreateObject<IVariantArray>(kVariantArrayClass);
  values->Add(Variant(int16_t{7}));
  values->Add(Variant());
  values->Add(Variant(int64_t{5'000'000'000}));
  int32_t id = -1;
  ASSERT_OK(workspace_->As<IKeysetProvider>()->NewKeysetID(&id));
  BString column;
  ASSERT_OK(Probe::InsertKeysInKeysetTable(keysets, id, values, -1, qeltFieldTypeBigInteger,
                                           qeltFieldTypeBigInteger, &column));
  EXPECT_EQ(column, TextView(u"LONG_VAL"));
  const auto count = [&](const String& where) {
    const auto filter = CreateObject<IQueryFilter>(kQueryFilterClass);
    filter->put_WhereClause(where);
    int64_t rows = -1;
    EXPECT_OK(keysets->RowCount(filter, &rows));
    return rows;
  };
  EXPECT_EQ(count(u"KEYSET_ID = " + NumberToText(id)), 2);
  EXPECT_EQ(count(u"LONG_VAL = 5000000000"), 1);

  // Texts that are no numbers can't be integer keys; no texts write nothing.
  ASSERT_OK(workspace_->As<IKeysetProvider>()->NewKeysetID(&id));
  EXPECT_EQ(
      Probe::InsertKeysFromStringArray(keysets, id, qeltFieldTypeInteger, {u"12", u"abc"}, &column),
      E_FAIL);
  EXPECT_EQ(Probe::InsertKeysFromStringArray(keysets, id, qeltFieldTypeInteger, {}, &column),
            S_FALSE);
}

TEST_F(RelationshipBase, ReportsEachAttemptWhenTheSettingsAskForIt) {
  const Settings settings({{u"GenerateRelatedSelectionsReport", 1}});
  Open();
  std::vector<std::string> lines;
  const EventLog::Listener listener(EventLog::kInformation, [&](const EventLog::Event& event) {
    if (event.category == TextView(u"Vornast.RelationshipClass.RelatedSelections")) {
      // The class, the operation, the count and how it went; the times vary.
      std::vector<std::string> fields;
      std::string field;
      for (const char c : ToUtf8(event.message) + ",") {
        if (c != ',') {
          field += c;
        } else {
          fields.push_back(std::exchange(field, {}));
        }
      }
      ASSERT_EQ(fields.size(), 10u);
      lines.push_back(fields[0] + "," + fields[1] + "," + fields[6] + "," + fields[7] + "," +
                      fields[8] + "," + fields[9]);
    }
  });
  IFIDSetPtr ids;
  ASSERT_OK(probe_->GetFIDSetFromPrimaryKeys(owners_, u"CODE", Codes(10), &ids));
  ASSERT_OK(probe_->GetFIDSetFromPrimaryKeys(owners_, u"CODE", Codes(150), &ids));
  EXPECT_EQ(lines, (std::vector<std::string>{
                       "Probe,SRC.GetFIDSetFromPrimaryKeys,10,IN,First,Success",
                       "Probe,SRC.GetFIDSetFromPrimaryKeys,150,Join,First,Success"}));
}

// A record of the older tables may name no destination primary key; the key is then the object id
// field of the destination class, whether or not that class is open yet.
TEST_F(RelationshipBase, TakesAnUnnamedDestinationKeyFromTheDestinationClass) {
  Open();
  const ITablePtr parcels = workspace_->CreateTable(
      u"Parcels", {MakeOIDField(u"PARCEL_ID"), MakeField(u"OWNER", qeltFieldTypeInteger)},
      kObjectClass);
  const auto classId = [](ITable* table) {
    return ValueOf(IObjectClassPtr(table), &IObjectClass::get_ObjectClassID);
  };
  int32_t id = -1;
  ASSERT_OK(KivCoreUtil::WriteRelationshipClassesRecord(
      workspace_->Get(), u"Ownership", classId(owners_), classId(parcels), u"owns", u"owned by",
      qeltRelCardinalityOneToMany, qeltRelNotificationNone, VARIANT_FALSE, VARIANT_FALSE,
      u"OBJECTID", {}, u"OWNER", {}, -1, &id));
  owners_ = nullptr;
  probe_ = nullptr;
  workspace_->Reopen();

  IRelationshipClassPtr ownership;
  ASSERT_OK(workspace_->Features()->OpenRelationshipClass(u"Ownership", &ownership));
  EXPECT_EQ(TextOf(ownership, &IRelationshipClass::get_DestinationPrimaryKey), u"PARCEL_ID");
}

/// A relationship class whose query for related ids fails, as it does when a table can't be read.
class UnreadableRelatedIds final : public FdbSimpleRelationshipClass {
 public:
  using FdbSimpleRelationshipClass::FdbSimpleRelationshipClass;

  HRESULT GetRelatedObjectIDsBasic(int32_t, const std::vector<int64_t>&, std::vector<int64_t>&,
                                   VARIANT_BOOL) override {
    return kErrorTableNotFound;
  }
};

// Related objects that could not be found must not look as though there were none: the reconcile
// would leave them unmarked.
TEST_F(RelationshipBase, PropagatingChangesReturnsAFailedQueryForRelatedIds) {
  Open();
  const auto relationships =
      MakeObject<UnreadableRelatedIds>(workspace_->Get(), u"Probe", u"Relationship Class");
  const int64_t changed[] = {1, 2};
  EXPECT_EQ(relationships->PropagateChangesToRelatedObjects64(1, 2, changed, VARIANT_FALSE),
            kErrorTableNotFound);
}

/// A relationship class whose join for related ids fails after it has found some of them.
class JoinFailingPartWay final : public FdbSimpleRelationshipClass {
 public:
  using FdbRelationshipClass::GetRelatedObjectIDsBasicEx;
  using FdbSimpleRelationshipClass::FdbSimpleRelationshipClass;

  HRESULT GetRelatedObjectIDsUsingJoin(ITable*, int32_t, int32_t, const std::vector<int64_t>& ids,
                                       std::vector<int64_t>& related, VARIANT_BOOL) override {
    related.push_back(ids.front() * 10);
    return E_FAIL;
  }
  HRESULT GetRelatedObjectIDsBasic(int32_t, const std::vector<int64_t>& ids,
                                   std::vector<int64_t>& related, VARIANT_BOOL) override {
    for (const int64_t id : ids) related.push_back(id * 10);
    return S_OK;
  }
};

// The IN form that takes over from a failed join gives the whole answer; what the join had found
// before it failed must not come twice, after what the caller already held.
TEST_F(RelationshipBase, AJoinThatFailsPartWayLeavesOnlyTheAnswerOfTheInForm) {
  Open();
  const auto relationships =
      MakeObject<JoinFailingPartWay>(workspace_->Get(), u"Probe", u"Relationship Class");
  const std::vector<int64_t> ids = FirstIds(100);  // the threshold: the join is tried first
  std::vector<int64_t> related = {-1};
  ASSERT_OK(relationships->GetRelatedObjectIDsBasicEx(1, ids, related, VARIANT_FALSE));
  std::vector<int64_t> expected = {-1};
  for (const int64_t id : ids) expected.push_back(id * 10);
  EXPECT_EQ(related, expected);
}

/// A relationship class whose two forms of the query for related ids answer as it is told.
class ScriptedForms final : public FdbSimpleRelationshipClass {
 public:
  using FdbRelationshipClass::GetRelatedObjectIDsBasicEx;
  using FdbSimpleRelationshipClass::FdbSimpleRelationshipClass;

  HRESULT joinAnswer = S_OK;
  HRESULT inAnswer = S_OK;

  HRESULT GetRelatedObjectIDsUsingJoin(ITable*, int32_t, int32_t, const std::vector<int64_t>&,
                                       std::vector<int64_t>&, VARIANT_BOOL) override {
    return joinAnswer;
  }
  HRESULT GetRelatedObjectIDsBasic(int32_t, const std::vector<int64_t>&, std::vector<int64_t>&,
                                   VARIANT_BOOL) override {
    return inAnswer;
  }
};

// A join that fails hands over to the IN form, and both attempts are reported; a join that found
// nothing has succeeded, while the IN form's failure is the caller's.
TEST_F(RelationshipBase, AFailedJoinFailsOverToTheInFormAndBothAreReported) {
  const Settings settings({{u"GenerateRelatedSelectionsReport", 1}});
  Open();
  std::vector<std::string> lines;
  const EventLog::Listener listener(EventLog::kInformation, [&](const EventLog::Event& event) {
    if (event.category != TextView(u"Vornast.RelationshipClass.RelatedSelections")) return;
    const std::string message = ToUtf8(event.message);
    // The strategy, the attempt and the status close the line.
    size_t from = message.size();
    for (int commas = 0; commas < 3 && from > 0;) {
      if (message[--from] == ',') ++commas;
    }
    lines.push_back(message.substr(from + 1));
  });
  const auto relationships =
      MakeObject<ScriptedForms>(workspace_->Get(), u"Probe", u"Relationship Class");
  const struct {
    HRESULT join, in;
    int ids;
    HRESULT answer;
    std::vector<std::string> lines;
  } cases[] = {
      {E_FAIL, S_OK, 100, S_OK, {"Join,First,Failure", "IN,Failover,Success"}},
      {E_FAIL,
       kErrorTableNotFound,
       100,
       kErrorTableNotFound,
       {"Join,First,Failure", "IN,Failover,Failure"}},
      {S_FALSE, E_FAIL, 100, S_OK, {"Join,First,Success"}},
      // The IN form of related ids runs in batches, which answer S_OK once all have run.
      {E_FAIL, S_FALSE, 99, S_OK, {"IN,First,Success"}},
  };
  for (const auto& [join, in, count, answer, expected] : cases) {
    relationships->joinAnswer = join;
    relationships->inAnswer = in;
    lines.clear();
    std::vector<int64_t> related;
    EXPECT_EQ(relationships->GetRelatedObjectIDsBasicEx(1, FirstIds(count), related, VARIANT_FALSE),
              answer);
    EXPECT_EQ(lines, expected) << count << " ids";
  }
}

}  // namespace
}  // namespace morvath
