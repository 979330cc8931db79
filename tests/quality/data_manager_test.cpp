/*
 * Tests the manager that keeps a local SQLite store for one validation run, and the record it
 * holds for each dataset. Initialize opens the store and binds the datasets; names, tables, rows
 * and dirty flags are then asked of the manager, and Shutdown or destruction ends the run and
 * removes the file unless a setting keeps it. A dataset counts as staged by a flag on its record,
 * not by the presence of a local table. The later tests use records alone, to fix what binding,
 * binding again and resetting change, and how rules state what they read.
 */
#include "morvath/quality/manager/data_manager.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "morvath/core/geometry/geometry_makers.h"
#include "morvath/model/class_ids/collections.h"
#include "morvath/model/classes/feature_class.h"
#include "morvath/model/errors/general.h"
#include "morvath/model/errors/sql.h"
#include "morvath/model/errors/tables.h"
#include "morvath/model/names/validation_names.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/platform/os/settings_key.h"
#include "morvath/platform/sqlite/statement_stops.h"
#include "support/errors.h"
#include "support/geometries.h"
#include "support/temp_workspace.h"

namespace morvath {
namespace {

// Takes the overload with an error code, so a path that cannot be examined gives false instead of
// an exception. An empty path is answered before the file system is asked.
bool FileExists(TextView path) {
  std::error_code error;
  return !path.empty() && std::filesystem::exists(std::filesystem::path(ToUtf8(path)), error);
}

// Keeps the order of the list, which matters where two datasets compete for one local table name.
IArrayPtr ArrayOf(std::initializer_list<IUnknown*> elements) {
  const auto array = CreateObject<IArray>(kArrayClass);
  for (IUnknown* element : elements) array->Add(element);
  return array;
}

// The class carries the two fields the manager looks for: a Global ID, without which a record
// refuses to bind, and the validation status that the dirty count reads.
IFeatureClassPtr CreateParcels(const TempWorkspace& workspace, TextView name = u"Parcels") {
  IFeatureClassPtr parcels;
  EXPECT_OK(workspace.Features()->CreateFeatureClass(
      name,
      MakeFields(
          {MakeOIDField(u"OBJECTID"), MakeField(u"GlobalID", qeltFieldTypeGlobalID),
           MakeField(c_fnValidationStatus, qeltFieldTypeInteger),
           MakeField(u"Name", qeltFieldTypeString, {.length = 50}),
           MakeGeometryField(u"Footprint", qeltGeometryPolygon, MakeSpatialReference(4326))}),
      nullptr, nullptr, qeltFTSimple, u"Footprint", {}, &parcels));
  return parcels;
}

// The footprint is a unit square starting at x, so x alone decides whether a parcel falls inside
// the envelope of a test.
void AddParcel(IFeatureClass* parcels, int32_t status, double x) {
  InsertRow(ITablePtr(parcels), {{c_fnValidationStatus, Variant(status)},
                                 {u"Footprint", Variant(MakeBox({x, 0, x + 1, 1}))}});
}

class DataManager : public testing::Test {
 protected:
  DataManager() {
    parcels_ = CreateParcels(workspace_);
    owners_ = workspace_.CreateTable(
        u"Owners", {MakeOIDField(u"OBJECTID"), MakeField(u"GlobalID", qeltFieldTypeGlobalID),
                    MakeField(u"Owner", qeltFieldTypeString, {.length = 50})});
  }

  // Starts a run over one feature class and one plain table, so that both kinds of record are at
  // hand. Calling it again begins a new run on the same manager.
  HRESULT Start() {
    return manager_.Initialize(ArrayOf({parcels_, owners_}), nullptr, MakeEnvelope({0, 0, 10, 10}));
  }

