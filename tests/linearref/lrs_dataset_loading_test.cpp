// Loading systems that current workspaces keep as location-referencing datasets of a feature
// dataset. This library has no such datasets; a dataset extension double serves them.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

#include "morvath/core/geometry/geometry_makers.h"
#include "morvath/linearref/definition/lrs.h"
#include "morvath/model/class_ids/extensions.h"
#include "morvath/model/data_elements/data_element.h"
#include "morvath/model/datasets/feature_dataset.h"
#include "morvath/model/datasets/feature_dataset_extensions.h"
#include "morvath/model/datasets/location_referencing.h"
#include "morvath/model/networks/network_elements.h"
#include "morvath/model/workspace/dataset_extensions.h"
#include "morvath/platform/com/guid_text.h"
#include "morvath/platform/com/implements.h"
#include "support/dataset_extension_double.h"
#include "support/temp_workspace.h"

namespace morvath::VettorLocationReferencing {
namespace {

/// The data element of a location-referencing dataset, with its metadata.
class MetadataElement final : public Implements<IDataElement, ILocationReferencingMetadata> {
 public:
  MetadataElement(int32_t version, String xml) : version_(version), xml_(std::move(xml)) {}

  // These two answers are what a loader reads from the element. The version and the XML are set
  // independently, so a test can pair an old version with well-formed metadata.
  HRESULT get_MetadataVersion(int32_t* version) override { return Answer(version, version_); }
  HRESULT get_MetadataXml(BSTR* xml) override { return Answer(xml, xml_); }

  // The element is read for nothing but its metadata. A call to one of the members below gets
  // E_NOTIMPL, so code that starts to need another property has to have it added here.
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
  int32_t version_;
  String xml_;
};

// A location-referencing dataset reduced to its name, its type and the data element that carries
// the metadata. The interfaces are implemented on one object, so a caller can move between them
// with QueryInterface.
class LrsDataset final
    : public Implements<IDataset, ILocationReferencingSplitHandler, IDatasetDefinitionElement> {
 public:
  // The data element is made once here and kept, so repeated get_DataElement calls hand out the
  // same object. The dataset's name is held apart from the name inside the XML.
  LrsDataset(String name, int32_t version, String xml)
      : name_(std::move(name)), element_(MakeObject<MetadataElement>(version, std::move(xml))) {}

  HRESULT get_DataElement(IDataElement** element) override { return Answer(element, element_); }
  HRESULT get_Name(BSTR* name) override { return Answer(name, name_); }
  HRESULT get_Type(qeltDatasetType* type) override {
    return Answer(type, qeltDTLocationReferencing);
  }

  HRESULT get_IsSplitHandlingOpen(VARIANT_BOOL*) override { return E_NOTIMPL; }
  HRESULT OpenSplitHandling() override { return E_NOTIMPL; }
  HRESULT CloseSplitHandling() override { return E_NOTIMPL; }
  HRESULT HandleSplit(IGeometry*, IFeature*, ISet*) override { return E_NOTIMPL; }
  HRESULT get_FullName(IName**) override { return E_NOTIMPL; }
  HRESULT get_BrowseName(BSTR*) override { return E_NOTIMPL; }
  HRESULT put_BrowseName(TextView) override { return E_NOTIMPL; }
  HRESULT get_Category(BSTR*) override { return E_NOTIMPL; }
  HRESULT get_Subsets(IEnumDataset**) override { return E_NOTIMPL; }
  HRESULT get_Workspace(IWorkspace**) override { return E_NOTIMPL; }
  HRESULT get_PropertySet(IPropertySet**) override { return E_NOTIMPL; }
  HRESULT CanCopy(VARIANT_BOOL*) override { return E_NOTIMPL; }
  HRESULT Copy(TextView, IWorkspace*, IDataset**) override { return E_NOTIMPL; }
  HRESULT CanDelete(VARIANT_BOOL*) override { return E_NOTIMPL; }
  HRESULT Delete() override { return E_NOTIMPL; }
  HRESULT CanRename(VARIANT_BOOL*) override { return E_NOTIMPL; }
  HRESULT Rename(TextView) override { return E_NOTIMPL; }

 private:
  String name_;
  IDataElementPtr element_;
};

/// Lists its datasets; a null one stands for a step that fails.
class DatasetList final : public Implements<IEnumDataset> {
 public:
  explicit DatasetList(std::vector<IDatasetPtr> datasets) : datasets_(std::move(datasets)) {}

