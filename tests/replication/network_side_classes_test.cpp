/*
 * Checks how the side classes of network datasets, such as signposts, signpost streets and turn
 * tables, are picked out of a list of name mappings. For a full model, the workspace extension
 * that serves networks is asked about each mapped class or table. For a simple model, the mapped
 * datasets are opened instead, and a registered test object or the definitions of the networks in
 * a feature dataset decide. NetworkExtension answers on the first path, while SideClassTest,
 * StreetsDataset, NetworkDatasetContainer and SideTables supply the second. Results are appended
 * to the caller's vector, so a test clears it before comparing a fresh run.
 */
#include "morvath/replication/generation/network_side_classes.h"

#include <set>

#include "morvath/core/enumerators/simple_enumerator.h"
#include "morvath/core/fields/field_makers.h"
#include "morvath/core/geometry/geometry_makers.h"
#include "morvath/core/values/getters.h"
#include "morvath/model/class_ids/collections.h"
#include "morvath/model/class_ids/extensions.h"
#include "morvath/model/class_ids/names.h"
#include "morvath/model/classes/feature_class.h"
#include "morvath/model/data_elements/data_element.h"
#include "morvath/model/datasets/feature_dataset_extensions.h"
#include "morvath/model/errors/datasets.h"
#include "morvath/model/naming/dataset_name.h"
#include "morvath/model/naming/name.h"
#include "morvath/model/networks/network_elements.h"
#include "morvath/model/values/collections.h"
#include "morvath/model/values/value_arrays.h"
#include "morvath/model/workspace/dataset.h"
#include "morvath/model/workspace/feature_workspace_impl.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/platform/com/implements.h"
#include "morvath/platform/com/out_params.h"
#include "support/errors.h"
#include "support/stub_dataset.h"
#include "support/temp_workspace.h"

