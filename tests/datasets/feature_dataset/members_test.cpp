/*
 * Tests how a feature dataset takes its members from a record, gives a record back and hands out
 * its geometric networks. The fixture opens the dataset by a record that lists classes, networks
 * and a topology, and registers NetworkDouble as the network class, so that networks can be
 * created without storage. Opening by a record fills the lists alone; the objects are made later,
 * when a test asks for them. A second kind of record, whose definition cannot be read, shows that
 * a failed opening leaves the list of classes empty.
 */
#include "datasets/feature_dataset/dataset_double.h"
#include "morvath/core/values/getters.h"
#include "morvath/model/class_ids/datasets.h"
#include "morvath/model/class_ids/workspaces.h"
#include "morvath/model/data_elements/data_element.h"
#include "morvath/model/errors/catalog.h"
#include "morvath/platform/com/class_registry.h"
#include "support/errors.h"
#include "support/mock_workspace.h"

namespace morvath {
namespace {

/// A network that remembers how it was initialised.
class NetworkDouble
    : public Implements<IGeometricNetwork, IGeometricNetworkInit, IGeometricNetworkImpl> {
 public:
  HRESULT get_Network(INetwork**) override { return E_NOTIMPL; }
  HRESULT Init(IFeatureDataset*, int32_t networkId, const GUID&, TextView networkName,
               IDELogicalNetwork*, VARIANT_BOOL, TextView, int32_t, VARIANT_BOOL) override {
    id = networkId;
    name = networkName;
    return S_OK;
  }
  // Derived from the ID, so the value tells which network it came from: ID 3 gives 1.5 and ID 5
  // gives 2.5.
  HRESULT get_DensifyTolerance(double* tolerance) override { return Answer(tolerance, id * 0.5); }
  HRESULT ConnectClass(IFeatureClass*) override { return S_OK; }
  HRESULT SpatialReferenceChanged(ISpatialReference*) override { return S_OK; }

  int32_t id = -1;
  String name;
};

// The IDs all differ, across the kinds as well as within them, so an ID read from the wrong list
// or position shows up in a comparison.
ComPtr<IFeatureDatasetRecordEdit> MakeRecord() {
  IFeatureDatasetRecordEditPtr record;
  Must(CreateObject(kFeatureDatasetRecordClass, &record));
  record->put_ID(4);
  record->put_Name(u"Water");
  record->SetSpatialReference(9, nullptr);
  record->AddClass(11, u"Roads");
  record->AddClass(12, u"Rivers");
  record->AddGeometricNetwork(3, u"Mains", {});
  record->AddGeometricNetwork(5, u"Sewers", {});
  TopologyProperties topology;
  topology.topologyId = 2;
  topology.clusterTolerance = 0.25;
  record->AddTopology(u"Rules", topology);
  return record;
}

class DatasetMembersTest : public testing::Test {
 protected:
  DatasetMembersTest() {
    // Set before the record is opened, so the dataset already has its workspace while it reads the
    // record.
    dataset->Identity().workspace = workspace;
    EXPECT_OK(dataset->OpenByRecord(IFeatureDatasetRecordPtr(MakeRecord())));
  }