  TempWorkspace workspace_;
  IFeatureClassPtr parcels_;
  ITablePtr owners_;
  VettorDataManager manager_;
};

TEST_F(DataManager, KeepsARecordPerDatasetFoundWithoutCase) {
  // Both the array and the envelope are required; an empty array is a different case and is
  // accepted below.
  EXPECT_EQ(manager_.Initialize(nullptr, nullptr, MakeEnvelope({0, 0, 1, 1})), E_INVALIDARG);
  EXPECT_EQ(manager_.Initialize(ArrayOf({parcels_}), nullptr, nullptr), E_INVALIDARG);
  int32_t shapeType = 0;
  EXPECT_EQ(manager_.GetDatasetTable(BString(u"Parcels"), &shapeType), kErrorNotInitialized);
  // No datasets: an open store without records, which is not initialised for the services.
  ASSERT_OK(manager_.Initialize(ArrayOf({}), nullptr, MakeEnvelope({0, 0, 1, 1})));
  EXPECT_TRUE(FileExists(manager_.DatabasePath()));
  EXPECT_FALSE(manager_.FindDataManagerRecord(BString(u"Parcels")));
  EXPECT_EQ(manager_.GetDatasetTable(BString(u"Parcels"), &shapeType), kErrorNotInitialized);

  ASSERT_OK(Start());
  const auto record = manager_.FindDataManagerRecord(BString(u"PARCELS"));
  ASSERT_TRUE(record);
  EXPECT_EQ(record->getDatasetName(), u"Parcels");
  EXPECT_EQ(record->m_GlobalIDFieldName, u"GlobalID");
  EXPECT_EQ(manager_.GetSQLiteTableName(BString(u"parcels")), u"Parcels");
  EXPECT_EQ(manager_.GetSQLiteTableName(BString(u"Nowhere")), u"");
  // The same record must come back by name and by id, since callers change its state through the
  // pointer.
  EXPECT_EQ(manager_.FindDataManagerRecordByDataSetId(record->m_DatasetID), record);
  EXPECT_EQ(manager_.GetDatasetClassId(BString(u"Parcels")), record->m_DatasetID);
  // Ids and error codes share one return value here, so a caller has to tell a code from an id
  // before using it.
  EXPECT_EQ(manager_.GetDatasetClassId(BString(u"Nowhere")), kErrorTableNotFound);
  EXPECT_EQ(manager_.GetDatasetClassId(BString()), E_INVALIDARG);

  ISpatialReferencePtr spatialReference;
  // The spatial reference is an optional last argument; the calls for Owners and Nowhere leave it
  // out.
  ASSERT_OK(manager_.GetDatasetTable(BString(u"parcels"), &shapeType, &spatialReference));
  EXPECT_EQ(shapeType, qeltGeometryPolygon);
  EXPECT_TRUE(HaveSameCoordinateSystem(spatialReference, MakeSpatialReference(4326)));
  ASSERT_OK(manager_.GetDatasetTable(BString(u"Owners"), &shapeType));
  EXPECT_EQ(shapeType, qeltGeometryNull) << "a table has no shape";
  EXPECT_EQ(manager_.GetDatasetTable(BString(u"Nowhere"), &shapeType), kErrorTableNotFound);

  const auto owners = manager_.FindDataManagerRecord(BString(u"Owners"));
  ASSERT_TRUE(owners);
  EXPECT_FALSE(owners->m_IsFeatureClass);
  EXPECT_FALSE(owners->m_Envelope) << "a table is staged whole";
  EXPECT_TRUE(record->m_Envelope);

  // Not staged yet, even when a local table of its name exists.
  ASSERT_OK(manager_.CreateTable(BString(u"Parcels"), {{u"A", qeltFieldTypeInteger}}));
  // With false the question is whether the dataset has been staged; with true it is whether a
  // local table of that name exists, whoever created it.
  EXPECT_FALSE(manager_.TableExists(BString(u"Parcels"), false));
  EXPECT_TRUE(manager_.TableExists(BString(u"PARCELS"), true));
  std::vector<VettorColumnDescription> columns;
  EXPECT_EQ(manager_.GetDatasetTableFields(BString(u"Parcels"), false, columns),
            kErrorNotInitialized);
  // Sets by hand what staging would set. From here the same table that was refused above counts as
  // the dataset's own, and its columns can be read.
  record->m_IsSynced = true;
  EXPECT_TRUE(manager_.TableExists(BString(u"Parcels"), false));
  ASSERT_OK(manager_.GetDatasetTableFields(BString(u"Parcels"), false, columns));
  ASSERT_EQ(columns.size(), 1u);
  EXPECT_EQ(std::get<1>(columns[0]), u"A");
  EXPECT_EQ(std::get<2>(columns[0]), u"INTEGER");
}

TEST_F(DataManager, GivesEachDatasetALocalTableOfItsOwn) {
  // A second workspace is needed to have two feature classes whose names differ in case alone.
  TempWorkspace other;
  const auto shouting = CreateParcels(other, u"PARCELS");
  ASSERT_OK(
      manager_.Initialize(ArrayOf({parcels_, shouting}), nullptr, MakeEnvelope({0, 0, 1, 1})));
  // Parcels comes first in the array and keeps its name. PARCELS would collide with it in SQLite,
  // where table names ignore case, and gets the suffix _1.
  const BString first = manager_.GetSQLiteTableName(BString(u"PARCELS"));
  const BString second = manager_.GetSQLiteTableName(BString(u"Parcels"));
  EXPECT_EQ(first, u"PARCELS_1") << "SQLite would take both for one table; the later gives way";
  EXPECT_EQ(second, u"Parcels") << "the exact name wins over one without case";

  // Nor may a dataset's table be another's table of additional features, in either order.
  const auto extended = CreateParcels(workspace_, u"parcels_extended");
  // The table of additional features is the dataset's table name with _Extended added, so Parcels
  // also lays claim to parcels_extended. Whichever dataset comes second is renamed; when that is
  // Parcels, its additional table becomes Parcels_1_Extended and the clash is gone.
  for (const bool extendedFirst : {false, true}) {
    VettorDataManager manager;
    ASSERT_OK(manager.Initialize(
        extendedFirst ? ArrayOf({extended, parcels_}) : ArrayOf({parcels_, extended}), nullptr,
        MakeEnvelope({0, 0, 1, 1})));
    const BString parcels = manager.GetSQLiteTableName(BString(u"Parcels"));
    const BString other = manager.GetSQLiteTableName(BString(u"parcels_extended"));
    EXPECT_EQ(parcels, extendedFirst ? u"Parcels_1" : u"Parcels");
    EXPECT_EQ(other, extendedFirst ? u"parcels_extended" : u"parcels_extended_1");
  }
}

TEST_F(DataManager, WritesAndReadsLocalTablesWhateverTheirNames) {
  ASSERT_OK(Start());
  // A hyphen in the table name, the keyword order and a space in a column name are legal in SQLite
  // only when quoted, so every statement built from them has to quote.
  const BString table(u"roads_main-st");
  ASSERT_OK(manager_.CreateTable(table, {{u"order", qeltFieldTypeInteger},
                                         {u"Len gth", qeltFieldTypeDouble},
                                         {u"Label", qeltFieldTypeString},
                                         {u"Notes", qeltFieldTypeXML},
                                         {u"Big", qeltFieldTypeBigInteger}}));
  std::vector<VettorColumnDescription> columns;
  ASSERT_OK(manager_.GetTableInfo(table.View(), columns));
  ASSERT_EQ(columns.size(), 5u);
  EXPECT_EQ(std::get<1>(columns[1]), u"Len gth");
  EXPECT_EQ(std::get<2>(columns[3]), u"MEDIUMTEXT");
  EXPECT_EQ(std::get<2>(columns[4]), u"") << "declared without a type";
  // The name is to be matched as plain text. Were it pasted into the query, its quotes would close
  // the literal and the condition behind them would hold for every table.
  EXPECT_EQ(manager_.GetTableInfo(u"x') OR ('1'='1", columns), kErrorTableNotFound);

  // A cell pairs a value with the field type that decides how it is bound, and that type need not
  // be the column's: Notes takes an integer, and Big takes an object id. The value 1 << 40 does
  // not fit 32 bits and shows any narrowing on the way.
  auto row = [](int32_t order, double length, TextView label) {
    VettorDataManager::Row values(5);
    values[0] = {Variant(order), qeltFieldTypeInteger};
    values[1] = {Variant(length), qeltFieldTypeDouble};
    values[2] = {Variant(label), qeltFieldTypeString};
    values[3] = {Variant(int32_t{0}), qeltFieldTypeInteger};
    values[4] = {Variant(int64_t{1} << 40), qeltFieldTypeOID};
    return values;
  };
  ASSERT_OK(manager_.InsertRows(table, {row(1, 2.5, u"it's"), row(2, 4.0, u"b")}));
  // Inserting no rows succeeds and leaves the table as it is, as the count of two below confirms.
  ASSERT_OK(manager_.InsertRows(table, {}));

  std::vector<std::vector<Variant>> rows;
  // The names choose the columns and their order, without regard to case, and the types run
  // parallel to them. Label comes first here although it is the third column of the table.
  ASSERT_OK(manager_.ReadTableRows(table,
                                   {qeltFieldTypeString, qeltFieldTypeInteger, qeltFieldTypeOID},
                                   rows, {BString(u"LABEL"), BString(u"ORDER"), BString(u"big")}));
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0][0].AsString(), u"it's");
  // Integers come back 64 bits wide even though the value went in as 32.
  EXPECT_EQ(rows[0][1].vt, VT_I8);
  EXPECT_EQ(rows[1][1].AsInt64(), 2);
  EXPECT_EQ(rows[1][2].AsInt64(), int64_t{1} << 40);
  // An unknown column fails in the statement, while one type for two names is refused as a bad
  // argument.
  EXPECT_EQ(manager_.ReadTableRows(table, {qeltFieldTypeString}, rows, {BString(u"none")}), E_FAIL);
  EXPECT_EQ(
      manager_.ReadTableRows(table, {qeltFieldTypeString}, rows, {BString(u"a"), BString(u"b")}),
      E_INVALIDARG);

