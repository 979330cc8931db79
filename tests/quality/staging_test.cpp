/*
 * Tests how VettorDataManager copies the rows that rules need into a SQLite store of its own and
 * reads them back as features or row keys. The fixture makes a feature class with three rules and
 * six planted rows, whose ids the tests name directly. A test calls Initialize with datasets and
 * an optional selection or envelope, then reads by table and rule ids; the first read stages the
 * table, and a later one uses what is staged. Many tests also query the store through Select, to
 * tell what was staged from what was filtered on reading. Others make the source, the copy or a
 * store statement fail and check that the error comes through and no partial table remains.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>

#include "morvath/core/geometry/geometry_makers.h"
#include "morvath/core/queries/filter_makers.h"
#include "morvath/core/values/property_sets.h"
#include "morvath/core/values/timestamps.h"
#include "morvath/model/class_ids/collections.h"
#include "morvath/model/class_ids/data_elements.h"
#include "morvath/model/class_ids/rows.h"
#include "morvath/model/classes/attribute_rules.h"
#include "morvath/model/classes/class_schema_edit.h"
#include "morvath/model/classes/feature_class.h"
#include "morvath/model/classes/subtypes.h"
#include "morvath/model/errors/fields.h"
#include "morvath/model/errors/sql.h"
#include "morvath/model/errors/tables.h"
#include "morvath/model/names/validation_names.h"
#include "morvath/model/rows/selection_set.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/platform/framework/text/format.h"
#include "morvath/platform/sqlite/statement_stops.h"
#include "morvath/quality/manager/data_manager.h"
#include "support/errors.h"
#include "support/failing_cursor.h"
#include "support/forwarding_table.h"
#include "support/geometries.h"
#include "support/quality_checks.h"
#include "support/temp_workspace.h"

namespace morvath {
namespace {

// Automation dates count days from 30 December 1899. The two lie 517 days apart: the 366 days of
// 2020 and 151 more up to 1 June 2021.
constexpr double k2021June1 = 44348;
constexpr double k2020January1 = 43831;
// Beyond 32 bits on purpose: cut down to 32 bits, this value would become 0.
constexpr int64_t kBig = int64_t{1} << 40;

IArrayPtr ArrayOf(std::initializer_list<IUnknown*> elements) {
  const auto array = CreateObject<IArray>(kArrayClass);
  for (IUnknown* element : elements) array->Add(element);
  return array;
}

ILongArrayPtr Ids(std::initializer_list<int32_t> ids) {
  const auto array = CreateObject<ILongArray>(kLongArrayClass);
  for (const int32_t id : ids) array->Add(id);
  return array;
}

// A set hides repeated features, so a test that cares about duplicates checks the size of the
// collection as well.
std::set<uint64_t> ObjectIds(const VettorFeatureCollection& features) {
  std::set<uint64_t> ids;
  for (const auto& feature : features.features) ids.insert(feature->objectId);
  return ids;
}

/// A run over one feature class with planted rows: each row's status, date, place and shape say
/// whether a rule reads it.
class Staging : public testing::Test {
 protected:
  // The rows go in last and in a fixed order, because the tests name them by the ids 1 to 6 that
  // the order gives them. A row added between them would shift those ids.
  Staging() {
    EXPECT_OK(workspace_.Features()->CreateFeatureClass(
        u"Parcels",
        MakeFields(
            {MakeOIDField(u"OBJECTID"), MakeField(u"GlobalID", qeltFieldTypeGlobalID),
             MakeField(u"Name", qeltFieldTypeString, {.length = 50}),
             MakeField(u"Built", qeltFieldTypeDate),
             MakeField(u"Editor", qeltFieldTypeString, {.length = 255}),
             MakeGeometryField(u"Footprint", qeltGeometryPolygon, MakeSpatialReference(4326))}),
        nullptr, nullptr, qeltFTSimple, u"Footprint", {}, &parcels_));
    // Names the editor-tracking field, which the join fields asked for further down must leave
    // out.
    EXPECT_OK(IClassSchemaEdit4Ptr(parcels_)->put_EditorFieldName(u"Editor"));
    // A date filter, one whose OR must stay inside its own parentheses, and a null-geometry check.
    dated_ = AddRule(u"Dated", {{u"VettorRuleType", Variant(u"0")},
                                {u"InputFilters", Variant(u"Built >= date '2021-01-01'")},
                                {u"unused", Variant(u"x")}});
    named_ = AddRule(u"Named", {{u"VettorRuleType", Variant(u"0")},
                                {u"InputFilters", Variant(u"Name = 'x' OR Name = 'y'")},
                                {u"unused", Variant(u"x")}});
    // Has no InputFilters, so it needs every dirty row in the area and makes the staged table
    // wider than the other two rules would.
    geometry_ =
        AddRule(u"Geometry", {{u"VettorRuleType", Variant(u"6")}, {u"unused", Variant(u"x")}});
    const ITablePtr table(parcels_);
    // id: status, date, place (x), shape
    Plant(2, k2021June1, u"x", 0);         // 1: dirty, new, inside: both filters
    Plant(0, k2021June1, u"x", 0);         // 2: clean
    Plant(3, k2020January1, u"z", 0);      // 3: dirty but old, and named otherwise
    Plant(6, k2021June1, u"y", 50);        // 4: dirty, outside the area
    Plant(7, k2021June1, u"z", 0, false);  // 5: dirty, no shape
    Plant(2, k2020January1, u"y", 0);      // 6: dirty, old, but named
  }

  /// A rule of Parcels, or of `table`, for the subtype of that code (-1 for all).
  int32_t AddRule(TextView name, const std::vector<NamedValue>& parameters, ITable* table = nullptr,
                  int32_t subtypeCode = -1) {
    const auto rule = MakeQualityRule(name, parameters);
    // Set only for a real subtype code, so a rule for all subtypes keeps the default of a new
    // rule.
    if (subtypeCode != -1) rule->put_SubtypeCode(subtypeCode);
    int32_t id = -1;
    // The temporary ITablePtr lives until the end of the whole expression, so the raw pointer from
    // Get stays good during the call.
    EXPECT_OK(
        IAttributeRulesPtr(table ? table : ITablePtr(parcels_).Get())->AddAttributeRule(rule, &id));
    return id;
  }

  // Inserts the row first and then overwrites its status, since the id is known only after the
  // insert. The shape is a unit box with its lower left corner at x, 0; without a shape the field
  // is not set at all.
  void Plant(int32_t status, double built, TextView name, double x, bool withShape = true) {
    std::vector<NamedValue> values{{u"Built", Variant::Date(built)}, {u"Name", Variant(name)}};
    if (withShape) values.emplace_back(u"Footprint", Variant(MakeBox({x, 0, x + 1, 1})));
    const int64_t id = InsertRow(ITablePtr(parcels_), values);
    // Straight into the file: the edit pipeline would set its own status.
    workspace_.PlainSql("UPDATE Parcels SET VALIDATIONSTATUS = " + std::to_string(status) +
                        " WHERE OBJECTID = " + std::to_string(id));
  }

  /// The rows of the source that plain SQL selects.
  std::set<uint64_t> SourceIds(const std::string& where) {
    std::set<uint64_t> ids;
    // Expects one id on each line. Blank lines are skipped because stoull throws on text without a
    // number.
    std::istringstream lines(workspace_.PlainSql("SELECT OBJECTID FROM Parcels WHERE " + where));
    for (std::string line; std::getline(lines, line);) {
      if (!line.empty()) ids.insert(std::stoull(line));
    }
    return ids;
  }

  // Members are destroyed in reverse order, so the manager goes first and the workspace last. Keep
  // the workspace above whatever reads from it.
  TempWorkspace workspace_;
  IFeatureClassPtr parcels_;
  int32_t dated_ = 0, named_ = 0, geometry_ = 0;
  VettorDataManager manager_;
};

TEST_F(Staging, StagesAndReadsExactlyTheRowsThatTheRulesNeed) {
  // The area ends at 10 both ways, so the parcel planted at x = 50 falls outside and the ones at 0
  // fall inside.
  ASSERT_OK(manager_.Initialize(ArrayOf({parcels_}), nullptr, MakeEnvelope({-1, -1, 10, 10})));
  // Taken while the manager is running, so that the file can be looked for after Shutdown.
  const String path = manager_.DatabasePath();
  VettorFeatureCollection features;
  VettorRuleIndex index;
  // This first read stages the table and then applies both filters. Row 1 passes both and row 6
  // only the one on names. Row 3 is dirty but passes neither, row 2 is clean, row 4 lies outside
  // and row 5 has no shape.
  ASSERT_OK(manager_.ReadFeatures(u"Parcels", Ids({dated_, named_}), features, index,
                                  BString(u"primary")));
  // The record's dataset id is the outer key of the rule index and also the class id of the
  // features read.
  const auto record = manager_.FindDataManagerRecord(BString(u"Parcels"));
  const int32_t classId = record->m_DatasetID;
  const std::string dirty = "VALIDATIONSTATUS IN (2, 3, 6, 7) AND Footprint IS NOT NULL";
  // Asks the source itself, so a mistake in planting shows up here and not as a puzzling result of
  // staging. Row 4 is listed because this query knows nothing of the area.
  EXPECT_EQ(SourceIds(dirty), (std::set<uint64_t>{1, 3, 4, 6})) << "the planted rows";
  EXPECT_EQ(ObjectIds(features), (std::set<uint64_t>{1, 6}));
  EXPECT_EQ(features.features.size(), 2u) << "the row that both rules read is one feature";
  EXPECT_EQ(index[classId][1], (std::unordered_set<int32_t>{dated_, named_}));
  EXPECT_EQ(index[classId][6], (std::unordered_set<int32_t>{named_}))
      << "the OR of a rule's filter stays inside it, and a clean row is not read";
  EXPECT_EQ(index[classId].size(), 2u);
  EXPECT_EQ(features.geometryType, qeltGeometryPolygon);
  EXPECT_EQ(features.classId, static_cast<uint64_t>(classId));
  ASSERT_TRUE(features.features[0]->shape);
  EXPECT_EQ(features.features[0]->envelope.xmin, 0);

  // The staged table, as plain SQL on the store sees it.
  std::shared_ptr<VettorSelectCursor> cursor;
  ASSERT_OK(manager_.Select(
      BString(u"Select objectid, Built, VALIDATIONSTATUS FROM Parcels ORDER BY objectid"), cursor));
  std::map<int64_t, std::pair<String, int32_t>> staged;
  while (cursor->Next() == S_OK) {
    int64_t id = 0;
    BString built;
    int32_t status = 0;
    cursor->GetInteger64(0, &id);
    cursor->GetString(1, &built);
    cursor->GetInteger(2, &status);
    staged[id] = {String(built.View()), status};
  }
  // The check of geometries has no filter, so every dirty row inside the area is staged.
  EXPECT_EQ(staged,
            (std::map<int64_t, std::pair<String, int32_t>>{{1, {u"2021-06-01 00:00:00", 2}},
                                                           {3, {u"2020-01-01 00:00:00", 3}},
                                                           {6, {u"2020-01-01 00:00:00", 2}}}));
  // The collection is refilled and not added to: row 6, left from the read before, is gone
  // although the same object is passed in.
  ASSERT_OK(manager_.ReadFeatures(u"Parcels", Ids({dated_}), features, index, BString(u"primary")));
  EXPECT_EQ(ObjectIds(features), (std::set<uint64_t>{1})) << "a second read stages nothing again";

  // Row 5 is missing from the staged rows compared above, since staging leaves out rows without a
  // shape. This call is the way to get it.
  ASSERT_OK(manager_.ReadNullGeometryFeatures(BString(u"Parcels"), Ids({geometry_}), features,
                                              index, BString(u"primary")));
  EXPECT_EQ(ObjectIds(features), (std::set<uint64_t>{5}));
  EXPECT_FALSE(features.features[0]->shape);

  // The list is split at commas, trimmed and put in lower case, and the order asked for is kept.
  // Editor drops out.
  EXPECT_EQ(
      manager_.GetJoinQueryFieldsForTable(u"Parcels", BString(u"Editor, Name,GlobalID"), false),
      (std::vector<String>{u"name", u"globalid"}))
      << "the editor-tracking fields are never joined on";
  const auto joinable = manager_.GetJoinQueryFieldsForTable(u"Parcels", BString(), true);
  EXPECT_EQ(std::set<String>(joinable.begin(), joinable.end()),
            (std::set<String>{u"built", u"name"}))
      << "the staged columns but the fixed ones";
  // With these flags the rule reads no features. The read still succeeds and empties the
  // collection, which held row 5 until now. A fresh index is used because the other already has
  // entries.
  record->SetResourceReadCharacteristicsForRule(dated_, BString(u"primary"), {false, true, false});
  VettorRuleIndex untouched;
  ASSERT_OK(
      manager_.ReadFeatures(u"Parcels", Ids({dated_}), features, untouched, BString(u"primary")));
  EXPECT_TRUE(features.features.empty());
  EXPECT_TRUE(untouched.empty()) << "a rule that reads no features adds no entry to the index";
  // An empty list of rules is refused as a bad argument, while an unknown table has an error of
  // its own.
  EXPECT_EQ(manager_.ReadFeatures(u"Parcels", Ids({}), features, index, BString(u"primary")),
            E_INVALIDARG);
  EXPECT_EQ(manager_.ReadFeatures(u"Nowhere", Ids({dated_}), features, index, BString(u"primary")),
            kErrorTableNotFound);
  // Shutdown itself deletes the file. The fixture destroys the manager afterwards, so its
  // destructor must cope with a store already closed.
  ASSERT_OK(manager_.Shutdown());
  EXPECT_FALSE(std::filesystem::exists(ToUtf8(path)));
}

TEST_F(Staging, SearchesWithTheEnvelopeProjectedIntoTheDatasetsReference) {
  // -1 to 10 degrees each way, in metres of a web map.
  const IEnvelopePtr area =
      MakeEnvelope({-111319.49, -111325.14, 1113194.91, 1118889.97}, MakeSpatialReference(3857));
  ASSERT_OK(manager_.Initialize(ArrayOf({parcels_}), nullptr, area));
  VettorFeatureCollection features;
  VettorRuleIndex index;
  ASSERT_OK(
      manager_.ReadFeatures(u"Parcels", Ids({geometry_}), features, index, BString(u"primary")));
  EXPECT_EQ(ObjectIds(features), (std::set<uint64_t>{1, 3, 6})) << "the parcel at 50 lies outside";
  // Asks the caller's own envelope and not a copy: the run projects it in place, so code that goes
  // on using it afterwards has degrees and no longer metres.
  ISpatialReferencePtr reference;
  ASSERT_OK(area->get_SpatialReference(&reference));
  EXPECT_TRUE(HaveSameCoordinateSystem(reference, MakeSpatialReference(4326)))
      << "the envelope stays projected for the datasets that follow";
  double xmax = 0;
  ASSERT_OK(area->get_XMax(&xmax));
  // The metres above are rounded to centimetres, and a centimetre is about 0.0000001 degrees, well
  // inside this margin.
  EXPECT_NEAR(xmax, 10, 1e-6);
}

TEST_F(Staging, StagesOnlyTheSelectedRowsOfADatasetWithASelection) {
  ISelectionSetPtr selected;
  // Selects one row of each kind that matters: 1 and 3 are dirty, 2 is clean, and 4 is dirty but
  // outside the area used elsewhere. Rows 5 and 6 are not selected, so 6 must be missing from the
  // result although it is dirty.
  ASSERT_OK(ITablePtr(parcels_)->Select(MakeQueryFilter(u"OBJECTID IN (1, 2, 3, 4)"),
                                        qeltSelectionTypeIDSet, qeltSelectionOptionNormal, nullptr,
                                        &selected));
  // Without an envelope: the selection alone limits the rows, the one outside the area too.
  ASSERT_OK(manager_.Initialize(ArrayOf({parcels_}), ArrayOf({selected}), nullptr));
  VettorFeatureCollection features;
  VettorRuleIndex index;
  ASSERT_OK(
      manager_.ReadFeatures(u"Parcels", Ids({geometry_}), features, index, BString(u"primary")));
  EXPECT_EQ(ObjectIds(features), (std::set<uint64_t>{1, 3, 4})) << "the dirty rows selected";
}

TEST_F(Staging, RefusesADatasetWithoutKeysAndOneThatRulesNeedWithoutAStatus) {
  // Has an object id and no Global ID, which is what the first two reads are refused for.
  const ITablePtr plain = workspace_.CreateTable(u"Plain", {MakeOIDField(u"OBJECTID")});
  const ITablePtr owners = workspace_.CreateTable(
      u"Owners", {MakeOIDField(u"OBJECTID"), MakeField(u"GlobalID", qeltFieldTypeGlobalID)});
  InsertRow(owners, {});
  InsertRow(owners, {});
  ASSERT_OK(manager_.Initialize(ArrayOf({parcels_, plain, owners}), nullptr,
                                MakeEnvelope({-1, -1, 10, 10})));
  VettorFeatureCollection features;
  VettorRuleIndex index;
  LoggedMessages log;
  EXPECT_EQ(manager_.ReadFeatures(u"Plain", Ids({1}), features, index, BString(u"primary")),
            kErrorTableNoGlobalIdField);
  EXPECT_TRUE(log.Has(u"The table Plain does not have a Global ID Field."));
  // Emptied so that the check after the next read cannot find the message of this one.
  log.messages.clear();
  // The same table fails here with another error and without the message about the Global ID, so a
  // caller can't count on one code for both reads.
  EXPECT_EQ(manager_.ReadNullGeometryFeatures(BString(u"Plain"), Ids({1}), features, index,
                                              BString(u"primary")),
            kErrorFieldNotFound)
      << "the rows without a shape have no Global ID to be reported by either";
  EXPECT_FALSE(log.Has(u"The table Plain does not have a Global ID Field."));

  // Only compared with, and without a validation status: every row is staged.
  ASSERT_OK(manager_.ReadFeatures(u"Owners", Ids({1}), features, index, BString(u"secondary")));
  // Both rows come back although neither has a status, because no rule of Owners itself needs one.
  EXPECT_EQ(features.features.size(), 2u);
  // A rule of its own needs the rows that await validation, which it can't tell.
  VettorDataManager other;
  // A second manager is needed because the first has already staged Owners and would not stage it
  // again.
  ASSERT_OK(other.Initialize(ArrayOf({owners}), nullptr, MakeEnvelope({-1, -1, 10, 10})));
  // Set by hand, as Owners has no rule of its own. Once the count says that it has one, staging
  // needs a validation status, and the table has no such field.
  other.FindDataManagerRecord(BString(u"Owners"))->m_PrimaryRuleCount = 1;
  EXPECT_EQ(other.ReadFeatures(u"Owners", Ids({1}), features, index, BString(u"primary")),
            kErrorFieldNotFound);
}

// Covers two clean-ups: the failed read drops its table, and the manager's destructor removes the
// file. The inner scope is there to run that destructor before the last check.
TEST_F(Staging, AFailedStagingLeavesNoTableAndNoFile) {
  String path;
  {
    VettorDataManager manager;
    ASSERT_OK(manager.Initialize(ArrayOf({parcels_}), nullptr, MakeEnvelope({-1, -1, 10, 10})));
    path = manager.DatabasePath();
    // A field that the rows can't give makes the copy fail after some rows.
    const auto record = manager.FindDataManagerRecord(BString(u"Parcels"));
    record->m_RuleFields[dated_].push_back({999, qeltFieldTypeString, u"Editor"});
    VettorFeatureCollection features;
    VettorRuleIndex index;
    EXPECT_EQ(manager.ReadFeatures(u"Parcels", Ids({dated_}), features, index, BString(u"primary")),
              E_FAIL);
    // The record must stay unsynced, or a later read would take the missing table for a staged
    // one.
    EXPECT_FALSE(record->m_IsSynced);
    EXPECT_FALSE(manager.TableExists(BString(u"Parcels"), true)) << "the part staged is gone";
    // The failed read removes just its table; the store's file remains for as long as the manager
    // does.
    ASSERT_TRUE(std::filesystem::exists(ToUtf8(path)));
  }
  EXPECT_FALSE(std::filesystem::exists(ToUtf8(path)));
}

TEST_F(Staging, BoundsStagedAsNullAreReadBackAsNone) {
  ASSERT_OK(manager_.Initialize(ArrayOf({parcels_}), nullptr, MakeEnvelope({-1, -1, 10, 10})));
  VettorFeatureCollection features;
  VettorRuleIndex index;
  // Stages the table, so that the update below has rows to change.
  ASSERT_OK(
      manager_.ReadFeatures(u"Parcels", Ids({geometry_}), features, index, BString(u"primary")));
  // An empty shape has no bounds: staging binds NaN, which the store keeps as NULL.
  ASSERT_OK(manager_.ExecuteSql(
      BString(u"UPDATE Parcels SET minX = NULL, minY = NULL, maxX = NULL, maxY = NULL "
              u"WHERE objectid = 3")));
  // Reads the rows as changed in the store. Were the table staged anew here, the bounds of row 3
  // would come back from the source.
  ASSERT_OK(
      manager_.ReadFeatures(u"Parcels", Ids({geometry_}), features, index, BString(u"primary")));
  ASSERT_EQ(ObjectIds(features), (std::set<uint64_t>{1, 3, 6}));
  for (const auto& feature : features.features) {
    // Compares both ways: row 3 must be empty, and rows 1 and 6 must not be.
    EXPECT_EQ(feature->envelope.IsEmpty(), feature->objectId == 3) << feature->objectId;
    // NaN and not 0, because an envelope of zeros would be a real place at the origin.
    EXPECT_EQ(std::isnan(feature->envelope.ymax), feature->objectId == 3) << feature->objectId;
  }
}

/// The dataset as it fails: its searches give a row and then fail, and it can't count its rows.
class FailingTable final : public ForwardsTable<Implements<ITable, IDataset>> {
 public:
  // Holds one object through two interfaces, so the table and dataset calls can be passed on
  // without a query each time.
  explicit FailingTable(ITable* inner) : inner_(inner), dataset_(inner) {}

  HRESULT get_Name(BSTR* name) override { return dataset_->get_Name(name); }
  HRESULT get_FullName(IName** name) override { return dataset_->get_FullName(name); }
  HRESULT get_BrowseName(BSTR* name) override { return dataset_->get_BrowseName(name); }
  HRESULT put_BrowseName(TextView) override { return E_NOTIMPL; }
  HRESULT get_Type(qeltDatasetType* type) override { return dataset_->get_Type(type); }
  HRESULT get_Category(BSTR* category) override { return dataset_->get_Category(category); }
  HRESULT get_Subsets(IEnumDataset** datasets) override { return dataset_->get_Subsets(datasets); }
  HRESULT get_Workspace(IWorkspace** workspace) override {
    return dataset_->get_Workspace(workspace);
  }
  HRESULT get_PropertySet(IPropertySet** properties) override {
    return dataset_->get_PropertySet(properties);
  }
  // Copying, deleting and renaming are refused here, so the real dataset can't be changed through
  // these methods.
  HRESULT CanCopy(VARIANT_BOOL*) override { return E_NOTIMPL; }
  HRESULT Copy(TextView, IWorkspace*, IDataset**) override { return E_NOTIMPL; }
  HRESULT CanDelete(VARIANT_BOOL*) override { return E_NOTIMPL; }
  HRESULT Delete() override { return E_NOTIMPL; }
  HRESULT CanRename(VARIANT_BOOL*) override { return E_NOTIMPL; }
  HRESULT Rename(TextView) override { return E_NOTIMPL; }

  // Its own interfaces come first, so that calls through ITable and IDataset reach the failing
  // methods. Any other interface is the inner object's, and a query made from there leads to the
  // real table and no longer to this one.
  HRESULT InternalQueryInterface(const GUID& iid, void** object) override {
    const HRESULT own = Implements::InternalQueryInterface(iid, object);
    return SUCCEEDED(own) ? own : inner_->QueryInterface(iid, object);
  }
  // Runs the real search, so its rows and errors are genuine, and wraps the cursor so that it
  // gives one row and then fails with E_UNEXPECTED.
  HRESULT Search(IQueryFilter* filter, VARIANT_BOOL recycling, ICursor** cursor) override {
    ICursorPtr rows;
    RETURN_IF_FAILED(inner_->Search(filter, recycling, &rows));
    return Answer(cursor, MakeObject<FailingCursor>(rows, E_UNEXPECTED, 1));
  }
  HRESULT RowCount(IQueryFilter*, int64_t*) override { return E_UNEXPECTED; }

 private:
  // Tells the base class which table gets the calls that are not overridden here.
  ITable* Inner() override { return inner_; }
  ITablePtr inner_;
  IDatasetPtr dataset_;
};

TEST_F(Staging, AFailingSourceIsReportedAndNotTakenForItsEnd) {
  ASSERT_OK(manager_.Initialize(ArrayOf({parcels_}), nullptr, MakeEnvelope({-1, -1, 10, 10})));
  const auto record = manager_.FindDataManagerRecord(BString(u"Parcels"));
  // Swapped in after Initialize, which therefore sees the real table; the failures begin with the
  // first search or count.
  record->m_Dataset = MakeObject<FailingTable>(ITablePtr(parcels_));
  VettorFeatureCollection features;
  VettorRuleIndex index;
  // One row arrives before the failure. A loop that stopped at anything but S_OK without looking
  // at the code would take that row for the whole table.
  EXPECT_EQ(manager_.ReadFeatures(u"Parcels", Ids({dated_}), features, index, BString(u"primary")),
            E_UNEXPECTED);
  EXPECT_FALSE(record->m_IsSynced);
  EXPECT_FALSE(manager_.TableExists(BString(u"Parcels"), true)) << "no table staged in part";
  // Starts as true, so the check at the end shows that the call writes false even when it fails.
  bool dirty = true;
  EXPECT_EQ(
      manager_.DatasetHasDirtyFeatures(BString(u"Parcels"), MakeEnvelope({0, 0, 5, 5}), dirty),
      E_UNEXPECTED)
      << "a count that fails is no answer";
  EXPECT_FALSE(dirty);
}

TEST_F(Staging, AFailingStepOfTheStoreIsReportedAndNotTakenForItsEnd) {
  // Enough rows that the store's statement is still stepping when it is stopped.
  for (int32_t i = 0; i < 150; ++i) Plant(2, k2021June1, u"x", 0);
  ASSERT_OK(manager_.Initialize(ArrayOf({parcels_}), nullptr, MakeEnvelope({-1, -1, 10, 10})));
  VettorFeatureCollection features;
  VettorRuleIndex index;
  // Stages the table before the stop is set up, so the interruption below hits the reading of the
  // store and not the copying into it.
  ASSERT_OK(manager_.ReadFeatures(u"Parcels", Ids({dated_}), features, index, BString(u"primary")));
  const size_t staged = features.features.size();
  ASSERT_EQ(staged, 151u);

  VettorFeatureCollection partial;
  VettorRuleIndex partialIndex;
  int32_t asked = 0;
  {
    // The first time it is asked it answers false, the second time true. The stop ends with this
    // scope, so the read after it runs to its end.
    const sqlite::StopStatementsWhen stop([&asked] { return ++asked > 1; });
    EXPECT_EQ(manager_.ReadFeatures(u"Parcels", Ids({dated_}), partial, partialIndex,
                                    BString(u"primary")),
              kErrorStatementFailed);
  }
  EXPECT_GT(asked, 1) << "the statement was stopped after it had begun to give rows";
  // Some rows may already be in the collection when the read fails, so its contents mean nothing
  // without the result code.
  EXPECT_LT(partial.features.size(), staged);

  VettorFeatureCollection again;
  // The same manager reads again, which shows that a stopped statement leaves both the connection
  // and the table usable.
  ASSERT_OK(manager_.ReadFeatures(u"Parcels", Ids({dated_}), again, index, BString(u"primary")));
  EXPECT_EQ(again.features.size(), staged) << "the staged table is whole";
}

TEST_F(Staging, StagesTheValuesOfEveryFieldTypeOfATable) {
  const ITablePtr wells = workspace_.CreateTable(
      u"Wells",
      {MakeOIDField(u"OBJECTID"), MakeField(u"GlobalID", qeltFieldTypeGlobalID),
       MakeField(u"Big", qeltFieldTypeBigInteger), MakeField(u"Day", qeltFieldTypeDateOnly),
       MakeField(u"Depth", qeltFieldTypeInteger), MakeField(u"Clock", qeltFieldTypeTimeOnly),
       MakeField(u"Stamp", qeltFieldTypeTimestampOffset),
       MakeField(u"Editor", qeltFieldTypeString, {.length = 255})},
      kObjectClass);
  ASSERT_OK(IClassSchemaEdit4Ptr(wells)->put_EditorFieldName(u"Editor"));
  // The attributes to compare are what brings these five columns into the staged table; the query
  // below selects just those.
  const auto rule =
      MakeQualityRule(u"Values", {{u"VettorRuleType", Variant(u"2")},
                                  {u"compareattributes", Variant(u"Big,Day,Depth,Clock,Stamp")},
                                  {u"unused", Variant(u"x")}});
  int32_t ruleId = -1;
  ASSERT_OK(IAttributeRulesPtr(wells)->AddAttributeRule(rule, &ruleId));
  // 07:08:09 of 1 June 2021, two hours east of UTC.
  const double morning = k2021June1 + (7 * 3600 + 8 * 60 + 9) / 86400.0;
  // Depth is left out and so stays null. Clock is given a full date and time, 25689 seconds into
  // the day, of which the time alone should reach the store.
  const int64_t id =
      InsertRow(wells, {{u"Big", Variant(kBig)},
                        {u"Day", Variant::Date(k2021June1)},
                        {u"Clock", Variant::Date(morning)},
                        {u"Stamp", Variant(MakeTimestampOffset(morning, 120).Get())}});
  // Marks the row as awaiting validation, since a clean row would not be staged for this rule.
  workspace_.PlainSql("UPDATE Wells SET VALIDATIONSTATUS = 2 WHERE OBJECTID = " +
                      std::to_string(id));

  // The envelope does not keep the row out: a table without shapes has nothing to compare with the
  // area.
  ASSERT_OK(manager_.Initialize(ArrayOf({wells}), nullptr, MakeEnvelope({-1, -1, 10, 10})));
  VettorFeatureCollection features;
  VettorRuleIndex index;
  ASSERT_OK(manager_.ReadFeatures(u"Wells", Ids({ruleId}), features, index, BString(u"primary")));
  ASSERT_EQ(ObjectIds(features), (std::set<uint64_t>{static_cast<uint64_t>(id)}));
  EXPECT_FALSE(features.features[0]->shape) << "a table has no shape";
  std::shared_ptr<VettorSelectCursor> cursor;
  ASSERT_OK(manager_.Select(BString(u"Select big, day, depth, clock, stamp FROM Wells"), cursor));
  ASSERT_EQ(cursor->Next(), S_OK);
  int64_t big = 0;
  BString day, clock, stamp;
  // Starts as another type, so that kNull can only come from the call.
  VettorColumnType depth = VettorColumnType::kInteger;
  cursor->GetInteger64(0, &big);
  cursor->GetString(1, &day);
  cursor->GetColumnType(2, &depth);
  cursor->GetString(3, &clock);
  cursor->GetString(4, &stamp);
  EXPECT_EQ(big, kBig) << "a 64-bit integer, whole";
  EXPECT_EQ(day, u"2021-06-01") << "a date alone as ISO text";
  EXPECT_EQ(clock, u"07:08:09") << "a time alone as ISO text";
  EXPECT_EQ(stamp, u"2021-06-01T07:08:09+02:00") << "a time stamp with its offset as ISO text";
  EXPECT_EQ(depth, VettorColumnType::kNull) << "a null stays null";
}

TEST_F(Staging, StagesTheRowsOfQueryExpressionsAndReadsThemRuleByRule) {
  ASSERT_OK(manager_.Initialize(ArrayOf({parcels_}), nullptr, MakeEnvelope({-1, -1, 10, 10})));
  // The check of geometries has no expression: every row that awaits validation is staged, and
  // still with the columns that the others' expressions read.
  // A fourth reads the area field, which the search asks for by its own name and the store
  // keeps as Shape_Area.
  constexpr int32_t kSized = 77;
  // The expressions come from the caller and not from the rules of the class, so the fourth id
  // needs no rule behind it. An empty expression stands for no filter.
  const VettorDataManager::RuleExpressions expressions{
      {dated_, BString(u"Built >= date '2021-01-01'")},
      {named_, BString(u"Name = 'x' OR Name = 'y'")},
      {geometry_, BString()},
      {kSized, BString(u"Footprint_Area > 0.5")}};
  std::vector<VettorRuleRowKey> rows;
  // The name is given in lower case here, so the dataset is found whatever the case of its name.
  ASSERT_OK(manager_.ReadDRTFeatures(BString(u"parcels"), Ids({dated_, named_, geometry_, kSized}),
                                     expressions, rows));
  std::map<int32_t, std::set<int64_t>> byRule;
  // A row comes back once for each rule that reads it: row 1 appears four times, and there are
  // nine keys for three rows.
  for (const auto& row : rows) byRule[row.ruleId].insert(row.objectId);
  // Each footprint is a unit box, so its area of 1 passes the test for more than 0.5, and the
  // fourth rule reads the same rows as the one without a filter.
  EXPECT_EQ(byRule,
            (std::map<int32_t, std::set<int64_t>>{
                {dated_, {1}}, {named_, {1, 6}}, {geometry_, {1, 3, 6}}, {kSized, {1, 3, 6}}}));
  EXPECT_NE(rows[0].globalId, GUID{});
  EXPECT_EQ(manager_.ReadDRTFeatures(BString(u"Parcels"), Ids({}), expressions, rows),
            E_INVALIDARG);
}

TEST_F(Staging, StagesTheQueryExpressionRowsOfARuleFromItsOwnSubtypeOnly) {
  const ITablePtr lots = workspace_.CreateTable(
      u"Lots",
      {MakeOIDField(u"OBJECTID"), MakeField(u"GlobalID", qeltFieldTypeGlobalID),
       MakeField(u"Kind", qeltFieldTypeInteger),
       MakeField(u"Name", qeltFieldTypeString, {.length = 50}),
       MakeField(u"Editor", qeltFieldTypeString, {.length = 255})},
      kObjectClass);
  ASSERT_OK(IClassSchemaEdit4Ptr(lots)->put_EditorFieldName(u"Editor"));
  const ISubtypesPtr subtypes(lots);
  ASSERT_OK(subtypes->put_SubtypeFieldName(u"Kind"));
  ASSERT_OK(subtypes->AddSubtype(1, u"One"));
  ASSERT_OK(subtypes->AddSubtype(2, u"Two"));
  const String expression = u"Name = 'x' OR Name = 'y'";
  // The rule is added to Lots and for subtype 2, whose code is a value of the Kind field.
  const int32_t ruleId = AddRule(u"Named",
                                 {{u"VettorRuleType", Variant(u"2")},
                                  {u"queryexpression", Variant(expression)},
                                  {u"unused", Variant(u"x")}},
                                 lots, 2);
  // id: kind, name; every row awaits validation.
  for (const auto& [kind, name] : std::vector<std::pair<int32_t, const char16_t*>>{
           {1, u"x"}, {2, u"x"}, {2, u"z"}, {1, u"y"}, {2, u"y"}}) {
    // The order gives the ids 1 to 5, which the expected sets below rely on.
    InsertRow(lots, {{u"Kind", Variant(kind)}, {u"Name", Variant(name)}});
  }
  workspace_.PlainSql("UPDATE Lots SET VALIDATIONSTATUS = 2");

  ASSERT_OK(manager_.Initialize(ArrayOf({lots}), nullptr, MakeEnvelope({-1, -1, 10, 10})));
  std::vector<VettorRuleRowKey> rows;
  ASSERT_OK(manager_.ReadDRTFeatures(BString(u"Lots"), Ids({ruleId}),
                                     {{ruleId, BString(expression)}}, rows));
  std::set<int64_t> read;
  for (const auto& row : rows) read.insert(row.objectId);
  // Row 4 is of kind 1 and named y. Joined without parentheses, the condition would read as kind 2
  // and x, or y of any kind, and would let that row in. Row 3 has the right kind but the wrong
  // name.
  EXPECT_EQ(read, (std::set<int64_t>{2, 5}));
  std::shared_ptr<VettorSelectCursor> cursor;
  // Looks into the table for query expressions, kept apart from the plain staged one. The rows
  // read could be right even if too many had been staged, so the store is checked as well.
  ASSERT_OK(manager_.Select(BString(u"Select objectid FROM Lots_DRT"), cursor));
  std::set<int64_t> staged;
  while (cursor->Next() == S_OK) {
    int64_t id = 0;
    cursor->GetInteger64(0, &id);
    staged.insert(id);
  }
  EXPECT_EQ(staged, (std::set<int64_t>{2, 5})) << "the subtype binds both sides of the OR";
}

TEST_F(Staging, StagesTheAdditionalFeaturesWhereTheComparedFeaturesLie) {
  IFeatureClassPtr wells;
  ASSERT_OK(workspace_.Features()->CreateFeatureClass(
      u"Wells",
      MakeFields({MakeOIDField(u"OBJECTID"), MakeField(u"GlobalID", qeltFieldTypeGlobalID),
                  MakeGeometryField(u"Site", qeltGeometryPolygon, MakeSpatialReference(4326))}),
      nullptr, nullptr, qeltFTSimple, u"Site", {}, &wells));
  // A parcel that reaches beyond the area of the run, so that the parcels' staged extent does.
  const int64_t wide =
      InsertRow(ITablePtr(parcels_), {{u"Built", Variant::Date(k2021June1)},
                                      {u"Name", Variant(u"x")},
                                      {u"Footprint", Variant(MakeBox({8, 0, 14, 1}))}});
  // The box runs from 8 to 14 and the area ends at 10, so the row touches the area, is staged
  // whole and stretches the parcels' extent to 14.
  workspace_.PlainSql("UPDATE Parcels SET VALIDATIONSTATUS = 2 WHERE OBJECTID = " +
                      std::to_string(wide));
  std::vector<NamedValue> parameters{{u"VettorRuleType", Variant(u"3")},
                                     {u"featurestocompare", Variant(u"Wells")},
                                     {u"invertRelation", Variant(u"true")}};
  // Fills the list up to nine parameters. Three are given, so six are added, and the counter keeps
  // their names distinct.
  for (int32_t i = 0; parameters.size() < 9; ++i) {
    parameters.emplace_back(Format(u"unused%d", i), Variant(u"x"));
  }
  const int32_t compared = AddRule(u"Compared", parameters);
  // id: inside the run and the parcels' extent; outside the run, inside the extent; outside both.
  for (const double x : {9.0, 12.0, 30.0}) {
    InsertRow(ITablePtr(wells), {{u"Site", Variant(MakeBox({x, 0, x + 0.5, 1}))}});
  }

  ASSERT_OK(
      manager_.Initialize(ArrayOf({parcels_, wells}), nullptr, MakeEnvelope({-1, -1, 10, 10})));
  VettorFeatureCollection features;
  VettorRuleIndex index;
  // Parcels has not been read before, so its extent has to be found during this call. The result
  // joins well 1 from the run's area with well 2, which lies at 12 and is covered by the parcels'
  // extent alone.
  ASSERT_OK(
      manager_.ReadFeatures(u"Wells", Ids({compared}), features, index, BString(u"secondary")));
  EXPECT_EQ(ObjectIds(features), (std::set<uint64_t>{1, 2}));
  std::shared_ptr<VettorSelectCursor> cursor;
  // The additional rows have a table of their own, so the plain staged table still holds just what
  // lies in the run's area.
  ASSERT_OK(manager_.Select(BString(u"Select objectid, minX FROM Wells_Extended"), cursor));
  std::map<int64_t, double> extended;
  while (cursor->Next() == S_OK) {
    int64_t id = 0;
    double minX = 0;
    cursor->GetInteger64(0, &id);
    cursor->GetDouble(1, &minX);
    extended[id] = minX;
  }
  EXPECT_EQ(extended, (std::map<int64_t, double>{{2, 12.0}}))
      << "only what the run did not stage already, with its envelope";
}

}  // namespace
}  // namespace morvath