  ComPtr<testing::NiceMock<MockWorkspace>> workspace =
      MakeObject<testing::NiceMock<MockWorkspace>>();
  ComPtr<DatasetDouble> dataset = MakeObject<DatasetDouble>();
  // Makes a new NetworkDouble for each network created while the fixture lives. Being a field, it
  // is in place before the constructor's body opens the record.
  ClassRegistration networks{kGeometricNetworkClass, [](IUnknown*, const GUID& iid, void** made) {
                               return MakeObject<NetworkDouble>()->QueryInterface(iid, made);
                             }};
};

TEST_F(DatasetMembersTest, ARecordOpensTheDatasetAndComesBackTheSame) {
  EXPECT_EQ(dataset->Identity().name, u"Water");
  EXPECT_EQ(dataset->Identity().srid, 9);
  // Counts the calls to CreateClassByName: listing Roads and Rivers must not open them.
  EXPECT_EQ(dataset->opened, 0);

  IFeatureDatasetRecordPtr record;
  ASSERT_OK(dataset->get_FeatureDatasetRecord(&record));
  int32_t count = 0, id = 0;
  BString name;
  ASSERT_OK(record->get_ClassCount(&count));
  ASSERT_EQ(count, 2);
  // Positions start at 0, so 1 is the second class added, Rivers with the ID 12.
  ASSERT_OK(record->GetClass(1, &id, &name));
  EXPECT_EQ(id, 12);
  EXPECT_EQ(name, u"Rivers");
  ASSERT_OK(record->get_GeometricNetworkCount(&count));
  ASSERT_EQ(count, 2);
  GUID catalogId = {};
  ASSERT_OK(record->GetGeometricNetwork(0, &id, &name, &catalogId));
  EXPECT_EQ(name, u"Mains");
  TopologyProperties topology;
  ASSERT_OK(record->GetTopology(0, &name, &topology));
  EXPECT_EQ(topology.clusterTolerance, 0.25);

  IObjectClassRecordPtr classRecord;
  EXPECT_EQ(dataset->FindObjectClassRecord(u"Roads", &classRecord), S_FALSE)
      << "a class that is not open has no record to give";
}

TEST_F(DatasetMembersTest, CountsTheNetworksItCanHandOut) {
  int32_t count = 0;
  ASSERT_OK(dataset->get_GeometricNetworkCount(&count));
  EXPECT_EQ(count, 2) << "networks listed and not yet opened count too";
  // Starts at -1, so the 0 expected next has to be written by the dataset. No network is open at
  // that point, and the call succeeds without opening one for its tolerance.
  double tolerance = -1;
  ASSERT_OK(dataset->get_DensifyTolerance(VARIANT_TRUE, &tolerance));
  EXPECT_EQ(tolerance, 0.0);

  for (int32_t position = 0; position < count; ++position) {
    IGeometricNetworkPtr network;
    ASSERT_OK(dataset->get_GeometricNetwork(position, &network));
    // Init has stored the name it was given, so this shows that the network at a position was
    // initialised with the name listed there.
    EXPECT_EQ(ImplementationOf<NetworkDouble>(network)->name,
              dataset->Members().networkNames[position]);
  }
  IGeometricNetworkPtr past;
  // The two networks hold positions 0 and 1, which makes 2 the first one out of range.
  EXPECT_EQ(dataset->get_GeometricNetwork(2, &past), E_INVALIDARG);
  ASSERT_OK(dataset->get_DensifyTolerance(VARIANT_TRUE, &tolerance));
  // Both networks are open now, with 3 * 0.5 = 1.5 for Mains and 5 * 0.5 = 2.5 for Sewers; the
  // larger of the two is the answer.
  EXPECT_EQ(tolerance, 2.5);
  EXPECT_TRUE(FdbDataset::IsMemberDeleted(nullptr));
}

/// A record whose catalog definition cannot be read.
class UnreadableRecord : public Implements<IFeatureDatasetRecord> {
 public:
  HRESULT get_ID(int32_t* id) override { return Answer(id, 1); }
  HRESULT get_SRID(int32_t* srid) override { return Answer(srid, 1); }
  HRESULT get_Name(BSTR* name) override { return Answer(name, String(u"Broken")); }
  HRESULT get_CatalogID(GUID* id) override { return Answer(id, GUID{}); }
  // The failure that the test is about. The record still offers one class, so a dataset that kept
  // its list in spite of the failure would be left with Roads.
  HRESULT get_CatalogDefinition(IDataElement**) override { return E_FAIL; }
  HRESULT get_ClassCount(int32_t* count) override { return Answer(count, 1); }
  HRESULT GetClass(int32_t, int32_t* id, BSTR* name) override {
    *id = 1;
    return Answer(name, String(u"Roads"));
  }
  HRESULT get_GeometricNetworkCount(int32_t* count) override { return Answer(count, 0); }
  HRESULT GetGeometricNetwork(int32_t, int32_t*, BSTR*, GUID*) override { return E_INVALIDARG; }
  HRESULT get_TopologyCount(int32_t* count) override { return Answer(count, 0); }
  HRESULT GetTopology(int32_t, BSTR*, TopologyProperties*) override { return E_INVALIDARG; }
};

// The E_FAIL of the record does not come through as it is: the caller gets a code that names the
// unreadable definition.
TEST(DatasetRecord, WithAnUnreadableDefinitionListsNothing) {
  auto dataset = MakeObject<DatasetDouble>();
  EXPECT_EQ(dataset->OpenByRecord(MakeObject<UnreadableRecord>()), kErrorItemDefinitionUnreadable);
  EXPECT_TRUE(dataset->Members().classNames.empty());
}

}  // namespace
}  // namespace morvath