  std::shared_ptr<VettorSelectCursor> cursor;
  // The condition goes in as SQL, so the caller quotes the column order itself. The field list
  // holds plain names, and its empty entry is skipped, which leaves two columns.
  ASSERT_OK(manager_.SelectRows(table.View(), cursor, u"\"order\" > 1", {u"Label", u"", u"order"}));
  ASSERT_EQ(cursor->ColumnCount(), 2);
  ASSERT_EQ(cursor->Next(), S_OK);
  BString label;
  ASSERT_OK(cursor->GetString(0, &label));
  EXPECT_EQ(label, u"b");
  // S_FALSE marks the end of the rows. It is a success code too, so a loop has to compare with
  // S_OK rather than test for failure.
  EXPECT_EQ(cursor->Next(), S_FALSE);
  EXPECT_EQ(manager_.SelectRows(u"Nowhere", cursor, {}, {}), kErrorTableNotFound);
  // A select that fails also clears the cursor passed in, so a caller cannot go on reading the
  // earlier result by mistake.
  EXPECT_EQ(manager_.SelectRows(table.View(), cursor, u"no such column = 1", {}), E_FAIL);
  EXPECT_FALSE(cursor);

  std::vector<String> indexed{u"order", u"Len gth"};
  ASSERT_OK(manager_.CreateIndex(table.View(), u"idx-1", indexed));
  ASSERT_OK(manager_.DropTable(table));
  EXPECT_FALSE(manager_.TableExists(table, true));
}

