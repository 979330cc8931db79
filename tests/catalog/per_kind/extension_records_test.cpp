/*
 * Checks that the extension datasets a workspace has on record are handed to a callback only while
 * a server is present. The stub workspace answers with one feature dataset, Town, and the
 * extension records belonging to it; the test collects the names and IDs that the callback
 * receives in a string and adds whether anything was reported as found.
 */
#include <gtest/gtest.h>

#include "morvath/catalog/per_kind/extension_records.h"
#include "morvath/core/values/lists.h"
#include "morvath/model/catalog/extension_records.h"
#include "morvath/model/class_ids/data_elements.h"
#include "morvath/model/data_elements/data_element.h"
#include "morvath/model/datasets/feature_dataset_record.h"
#include "morvath/platform/framework/text/format.h"
#include "support/errors.h"
#include "support/fake_server.h"
#include "support/stub_class.h"

namespace morvath::KivCoreUtil {
namespace {

// Only the name can be read. The other members answer E_NOTIMPL, so the code under test has to
// manage with the name alone.
class TownRecord : public Implements<IFeatureDatasetRecord> {
 public:
  HRESULT get_Name(BSTR* name) override { return Answer(name, u"Town"); }
  HRESULT get_ID(int32_t*) override { return E_NOTIMPL; }
  HRESULT get_SRID(int32_t*) override { return E_NOTIMPL; }
  HRESULT get_CatalogID(GUID*) override { return E_NOTIMPL; }
  HRESULT get_CatalogDefinition(IDataElement**) override { return E_NOTIMPL; }
  HRESULT get_ClassCount(int32_t*) override { return E_NOTIMPL; }
  HRESULT GetClass(int32_t, int32_t*, BSTR*) override { return E_NOTIMPL; }
  HRESULT get_GeometricNetworkCount(int32_t*) override { return E_NOTIMPL; }
  HRESULT GetGeometricNetwork(int32_t, int32_t*, BSTR*, GUID*) override { return E_NOTIMPL; }
  HRESULT get_TopologyCount(int32_t*) override { return E_NOTIMPL; }
  HRESULT GetTopology(int32_t, BSTR*, TopologyProperties*) override { return E_NOTIMPL; }
};

/// One without a name has no data element either.
class DatasetRecord : public Implements<IExtensionDatasetRecord> {
 public:
  explicit DatasetRecord(TextView name) : name_(name) {}
  HRESULT get_FeatureDatasetID(int32_t* id) override { return Answer(id, 7); }
  HRESULT get_Name(BSTR* name) override { return Answer(name, name_); }
  // The cleared output stands for a record whose data element is missing, a case the caller has to
  // cope with.
  HRESULT get_DataElement(IUnknown** element) override {
    return name_.empty() ? ClearOut(element) : CreateObject(kDETableClass, element);
  }

 private:
  const String name_;
};

class ServedWorkspace : public Implements<StubWorkspace, IWorkspaceExtensionDatasetRecords> {
 public:
  HRESULT FindObjectClassRecord(TextView, TextView, IObjectClassRecord**) override {
    return E_NOTIMPL;
  }
  HRESULT get_FeatureDatasetRecords(IArray** records) override {
    return Answer(records, MakeArray(std::vector<IUnknownPtr>{MakeObject<TownRecord>()}));
  }
  HRESULT GetExtensionDatasetRecords(TextView featureDataset, qeltDatasetType type,
                                     IArray** records) override {
    // Only network datasets of Town have records; other requests get a cleared array instead of an
    // empty one.
    if (featureDataset != u"Town" || type != qeltDTNetworkDataset) return ClearOut(records);
    return Answer(records, MakeArray(std::vector<IUnknownPtr>{
                               MakeObject<DatasetRecord>(u"Roads"), MakeObject<DatasetRecord>(u""),
                               MakeObject<DatasetRecord>(u"Rails")}));
  }
};

TEST(ExtensionDatasetRecords, AreHandedOverOnlyInsideAServer) {
  const auto workspace = MakeObject<ServedWorkspace>();
  const auto instantiate = [&](qeltDatasetType type) {
    String taken;
    // Starts as true, so the result none appears only if the call itself resets it.
    bool found = true;
    EXPECT_OK(InstantiateWorkspaceExtensionsByWorkspaceRecord(
        workspace, type,
        [&](IDEDataset*, int32_t id, TextView name) { AppendFormat(taken, u"%s:%d ", name, id); },
        found));
    return taken + (found ? u"found" : u"none");
  };
  EXPECT_EQ(instantiate(qeltDTNetworkDataset), u"none");
  FakeServer server;
  // The record without a name lies between the other two, so it has to be skipped without ending
  // the walk. The 7 is the feature dataset ID that each record gives.
  EXPECT_EQ(instantiate(qeltDTNetworkDataset), u"Roads:7 Rails:7 found");
  EXPECT_EQ(instantiate(qeltDTTopology), u"none");
}

}  // namespace
}  // namespace morvath::KivCoreUtil
