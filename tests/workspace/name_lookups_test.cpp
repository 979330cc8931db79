/*
 * Asks a workspace for its datasets by name and type, with the definitions stored either in
 * per-kind system tables or in the item catalog, and with the schema caches off or on. The
 * NameLookups fixture stores one small set of datasets first and turns the caches on last, and its
 * helpers reduce name objects to names and types that compare as plain values. Tests outside the
 * fixture write their own rows for raster flags, topologies, cached listings and private tables.
 * Two subclasses of the feature class enumerator let tests call its separate steps, and a
 * workspace subclass answers one configuration parameter.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "morvath/catalog/items/item_placement.h"
#include "morvath/core/values/for_each.h"
#include "morvath/core/values/getters.h"
#include "morvath/core/values/lists.h"
#include "morvath/core/values/property_sets.h"
#include "morvath/model/class_ids/data_elements.h"
#include "morvath/model/class_ids/names.h"
#include "morvath/model/data_elements/data_element.h"
#include "morvath/model/naming/dataset_name.h"
#include "morvath/model/naming/name.h"
#include "morvath/model/naming/workspace_name.h"
#include "morvath/model/workspace/schema_cache.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/storage/sqlite/connection_properties.h"
#include "morvath/storage/sqlite/sqlite_workspace.h"
#include "morvath/workspace/fdb_workspace.h"
#include "morvath/workspace/names/feature_class_enum.h"
#include "support/errors.h"
#include "support/temp_workspace.h"

namespace morvath {
namespace {

// One combination to test: how the definitions are stored, and whether the caches are activated
// before the test body runs.
struct Setting {
  SchemaForm form;
  bool caches;
};

// GoogleTest prints the parameter of a failed test with this operator; without it the report would
// show the bytes of the struct.
std::ostream& operator<<(std::ostream& stream, const Setting& setting) {
  return stream << setting.form << (setting.caches ? " with caches" : " without caches");
}

/// The same datasets in either form of the system tables: the feature dataset Hydro holding the
/// feature class Rivers, and at the top the feature class Roads and the table Owners.
class NameLookups : public testing::TestWithParam<Setting> {
 protected:
  void SetUp() override {
    // Real tables are made in both forms, and the definitions added below say what kind each one
    // is. Hydro gets no table, since it only groups other datasets.
    for (const char16_t* table : {u"Roads", u"Owners", u"Rivers"}) {
      temp_.CreateTable(table, {MakeOIDField(u"OBJECTID")});
    }
    if (GetParam().form == SchemaForm::kCatalog) {
      // Hydro has to be added first, because the UUID it returns is the parent that places Rivers
      // inside it.
      const GUID hydro = AddItem(kDEFeatureDatasetClass, u"Hydro", u"\\Hydro");
      AddItem(kDEFeatureClassClass, u"Rivers", u"\\Hydro\\Rivers", hydro);
      AddItem(kDEFeatureClassClass, u"Roads", u"\\Roads");
      AddItem(kDETableClass, u"Owners", u"\\Owners");
    } else {
      // Here IDs tie the rows together: DatasetID 7 puts Rivers inside Hydro, while NULL leaves
      // Roads and Owners at the top. Only classes 1 and 3 have a row in KIV_FeatureClasses, so
      // Owners, with ID 2, stays a plain table.
      temp_.PlainSql(
          "INSERT INTO KIV_FeatureDataset (ID, Name, SRID) VALUES (7, 'Hydro', 1);"
          "INSERT INTO KIV_ObjectClasses (ID, Name, CLSID, DatasetID) VALUES "
          "(1, 'Roads', '{52353152-891A-11D0-BEC6-00805F7C4268}', NULL),"
          "(2, 'Owners', '{7A566981-C114-11D2-8A28-006097AFF44E}', NULL),"
          "(3, 'Rivers', '{52353152-891A-11D0-BEC6-00805F7C4268}', 7);"
          "INSERT INTO KIV_FeatureClasses (ObjectClassID, FeatureType, GeometryType, ShapeField) "
          "VALUES (1, 1, 3, 'Shape'), (3, 1, 3, 'Shape');");
    }
    // This comes last so that whatever the caches read on activation already includes the
    // definitions above. A fatal failure in SetUp also keeps GoogleTest from running the test
    // body.
    if (GetParam().caches) {
      ASSERT_OK(temp_.As<IWorkspaceSchemaCacheImpl>()->ActivateAllSchemaCaches());
    }
  }

  // Builds a data element, stores it in the catalog and returns the UUID of the stored item, which
  // a later call can pass as its parent. Leaving the parent out puts the item at the top, as for
  // Roads and Owners.
  GUID AddItem(const GUID& elementClass, TextView name, TextView path, const GUID& parent = {}) {
    const auto element = CreateObject<IDataElement>(elementClass);
    element->put_Name(name);
    element->put_CatalogPath(path);
    ICatalogItemPtr item;
    // A fatal assertion returns without a value, which a function returning a GUID cannot do, so
    // the failure is only recorded here.
    EXPECT_OK(
        KivCatalogUtil::AddDataElementToCatalog(temp_, element, name, VARIANT_TRUE, parent, &item));
    return ValueOf(item, &ICatalogItem::get_UUID);
  }

  bool Exists(qeltDatasetType type, TextView name) const {
    // Starting from true means that a lookup which succeeds without writing its answer fails the
    // cases that expect false.
    VARIANT_BOOL exists = VARIANT_TRUE;
    EXPECT_OK(workspace_.get_NameExists(type, name, &exists));
    return exists != VARIANT_FALSE;
  }

  /// The name object's type, or 0 for none.
  int32_t TypeFound(TextView parent, TextView name, qeltDatasetType type) const {
    IDatasetNamePtr found;
    // Finding nothing is not an error: the call must still succeed and leave the pointer null,
    // which the next line turns into 0.
    EXPECT_OK(workspace_.GetDatasetNameByNameAndType(parent, name, type, &found));
    return found ? ValueOf(found, &IDatasetName::get_Type) : 0;
  }

  // Keeps the order in which the enumerator yields the names, so comparing the result with a list
  // checks the order too. An empty container means the top of the workspace.
  std::vector<std::pair<String, int32_t>> NamesOfAnyType(TextView container, TextView name) const {
    IEnumNamePtr names;
    EXPECT_OK(workspace_.GetDatasetNamesOfAnyType(container, name, &names));
    std::vector<std::pair<String, int32_t>> found;
    ForEach(names, [&](IName* each) {
      // The enumerator hands out IName, which does not give the dataset type; building this smart
      // pointer asks the same object for IDatasetName.
      const IDatasetNamePtr named(each);
      found.emplace_back(NameOf(named), ValueOf(named, &IDatasetName::get_Type));
    });
    return found;
  }

  // Must stay above workspace_, because members are initialised in the order of declaration and
  // the reference below is taken from the open workspace. GoogleTest sets the parameter before it
  // constructs the fixture, so GetParam already works here.
  const TempWorkspace temp_{GetParam().form};
  // The cast is not checked at run time, so it relies on TempWorkspace opening a workspace that
  // derives from FdbWorkspace. The reference owns nothing and is valid only as long as temp_ holds
  // that workspace.
  FdbWorkspace& workspace_ = static_cast<FdbWorkspace&>(*temp_.Get());
};

TEST_P(NameLookups, TellWhichKindHasAName) {
  // A name exists only under its own kind, so Roads is true as a feature class and false as a
  // table, a feature dataset or a relationship class. The spelling owners shows that letter case
  // is ignored, and Rivers shows that a class inside a feature dataset is found without naming its
  // container.
  const struct {
    qeltDatasetType type;
    const char16_t* name;
    bool exists;
  } cases[] = {
      {qeltDTFeatureClass, u"Roads", true},
      {qeltDTTable, u"Roads", false},
      {qeltDTTable, u"owners", true},
      {qeltDTFeatureClass, u"Owners", false},
      {qeltDTFeatureDataset, u"Hydro", true},
      {qeltDTFeatureDataset, u"Roads", false},
      {qeltDTFeatureClass, u"Rivers", true},
      {qeltDTTable, u"Lakes", false},
      {qeltDTRelationshipClass, u"Roads", false},
  };
  for (const auto& [type, name, exists] : cases) {
    EXPECT_EQ(Exists(type, name), exists) << type << " " << ToUtf8(name);
  }
  VARIANT_BOOL exists = VARIANT_FALSE;
  // The existence check needs one definite kind, so qeltDTAny is an invalid argument here,
  // although GetDatasetNameByNameAndType accepts it as a search across kinds.
  EXPECT_EQ(workspace_.get_NameExists(qeltDTAny, u"Roads", &exists), E_INVALIDARG);
  EXPECT_EQ(workspace_.get_NameExists(qeltDTTable, TextView(), nullptr), E_INVALIDARG);
}

TEST_P(NameLookups, BuildNamesByNameAndType) {
  // When any type is asked for, the name object must carry the kind that the dataset really has,
  // not qeltDTAny.
  EXPECT_EQ(TypeFound({}, u"Roads", qeltDTAny), qeltDTFeatureClass);
  EXPECT_EQ(TypeFound({}, u"Owners", qeltDTAny), qeltDTTable);
  EXPECT_EQ(TypeFound({}, u"Hydro", qeltDTAny), qeltDTFeatureDataset);
  // A parent must be a feature dataset.
  EXPECT_EQ(TypeFound(u"Roads", u"Rivers", qeltDTFeatureClass), 0);

  IDatasetNamePtr rivers;
  ASSERT_OK(
      workspace_.GetDatasetNameByNameAndType(u"Hydro", u"Rivers", qeltDTFeatureClass, &rivers));
  ASSERT_TRUE(rivers);
  // The name object has to remember its container as well as its own name, so Rivers can be asked
  // for its parent without another lookup.
  const IFeatureDatasetMemberNamePtr member(rivers);
  IDatasetNamePtr parent;
  ASSERT_OK(member->get_FeatureDatasetName(&parent));
  EXPECT_EQ(NameOf(parent), u"Hydro");

  IDatasetNamePtr none;
  // The error for an empty name depends on the parent: E_FAIL without one, E_INVALIDARG when Hydro
  // is given. Callers may tell the two apart, so both codes are compared exactly.
  EXPECT_EQ(workspace_.GetDatasetNameByNameAndType({}, {}, qeltDTTable, &none), E_FAIL);
  EXPECT_EQ(workspace_.GetDatasetNameByNameAndType(u"Hydro", {}, qeltDTTable, &none), E_INVALIDARG);
}

TEST_P(NameLookups, BuildAToolThatKnowsItsToolbox) {
  // Reads the controllers of a name object as pairs of name and type. This is how a tool reports
  // the toolbox it was created under.
  const auto controllersOf = [](IDatasetName* name) {
    std::vector<std::pair<String, int32_t>> found;
    IEnumDatasetNamePtr names;
    EXPECT_OK(IDatasetNameControllersPtr(name)->get_ControllerNames(qeltDTAny, &names));
    ForEach(names, [&](IDatasetName* each) {
      found.emplace_back(NameOf(each), ValueOf(each, &IDatasetName::get_Type));
    });
    return found;
  };
  IDatasetNamePtr tool;
  // Creating a name object needs no stored dataset behind it: the fixture adds neither Analysis
  // nor Clip, yet the object must know its type, its workspace and the toolbox passed as the first
  // argument.
  ASSERT_OK(workspace_.CreateDatasetNameByNameAndType(u"Analysis", u"Clip", qeltDTTool, &tool));
  ASSERT_TRUE(tool);
  EXPECT_EQ(ValueOf(tool, &IDatasetName::get_Type), qeltDTTool);
  EXPECT_TRUE(ObjectOf(tool, &IDatasetName::get_WorkspaceName));
  EXPECT_EQ(controllersOf(tool),
            (std::vector<std::pair<String, int32_t>>{{u"Analysis", qeltDTToolbox}}));

  // Without a parent there is no toolbox to report, so the list of controllers must be empty
  // rather than hold an entry without a name.
  IDatasetNamePtr alone;
  ASSERT_OK(workspace_.CreateDatasetNameByNameAndType({}, u"Clip", qeltDTTool, &alone));
  EXPECT_TRUE(controllersOf(alone).empty());
  // Unless an extension claims them, neither kind is found by name.
  EXPECT_EQ(TypeFound(u"Analysis", u"Clip", qeltDTTool), 0);
  EXPECT_EQ(TypeFound({}, u"Analysis", qeltDTToolbox), 0);
}

TEST_P(NameLookups, FindNamesOfAnyKindOnlyWhereTheyLie) {
  using Found = std::vector<std::pair<String, int32_t>>;
  EXPECT_EQ(NamesOfAnyType({}, u"Roads"), (Found{{u"Roads", qeltDTFeatureClass}}));
  EXPECT_EQ(NamesOfAnyType(u"Hydro", u"Rivers"), (Found{{u"Rivers", qeltDTFeatureClass}}));
  // Both the container and the name are matched without regard to letter case.
  EXPECT_EQ(NamesOfAnyType(u"HYDRO", u"rivers").size(), 1u);
  // Roads lies at the top, so it is no child of Hydro.
  EXPECT_EQ(NamesOfAnyType(u"Hydro", u"Roads"), Found{});
  IEnumNamePtr names;
  // Owners is a table and contains no datasets. S_FALSE is a COM success code, so the exact value
  // is compared; a check for success alone could not tell it from S_OK.
  EXPECT_EQ(workspace_.GetDatasetNamesOfAnyType(u"Owners", u"Rivers", &names), S_FALSE);
}

TEST_P(NameLookups, ListTheTablesWithoutThePrivateOnes) {
  IEnumDatasetNamePtr names;
  ASSERT_OK(workspace_.get_DatabaseTableNames(VARIANT_FALSE, &names));
  std::vector<String> listed;
  ForEach(names, [&](IDatasetName* name) { listed.push_back(NameOf(name)); });
  // The order of the table names is left open, so they are sorted before the comparison. Rivers is
  // expected although it lies in Hydro, because this list goes by tables and not by containers.
  std::ranges::sort(listed);
  EXPECT_EQ(listed, (std::vector<String>{u"Owners", u"Rivers", u"Roads"}));
}

TEST_P(NameLookups, ListTheDatasetsOfTheWorkspaceAndOfAFeatureDataset) {
  using Found = std::vector<std::pair<String, int32_t>>;
  const auto listed = [](IEnumDatasetName* names) {
    Found found;
    ForEach(names, [&](IDatasetName* name) {
      found.emplace_back(NameOf(name), ValueOf(name, &IDatasetName::get_Type));
    });
    return found;
  };
  IEnumDatasetNamePtr names;
  ASSERT_OK(workspace_.get_DatasetNames(qeltDTAny, &names));
  // Compared without sorting, so the order is fixed as well: Hydro, then Roads, then Owners.
  // Rivers is absent because only datasets at the top are listed.
  EXPECT_EQ(listed(names), (Found{{u"Hydro", qeltDTFeatureDataset},
                                  {u"Roads", qeltDTFeatureClass},
                                  {u"Owners", qeltDTTable}}));
  ASSERT_OK(workspace_.get_DatasetNames(qeltDTTable, &names));
  EXPECT_EQ(listed(names), (Found{{u"Owners", qeltDTTable}}));

  IDatasetNamePtr hydro;
  ASSERT_OK(workspace_.GetDatasetNameByNameAndType({}, u"Hydro", qeltDTFeatureDataset, &hydro));
  // Passing the name object of Hydro asks for the classes inside it, so Rivers appears now and
  // Roads does not.
  ASSERT_OK(workspace_.get_FeatureClassNames(hydro, &names));
  EXPECT_EQ(listed(names), (Found{{u"Rivers", qeltDTFeatureClass}}));
}

TEST(RasterNames, TellACatalogFromADatasetByAnyNonZeroFlag) {
  // A flag stored by another writer as -1 or 2 marks a raster dataset as surely as 1 does.
  const TempWorkspace temp(SchemaForm::kPerKind);
  // The three classes share their CLSID, FeatureType 14 and GeometryType 4 and differ in
  // IsRasterDataset, so that flag must decide: 0 makes Scenes a raster catalog, while -1 and 2
  // make Relief and Ortho raster datasets.
  temp.PlainSql(
      "INSERT INTO KIV_ObjectClasses (ID, Name, CLSID) VALUES "
      "(1, 'Scenes', '{52353152-891A-11D0-BEC6-00805F7C4268}'),"
      "(2, 'Relief', '{52353152-891A-11D0-BEC6-00805F7C4268}'),"
      "(3, 'Ortho', '{52353152-891A-11D0-BEC6-00805F7C4268}');"
      "INSERT INTO KIV_FeatureClasses (ObjectClassID, FeatureType, GeometryType, ShapeField) "
      "VALUES (1, 14, 4, 'Shape'), (2, 14, 4, 'Shape'), (3, 14, 4, 'Shape');"
      "INSERT INTO KIV_RasterCatalogs (ObjectClassID, RasterField, IsRasterDataset) VALUES "
      "(1, 'Raster', 0), (2, 'Raster', -1), (3, 'Raster', 2);");
  auto& workspace = static_cast<FdbWorkspace&>(*temp.Get());
  const struct {
    const char16_t* name;
    qeltDatasetType kind;
  } cases[] = {{u"Scenes", qeltDTRasterCatalog},
               {u"Relief", qeltDTRasterDataset},
               {u"Ortho", qeltDTRasterDataset}};
  // The pass without caches has to run first, because the caches are switched on in the same
  // workspace and stay on for the rest of the test.
  for (const bool caches : {false, true}) {
    if (caches) {
      ASSERT_OK(temp.As<IWorkspaceSchemaCacheImpl>()->ActivateAllSchemaCaches());
    }
    for (const auto& [name, kind] : cases) {
      // Each class must answer to exactly one of the four kinds, so a pass makes 12 checks of
      // which 3 expect true. A raster class is not reported as a plain feature class, even though
      // it has a row in KIV_FeatureClasses.
      for (const qeltDatasetType asked :
           {qeltDTRasterCatalog, qeltDTRasterDataset, qeltDTFeatureClass, qeltDTTable}) {
        VARIANT_BOOL exists = VARIANT_FALSE;
        EXPECT_OK(workspace.get_NameExists(asked, name, &exists));
        EXPECT_EQ(exists != VARIANT_FALSE, asked == kind)
            << ToUtf8(name) << " asked as " << asked << (caches ? " with caches" : "");
      }
    }
  }
}

/// Lists the classes at the top of the workspace, leaving out those it is told to.
class TopLevelClasses final : public FdbFeatureClassEnum {
 public:
  TopLevelClasses(IWorkspace* workspace, std::vector<String> filtered)
      : FdbFeatureClassEnum(workspace, u"Feature Class", true), filtered_(std::move(filtered)) {}

  using FdbFeatureClassEnum::AddFeatureClassName;
  using FdbFeatureClassEnum::AddQELTFeatureClasses;
  using FdbFeatureClassEnum::UpdateDatasetNameFileStat;

 private:
  // Returning true keeps a class out of the list. While the base constructor runs, this override
  // is not yet in effect, so the filter can only act on classes added afterwards, for example
  // through AddQELTFeatureClasses.
  bool IsFeatureClassNameFiltered(TextView name, bool) override {
    return std::ranges::count(filtered_, String(name)) > 0;
  }

  std::vector<String> filtered_;
};

std::vector<String> NamesOf(IEnumDatasetName* names) {
  std::vector<String> found;
  ForEach(names, [&](IDatasetName* name) { found.push_back(NameOf(name)); });
  return found;
}

TEST_P(NameLookups, EnumerateTheFeatureClassesOfAFeatureDatasetOrOfTheTop) {
  IDatasetNamePtr hydro;
  ASSERT_OK(workspace_.GetDatasetNameByNameAndType({}, u"Hydro", qeltDTFeatureDataset, &hydro));
  const auto inHydro = MakeObject<FdbFeatureClassEnum>(hydro, u"Feature Class", true);
  // An enumerator given a feature dataset lists its classes while it is constructed. A constructor
  // cannot return an HRESULT, so Status has to be checked before the first Next.
  ASSERT_OK(inHydro->Status());
  IDatasetNamePtr rivers;
  ASSERT_OK(inHydro->Next(&rivers));
  EXPECT_EQ(NameOf(rivers), u"Rivers");
  IDatasetNamePtr parent;
  ASSERT_OK(IFeatureDatasetMemberNamePtr(rivers)->get_FeatureDatasetName(&parent));
  EXPECT_EQ(NameOf(parent), u"Hydro");
  EXPECT_EQ(inHydro->Next(&rivers), S_FALSE);

  // A feature dataset that is not there has no classes, whichever source is asked.
  IDatasetNamePtr nowhere;
  ASSERT_OK(
      workspace_.CreateDatasetNameByNameAndType({}, u"Nowhere", qeltDTFeatureDataset, &nowhere));
  const auto inNowhere = MakeObject<FdbFeatureClassEnum>(nowhere, u"Feature Class", true);
  // Only the per-kind form is required to report success for a missing feature dataset; for the
  // catalog form, just the empty list is checked.
  if (GetParam().form == SchemaForm::kPerKind) {
    ASSERT_OK(inNowhere->Status());
  }
  EXPECT_TRUE(inNowhere->Records().empty());

  // Given the workspace instead of a dataset name, the enumerator lists the top, so Rivers is left
  // out. Filtering Roads as well leaves an empty list, which still counts as success.
  const auto top = MakeObject<TopLevelClasses>(temp_, std::vector<String>{});
  ASSERT_OK(top->AddQELTFeatureClasses(false, false));
  EXPECT_EQ(NamesOf(top), std::vector<String>{u"Roads"});
  const auto filtered = MakeObject<TopLevelClasses>(temp_, std::vector<String>{u"Roads"});
  ASSERT_OK(filtered->AddQELTFeatureClasses(false, false));
  EXPECT_TRUE(NamesOf(filtered).empty());
}

TEST(FeatureClassEnum, KeepsTheFirstOfTwoNamesThatDifferInCase) {
  const TempWorkspace temp;
  const auto list = MakeObject<TopLevelClasses>(temp, std::vector<String>{});
  // With no records yet there is nothing to update, and the call must neither fail on the empty
  // list nor add to it.
  list->UpdateDatasetNameFileStat(1, 2, 3, 4, static_cast<qeltDatasetFileStatAccessMode>(0));
  EXPECT_TRUE(list->Records().empty());
  list->AddFeatureClassName(u"Roads", u"Shape", qeltGeometryPolyline, qeltFTSimple, {}, 1, nullptr);
  // ROADS is dropped because Roads is already listed, so the first entry keeps its id 1 and Rivers
  // lands at index 1.
  list->AddFeatureClassName(u"ROADS", u"Other", qeltGeometryPolyline, qeltFTSimple, {}, 2, nullptr);
  list->AddFeatureClassName(u"Rivers", u"Shape", qeltGeometryPolyline, qeltFTSimple, {}, 3,
                            nullptr);
  // The values go to the record added last: Rivers gets 4 in fileStat[3], while Roads keeps 0 in
  // fileStat[0].
  list->UpdateDatasetNameFileStat(1, 2, 3, 4, static_cast<qeltDatasetFileStatAccessMode>(0));
  ASSERT_EQ(list->Records().size(), 2u);
  EXPECT_EQ(list->Records()[0].id, 1);
  EXPECT_EQ(list->Records()[0].fileStat[0], 0);
  EXPECT_EQ(list->Records()[1].fileStat[3], 4);
}

TEST(FeatureClassEnum, TiesAClassToItsTopology) {
  const TempWorkspace temp(SchemaForm::kPerKind);
  // The row in KIV_TopoClasses is the link under test: ClassID 3 leads to Rivers and TopologyID 4
  // to Banks. Both belong to dataset 7.
  temp.PlainSql(
      "INSERT INTO KIV_FeatureDataset (ID, Name, SRID) VALUES (7, 'Hydro', 1);"
      "INSERT INTO KIV_ObjectClasses (ID, Name, CLSID, DatasetID) VALUES "
      "(3, 'Rivers', '{52353152-891A-11D0-BEC6-00805F7C4268}', 7);"
      "INSERT INTO KIV_FeatureClasses (ObjectClassID, FeatureType, GeometryType, ShapeField) "
      "VALUES (3, 1, 3, 'Shape');"
      "INSERT INTO KIV_Topologies (ID, Name, DatasetID) VALUES (4, 'Banks', 7);"
      "INSERT INTO KIV_TopoClasses (ClassID, TopologyID, Weight, XYRank, ZRank, EventsOnAnalyze) "
      "VALUES (3, 4, 5, 1, 1, 0);");
  // This name object is put together by hand and needs the workspace name as well as its own,
  // because the enumerator is given nothing else from which to reach the database.
  const auto hydro = CreateObject<IDatasetName>(kFeatureDatasetNameClass);
  hydro->put_Name(u"Hydro");
  hydro->putref_WorkspaceName(
      IWorkspaceNamePtr(ObjectOf(IDatasetPtr(temp.Get()), &IDataset::get_FullName)));
  const auto list = MakeObject<FdbFeatureClassEnum>(hydro, u"Feature Class", true);
  ASSERT_OK(list->Status());
  ASSERT_EQ(list->Records().size(), 1u);
  // This check is fatal because the next line reads the name through the pointer.
  ASSERT_TRUE(list->Records()[0].topologyName);
  EXPECT_EQ(NameOf(list->Records()[0].topologyName), u"Banks");
}

/// The classes of a feature dataset, listed again from the caches that a test hands in.
class CachedClassesOf final : public FdbFeatureClassEnum {
 public:
  explicit CachedClassesOf(IDatasetName* featureDataset)
      : FdbFeatureClassEnum(featureDataset, u"Feature Class", true) {}

  // Replaces the list made by the constructor with one read from the caches. The old records must
  // go first: a name that is already listed is not added again, so leftovers would hide a cache
  // that yields nothing.
  HRESULT ListFrom(IWorkspace* workspace) {
    while (!Records().empty()) RemoveFeatureClassName(0);
    const IWorkspaceSchemaCacheImplPtr caches(workspace);
    const auto cache = [&](qeltVornastSystemTable table) {
      ISchemaCacheImplPtr found;
      EXPECT_EQ(caches->get_SchemaCache(table, &found), S_OK);
      return found;
    };
    return AddFeatureClassesFromCache(
        IObjectClassSchemaCacheImplPtr(cache(qeltSystemTableObjectClasses)),
        IFeatureClassSchemaCacheImplPtr(cache(qeltSystemTableFeatureClasses)),
        IFeatureDatasetSchemaCacheImplPtr(cache(qeltSystemTableFeatureDataset)),
        ISQLSyntaxPtr(workspace));
  }
};

TEST(FeatureClassEnum, ListsFromTheCachesWhatTheTablesList) {
  const TempWorkspace temp(SchemaForm::kPerKind);
  temp.PlainSql(
      "INSERT INTO KIV_FeatureDataset (ID, Name, SRID) VALUES (7, 'Hydro', 1);"
      "INSERT INTO KIV_ObjectClasses (ID, Name, CLSID, DatasetID) VALUES "
      "(1, 'Roads', '{52353152-891A-11D0-BEC6-00805F7C4268}', NULL),"
      "(3, 'Rivers', '{52353152-891A-11D0-BEC6-00805F7C4268}', 7);"
      "INSERT INTO KIV_FeatureClasses (ObjectClassID, FeatureType, GeometryType, ShapeField) "
      "VALUES (1, 1, 3, 'Shape'), (3, 1, 3, 'Shape');");
  ASSERT_OK(temp.As<IWorkspaceSchemaCacheImpl>()->ActivateAllSchemaCaches());
  const auto named = [&](TextView name) {
    const auto made = CreateObject<IDatasetName>(kFeatureDatasetNameClass);
    made->put_Name(name);
    made->putref_WorkspaceName(
        IWorkspaceNamePtr(ObjectOf(IDatasetPtr(temp.Get()), &IDataset::get_FullName)));
    return made;
  };
  // Hydro must give Rivers both times. Nowhere has no row and must give an empty list both times,
  // which shows that an unknown dataset does not fall back to classes at the top such as Roads.
  for (const auto& [dataset, expected] : std::vector<std::pair<String, std::vector<String>>>{
           {u"Hydro", {u"Rivers"}}, {u"Nowhere", {}}}) {
    const auto list = MakeObject<CachedClassesOf>(named(dataset));
    ASSERT_OK(list->Status());
    std::vector<String> fromTables;
    // The names are copied out before ListFrom runs, because it empties and refills the same list.
    for (const auto& record : list->Records()) fromTables.push_back(record.name);
    EXPECT_EQ(fromTables, expected) << ToUtf8(dataset);
    ASSERT_OK(list->ListFrom(temp));
    std::vector<String> fromCaches;
    for (const auto& record : list->Records()) fromCaches.push_back(record.name);
    EXPECT_EQ(fromCaches, expected) << ToUtf8(dataset);
  }
}

/// A workspace whose configurable parameters ask for the system tables to be listed too.
class ListingSystemTables final : public Implements<sqlite::SqliteWorkspace> {
 public:
  // Answers 1 for EnumSystemTables in any letter case and fails for every other name, without
  // asking the base class.
  HRESULT get_ConfigurableParameter(TextView name, VARIANT* value) override {
    if (!EqualsNoCase(name, u"EnumSystemTables")) return E_FAIL;
    return Answer(value, Variant(int32_t{1}));
  }
};

TEST(PrivateNames, AreLeftOutUnlessTheSystemTablesAreAskedFor) {
  const TempWorkspace temp(SchemaForm::kPerKind);
  temp.CreateTable(u"Owners", {MakeOIDField(u"OBJECTID")});
  auto& workspace = static_cast<FdbWorkspace&>(*temp.Get());
  // Two private names in a row, one in other letter case, and one private only in its table part.
  const IStringArrayPtr names = MakeStringArray(std::vector<TextView>{
      u"KIV_ObjectClasses", u"kiv_featureclasses", u"Owners", u"someone.KIV_Domains", u"Parcels"});
  // The array is changed in place and read back below. Adjacent private names matter because
  // removing one moves the next into its position, where a loop that simply stepped forward would
  // skip it.
  ASSERT_OK(workspace.FilterMetaDataTables(names));
  std::vector<String> kept;
  ForEachIndex(ValueOf(names, &IStringArray::get_Count), [&](int32_t index) {
    BString name;
    names->get_Element(index, &name);
    kept.emplace_back(name);
  });
  EXPECT_EQ(kept, (std::vector<String>{u"Owners", u"Parcels"}));

  const auto tableNames = [](FdbWorkspace& source) {
    IEnumDatasetNamePtr listed;
    EXPECT_OK(source.get_DatabaseTableNames(VARIANT_FALSE, &listed));
    std::vector<String> found;
    ForEach(listed, [&](IDatasetName* name) { found.push_back(NameOf(name)); });
    return found;
  };
  EXPECT_EQ(tableNames(workspace), std::vector<String>{u"Owners"});
  // This second workspace opens the same database file and also asks with VARIANT_FALSE, so the
  // system tables can appear only because of its answer to the parameter. The path has to be set
  // before Connect, which takes no arguments.
  const auto listing = MakeObject<ListingSystemTables>();
  ASSERT_OK(listing->put_ConnectionProperties(
      MakePropertySet({{kDatabaseProperty, Variant(temp.Path())}})));
  ASSERT_OK(listing->put_PathName(temp.Path()));
  ASSERT_OK(listing->Connect());
  const std::vector<String> all = tableNames(*listing);
  EXPECT_NE(std::ranges::find(all, String(u"Owners")), all.end());
  EXPECT_NE(std::ranges::find(all, String(u"KIV_ObjectClasses")), all.end());
  // This connection was opened by hand and does not belong to temp, so it is closed here before
  // temp goes out of scope.
  listing->Disconnect();
}

// Crosses both storage forms with caches off and on, so each TEST_P of the fixture runs four
// times. The prefix is empty, and the tests are numbered /0 to /3 in this order; moving a line
// changes which number means which setting.
INSTANTIATE_TEST_SUITE_P(, NameLookups,
                         testing::Values(Setting{SchemaForm::kPerKind, false},
                                         Setting{SchemaForm::kPerKind, true},
                                         Setting{SchemaForm::kCatalog, false},
                                         Setting{SchemaForm::kCatalog, true}));

}  // namespace
}  // namespace morvath