TEST_F(DataManager, AFailedInsertTakesItsRowsOutAndEndsItsTransaction) {
  ASSERT_OK(Start());
  const BString table(u"T");
  ASSERT_OK(
      manager_.CreateTable(table, {{u"A", qeltFieldTypeInteger}, {u"B", qeltFieldTypeString}}));
  ASSERT_OK(manager_.InsertRows(
      table, {{{Variant(1), qeltFieldTypeInteger}, {Variant(u"kept"), qeltFieldTypeString}}}));
  // The good row goes first in both failing calls, so it has already been written when the second
  // row is refused. That makes the test show an undo and not merely an early check.
  const VettorDataManager::Row good{{Variant(2), qeltFieldTypeInteger},
                                    {Variant(u"x"), qeltFieldTypeString}};
  const VettorDataManager::Row blob{{Variant(3), qeltFieldTypeInteger},
                                    {Variant(u"y"), qeltFieldTypeBlob}};
  // Three values for a table of two columns.
  const VettorDataManager::Row tooLong{{Variant(4), qeltFieldTypeInteger},
                                       {Variant(u"z"), qeltFieldTypeString},
                                       {Variant(5), qeltFieldTypeInteger}};
  EXPECT_EQ(manager_.InsertRows(table, {good, blob}), E_FAIL);
  EXPECT_EQ(manager_.InsertRows(table, {good, tooLong}), E_FAIL);
  EXPECT_EQ(manager_.InsertRows(BString(u"Nowhere"), {good}), kErrorTableNotFound);

  std::vector<std::vector<Variant>> rows;
  ASSERT_OK(manager_.ReadTableRows(table, {qeltFieldTypeInteger, qeltFieldTypeString}, rows));
  ASSERT_EQ(rows.size(), 1u) << "the rows of the failed calls are gone";
  EXPECT_EQ(rows[0][1].AsString(), u"kept");
  // SQLite does not nest transactions, so this insert would fail if an earlier call had left its
  // own open.
  ASSERT_OK(manager_.InsertRows(table, {good})) << "no transaction was left open";

  // Rows whose own key puts them below the rows already there go too.
  const BString keyed(u"Keyed");
  ASSERT_OK(manager_.ExecuteSql(BString(u"CREATE TABLE Keyed (id INTEGER PRIMARY KEY, B TEXT)")));
  ASSERT_OK(manager_.ExecuteSql(BString(u"INSERT INTO Keyed VALUES (10, 'kept')")));
  // The key 5 lies below the existing 10. An undo that deleted the rows above the highest earlier
  // key would leave 5 behind; the one row expected afterwards is 10.
  const VettorDataManager::Row low{{Variant(5), qeltFieldTypeInteger},
                                   {Variant(u"x"), qeltFieldTypeString}};
  const VettorDataManager::Row bad{{Variant(7), qeltFieldTypeInteger},
                                   {Variant(u"y"), qeltFieldTypeBlob}};
  EXPECT_EQ(manager_.InsertRows(keyed, {low, bad}), E_FAIL);
  rows.clear();
  ASSERT_OK(manager_.ReadTableRows(keyed, {qeltFieldTypeInteger}, rows));
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0][0].AsInt64(), 10);
}