namespace morvath {
namespace {

/// A workspace extension that may serve network datasets and tells side classes by their names.
class NetworkExtension final : public Implements<IWorkspaceDatasetExtension, IDatasetTypeExtension,
                                                 IDatasetExtensionReplication> {
 public:
  // With serves false the extension does not count as one for networks, whatever names it is
  // given. The names are those of mapping sources, compared exactly.
  NetworkExtension(bool serves, std::set<String> sideClasses)
      : serves_(serves), sideClasses_(std::move(sideClasses)) {}

  // Other dataset types get a successful no, not a failure.
  HRESULT get_ServesDatasetType(qeltDatasetType type, VARIANT_BOOL* serves) override {
    return Answer(serves, serves_ && type == qeltDTNetworkDataset);
  }
  HRESULT IsSideClass(INameMapping* mapping, IEnumNameMapping* all,
                      VARIANT_BOOL* isSideClass) override {
    // Counted before the early returns, so a question that ends in a failure counts too.
    ++asked;
    // The whole list of mappings has to come along with each single question.
    if (!all) return E_POINTER;
    const String name = NameOf(IDatasetNamePtr(ObjectOf(mapping, &INameMapping::get_SourceObject)));
    // No other path in this class gives E_ABORT, so a test that sees it knows that the failure
    // came from here.
    if (name == failsAt) return E_ABORT;
    return Answer(isSideClass, sideClasses_.contains(name));
  }

  // The remaining methods only complete the interfaces. E_NOTIMPL makes a call that the search has
  // no reason to make show up as a failure instead of a plausible answer.
  HRESULT get_SuppliesFeatureDatasetExtension(VARIANT_BOOL*) override { return E_NOTIMPL; }
  HRESULT CreateFeatureDatasetExtension(IFeatureDatasetExtension**) override { return E_NOTIMPL; }
  HRESULT CanDeleteFeatureDataset(IFeatureDataset*, BSTR*, VARIANT_BOOL*) override {
    return E_NOTIMPL;
  }
  HRESULT CanDeleteDatasetByID(qeltDatasetType, int32_t, BSTR*, VARIANT_BOOL*) override {
    return E_NOTIMPL;
  }
  HRESULT CanDeleteDataset(IName*, BSTR*, VARIANT_BOOL*) override { return E_NOTIMPL; }
  HRESULT CanRenameDataset(IName*, BSTR*, VARIANT_BOOL*) override { return E_NOTIMPL; }
  HRESULT CanAddSubtype(IFeatureClass*, VARIANT_BOOL*) override { return E_NOTIMPL; }
  HRESULT CanDeleteSubtype(IFeatureClass*, VARIANT_BOOL*) override { return E_NOTIMPL; }
  HRESULT OnTableOpened(ITable*) override { return E_NOTIMPL; }
  HRESULT OnDeleteFeatureDataset(IFeatureDataset*) override { return E_NOTIMPL; }
  HRESULT get_DatasetNamesIn(qeltDatasetType, IDatasetName*, IEnumDatasetName**) override {
    return E_NOTIMPL;
  }
  HRESULT get_HasDataset(TextView, VARIANT_BOOL*) override { return E_NOTIMPL; }
  HRESULT GetPrivateFeatureClassNames(IEnumDatasetName**, IEnumDatasetName**) override {
    return E_NOTIMPL;
  }
  HRESULT CreateDataElement(qeltDatasetType, IDataElement**) override { return E_NOTIMPL; }
  HRESULT FillDataElement(IDataset*, IDataElement*) override { return E_NOTIMPL; }
  HRESULT DeleteDataset(TextView, qeltDatasetType) override { return E_NOTIMPL; }
  HRESULT GetDatasetName(IDataElement*, IDatasetName**) override { return E_NOTIMPL; }

  int32_t asked = 0;
  String failsAt;

 private:
  bool serves_;
  std::set<String> sideClasses_;
};

/// Side classes as the network extension's test object tells them: those named "Signposts".
class SideClassTest final : public Implements<INetworkSideClassTest> {
 public:
  // Judges the opened feature class, not the mapping, so the question can be put only for a source
  // that opens.
  HRESULT IsSideClass(IFeatureClass* featureClass, VARIANT_BOOL* isSideClass) override {
    return Answer(isSideClass, NameOf(IDatasetPtr(featureClass)) == u"Signposts");
  }
};

/// The definition of a network dataset: the tables that it keeps beside its sources.
class SideTables final : public Implements<IDataElement, IDENetworkDatasetSideTables> {
 public:
  // The turns argument is the single table of get_TurnTableName, and more is the list behind
  // get_TurnTableNames. They are kept apart because a network can name turn tables in either place
  // and both have to be searched.
  SideTables(TextView signposts, TextView streets, TextView turns, std::vector<String> more)
      : signposts_(signposts), streets_(streets), turns_(turns), more_(std::move(more)) {}

  HRESULT get_SignpostsName(BSTR* name) override { return Answer(name, signposts_); }
  HRESULT get_SignpostStreetsName(BSTR* name) override { return Answer(name, streets_); }
  HRESULT get_TurnTableName(BSTR* name) override { return Answer(name, turns_); }
  // Builds a new array on each call, so a caller that changes the one it got does not affect the
  // next answer.
  HRESULT get_TurnTableNames(IStringArray** names) override {
    const auto list = CreateObject<IStringArray>(kStringArrayClass);
    for (const String& name : more_) list->Add(name);
    return Answer(names, list);
  }

  HRESULT get_Type(BSTR*) override { return E_NOTIMPL; }
  HRESULT get_Name(BSTR*) override { return E_NOTIMPL; }
  HRESULT put_Name(TextView) override { return E_NOTIMPL; }
  HRESULT get_CatalogPath(BSTR*) override { return E_NOTIMPL; }
  HRESULT put_CatalogPath(TextView) override { return E_NOTIMPL; }
  HRESULT get_ChildrenExpanded(VARIANT_BOOL*) override { return E_NOTIMPL; }
  HRESULT put_ChildrenExpanded(VARIANT_BOOL) override { return E_NOTIMPL; }
  HRESULT get_Children(IArray**) override { return E_NOTIMPL; }
  HRESULT putref_Children(IArray*) override { return E_NOTIMPL; }
  HRESULT get_Metadata(IPropertySet**) override { return E_NOTIMPL; }
  HRESULT putref_Metadata(IPropertySet*) override { return E_NOTIMPL; }