  // Past the end the out pointer is cleared and S_FALSE returned. At a null entry it is cleared
  // and E_FAIL returned, and next_ stays where it is, so calling again fails again instead of
  // skipping to the entry behind it. A null out pointer gives E_POINTER in both cases.
  HRESULT Next(IDataset** dataset) override {
    if (next_ >= datasets_.size()) return ClearOut(dataset) == S_OK ? S_FALSE : E_POINTER;
    if (!datasets_[next_]) return ClearOut(dataset) == S_OK ? E_FAIL : E_POINTER;
    return Answer(dataset, datasets_[next_++]);
  }
  HRESULT Reset() override {
    next_ = 0;
    return S_OK;
  }

 private:
  std::vector<IDatasetPtr> datasets_;
  size_t next_ = 0;
};

// An enumeration of exactly one dataset type: the first Next answers with it, and later calls
// return S_FALSE until Reset clears done_.
class LocationReferencingType final : public Implements<IEnumDatasetType> {
 public:
  HRESULT Next(qeltDatasetType* type) override {
    if (done_) return S_FALSE;
    done_ = true;
    return Answer(type, qeltDTLocationReferencing);
  }
  HRESULT Reset() override {
    done_ = false;
    return S_OK;
  }

 private:
  bool done_ = false;
};

/// For each feature dataset, by name, the location-referencing datasets that it holds.
using ServedDatasets = std::vector<std::pair<String, std::vector<IDatasetPtr>>>;

/// The location-referencing extension of one feature dataset: it serves the datasets listed for
/// that feature dataset's name, and none for another.
class LrsExtension final : public Implements<IFeatureDatasetExtension, IExtensionDatasetContainer> {
 public:
  // Keeps a reference, not a copy, so the list passed in has to outlive the extension. In these
  // tests it is the fixture's served_ member.
  explicit LrsExtension(const ServedDatasets& served) : served_(served) {}

  // Picks this feature dataset's entry by comparing names exactly. Without a match datasets_ stays
  // empty and the result is still S_OK; if two entries had the same name, the later one would win.
  // The choice is made here once, so the list must be filled before Init runs.
  HRESULT Init(IFeatureDataset* dataset) override {
    BString name;
    RETURN_IF_FAILED(dataset->get_Name(&name));
    for (const auto& [owner, datasets] : served_) {
      if (owner == name.View()) datasets_ = datasets;
    }
    return S_OK;
  }
  HRESULT get_DatasetTypes(IEnumDatasetType** types) override {
    return Answer(types, MakeObject<LocationReferencingType>());
  }
  // Another dataset type gets an empty enumeration, not an error. A new DatasetList is made per
  // call, so callers start at the first dataset and do not disturb each other's position.
  HRESULT get_Datasets(qeltDatasetType type, IEnumDataset** datasets) override {
    return Answer(datasets, MakeObject<DatasetList>(type == qeltDTLocationReferencing
                                                        ? datasets_
                                                        : std::vector<IDatasetPtr>()));
  }
  HRESULT CreateDataset(IDEDataset*, IDataset**) override { return E_NOTIMPL; }
  HRESULT get_DatasetByName(qeltDatasetType, TextView, IDataset**) override { return E_NOTIMPL; }
  HRESULT get_DatasetNames(qeltDatasetType, IEnumDatasetName**) override { return E_NOTIMPL; }

 private:
  const ServedDatasets& served_;
  std::vector<IDatasetPtr> datasets_;
};

// The smallest metadata that still has a network: one, with id 1. The name is inserted as it is,
// without XML escaping, so it must not contain an apostrophe, an ampersand or an angle bracket.
String MetadataXml(const GUID& id, TextView name) {
  return u"<LrsMetadata LrsId='" + GuidToText(id) + u"' Name='" + String(name) +
         u"'><Networks><Network NetworkId='1' Name='Main'/></Networks></LrsMetadata>";
}

class LrsDatasetLoading : public testing::Test {
 protected:
  /// Each feature dataset named here gets a location-referencing extension with those datasets.
  void Serve(ServedDatasets served) { served_ = std::move(served); }

  // A failed creation is recorded as a test failure, but the test goes on with whatever pointer
  // came back. Call Serve first, since the extension takes its datasets from served_ when it is
  // initialized.
  IFeatureDatasetPtr MakeFeatureDataset(TextView name) {
    IFeatureDatasetPtr dataset;
    EXPECT_EQ(
        workspace_.Features()->CreateFeatureDataset(name, MakeSpatialReference(4326), &dataset),
        S_OK);
    return dataset;
  }