TEST_F(DataManager, AFailingStepOfATableReadIsReportedAndNotTakenForItsEnd) {
  ASSERT_OK(Start());
  const BString table(u"Many");
  ASSERT_OK(manager_.CreateTable(table, {{u"A", qeltFieldTypeInteger}}));
  // Enough rows that the statement is still stepping when it is stopped.
  std::vector<VettorDataManager::Row> many(20000, {{Variant(1), qeltFieldTypeInteger}});
  ASSERT_OK(manager_.InsertRows(table, many));
  std::vector<std::vector<Variant>> rows;
  int32_t asked = 0;
  {
    // The first question is answered with no and later ones with yes, so the read is under way
    // when it is interrupted. The stop lasts for this block, and statements after it run normally.
    const sqlite::StopStatementsWhen stop([&asked] { return ++asked > 1; });
    EXPECT_EQ(manager_.ReadTableRows(table, {qeltFieldTypeInteger}, rows), kErrorStatementFailed);
  }
  EXPECT_GT(asked, 1) << "the statement was stopped after it had begun to give rows";
  // Rows read before the stop may remain in the result, so the return code, not the row count,
  // tells whether a table was read to its end.
  EXPECT_LT(rows.size(), many.size());
}

TEST_F(DataManager, CountsDirtyFeaturesOnceInsideTheEnvelope) {
  // Status 0 is not dirty, and the parcel with status 3 spans x 20 to 21, outside the envelope
  // that ends at 5.
  AddParcel(parcels_, 0, 0);
  AddParcel(parcels_, 3, 20);
  ASSERT_OK(Start());
  // Starts as true so that the expected false has to be written by the call.
  bool dirty = true;
  ASSERT_OK(
      manager_.DatasetHasDirtyFeatures(BString(u"Parcels"), MakeEnvelope({0, 0, 5, 5}), dirty));
  EXPECT_FALSE(dirty) << "the dirty parcel lies outside";
  // This parcel is dirty and inside, yet the manager answers from its record. A run therefore does
  // not notice status changes made after its first question about a dataset.
  AddParcel(parcels_, 2, 1);
  ASSERT_OK(
      manager_.DatasetHasDirtyFeatures(BString(u"Parcels"), MakeEnvelope({0, 0, 5, 5}), dirty));
  EXPECT_FALSE(dirty) << "the first answer is kept";

  // A new manager has no kept answer and counts again, which finds the parcel added above.
  VettorDataManager fresh;
  ASSERT_OK(fresh.Initialize(ArrayOf({parcels_, owners_}), nullptr, MakeEnvelope({0, 0, 1, 1})));
  ASSERT_OK(fresh.DatasetHasDirtyFeatures(BString(u"Parcels"), MakeEnvelope({0, 0, 5, 5}), dirty));
  EXPECT_TRUE(dirty);
  // The flag still holds true from Parcels, so false here again proves that the call wrote it.
  ASSERT_OK(fresh.DatasetHasDirtyFeatures(BString(u"Owners"), MakeEnvelope({0, 0, 5, 5}), dirty));
  EXPECT_FALSE(dirty) << "a table without a validation status has nothing to validate";
  EXPECT_EQ(fresh.DatasetHasDirtyFeatures(BString(u"Nowhere"), MakeEnvelope({0, 0, 5, 5}), dirty),
            E_FAIL);
  EXPECT_EQ(fresh.DatasetHasDirtyFeatures(BString(u"Parcels"), nullptr, dirty), E_INVALIDARG);
}