 private:
  String signposts_, streets_, turns_;
  std::vector<String> more_;
};

// A network dataset cut down to its definition. The rest of IDataset is left to RefusesDataset, so
// the data element is the one way to the names of the side tables.
class NetworkDataset final
    : public RefusesDataset<Implements<IDataset, IDatasetDefinitionElement>> {
 public:
  explicit NetworkDataset(IDataElement* definition) : definition_(definition) {}
  HRESULT get_DataElement(IDataElement** element) override { return Answer(element, definition_); }

 private:
  IDataElementPtr definition_;
};

/// The extension of a feature dataset that holds its network datasets, or that holds none when
/// `networks` is absent.
class NetworkDatasets final : public Implements<IFeatureDatasetExtension> {
 public:
  // This class lacks IExtensionDatasetContainer, so asking it for that interface finds nothing.
  // That is the case that ends in E_FAIL.
  HRESULT Init(IFeatureDataset*) override { return S_OK; }
};

// The extension that does hold networks. They are reached through its second interface,
// IExtensionDatasetContainer, and not through IFeatureDatasetExtension.
class NetworkDatasetContainer final
    : public Implements<IFeatureDatasetExtension, IExtensionDatasetContainer> {
 public:
  explicit NetworkDatasetContainer(std::vector<IDatasetPtr> networks)
      : networks_(std::move(networks)) {}

  // A type other than network datasets gets an empty enumerator and success, so a caller can walk
  // the answer without a special case.
  HRESULT get_Datasets(qeltDatasetType type, IEnumDataset** datasets) override {
    return Answer(datasets,
                  MakeObject<SimpleEnumerator2<IEnumDataset, IDataset>>(
                      type == qeltDTNetworkDataset ? networks_ : std::vector<IDatasetPtr>{}));
  }

  HRESULT Init(IFeatureDataset*) override { return S_OK; }
  HRESULT CreateDataset(IDEDataset*, IDataset**) override { return E_NOTIMPL; }
  HRESULT get_DatasetByName(qeltDatasetType, TextView, IDataset**) override { return E_NOTIMPL; }
  HRESULT get_DatasetNames(qeltDatasetType, IEnumDatasetName**) override { return E_NOTIMPL; }
  HRESULT get_DatasetTypes(IEnumDatasetType**) override { return E_NOTIMPL; }

 private:
  std::vector<IDatasetPtr> networks_;
};

/// A feature dataset that finds its extension of network datasets, or fails to find one.
class StreetsDataset final : public Implements<IFeatureDatasetExtensionContainer> {
 public:
  // A wrong type and an unset extension give the same error, which the search has to hand on
  // unchanged.
  HRESULT FindExtension(qeltDatasetType type, IFeatureDatasetExtension** found) override {
    if (type != qeltDTNetworkDataset || !extension) return kErrorDatasetExtensionNotFound;
    return Answer(found, extension);
  }
  HRESULT get_ExtensionCount(int32_t* count) override { return Answer(count, 0); }
  HRESULT get_Extension(int32_t, IFeatureDatasetExtension**) override { return E_NOTIMPL; }

  // Read at each call, so a test can switch between a container, a bare extension and none without
  // building its mappings again.
  IFeatureDatasetExtensionPtr extension;
};

// Opens a dataset that it was given. A StreetsDataset lives in no workspace, so an ordinary
// dataset name would have nothing to open. This is no IDatasetName, so the source has no dataset
// name to read.
class StreetsName final : public Implements<IName> {
 public:
  explicit StreetsName(IUnknown* dataset) : dataset_(dataset) {}
  HRESULT get_NameString(BSTR*) override { return E_NOTIMPL; }
  HRESULT put_NameString(TextView) override { return E_NOTIMPL; }
  HRESULT Open(IUnknown** object) override { return Answer(object, dataset_); }