  // The one-row form: it wraps the id and the name in a list of one pair and forwards to the
  // overload below.
  void MakeMetadataTable(const GUID& id, TextView name) { MakeMetadataTable({{id, String(name)}}); }

  // Creates the metadata table and fills it in the order given, which matters when two rows share
  // an id. It creates the table itself, so a test calls it once with all its rows.
  void MakeMetadataTable(const std::vector<std::pair<GUID, String>>& rows) {
    const ITablePtr table = workspace_.CreateTable(
        u"Lrs_Metadata",
        {MakeOIDField(u"OBJECTID"), MakeField(u"LrsId", qeltFieldTypeString),
         MakeField(u"Name", qeltFieldTypeString), MakeField(u"Description", qeltFieldTypeString),
         MakeField(u"Metadata", qeltFieldTypeBlob)});
    for (const auto& [id, name] : rows) {
      // The blob holds UTF-8 bytes, not the UTF-16 of String. The local string stays alive until
      // InsertRow has returned, which keeps the pointer into it valid throughout the call.
      const std::string xml = ToUtf8(MetadataXml(id, name));
      InsertRow(table, {{u"LrsId", GuidToText(id)},
                        {u"Name", name},
                        {u"Metadata", Variant::Bytes({reinterpret_cast<const uint8_t*>(xml.data()),
                                                      xml.size()})}});
    }
  }

  // Gives the dataset and the XML the same name and id. The version decides where the definition
  // comes from: the tests expect 3 and 4 to be read from the dataset itself, and 2 to be looked up
  // in the metadata table.
  static IDatasetPtr Lrs(TextView name, int32_t version, const GUID& id) {
    return IDatasetPtr(MakeObject<LrsDataset>(String(name), version, MetadataXml(id, name)));
  }