TEST_F(DataManager, RemovesItsStoreWhenTheRunEnds) {
  ASSERT_OK(Start());
  // Taken before the second start, because afterwards the manager reports the path of the new
  // store.
  const String first = manager_.DatabasePath();
  ASSERT_TRUE(FileExists(first));
  ASSERT_OK(Start());
  EXPECT_FALSE(FileExists(first)) << "a second run ends the first";
  const String second = manager_.DatabasePath();
  ASSERT_OK(manager_.Shutdown());
  EXPECT_FALSE(FileExists(second));
  EXPECT_FALSE(manager_.FindDataManagerRecord(BString(u"Parcels")));

  String abandoned;
  {
    VettorDataManager failing;
    ASSERT_OK(failing.Initialize(ArrayOf({parcels_}), nullptr, MakeEnvelope({0, 0, 1, 1})));
    abandoned = failing.DatabasePath();
    // The point is not a dataset, so binding stops at the second element. The failed call still
    // leaves an open store behind, which the destructor then has to remove.
    EXPECT_EQ(failing.Initialize(ArrayOf({parcels_, MakePoint(1, 1)}), nullptr,
                                 MakeEnvelope({0, 0, 1, 1})),
              E_FAIL)
        << "an element that is no dataset";
    // Read again because a repeated Initialize ends the earlier run and its file; the path noted
    // before may be stale.
    abandoned = failing.DatabasePath();
    ASSERT_TRUE(FileExists(abandoned));
  }
  EXPECT_FALSE(FileExists(abandoned)) << "a run that never shut down leaves no copy behind";

  CRegKey key;
  ASSERT_TRUE(key.Create(kLeaveSqliteDBKey));
  ASSERT_TRUE(key.SetDWORDValue(kLeaveSqliteDBSetting, 1));
  ASSERT_OK(Start());
  const String kept = manager_.DatabasePath();
  // The result is held until the setting has been deleted. An ASSERT returns from the test at
  // once, and a value left in place would make later runs keep their files.
  const HRESULT shutDown = manager_.Shutdown();
  key.DeleteValue(kLeaveSqliteDBSetting);
  ASSERT_OK(shutDown);
  EXPECT_TRUE(FileExists(kept));
}

