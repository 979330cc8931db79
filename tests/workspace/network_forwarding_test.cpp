/*
 * Checks that a workspace passes network calls on to a separately registered network workspace and
 * tells its extensions about new networks. The workspace creates both of those objects itself from
 * their class ids, so the tests hold no pointers to them and read what happened from one global
 * journal. The classes must be registered before the workspace needs them, and the journal is
 * cleared at the start of each test. A test then calls through the interfaces of the workspace and
 * compares the calls, their order and the number of announcements.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "morvath/core/values/uids.h"
#include "morvath/model/class_ids/datasets.h"
#include "morvath/model/errors/general.h"
#include "morvath/model/networks/logical_network.h"
#include "morvath/model/workspace/extension_events.h"
#include "morvath/model/workspace/extensions.h"
#include "morvath/model/workspace/network_workspace.h"
#include "morvath/platform/com/class_registry.h"
#include "support/errors.h"
#include "support/temp_workspace.h"

namespace morvath {
namespace {

// The class registration, the registration as an extension and get_GUID must all use this same id,
// or the workspace could not create the listener or match it.
constexpr GUID kListenerClass = "{4E0A1E6B-3C65-4E0B-9F5B-0B8E2C1D7A41}"_guid;

/// What the network workspaces and the listener were told.
struct Journal {
  // Counts constructor runs of the double, which shows both that it is made once and that a
  // refused call does not make it at all.
  int made = 0;
  // Kept only to compare addresses. It holds no reference, so it must not be used once the
  // workspace is gone.
  IWorkspace* boundTo = nullptr;
  std::vector<std::string> calls;
  int datasetsCreated = 0;
} journal;

// Has no behaviour of its own, because the tests need no more than a network pointer that is not
// null.
class Network final : public Implements<INetwork> {};

/// The network workspace of the object model, which lives outside this library.
class NetworkWorkspaceDouble final
    : public Implements<INetworkWorkspace2, INetworkWorkspaceImpl, INetworkWorkspaceManageImpl> {
 public:
  NetworkWorkspaceDouble() { ++journal.made; }

  // The workspace is expected to turn CreateNetwork into CreateNetworkEx, so an entry from this
  // method in the journal would mean that the call was passed on unchanged.
  HRESULT CreateNetwork(TextView, qeltNetworkType, VARIANT_BOOL, INetwork**) override {
    return Note("CreateNetwork");
  }
  HRESULT OpenNetwork(TextView name, qeltNetworkType, int32_t, INetwork** network) override {
    Note("OpenNetwork " + ToUtf8(name));
    return Answer(network, MakeObject<Network>());
  }
  HRESULT GetNetworkNames(IEnumBSTR**) override { return Note("GetNetworkNames"); }
  HRESULT get_FormatNumberCount(int32_t* count) override {
    // The test reads the 3 back, which shows that the workspace returns the out value and not only
    // the result code.
    Note("get_FormatNumberCount");
    return Answer(count, 3);
  }
  HRESULT get_FormatNumber(int32_t, int32_t*) override { return Note("get_FormatNumber"); }
  HRESULT GetMaxStorableClassID(int32_t, int32_t*) override {
    return Note("GetMaxStorableClassID");
  }
  HRESULT CreateNetworkEx(TextView name, qeltNetworkType, VARIANT_BOOL, TextView keyword,
                          int32_t formatNumber, INetwork** network) override {
    // Writes the keyword in quotes so that an empty one stays visible: a plain CreateNetwork for
    // Mains arrives as CreateNetworkEx Mains '' 0.
    Note("CreateNetworkEx " + ToUtf8(name) + " '" + ToUtf8(keyword) + "' " +
         std::to_string(formatNumber));
    return Answer(network, MakeObject<Network>());
  }

  HRESULT get_Workspace(IWorkspace**) override { return E_NOTIMPL; }
  HRESULT putref_Workspace(IWorkspace* workspace) override {
    // Recorded apart from the calls, so that binding the double to its workspace does not show up
    // in the sequence the tests compare.
    journal.boundTo = workspace;
    return S_OK;
  }
  HRESULT ExistsNetwork(TextView, VARIANT_BOOL* exists) override {
    Note("ExistsNetwork");
    return Answer(exists, true);
  }
  HRESULT GetNetworkTableNames(TextView, IEnumBSTR**) override {
    return Note("GetNetworkTableNames");
  }
  HRESULT GetNetworkTableNamesEx(IDatasetName*, IEnumBSTR**) override {
    return Note("GetNetworkTableNamesEx");
  }
  HRESULT IsNetworkTable(TextView, VARIANT_BOOL*) override { return Note("IsNetworkTable"); }
  HRESULT get_SupportsTurns(VARIANT_BOOL*) override { return Note("get_SupportsTurns"); }
  HRESULT get_SupportsExtendedWeights(VARIANT_BOOL*) override {
    return Note("get_SupportsExtendedWeights");
  }
  HRESULT get_SupportsNullBlobs(VARIANT_BOOL*) override { return Note("get_SupportsNullBlobs"); }
  HRESULT InternalOpenNetwork(TextView, int32_t, INetwork**) override {
    return Note("InternalOpenNetwork");
  }
  HRESULT InternalOpenNetworkEx(IDataset*, IUnknown*, TextView, int32_t, INetwork**) override {
    return Note("InternalOpenNetworkEx");
  }
  HRESULT InternalCreateNetwork(TextView, qeltNetworkType, TextView, const NetworkStorageOptions&,
                                INetwork** network) override {
    Note("InternalCreateNetwork");
    return Answer(network, MakeObject<Network>());
  }
  HRESULT InternalCreateNetworkEx(IDataset*, IUnknown*, TextView, qeltNetworkType, TextView,
                                  const NetworkStorageOptions&, INetwork** network) override {
    Note("InternalCreateNetworkEx");
    return Answer(network, MakeObject<Network>());
  }
  HRESULT InternalCreateNetworkEx2(IDataset*, IUnknown*, TextView, qeltNetworkType, TextView,
                                   const NetworkStorageOptions&, INetwork** network) override {
    Note("InternalCreateNetworkEx2");
    return Answer(network, MakeObject<Network>());
  }
  HRESULT DeleteNetworkMetadata(int32_t id) override {
    return Note("DeleteNetworkMetadata " + std::to_string(id));
  }

  HRESULT CopyNetwork(IDatasetName*, TextView newName, ISimpleDataConverter*,
                      IEnumNameMapping*) override {
    return Note("CopyNetwork " + ToUtf8(newName));
  }

 private:
  // Returns S_OK so that an override can end with it. Methods that do nothing else leave their out
  // parameters untouched, so a test must not read results from them.
  static HRESULT Note(std::string call) {
    journal.calls.push_back(std::move(call));
    return S_OK;
  }
};

/// A workspace extension that counts the datasets that it hears were created.
class Listener final
    : public Implements<IWorkspaceExtension, IWorkspaceExtensionControl, IWorkspaceEvents> {
 public:
  HRESULT get_Name(BSTR* name) override { return Answer(name, u"listener"); }
  HRESULT get_GUID(IUID** classId) override { return Answer(classId, MakeUID(kListenerClass)); }
  HRESULT get_PrivateDatasetNames(qeltDatasetType, IEnumBSTR** names) override {
    return ClearOut(names);
  }
  HRESULT get_DataDictionaryTableNames(IEnumBSTR** names) override { return ClearOut(names); }
  HRESULT Init(IWorkspace*) override { return S_OK; }
  HRESULT Shutdown() override { return S_OK; }
  HRESULT OnCreateDataset(IDataset*) override {
    // Counts without looking at the dataset: Network implements INetwork only, so nothing can be
    // assumed about the argument.
    ++journal.datasetsCreated;
    return S_OK;
  }
  HRESULT OnRenameDataset(IDataset*, TextView, TextView) override { return S_OK; }
  HRESULT OnDeleteDataset(IDataset*) override { return S_OK; }
};

class NetworkForwarding : public testing::TestWithParam<SchemaForm> {
 protected:
  void SetUp() override {
    // The journal is global and would carry counts over from earlier tests. The members are
    // constructed before SetUp, so counting starts with a workspace that is already open.
    journal = {};
    ASSERT_OK(workspace_.As<IWorkspaceExtensionManagerImpl>()->RegisterExtension(
        u"listener", MakeUID(kListenerClass)));
  }

  INetworkWorkspace2Ptr Networks() const { return workspace_.As<INetworkWorkspace2>(); }
  INetworkWorkspaceImplPtr Internal() const { return workspace_.As<INetworkWorkspaceImpl>(); }

  // Both registrations must stay above workspace_: members are constructed in this order and
  // destroyed in reverse, so the classes are registered before the workspace opens and until after
  // it is gone.
  const ClassRegistration double_ = RegisterClass<NetworkWorkspaceDouble>(kNetworkWorkspaceClass);
  const ClassRegistration listener_ = RegisterClass<Listener>(kListenerClass);
  TempWorkspace workspace_{GetParam()};
};

TEST_P(NetworkForwarding, MakesTheNetworkWorkspaceOnceAndPassesEachCallOn) {
  INetworkPtr network;
  ASSERT_OK(Networks()->OpenNetwork(u"Water", qeltNetworkType(0), 0, &network));
  EXPECT_TRUE(network);
  int32_t count = 0;
  ASSERT_OK(Networks()->get_FormatNumberCount(&count));
  EXPECT_EQ(count, 3);
  VARIANT_BOOL exists = VARIANT_FALSE;
  ASSERT_OK(Internal()->ExistsNetwork(u"Water", &exists));
  EXPECT_TRUE(exists);
  ASSERT_OK(Internal()->DeleteNetworkMetadata(5));
  ASSERT_OK(workspace_.As<INetworkWorkspaceManageImpl>()->CopyNetwork(nullptr, u"Copy", nullptr,
                                                                      nullptr));

  // Five calls through three interfaces must reach one and the same double. The whole sequence is
  // compared, so an extra, lost or reordered call fails as well.
  EXPECT_EQ(journal.made, 1);
  EXPECT_EQ(journal.boundTo, workspace_.Get());
  EXPECT_EQ(journal.calls,
            (std::vector<std::string>{"OpenNetwork Water", "get_FormatNumberCount", "ExistsNetwork",
                                      "DeleteNetworkMetadata 5", "CopyNetwork Copy"}));
  // Neither opening nor copying a network through the workspace is announced as a created dataset.
  EXPECT_EQ(journal.datasetsCreated, 0);
}

TEST_P(NetworkForwarding, ANetworkCreatedThroughTheWorkspaceIsAnnounced) {
  const NetworkStorageOptions options;
  INetworkPtr network;
  ASSERT_OK(Internal()->InternalCreateNetworkEx2(nullptr, nullptr, u"Quiet", qeltNetworkType(0), {},
                                                 options, &network));
  EXPECT_EQ(journal.datasetsCreated, 0) << "its creator announces it once it is complete";
  // Unlike the Ex2 variant, these two announce the network themselves, so the count goes from 0 to
  // 1 and then to 2. The name can repeat because the double stores nothing.
  ASSERT_OK(Internal()->InternalCreateNetworkEx(nullptr, nullptr, u"Told", qeltNetworkType(0), {},
                                                options, &network));
  EXPECT_EQ(journal.datasetsCreated, 1);
  ASSERT_OK(Internal()->InternalCreateNetwork(u"Told", qeltNetworkType(0), {}, options, &network));
  EXPECT_EQ(journal.datasetsCreated, 2);

  // The item catalog keeps no geometric networks.
  const HRESULT created =
      Networks()->CreateNetwork(u"Mains", qeltNetworkType(0), VARIANT_FALSE, &network);
  // A refused network must not be announced, so the count stays at 2 in the catalog form. In the
  // other form it rises to 3, and the last call shows the empty keyword and format number 0 that
  // were filled in.
  if (GetParam() == SchemaForm::kCatalog) {
    EXPECT_EQ(created, kErrorNotSupported);
    EXPECT_EQ(journal.datasetsCreated, 2);
  } else {
    ASSERT_OK(created);
    EXPECT_EQ(journal.calls.back(), "CreateNetworkEx Mains '' 0");
    EXPECT_EQ(journal.datasetsCreated, 3);
  }
}

TEST(NetworkForwardingInACatalog, RefusesANetworkBeforeMakingTheNetworkWorkspace) {
  journal = {};
  // The double is registered although it must not be made; otherwise the count could stay 0 merely
  // because the class was unknown.
  const ClassRegistration registered =
      RegisterClass<NetworkWorkspaceDouble>(kNetworkWorkspaceClass);
  const TempWorkspace workspace(SchemaForm::kCatalog);
  INetworkPtr network;
  EXPECT_EQ(workspace.As<INetworkWorkspace2>()->CreateNetworkEx(u"Mains", qeltNetworkType(0),
                                                                VARIANT_FALSE, {}, 0, &network),
            kErrorNotSupported);
  EXPECT_EQ(journal.made, 0);
}

// Runs each TEST_P of this fixture once for every schema form in the list.
INSTANTIATE_TEST_SUITE_P(BothForms, NetworkForwarding, testing::ValuesIn(kBothSchemaForms));

}  // namespace
}  // namespace morvath
