/*
 * Tests how linear referencing systems are read from the rows of a workspace's Lrs_Metadata table
 * and how the tables they name are then opened. The LrsLoading fixture creates that table, adds
 * rows whose blob holds UTF-8 XML, and loads through VettorLrs::LoadFromWorkspace.
 * MakeMetadataTable has to run before AddRow, because the rows go into the table it leaves in
 * metadata_. The later tests need no fixture: they check table name qualification and the
 * StringUtils helpers directly. Where a server's owner-qualified tables are needed, a workspace
 * double lists made-up names and records the ones it is asked about.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "morvath/core/fields/field_makers.h"
#include "morvath/core/geometry/frondel_converter.h"
#include "morvath/core/geometry/geometry_makers.h"
#include "morvath/core/values/getters.h"
#include "morvath/linearref/definition/lrs.h"
#include "morvath/linearref/queries/workspace_utils.h"
#include "morvath/model/class_ids/names.h"
#include "morvath/model/class_ids/workspaces.h"
#include "morvath/model/classes/feature_class.h"
#include "morvath/model/datasets/feature_dataset.h"
#include "morvath/model/datasets/location_referencing.h"
#include "morvath/model/geometry/curve.h"
#include "morvath/model/geometry/point.h"
#include "morvath/model/naming/class_names.h"
#include "morvath/model/naming/dataset_name.h"
#include "morvath/model/rows/feature.h"
#include "morvath/model/workspace/feature_workspace.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/platform/com/guid_text.h"
#include "morvath/platform/framework/text/format.h"
#include "morvath/platform/frondel/multi_path.h"
#include "support/stub_class.h"
#include "support/temp_workspace.h"

namespace morvath::VettorLocationReferencing {
namespace {

/// The metadata of a system with two networks, the second of whose routes form lines.
String TwoNetworkXml(const GUID& id, TextView name) {
  // The line fields appear on the second network alone, which is what lets the tests tell the two
  // kinds apart. The first network's name has a character outside ASCII, so decoding the blob with
  // the wrong encoding would change it. The name argument is inserted without XML escaping.
  return u"<LrsMetadata LrsId='" + GuidToText(id) + u"' Name='" + String(name) +
         u"' CenterlineFCName='Centerline' CenterlineSequenceTableName='CenterlineSequence'>"
         u"<Networks>"
         u"<Network NetworkId='1' Name='Stra\u00dfen' PersistedFeatureClassName='main.Routes' "
         u"PersistedFeatureClassRouteIdFieldName='RouteId' FromDateFieldName='FromDate' "
         u"ToDateFieldName='ToDate'><UnitsOfMeasure>9</UnitsOfMeasure>"
         u"<EventTables><EventTable Name='Pavement' FeatureClassName='main.Pavement' "
         u"RouteIdFieldName='RouteId' FromMeasureFieldName='FromM' ToMeasureFieldName='ToM'/>"
         u"</EventTables></Network>"
         u"<Network NetworkId='2' Name='Lines' PersistedFeatureClassName='LineRoutes' "
         u"PersistedFeatureClassRouteIdFieldName='RouteId' LineIdFieldName='LineId' "
         u"LineNameFieldName='LineName' LineOrderFieldName='LineOrder'/>"
         u"</Networks></LrsMetadata>";
}

// The length is counted in UTF-8 bytes, not in characters, and no terminator is included: a sharp
// s, for example, is one character in the text but two bytes in the blob.
Variant Utf8Blob(TextView text) {
  const std::string utf8 = ToUtf8(text);
  return Variant::Bytes({reinterpret_cast<const uint8_t*>(utf8.data()), utf8.size()});
}

class LrsLoading : public testing::Test {
 protected:
  // With wideIds the OBJECTID column is declared 8 bytes wide instead of 4, for the test whose id
  // does not fit in 32 bits.
  void MakeMetadataTable(bool wideIds = false) {
    metadata_ = workspace_.CreateTable(
        u"Lrs_Metadata",
        {MakeOIDField(u"OBJECTID", wideIds ? 8 : 4), MakeField(u"LrsId", qeltFieldTypeString),
         MakeField(u"Name", qeltFieldTypeString), MakeField(u"Description", qeltFieldTypeString),
         MakeField(u"Metadata", qeltFieldTypeBlob)});
  }

  // Returns the new row's object id, which tests compare with the loaded ObjectId. The description
  // is a fixed text, so that a test can see whether the row's column or the XML supplied the
  // value. A null metadata value is allowed and stands for a row without XML.
  int64_t AddRow(const GUID& id, TextView name, const Variant& metadata) {
    return InsertRow(metadata_, {{u"LrsId", GuidToText(id)},
                                 {u"Name", name},
                                 {u"Description", u"from the row"},
                                 {u"Metadata", metadata}});
  }

  IFeatureClassPtr MakeRoutes(TextView name) {
    IFeatureClassPtr routes;
    const auto fields =
        MakeFields({MakeOIDField(u"OBJECTID"), MakeField(u"RouteId", qeltFieldTypeString),
                    MakeGeometryField(u"SHAPE", qeltGeometryPolyline, MakeSpatialReference(32633),
                                      false, true)});
    EXPECT_EQ(workspace_.Features()->CreateFeatureClass(name, fields, nullptr, nullptr,
                                                        qeltFTSimple, u"SHAPE", u"", &routes),
              S_OK);
    return routes;
  }

  // The null feature dataset asks for the systems of the whole workspace, which includes the
  // metadata table.
  VettorLrsList Load() { return VettorLrs::LoadFromWorkspace(workspace_.Features(), nullptr); }

  TempWorkspace workspace_;
  // Declared after the workspace, so the table is released before the workspace is torn down.
  ITablePtr metadata_;
};

TEST_F(LrsLoading, NeedsAWorkspace) {
  EXPECT_THROW(VettorLrs::LoadFromWorkspace(nullptr, nullptr), std::invalid_argument);
  IFeatureDatasetPtr dataset;
  // The same call with a typed null pointer in place of a literal: a missing workspace is refused
  // before the feature dataset matters.
  EXPECT_THROW(VettorLrs::LoadFromWorkspace(nullptr, dataset), std::invalid_argument);
  // Checks that the message names the offending argument. If nothing were thrown this block would
  // pass silently, but the EXPECT_THROW lines above cover that case.
  try {
    VettorLrs::LoadFromWorkspace(nullptr, nullptr);
  } catch (const std::invalid_argument& error) {
    EXPECT_STREQ(error.what(), "featureWorkspace");
  }
}

// A workspace without the table is a normal case and gives an empty list, not an exception.
TEST_F(LrsLoading, FindsNothingWithoutAMetadataTable) { EXPECT_TRUE(Load().empty()); }

TEST_F(LrsLoading, ReadsEachRowOfTheMetadataTable) {
  MakeMetadataTable();
  const GUID first = NewGuid(), second = NewGuid(), bare = NewGuid();
  const int64_t firstRow = AddRow(first, u"ignored", Utf8Blob(TwoNetworkXml(first, u"Roads")));
  // An XML root with an id but no name and no networks, to show that what the XML lacks is not
  // filled in from the row.
  AddRow(second, u"NoName", Utf8Blob(u"<LrsMetadata LrsId='" + GuidToText(second) + u"'/>"));
  AddRow(bare, u"Bare", Variant::Null());
  // A second row of the same id is dropped.
  AddRow(first, u"Again", Utf8Blob(u"<LrsMetadata LrsId='" + GuidToText(first) + u"'/>"));

  const VettorLrsList loaded = Load();
  // Four rows with three distinct ids give three systems, in the order the rows were added. The
  // first row of a repeated id is the one kept, as the name and networks checked below belong to
  // it.
  ASSERT_EQ(loaded.size(), 3u);
  const VettorLrs& roads = *loaded[0];
  EXPECT_EQ(roads.ObjectId, firstRow);
  EXPECT_EQ(roads.LrsId, first);
  EXPECT_EQ(roads.Name, u"Roads");  // the XML's root replaces the row's columns
  // The row says "from the row", but the XML has no description, so the loaded value is empty.
  EXPECT_EQ(roads.Description, u"");
  ASSERT_EQ(roads.Networks.size(), 2u);
  EXPECT_EQ(roads.Networks[0]->Name, u"Stra\u00dfen");
  EXPECT_EQ(roads.Networks[0]->UnitsOfMeasure, 9);
  EXPECT_FALSE(roads.Networks[0]->IsLineNetwork());
  EXPECT_TRUE(roads.Networks[1]->IsLineNetwork());
  ASSERT_EQ(roads.Networks[0]->EventTables.size(), 1u);
  EXPECT_EQ(roads.Networks[0]->EventTables[0]->ToMeasureFieldName, u"ToM");
  ASSERT_TRUE(roads.Values);
  // Five is the number of columns that MakeMetadataTable creates.
  EXPECT_EQ(roads.Values->size(), 5u);
  EXPECT_EQ(roads.WorkspaceFactoryClsid, kSqliteWorkspaceFactoryClass);
  EXPECT_FALSE(roads.WorkspaceConnectionString.empty());
  EXPECT_EQ(roads.DatabaseQualifierPrefix, u"");

  EXPECT_EQ(loaded[1]->LrsId, second);
  EXPECT_EQ(loaded[1]->Name, u"");  // the XML has no name, which empties the row's
  EXPECT_EQ(loaded[2]->LrsId, bare);
  EXPECT_EQ(loaded[2]->Name, u"Bare");  // no XML: the row's columns stand
  EXPECT_EQ(loaded[2]->Description, u"from the row");
  EXPECT_TRUE(loaded[2]->Networks.empty());
}

TEST_F(LrsLoading, KeepsARowsObjectIdBeyond32Bits) {
  MakeMetadataTable(true);
  const GUID id = NewGuid();
  const int64_t row = AddRow(id, u"Wide", Variant::Null());
  // 2 to the power of 40, plus 3, is 1099511627779. Cut down to 32 bits it would become 3, so a
  // narrowing anywhere on the way would show in the comparison below.
  const int64_t wide = (int64_t{1} << 40) + 3;
  // InsertRow hands back an id instead of taking one, so the large value is written afterwards
  // with SQL, straight into the stored row.
  workspace_.PlainSql("UPDATE Lrs_Metadata SET OBJECTID = " + std::to_string(wide) +
                      " WHERE OBJECTID = " + std::to_string(row));
  const VettorLrsList loaded = Load();
  ASSERT_EQ(loaded.size(), 1u);
  EXPECT_EQ(loaded[0]->LrsId, id);
  EXPECT_EQ(loaded[0]->ObjectId, wide);
}

TEST_F(LrsLoading, ReadsTheTableWhenFeatureDatasetsHaveNoSystems) {
  IFeatureDatasetPtr water;
  ASSERT_EQ(
      workspace_.Features()->CreateFeatureDataset(u"Water", MakeSpatialReference(4326), &water),
      S_OK);
  // Naming a feature dataset limits the search to it. The result is empty here and again at the
  // end of the test, when the table does hold a system, so the table is not a fallback for a
  // feature dataset that has none.
  EXPECT_TRUE(VettorLrs::LoadFromWorkspace(workspace_.Features(), water).empty());
  MakeMetadataTable();
  const GUID id = NewGuid();
  AddRow(id, u"Roads", Utf8Blob(TwoNetworkXml(id, u"Roads")));
  const VettorLrsList loaded = Load();
  ASSERT_EQ(loaded.size(), 1u);
  EXPECT_EQ(loaded[0]->Name, u"Roads");
  EXPECT_TRUE(VettorLrs::LoadFromWorkspace(workspace_.Features(), water).empty());
}

TEST_F(LrsLoading, RefusesMetadataThatIsNoXml) {
  MakeMetadataTable();
  // Both elements are left unclosed, so the text cannot be parsed. The whole load fails with an
  // HRESULT; the row is not skipped or loaded from its columns.
  AddRow(NewGuid(), u"Broken", Utf8Blob(u"<LrsMetadata><Networks>"));
  EXPECT_THROW(Load(), HRESULT);
}

TEST_F(LrsLoading, OpensTheSystemsTablesInAWorkspaceOfItsOwn) {
  MakeMetadataTable();
  const GUID id = NewGuid();
  AddRow(id, u"Roads", Utf8Blob(TwoNetworkXml(id, u"Roads")));
  const IFeatureClassPtr routes = MakeRoutes(u"Routes");
  // The second pair falls from 300 to 12.25, so a reader that put measures in ascending order
  // would be noticed. All four values are exact in binary, which allows the plain equality check
  // after they are stored and read back.
  const std::vector<std::pair<double, double>> measures = {{0, 125.5}, {300, 12.25}};
  for (const auto& [from, to] : measures) {
    Frondel::Polyline kernel;
    kernel.set_description({.has_m = true});
    kernel.add_segment({{{500000, 5000000}, 0, from}, {{500100, 5000000}, 0, to}}, true);
    IGeometryPtr shape;
    // The shape is wrapped in the same spatial reference that MakeRoutes gives the SHAPE field.
    ASSERT_EQ(WrapKernel(qeltGeometryPolyline, kernel, MakeSpatialReference(32633), &shape), S_OK);
    InsertRow(ITablePtr(routes), {{u"RouteId", Format(u"R%g", from)}, {u"SHAPE", shape}});
  }
  // The sequence table is created, but the centerline feature class that the metadata also names
  // is not. One of the two opens below therefore succeeds and the other throws.
  workspace_.CreateTable(u"CenterlineSequence", {MakeOIDField(u"OBJECTID")});

  const VettorLrsList loaded = Load();
  ASSERT_EQ(loaded.size(), 1u);
  const VettorLrs& lrs = *loaded[0];
  // The metadata says main.Routes while the class was created as Routes, so opening it also
  // depends on the qualified name being resolved.
  const IFeatureClassPtr reopened = lrs.OpenNetworkFeatureClass(*lrs.Networks[0]);
  ASSERT_TRUE(reopened);
  // COM guarantees identity for IUnknown alone, so both pointers are converted to it before they
  // are compared. Different values mean different objects, even though the rows compared next are
  // equal.
  EXPECT_NE(IUnknownPtr(reopened), IUnknownPtr(routes));  // opened in another workspace
  EXPECT_EQ(ReadRows(ITablePtr(reopened), u"RouteId"), ReadRows(ITablePtr(routes), u"RouteId"));
  // The shapes read through the other workspace keep the measures stored.
  IFeatureCursorPtr cursor;
  ASSERT_EQ(reopened->Search(nullptr, VARIANT_FALSE, &cursor), S_OK);
  std::vector<std::pair<double, double>> read;
  // Stops at the first result other than S_OK, which covers the S_FALSE at the end, and also at a
  // null feature.
  for (IFeaturePtr feature; cursor->NextFeature(&feature) == S_OK && feature;) {
    IGeometryPtr shape;
    ASSERT_EQ(feature->get_Shape(&shape), S_OK);
    const ICurvePtr curve(shape);
    ASSERT_TRUE(curve);
    // The measures are taken from the curve's end points, so each pair can be compared with the
    // one stored for that route.
    read.emplace_back(ValueOf(ObjectOf(curve, &ICurve::get_FromPoint), &IPoint::get_M),
                      ValueOf(ObjectOf(curve, &ICurve::get_ToPoint), &IPoint::get_M));
  }
  EXPECT_EQ(read, measures);
  EXPECT_TRUE(lrs.OpenCenterlineSequence());
  EXPECT_THROW(lrs.OpenCenterlineFeatureClass(), HRESULT);               // there is none
  EXPECT_THROW(lrs.OpenNetworkFeatureClass(*lrs.Networks[1]), HRESULT);  // nor this one

  // Uses the right workspace factory with a database file that was not created in the temporary
  // folder. The default-constructed system after it has no connection at all. Both must throw
  // instead of returning a null table.
  VettorLrs elsewhere;
  elsewhere.WorkspaceFactoryClsid = lrs.WorkspaceFactoryClsid;
  elsewhere.WorkspaceConnectionString = u"DATABASE=" + workspace_.Folder().Path() + u"/none.sqlite";
  EXPECT_THROW(elsewhere.OpenCenterlineSequence(), HRESULT);
  EXPECT_THROW(VettorLrs().OpenCenterlineSequence(), HRESULT);
}

TEST(LrsTableNames, QualifiesBareNames) {
  VettorLrs lrs;
  // The expected rule is to trim spaces, keep what follows the last dot or backslash, and put the
  // prefix in front. With prefix db1. the name owner.Centerlines becomes db1.Centerlines. The
  // prefix brings its own dot, as none is added, and an empty name gives the prefix alone.
  const struct {
    const char16_t* prefix;
    const char16_t* name;
    const char16_t* qualified;
  } cases[] = {{u"", u"owner.Centerlines", u"Centerlines"},
               {u"", u"D:\\data\\store\\Centerlines", u"Centerlines"},
               {u"", u"  owner.Centerlines  ", u"Centerlines"},
               {u"db1.", u"owner.Centerlines", u"db1.Centerlines"},
               {u"db1.owner.", u"", u"db1.owner."}};
  for (const auto& [prefix, name, qualified] : cases) {
    lrs.DatabaseQualifierPrefix = prefix;
    EXPECT_EQ(lrs.QualifyTableName(name), qualified) << ToUtf8(name);
  }

  lrs.DatabaseQualifierPrefix = u"db1.";
  lrs.CenterlineFCName = u"owner.Centerline";
  VettorLrsNetwork network;
  network.PersistedFeatureClassName = u"owner.Routes";
  // A starting value that neither resolver would produce, so an overwrite and an untouched
  // argument can be told apart.
  String name = u"given";
  lrs.ResolveCenterlineTableName(name);
  EXPECT_EQ(name, u"db1.Centerline");
  lrs.ResolveNetworkTableName(network, name);
  EXPECT_EQ(name, u"db1.Routes");
  // With UseLocalStore off, both resolvers must leave the caller's name as it was. The
  // replacements above rely on the flag being on in a newly made system.
  lrs.UseLocalStore = false;
  name = u"given";
  lrs.ResolveCenterlineTableName(name);
  lrs.ResolveNetworkTableName(network, name);
  EXPECT_EQ(name, u"given");
}

TEST(LrsWorkspaceHelpers, KnowTheWorkspacesTheyCameFrom) {
  // Null and empty input is answered with an empty result instead of an exception: no workspace
  // gives a zero class id, and a zero class id gives no workspace.
  EXPECT_EQ(StringUtils::GetWorkspaceFactoryClassId(nullptr), GUID{});
  EXPECT_EQ(StringUtils::OpenWorkspaceFromConnectionString(u"x", GUID{}), nullptr);

  TempWorkspace workspace;
  EXPECT_FALSE(StringUtils::LrsMetadataTableExists(u"", workspace.Get()));
  workspace.CreateTable(u"Lrs_Metadata", {MakeOIDField(u"OBJECTID")});
  // This name begins with the metadata table's name, so it would be picked up by a search that
  // compared just the start.
  workspace.CreateTable(u"Lrs_Metadata_Old", {MakeOIDField(u"OBJECTID")});
  EXPECT_TRUE(StringUtils::LrsMetadataTableExists(u"", workspace.Get()));

  // Neither an unqualified table nor one with another last part is a qualified metadata table.
  std::vector<LrsMetadataTableEntry> entries;
  IWorkspacePtr held(workspace.Get());
  EXPECT_EQ(StringUtils::FindLrsMetadataTables(held, entries), S_OK);
  EXPECT_TRUE(entries.empty());

  // A round trip: the connection string and the factory class id taken from one workspace must be
  // enough to open it again, which is confirmed by finding the table through the new pointer.
  const IWorkspacePtr again = StringUtils::OpenWorkspaceFromConnectionString(
      StringUtils::GetWorkspaceConnectionString(workspace.Get()),
      StringUtils::GetWorkspaceFactoryClassId(workspace.Get()));
  ASSERT_TRUE(again);
  EXPECT_TRUE(StringUtils::LrsMetadataTableExists(u"", again));
}

TEST(LrsWorkspaceHelpers, ListTheFieldsThatARuleExamines) {
  TempWorkspace workspace;
  IFeatureClassPtr routes;
  const auto fields =
      MakeFields({MakeOIDField(u"OBJECTID"), MakeField(u"ROUTEID", qeltFieldTypeString),
                  MakeField(u"Name", qeltFieldTypeString),
                  MakeGeometryField(u"SHAPE", qeltGeometryPolyline, MakeSpatialReference(32633))});
  ASSERT_EQ(workspace.Features()->CreateFeatureClass(u"Routes", fields, nullptr, nullptr,
                                                     qeltFTSimple, u"SHAPE", u"", &routes),
            S_OK);
  // The second argument lists fields to leave out, matched without regard to case. Of OBJECTID,
  // ROUTEID, Name and SHAPE, the named one is dropped and so is the geometry field, and the rest
  // come back in lower case.
  EXPECT_EQ(StringUtils::ResolveFieldNamesInList(routes, u"routeid"),
            (std::vector<String>{u"objectid", u"name"}));
  // Spaces around an item are ignored and the empty item between the two commas is skipped, so
  // Name and ROUTEID are excluded and objectid remains.
  EXPECT_EQ(StringUtils::ResolveFieldNamesInList(routes, u" Name , ,ROUTEID"),
            (std::vector<String>{u"objectid"}));
  EXPECT_TRUE(StringUtils::ResolveFieldNamesInList(nullptr, u"").empty());

  std::vector<String> names = {u"routeid", u"RouteId", u"name", u"missing"};
  // The two spellings of routeid become one, and missing is dropped because the table has no such
  // field. The result is alphabetical: name comes first although both the table and the request
  // have routeid before it.
  EXPECT_EQ(StringUtils::GetTableFieldNames(ITablePtr(routes), names),
            (std::vector<String>{u"name", u"routeid"}));
  std::vector<String> given = {u"b", u"a"};
  // Without a table there is nothing to check against, so the names come back unchanged and in the
  // order given, not sorted.
  EXPECT_EQ(StringUtils::GetTableFieldNames(nullptr, given), (std::vector<String>{u"b", u"a"}));
}

class NameList final : public Implements<IEnumDatasetName> {
 public:
  explicit NameList(std::vector<IDatasetNamePtr> names) : names_(std::move(names)) {}

  // The position moves on with each name handed out. At the end the out pointer is cleared and
  // S_FALSE returned, or E_POINTER if there is no out pointer to clear.
  HRESULT Next(IDatasetName** name) override {
    if (next_ >= names_.size()) return ClearOut(name) == S_OK ? S_FALSE : E_POINTER;
    return Answer(name, names_[next_++]);
  }
  HRESULT Reset() override {
    next_ = 0;
    return S_OK;
  }

 private:
  std::vector<IDatasetNamePtr> names_;
  size_t next_ = 0;
};

/// A server's workspace, whose tables carry their owners, as far as its names go.
class QualifiedWorkspace final
    : public Implements<StubWorkspace, IWorkspace2, IQualifiedTableNames> {
 public:
  explicit QualifiedWorkspace(std::vector<std::pair<String, int32_t>> tables)
      : tables_(std::move(tables)) {}

  // Builds new name objects on each call, so changing one does not affect later listings. The
  // table's number is stored as the object class id, reached through a second interface of the
  // same name object. Dataset types other than tables get an empty list.
  HRESULT get_DatasetNames(qeltDatasetType type, IEnumDatasetName** names) override {
    std::vector<IDatasetNamePtr> listed;
    for (const auto& [name, classId] : tables_) {
      const auto tableName = CreateObject<IDatasetName>(kTableNameClass);
      RETURN_IF_FAILED(tableName->put_Name(name));
      RETURN_IF_FAILED(IObjectClassNamePtr(tableName)->put_ObjectClassID(classId));
      if (type == qeltDTTable) listed.push_back(tableName);
    }
    return Answer(names, MakeObject<NameList>(std::move(listed)));
  }
  // Records the name before looking it up, so failed lookups are seen too. The comparison is
  // exact, including case, which the expectations on differently spelled owners' tables depend on.
  HRESULT get_NameExists(qeltDatasetType, TextView name, VARIANT_BOOL* exists) override {
    asked.emplace_back(name);
    bool found = false;
    for (const auto& table : tables_) found = found || table.first == name;
    return Answer(exists, found);
  }

  // Public so that a test can check which names were asked for, and in which order.
  std::vector<String> asked;

 private:
  std::vector<std::pair<String, int32_t>> tables_;
};

TEST(LrsWorkspaceHelpers, FindTheMetadataTablesOfEveryOwner) {
  const auto workspace = MakeObject<QualifiedWorkspace>(
      std::vector<std::pair<String, int32_t>>{{u"OWNER.LRS_METADATA", 12},
                                              {u"Lrs_Metadata", 13},
                                              {u"OTHER.Lrs_Metadata", 14},
                                              {u"OWNER.Lrs_Metadata_Old", 15},
                                              {u"db.owner.lrs_metadata", 16}});
  IWorkspacePtr held(workspace);
  std::vector<LrsMetadataTableEntry> entries;
  ASSERT_EQ(StringUtils::FindLrsMetadataTables(held, entries), S_OK);
  // Of the five tables, Lrs_Metadata has no owner and OWNER.Lrs_Metadata_Old ends in another name,
  // which leaves three. The last part is matched without regard to case, and the entries keep the
  // listing's order.
  ASSERT_EQ(entries.size(), 3u);
  // The prefix runs up to and including the last dot, so db.owner.lrs_metadata gives db.owner.
  // with both parts. The table name is reported in its standard spelling, not in the capitals
  // listed.
  EXPECT_EQ(entries[0].prefix, u"OWNER.");
  EXPECT_EQ(entries[0].tableName, u"Lrs_Metadata");
  EXPECT_EQ(entries[0].nameValue, 12);
  EXPECT_TRUE(entries[0].name);
  EXPECT_EQ(entries[1].prefix, u"OTHER.");
  EXPECT_EQ(entries[2].prefix, u"db.owner.");
  EXPECT_EQ(entries[2].nameValue, 16);

  // The prefix is joined to the standard spelling, giving OWNER.Lrs_Metadata. The double lists
  // that table in capitals and compares exactly, so the answer is false.
  EXPECT_FALSE(StringUtils::LrsMetadataTableExists(u"OWNER.", held));
  EXPECT_TRUE(StringUtils::LrsMetadataTableExists(u"OTHER.", held));
  EXPECT_TRUE(StringUtils::LrsMetadataTableExists(u"", held));
  // One question per call, with the prefix placed directly before the table name and no second try
  // in another spelling.
  EXPECT_EQ(workspace->asked,
            (std::vector<String>{u"OWNER.Lrs_Metadata", u"OTHER.Lrs_Metadata", u"Lrs_Metadata"}));
  // The plain stub is used without the IWorkspace2 interface that QualifiedWorkspace adds. The
  // check then answers false instead of failing.
  EXPECT_FALSE(StringUtils::WorkspaceTableExists(BString(u"Lrs_Metadata"), u"",
                                                 IWorkspacePtr(MakeObject<StubWorkspace>())));
}

}  // namespace
}  // namespace morvath::VettorLocationReferencing