TEST_F(DataManager, BindsARecordToItsDatasetAndKeepsWhatBindingLeavesAlone) {
  VettorDataManagerRecord record;
  EXPECT_EQ(record.Initialize(u"", nullptr, IDatasetPtr(parcels_), nullptr), E_INVALIDARG);
  EXPECT_EQ(record.Initialize(u"Parcels", nullptr, nullptr, nullptr), E_INVALIDARG);
  EXPECT_TRUE(record.m_DatasetName.empty()) << "a refused binding changes nothing";

  const auto area = MakeEnvelope({0, 0, 2, 2});
  // The local name is derived from the dataset's: a dot becomes an underscore and a space a
  // hyphen, so roads.main st turns into roads_main-st.
  ASSERT_OK(record.Initialize(u"roads.main st", nullptr, IDatasetPtr(parcels_), area));
  EXPECT_EQ(record.getSQliteTableName(), u"roads_main-st");
  EXPECT_EQ(record.getExtendedTableName(), u"roads_main-st_Extended");
  EXPECT_TRUE(record.m_IsFeatureClass);
  EXPECT_EQ(record.m_ShapeType, qeltGeometryPolygon);
  // Compares pointers: the record holds the caller's envelope itself, not a copy.
  EXPECT_EQ(record.m_Envelope.Get(), area.Get()) << "the envelope given, not the extent";
  EXPECT_TRUE(record.m_SpatialReference);
  EXPECT_EQ(record.m_GlobalIDFieldName, u"GlobalID");
  EXPECT_TRUE(record.m_SubtypeFieldName.empty());

  // Bound again, to a table: staging of the main and query-expression tables starts over, the
  // others' flags and the spatial reference stay.
  for (bool* flag : {&record.m_IsSynced, &record.m_IsDRTSynced, &record.m_IsNullGeometrySynced,
                     &record.m_IsAdditionalFeaturesSynced}) {
    *flag = true;
  }
  // A nonzero count and the four raised flags make visible which of them binding again resets.
  record.m_PrimaryRuleCount = 4;
  const ISpatialReferencePtr kept = record.m_SpatialReference;
  // The envelope is passed on purpose although a table has no use for it; the record must end up
  // without one.
  ASSERT_OK(record.Initialize(u"Owners", nullptr, IDatasetPtr(owners_), area));
  EXPECT_FALSE(record.m_IsFeatureClass);
  EXPECT_EQ(record.m_ShapeType, qeltGeometryNull);
  EXPECT_FALSE(record.m_Envelope) << "a table takes no envelope";
  EXPECT_EQ(record.m_SpatialReference.Get(), kept.Get());
  EXPECT_FALSE(record.m_IsSynced);
  EXPECT_FALSE(record.m_IsDRTSynced);
  EXPECT_TRUE(record.m_IsNullGeometrySynced);
  EXPECT_TRUE(record.m_IsAdditionalFeaturesSynced);
  EXPECT_EQ(record.m_PrimaryRuleCount, 0);

  // A dataset without a Global ID field: logged, and what was bound until then stays bound.
  const ITablePtr plain = workspace_.CreateTable(u"Plain", {MakeOIDField(u"OBJECTID")});
  // The flag is raised once more so that the failed binding can be seen to leave it alone. The
  // name is replaced before the failure, so afterwards the record mixes the new name with the
  // earlier Global ID field.
  record.m_IsSynced = true;
  EXPECT_EQ(record.Initialize(u"Plain", nullptr, IDatasetPtr(plain), nullptr),
            kErrorTableNoGlobalIdField);
  EXPECT_EQ(record.getDatasetName(), u"Plain");
  EXPECT_EQ(record.m_GlobalIDFieldName, u"GlobalID") << "the last Global ID field stays";
  EXPECT_TRUE(record.m_IsSynced);

  // Bound at once, without the reads of a binding; a feature class without an envelope is
  // staged over its extent.
  const VettorDataManagerRecord direct(u"Parcels", nullptr, IDatasetPtr(parcels_), nullptr);
  EXPECT_TRUE(direct.m_IsFeatureClass);
  EXPECT_TRUE(direct.m_Envelope);
  EXPECT_TRUE(direct.m_GlobalIDFieldName.empty());
  EXPECT_FALSE(direct.m_SpatialReference);
  const VettorDataManagerRecord unbound(u"", nullptr, nullptr, nullptr);
  EXPECT_TRUE(unbound.m_IsFeatureClass) << "without a dataset nothing says otherwise";
  EXPECT_TRUE(unbound.m_SQLiteTableName.empty());

  // The end of a run lets go of the dataset and what was staged of it; the rules stay.
  record.m_WhereClauses[1] = BString(u"A = 1");
  record.m_SubtypeWhereClauses[1] = BString(u"B = 2");
  record.Reset();
  EXPECT_FALSE(record.m_Dataset);
  EXPECT_TRUE(record.m_DatasetName.empty());
  EXPECT_TRUE(record.m_SQLiteTableName.empty());
  EXPECT_EQ(record.m_DatasetID, -1);
  EXPECT_FALSE(record.m_IsSynced);
  EXPECT_TRUE(record.m_SubtypeWhereClauses.empty());
  EXPECT_EQ(record.m_WhereClauses.size(), 1u);
}