 private:
  IUnknownPtr dataset_;
};

// The name is made from its class and its text alone, with no workspace set. It can be read but
// not opened, and the tests of a simple model use that for sources that must be passed over.
INameMappingPtr Map(IEnumNameMapping* list, const GUID& nameClass, TextView source) {
  const auto mapping = CreateObject<INameMapping>(kNameMappingClass);
  const auto name = CreateObject<IDatasetName>(nameClass);
  name->put_Name(source);
  mapping->putref_SourceObject(name);
  mapping->put_TargetName(source);
  EXPECT_OK(IEnumNameEditPtr(list)->Add(mapping));
  return mapping;
}

// Keeps the order in which the mappings were found, and any repeats, so one comparison checks
// both.
std::vector<String> NamesOf(const std::vector<INameMappingPtr>& mappings) {
  std::vector<String> names;
  for (const INameMappingPtr& mapping : mappings)
    names.push_back(NameOf(IDatasetNamePtr(ObjectOf(mapping, &INameMapping::get_SourceObject))));
  return names;
}

TEST(NetworkSideClasses, ListTheExtensionsOfAWorkspace) {
  TempWorkspace workspace;
  std::vector<IWorkspaceDatasetExtensionPtr> extensions;
  ASSERT_OK(KIVReplicationUtil::GetWorkspaceExtensions(workspace, extensions));
  ISetPtr set;
  // The workspace's own set is the measure: the two counts must agree, however many extensions it
  // has.
  ASSERT_OK(workspace.As<IFeatureWorkspaceImpl>()->get_WorkspaceDatasetExtensions(&set));
  EXPECT_EQ(static_cast<int32_t>(extensions.size()), ValueOf(set, &ISet::get_Count));
  // No workspace is not treated as an error: the answer is S_FALSE, which is still a success code.
  EXPECT_EQ(KIVReplicationUtil::GetWorkspaceExtensions(nullptr, extensions), S_FALSE);
}

TEST(NetworkSideClasses, TheLastExtensionThatServesNetworksTellsTheSideClasses) {
  // A feature dataset with three classes, and a table on its own.
  const auto mappings = CreateObject<IEnumNameMapping>(kNameMappingsClass);
  const auto members = CreateObject<IEnumNameMapping>(kNameMappingsClass);
  Map(mappings, kFeatureDatasetNameClass, u"Streets")->putref_Children(members);
  for (const char16_t* name : {u"Roads", u"Signposts", u"Turns"})
    Map(members, kFeatureClassNameClass, name);
  Map(mappings, kTableNameClass, u"SignpostStreets");

  // Each extension claims different names, so the result tells which one was asked. Both earlier
  // and later serve networks, and the later one must win. The null between them has to be skipped,
  // and other stands last without serving networks, so its place must not count.
  const auto earlier = MakeObject<NetworkExtension>(true, std::set<String>{u"Roads"});
  const auto later =
      MakeObject<NetworkExtension>(true, std::set<String>{u"Signposts", u"SignpostStreets"});
  const auto other = MakeObject<NetworkExtension>(false, std::set<String>{u"Turns"});
  const std::vector<IWorkspaceDatasetExtensionPtr> extensions = {
      IWorkspaceDatasetExtensionPtr(earlier), nullptr, IWorkspaceDatasetExtensionPtr(later),
      IWorkspaceDatasetExtensionPtr(other)};
  std::vector<INameMappingPtr> found;
  ASSERT_OK(KIVReplicationUtil::GetSignPostStreetAndTurnClasses(found, mappings, extensions,
                                                                qeltModelTypeFullVornast));
  // In the order of the mappings: the member of the feature dataset first, then the table that
  // follows it.
  EXPECT_EQ(NamesOf(found), (std::vector<String>{u"Signposts", u"SignpostStreets"}));
  // Roads, Signposts, Turns and SignpostStreets make 4. The feature dataset Streets is walked for
  // its members but not asked about itself.
  EXPECT_EQ(later->asked, 4);
  EXPECT_EQ(earlier->asked, 0);

  // A failing question ends the search; what was found stays.
  found.clear();
  // The questions go Roads, Signposts, Turns. Signposts is already in the result when Turns fails,
  // and SignpostStreets is not reached.
  later->failsAt = u"Turns";
  EXPECT_EQ(KIVReplicationUtil::GetSignPostStreetAndTurnClasses(found, mappings, extensions,
                                                                qeltModelTypeFullVornast),
            E_ABORT);
  EXPECT_EQ(NamesOf(found), std::vector<String>{u"Signposts"});

  // No extension that serves networks, or one that can't tell side classes.
  EXPECT_EQ(KIVReplicationUtil::GetSignPostStreetAndTurnClasses(
                found, mappings, {IWorkspaceDatasetExtensionPtr(other)}, qeltModelTypeSimple),
            S_FALSE);
  EXPECT_EQ(
      KIVReplicationUtil::GetSignPostStreetAndTurnClasses(found, mappings, {}, qeltModelTypeSimple),
      S_FALSE);

  // A feature dataset without members leaves nothing to ask.
  const auto empty = CreateObject<IEnumNameMapping>(kNameMappingsClass);
  // The child list is there but has no entries. The outcome is S_OK with nothing found, which
  // differs from the S_FALSE above: here an extension does serve networks. No test object is
  // registered at this point, and the call succeeds all the same.
  Map(empty, kFeatureDatasetNameClass, u"Streets")
      ->putref_Children(CreateObject<IEnumNameMapping>(kNameMappingsClass));
  found.clear();
  EXPECT_EQ(KIVReplicationUtil::GetSignPostStreetAndTurnClasses(found, empty, extensions,
                                                                qeltModelTypeSimple),
            S_OK);
  EXPECT_TRUE(found.empty());
}

TEST(NetworkSideClasses, ASimpleModelAsksTheTestObjectOfEachMappedFeatureClass) {
  TempWorkspace workspace;
  const auto mappings = CreateObject<IEnumNameMapping>(kNameMappingsClass);
  for (const char16_t* name : {u"Roads", u"Signposts"}) {
    IFeatureClassPtr made;
    // Real feature classes are needed, because a simple model opens each source before it asks
    // about it.
    ASSERT_OK(workspace.Features()->CreateFeatureClass(
        name,
        MakeFields({MakeOIDField(u"OBJECTID"),
                    MakeGeometryField(u"SHAPE", qeltGeometryPolyline, MakeSpatialReference(4326))}),
        nullptr, nullptr, qeltFTSimple, u"SHAPE", u"", &made));
    const auto mapping = CreateObject<INameMapping>(kNameMappingClass);
    // The full name of a class that exists can open it again, unlike the bare names that Map
    // makes.
    mapping->putref_SourceObject(ObjectOf(IDatasetPtr(made), &IDataset::get_FullName));
    ASSERT_OK(IEnumNameEditPtr(mappings)->Add(mapping));
  }
  Map(mappings, kTableNameClass, u"Nowhere");  // does not open: passed over
  // The extension claims no side classes of its own. It only shows that networks are served, so
  // what is found below must come from SideClassTest.
  const std::vector<IWorkspaceDatasetExtensionPtr> extensions = {
      IWorkspaceDatasetExtensionPtr(MakeObject<NetworkExtension>(true, std::set<String>{}))};

  // Without the network extension's test object the search can't go on.
  std::vector<INameMappingPtr> found;
  EXPECT_FALSE(Succeeded(KIVReplicationUtil::GetSignPostStreetAndTurnClasses(
      found, mappings, extensions, qeltModelTypeSimple)));

  // Registered after the call above, which has to run without it.
  const ClassRegistration registered = RegisterClass<SideClassTest>(kNetworkSideClassTestClass);
  found.clear();
  ASSERT_OK(KIVReplicationUtil::GetSignPostStreetAndTurnClasses(found, mappings, extensions,
                                                                qeltModelTypeSimple));
  // Roads opens and is refused, Signposts opens and is accepted, and Nowhere is skipped without
  // ending the search.
  EXPECT_EQ(NamesOf(found), std::vector<String>{u"Signposts"});
}

TEST(NetworkSideClasses, ASimpleModelTakesTheSideTablesOfTheNetworksOfEachMappedFeatureDataset) {
  const ClassRegistration registered = RegisterClass<SideClassTest>(kNetworkSideClassTestClass);
  const auto streets = MakeObject<StreetsDataset>();
  const auto mappings = CreateObject<IEnumNameMapping>(kNameMappingsClass);
  const auto members = CreateObject<IEnumNameMapping>(kNameMappingsClass);
  const auto parent = CreateObject<INameMapping>(kNameMappingClass);
  // Of all the sources in this test only this one opens, so the side tables can be found only
  // through the networks of the feature dataset.
  parent->putref_SourceObject(INamePtr(MakeObject<StreetsName>(IUnknownPtr(streets))));
  parent->putref_Children(members);
  ASSERT_OK(IEnumNameEditPtr(mappings)->Add(parent));
  Map(members, kFeatureClassNameClass, u"Junctions");  // opens nowhere: passed over
  Map(members, kFeatureClassNameClass, u"Restrictions");
  // These tables are mapped beside the feature dataset, not under it. Three of them are still
  // found, so the names from a network's definition are looked up in the whole list and not just
  // among the members.
  for (const char16_t* name : {u"SignpostStreets", u"Turns", u"MoreTurns", u"Extra"})
    Map(mappings, kTableNameClass, name);

  // The second network has no signposts, so its streets table does not count; it shares a turn
  // table with the first, which is found twice. Names that are unmapped, or mapped as no table,
  // add nothing.
  const auto network = [](IDataElement* definition) {
    return IDatasetPtr(MakeObject<NetworkDataset>(definition));
  };
  // The definition says "moreturns" where the mapping says "MoreTurns", so the lookup must ignore
  // case.
  streets->extension =
      IFeatureDatasetExtensionPtr(MakeObject<NetworkDatasetContainer>(std::vector<IDatasetPtr>{
          network(MakeObject<SideTables>(u"Signposts", u"SignpostStreets", u"Turns",
                                         std::vector<String>{u"moreturns", u"Unmapped"})),
          network(MakeObject<SideTables>(u"", u"Extra", u"Turns",
                                         std::vector<String>{u"Restrictions", u""}))}));
  const std::vector<IWorkspaceDatasetExtensionPtr> extensions = {
      IWorkspaceDatasetExtensionPtr(MakeObject<NetworkExtension>(true, std::set<String>{}))};
  std::vector<INameMappingPtr> found;
  ASSERT_OK(KIVReplicationUtil::GetSignPostStreetAndTurnClasses(found, mappings, extensions,
                                                                qeltModelTypeSimple));
  // The first network gives SignpostStreets, Turns and MoreTurns, the second only Turns, which
  // makes four entries with Turns in twice. Within a network the streets table comes before the
  // turn tables. Names are spelled as in the mappings, since the mappings themselves are returned.
  EXPECT_EQ(NamesOf(found),
            (std::vector<String>{u"SignpostStreets", u"Turns", u"MoreTurns", u"Turns"}));

  // A network extension without a container of datasets, and a feature dataset without one.
  streets->extension = IFeatureDatasetExtensionPtr(MakeObject<NetworkDatasets>());
  EXPECT_EQ(KIVReplicationUtil::GetSignPostStreetAndTurnClasses(found, mappings, extensions,
                                                                qeltModelTypeSimple),
            E_FAIL);
  // With no extension set, FindExtension fails, and its own code must reach the caller rather than
  // a general E_FAIL.
  streets->extension = nullptr;
  EXPECT_EQ(KIVReplicationUtil::GetSignPostStreetAndTurnClasses(found, mappings, extensions,
                                                                qeltModelTypeSimple),
            kErrorDatasetExtensionNotFound);
  EXPECT_EQ(found.size(), 4u);  // appended to, never cleared
}

}  // namespace
}  // namespace morvath
