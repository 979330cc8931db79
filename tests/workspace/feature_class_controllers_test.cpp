/*
 * Checks which network datasets the feature class list ties to each class of a feature dataset.
 * The fixture fills the catalog tables and registers a scripted extension whose callback,
 * NetworksIn, turns the shared `networks` map into dataset names, each carrying a definition with
 * its sources. ControllersByClass builds the list for Hydro and reads the ties back as class name
 * to network names, the reverse of the map's direction. A failing `refusal` replaces the
 * callback's answer. SetUp resets both globals, so a test sets them before it builds the list.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "morvath/core/enumerators/simple_enumerator.h"
#include "morvath/core/values/for_each.h"
#include "morvath/core/values/getters.h"
#include "morvath/core/values/lists.h"
#include "morvath/model/class_ids/extensions.h"
#include "morvath/model/class_ids/names.h"
#include "morvath/model/data_elements/data_element.h"
#include "morvath/model/errors/networks.h"
#include "morvath/model/naming/dataset_name.h"
#include "morvath/model/naming/name.h"
#include "morvath/model/naming/workspace_name.h"
#include "morvath/model/networks/network_elements.h"
#include "morvath/model/workspace/dataset.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/workspace/names/feature_class_enum.h"
#include "support/dataset_extension_double.h"
#include "support/errors.h"
#include "support/temp_workspace.h"

namespace morvath {
namespace {

// Answers the class id as its own id too, so source ids are distinct only while a network names a
// class once.
class Source final : public Implements<INetworkSource> {
 public:
  explicit Source(int32_t classId) : classId_(classId) {}
  HRESULT get_ID(int32_t* id) override { return Answer(id, classId_); }
  HRESULT get_Name(BSTR* name) override { return ClearOut(name); }
  HRESULT get_ObjectClassID(int32_t* id) override { return Answer(id, classId_); }
  HRESULT put_Name(TextView) override { return E_NOTIMPL; }
  HRESULT get_SourceType(int32_t* type) override { return Answer(type, 1); }

 private:
  int32_t classId_;
};

/// The definition of a network dataset, which knows only its sources.
class NetworkDefinition final : public Implements<IDataElement, IDENetworkDataset> {
 public:
  explicit NetworkDefinition(const std::vector<int32_t>& classIds) : sources_(MakeArray()) {
    // One source per id, in the given order and with no check that the class exists: {3, 1, 99}
    // gives three sources.
    for (const int32_t id : classIds) sources_->Add(MakeObject<Source>(id));
  }

  HRESULT get_Type(BSTR* type) override { return ClearOut(type); }
  HRESULT get_Name(BSTR* name) override { return ClearOut(name); }
  HRESULT put_Name(TextView) override { return E_NOTIMPL; }
  HRESULT get_CatalogPath(BSTR* path) override { return ClearOut(path); }
  HRESULT put_CatalogPath(TextView) override { return E_NOTIMPL; }
  HRESULT get_ChildrenExpanded(VARIANT_BOOL* expanded) override { return ClearOut(expanded); }
  HRESULT put_ChildrenExpanded(VARIANT_BOOL) override { return E_NOTIMPL; }
  HRESULT get_Children(IArray** children) override { return ClearOut(children); }
  HRESULT putref_Children(IArray*) override { return E_NOTIMPL; }
  HRESULT get_Metadata(IPropertySet** metadata) override { return ClearOut(metadata); }
  HRESULT putref_Metadata(IPropertySet*) override { return E_NOTIMPL; }

  HRESULT get_Attributes(IArray** attributes) override { return ClearOut(attributes); }
  HRESULT get_SupportsTurns(VARIANT_BOOL* value) override { return ClearOut(value); }
  HRESULT get_ElevationModel(int32_t* model) override { return ClearOut(model); }
  HRESULT get_TrafficData(IUnknown** data) override { return ClearOut(data); }
  HRESULT get_Sources(IArray** sources) override { return Answer(sources, sources_); }
  HRESULT putref_Sources(IArray*) override { return E_NOTIMPL; }

 private:
  IArrayPtr sources_;
};

/// The network datasets of the test's feature dataset, by name, with the ids of their sources;
/// or, when `refusal` is set, the extension's answer instead.
std::map<std::u16string, std::vector<int32_t>> networks;
HRESULT refusal = S_OK;

HRESULT NetworksIn(qeltDatasetType type, IDatasetName* featureDataset, IEnumDatasetName** names) {
  if (FAILED(refusal)) return refusal;
  // For another dataset type or feature dataset the callback succeeds and leaves `names`
  // unwritten, unlike the empty enumerator it returns for Hydro when `networks` is empty.
  if (type != qeltDTNetworkDataset || NameOf(featureDataset) != u"Hydro") return S_OK;
  std::vector<IDatasetNamePtr> found;
  // The map iterates by key, so Streets comes before Walks however a test writes them.
  for (const auto& [name, classIds] : networks) {
    const auto made = CreateObject<IDatasetName>(kNetworkDatasetNameClass);
    made->put_Name(name);
    // The definition travels on the name object itself, so the source ids can be read from the
    // name without opening a dataset.
    IDatasetNameDefinitionPtr(made)->putref_DataElement(
        IDataElementPtr(MakeObject<NetworkDefinition>(classIds)));
    found.push_back(made);
  }
  return Answer(names, MakeObject<SimpleEnumerator2<IEnumDatasetName, IDatasetName>>(found));
}

/// Hydro holds Rivers (3) and Banks (4); Roads (1) lies at the top. Network datasets are present.
class FeatureClassControllers : public testing::Test {
 protected:
  void SetUp() override {
    networks.clear();
    refusal = S_OK;
    // The ids link the rows: Rivers and Banks carry DatasetID 7, the ID of Hydro, and
    // KIV_FeatureClasses repeats the class ids 1, 3 and 4. Walks has no row here and is still
    // expected by a test, because the names come from NetworksIn.
    temp_.PlainSql(
        "INSERT INTO KIV_FeatureDataset (ID, Name, SRID) VALUES (7, 'Hydro', 1);"
        "INSERT INTO KIV_ObjectClasses (ID, Name, CLSID, DatasetID) VALUES "
        "(1, 'Roads', '{52353152-891A-11D0-BEC6-00805F7C4268}', NULL),"
        "(3, 'Rivers', '{52353152-891A-11D0-BEC6-00805F7C4268}', 7),"
        "(4, 'Banks', '{52353152-891A-11D0-BEC6-00805F7C4268}', 7);"
        "INSERT INTO KIV_FeatureClasses (ObjectClassID, FeatureType, GeometryType, ShapeField) "
        "VALUES (1, 1, 3, 'Shape'), (3, 1, 3, 'Shape'), (4, 1, 4, 'Shape');"
        "INSERT INTO KIV_ExtensionDatasets (DatasetType, Name, DatasetID) "
        "VALUES (19, 'Streets', 9);");
  }

  /// The names of the network datasets of each class, in the order the list hands them out.
  std::map<std::u16string, std::vector<std::u16string>> ControllersByClass() const {
    const auto hydro = CreateObject<IDatasetName>(kFeatureDatasetNameClass);
    hydro->put_Name(u"Hydro");
    // The list is given only a name object, so the name has to lead to the temporary workspace
    // whose tables were filled above.
    hydro->putref_WorkspaceName(
        IWorkspaceNamePtr(ObjectOf(IDatasetPtr(temp_.Get()), &IDataset::get_FullName)));
    const auto list = MakeObject<FdbFeatureClassEnum>(hydro, u"Feature Class", true);
    EXPECT_OK(list->Status());
    std::map<std::u16string, std::vector<std::u16string>> found;
    ForEach(IEnumDatasetNamePtr(list.Get()), [&](IDatasetName* name) {
      IEnumDatasetNamePtr controllers;
      EXPECT_OK(IDatasetNameControllersPtr(name)->get_ControllerNames(qeltDTNetworkDataset,
                                                                      &controllers));
      // Indexing creates the entry before any controller is read, so a class without networks
      // still appears, with an empty list. The expectation for refused names depends on this.
      auto& names = found[NameOf(name)];
      ForEach(controllers, [&](IDatasetName* each) { names.push_back(NameOf(each)); });
    });
    return found;
  }

  // Declared before `temp_` because members are built in declaration order: the extension is
  // registered before the workspace exists, and this member is destroyed after it.
  const ClassRegistration extension_ =
      RegisterDatasetExtension(kNetworkDatasetExtensionClass,
                               std::make_shared<DatasetExtensionScript>(DatasetExtensionScript{
                                   .type = qeltDTNetworkDataset, .namesIn = NetworksIn}));
  const TempWorkspace temp_{SchemaForm::kPerKind};
};

using ByClass = std::map<std::u16string, std::vector<std::u16string>>;

TEST_F(FeatureClassControllers, TieEachClassToTheNetworkDatasetsThatUseIt) {
  // Roads is no member of Hydro, and 99 is no class at all.
  networks = {{u"Streets", {3, 1, 99}}, {u"Walks", {3, 4}}};
  // Rivers (3) is in both source lists and Banks (4) only in that of Walks. Map equality also
  // requires that Roads has no entry, not merely an empty one.
  EXPECT_EQ(ControllersByClass(),
            (ByClass{{u"Rivers", {u"Streets", u"Walks"}}, {u"Banks", {u"Walks"}}}));
}

TEST_F(FeatureClassControllers, AnExtensionWithoutNetworksHereCountsAsNone) {
  networks = {{u"Streets", {3}}};
  // `networks` is deliberately not empty, so the empty lists below can only result from the
  // refusal. ControllersByClass also expects the list's status to stay good.
  refusal = kErrorNetworkDatasetNamesUnavailable;
  EXPECT_EQ(ControllersByClass(), (ByClass{{u"Rivers", {}}, {u"Banks", {}}}));

  // Any other failure is the list's.
  refusal = E_ACCESSDENIED;
  // Built by hand because ControllersByClass would report the failing status as a test failure.
  const auto hydro = CreateObject<IDatasetName>(kFeatureDatasetNameClass);
  hydro->put_Name(u"Hydro");
  hydro->putref_WorkspaceName(
      IWorkspaceNamePtr(ObjectOf(IDatasetPtr(temp_.Get()), &IDataset::get_FullName)));
  EXPECT_EQ(MakeObject<FdbFeatureClassEnum>(hydro, u"Feature Class", true)->Status(),
            E_ACCESSDENIED);
}

}  // namespace
}  // namespace morvath