  // Declared before the registration and the workspace, and so destroyed after both. Extensions
  // refer to this vector, and the factory below reads it through the captured this pointer.
  ServedDatasets served_;
  const ClassRegistration registration_ = RegisterDatasetExtension(
      kLocationReferencingClass,
      std::make_shared<DatasetExtensionScript>(DatasetExtensionScript{
          .type = qeltDTLocationReferencing,
          .featureDatasetExtension = [this](IFeatureDatasetExtension** made) {
            return Answer(made, MakeObject<LrsExtension>(served_));
          }}));
  // Declared last, so the workspace goes away first, while the extension class is still registered
  // and the served datasets still exist.
  TempWorkspace workspace_{SchemaForm::kCatalog};
};

TEST_F(LrsDatasetLoading, ReadsTheSystemOfAFeatureDataset) {
  const GUID id = NewGuid();
  Serve({{u"Roads", {Lrs(u"Roads_LRS", 3, id)}}});
  const IFeatureDatasetPtr roads = MakeFeatureDataset(u"Roads");

  const VettorLrsList loaded = VettorLrs::LoadFromWorkspace(workspace_.Features(), roads);
  ASSERT_EQ(loaded.size(), 1u);
  // The id can come from the dataset's XML alone, as no metadata table exists yet at this point.
  EXPECT_EQ(loaded[0]->LrsId, id);
  EXPECT_EQ(loaded[0]->Name, u"Roads_LRS");
  ASSERT_EQ(loaded[0]->Networks.size(), 1u);
  EXPECT_FALSE(loaded[0]->WorkspaceConnectionString.empty());

  // Without a feature dataset every feature dataset is looked at; with the metadata table's rows
  // merged in, one of the same id is listed once.
  MakeMetadataTable(id, u"FromTable");
  const VettorLrsList all = VettorLrs::LoadFromWorkspace(workspace_.Features(), nullptr);
  ASSERT_EQ(all.size(), 1u);
  // The dataset's name, not FromTable, shows which of the two definitions with the same id was
  // kept.
  EXPECT_EQ(all[0]->Name, u"Roads_LRS");
}

// The dataset at version 2 has XML with an id of its own, different from the table row's. Getting
// the row's id back proves that the dataset's XML was passed over, while the name still comes from
// the dataset, with its owner part cut off.
TEST_F(LrsDatasetLoading, TakesAnOlderSystemFromTheMetadataTableUnderTheDatasetsName) {
  const GUID id = NewGuid();
  Serve({{u"Roads", {Lrs(u"owner.Roads_LRS", 2, NewGuid())}}});
  const IFeatureDatasetPtr roads = MakeFeatureDataset(u"Roads");
  MakeMetadataTable(id, u"FromTable");

  const VettorLrsList loaded = VettorLrs::LoadFromWorkspace(workspace_.Features(), roads);
  ASSERT_EQ(loaded.size(), 1u);
  EXPECT_EQ(loaded[0]->LrsId, id);
  EXPECT_EQ(loaded[0]->Name, u"Roads_LRS");  // the dataset's bare name
}

TEST_F(LrsDatasetLoading, ListsTheSystemsOfEveryFeatureDatasetAndTheTableAfterThem) {
  const GUID roads = NewGuid(), rails = NewGuid();
  // Two feature datasets with systems of one id give two definitions; a third without one makes
  // the metadata table be read too, whose row of a known id is dropped.
  Serve({{u"Roads", {Lrs(u"Roads_LRS", 3, roads)}},
         {u"Roads2", {Lrs(u"Roads2_LRS", 4, roads)}},
         {u"Plain", {}}});
  MakeFeatureDataset(u"Roads");
  MakeFeatureDataset(u"Plain");
  MakeFeatureDataset(u"Roads2");
  MakeMetadataTable({{roads, u"RoadsRow"}, {rails, u"RailsRow"}, {rails, u"RailsAgain"}});

  const VettorLrsList loaded = VettorLrs::LoadFromWorkspace(workspace_.Features(), nullptr);
  // Two definitions come from Roads and Roads2, although they share an id. Of the three rows,
  // RoadsRow is dropped for its known id, RailsRow is added and RailsAgain is dropped as a repeat,
  // which makes 2 + 1 = 3.
  ASSERT_EQ(loaded.size(), 3u);
  std::vector<String> names;
  for (const auto& lrs : loaded) names.push_back(lrs->Name);
  // The last element is left out of the sort, so the comparison still proves that the table's row
  // comes after the datasets. Roads2_LRS sorts before Roads_LRS because the character 2 is less
  // than the underscore.
  std::sort(names.begin(), names.end() - 1);  // the feature datasets come in the workspace's order
  EXPECT_EQ(names, (std::vector<String>{u"Roads2_LRS", u"Roads_LRS", u"RailsRow"}));
}

TEST_F(LrsDatasetLoading, ReportsAnEnumerationThatFailsRatherThanFindNoSystem) {
  Serve({{u"Roads", {nullptr}}});
  const IFeatureDatasetPtr roads = MakeFeatureDataset(u"Roads");
  // A readable row is put in the table on purpose: a loader that took the failure for an empty
  // list and fell back on the table would return a system and reach ADD_FAILURE.
  MakeMetadataTable(NewGuid(), u"FromTable");
  // Runs once with the feature dataset named and once with a null pointer, which makes the loader
  // go through the workspace's feature datasets. Both ways must pass on the enumeration's own
  // E_FAIL.
  for (const IFeatureDatasetPtr& dataset : {roads, IFeatureDatasetPtr()}) {
    try {
      VettorLrs::LoadFromWorkspace(workspace_.Features(), dataset);
      ADD_FAILURE() << "nothing thrown";
    } catch (HRESULT thrown) {
      EXPECT_EQ(thrown, E_FAIL);
    }
  }
}

TEST_F(LrsDatasetLoading, FindsNoSystemInAFeatureDatasetWithoutOne) {
  Serve({{u"Plain", {}}});
  const IFeatureDatasetPtr plain = MakeFeatureDataset(u"Plain");
  // Having no system is an ordinary result for loading and for FindLrsDataset, which give an empty
  // list and null. GetLrsDatasets instead reports E_INVALIDARG, the same code as for a null
  // feature dataset.
  EXPECT_TRUE(VettorLrs::LoadFromWorkspace(workspace_.Features(), plain).empty());
  EXPECT_EQ(VettorLrs::FindLrsDataset(plain), nullptr);
  IEnumDatasetPtr datasets;
  EXPECT_EQ(VettorLrs::GetLrsDatasets(plain, &datasets), E_INVALIDARG);
  EXPECT_EQ(VettorLrs::GetLrsDatasets(nullptr, &datasets), E_INVALIDARG);
}

}  // namespace
}  // namespace morvath::VettorLocationReferencing