TEST(DataManagerRecord, TellsHowEachRuleReadsItsDataset) {
  VettorDataManagerRecord record;
  ResourceReadCharacteristics value{true, true, true};
  // A rule with nothing stored gives S_FALSE, a success code, so testing for failure alone does
  // not reveal it.
  EXPECT_EQ(record.GetResourceReadCharacteristicsForRule(1, value, BString(u"primary")), S_FALSE);
  ResourceReadCharacteristics summary{true, false, false};
  // With no rules stored, the summary reports dirty features only: the flag is true until some
  // rule wants more. The other members keep what the caller put in.
  ASSERT_OK(record.GetSummaryResourceReadCharacteristics(summary));
  EXPECT_TRUE(summary.DirtyFeaturesOnly);
  EXPECT_TRUE(summary.UseSecondaryFilter) << "only the dirty flag is summed up";

  ASSERT_OK(
      record.SetResourceReadCharacteristicsForRule(1, BString(u"primary"), {false, true, false}));
  // Roles are stored as given but looked up in lower case. A role stored as Upper can therefore
  // not be found again under any spelling, while primary is found as Primary.
  ASSERT_OK(record.SetResourceReadCharacteristicsForRule(1, BString(u"Upper"), {true, true, true}));
  ASSERT_OK(record.GetResourceReadCharacteristicsForRule(1, value, BString(u"secondary")));
  EXPECT_TRUE(value.UseSecondaryFilter) << "an unknown role leaves the preset";
  ASSERT_OK(record.GetResourceReadCharacteristicsForRule(1, value, BString(u"Primary")));
  EXPECT_FALSE(value.ReadsFeatures) << "found in lower case";
  // Cleared so that a lookup that did find the stored role would show up as a true flag.
  value = {};
  ASSERT_OK(record.GetResourceReadCharacteristicsForRule(1, value, BString(u"UPPER")));
  EXPECT_FALSE(value.UseSecondaryFilter) << "\"upper\" is not stored";
  // This rule does not limit itself to dirty features, and one such rule is enough to turn the
  // summary false for the whole dataset.
  ASSERT_OK(
      record.SetResourceReadCharacteristicsForRule(2, BString(u"secondary"), {true, false, true}));
  ASSERT_OK(record.GetSummaryResourceReadCharacteristics(summary));
  EXPECT_FALSE(summary.DirtyFeaturesOnly);
}

}  // namespace
}  // namespace morvath
