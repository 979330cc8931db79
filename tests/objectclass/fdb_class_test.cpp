#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "morvath/core/fields/field_makers.h"
#include "morvath/core/queries/filter_makers.h"
#include "morvath/core/values/getters.h"
#include "morvath/core/values/lists.h"
#include "morvath/model/class_ids/data_elements.h"
#include "morvath/model/class_ids/relationships.h"
#include "morvath/model/data_elements/attribute_rule.h"
#include "morvath/model/data_elements/table_elements.h"
#include "morvath/model/editing/table_write.h"
#include "morvath/model/errors/editing.h"
#include "morvath/model/errors/locks.h"
#include "morvath/model/errors/object_classes.h"
#include "morvath/model/errors/topology.h"
#include "morvath/model/scripting/script_engine.h"
#include "morvath/model/topology/topology.h"
#include "morvath/model/versions/versioned_object.h"
#include "morvath/model/workspace/transactions.h"
#include "morvath/model/workspace/workspace_edit.h"
#include "morvath/objectclass/editing/edit_state.h"
#include "morvath/objectclass/editing/pending_changes.h"
#include "morvath/objectclass/opening/capabilities.h"
#include "morvath/objectclass/opening/field_cache.h"
#include "morvath/objectclass/schema/class_extensions.h"
#include "morvath/objectclass/schema/membership.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/platform/com/declared_ids.h"
#include "support/demanding_extensions.h"
#include "support/errors.h"
#include "support/stub_class.h"

namespace morvath {
namespace {

ComPtr<StubClass> Table() { return MakeObject<StubClass>(MakeFields({MakeOIDField(u"ID")})); }

ComPtr<StubClass> FeatureClass(qeltFeatureType type = qeltFTSimple) {
  const auto made = MakeObject<StubClass>(
      MakeFields({MakeOIDField(u"ID"), MakeGeometryField(u"Shape", qeltGeometryPoint, nullptr)}));
  // The type is set after construction, so the same fields serve simple features, annotation,
  // edges and junctions alike.
  made->put_FeatureType(type);
  return made;
}

template <class... Interfaces>
std::vector<bool> Answers(const ComPtr<StubClass>& table) {
  // The answers stand in the order of the interface arguments. Naming only those arguments gives a
  // function, which the tests below apply to one class after another.
  return {Supports<Interfaces>(table)...};
}

TEST(FdbClass, AnswersTheInterfacesOfItsKind) {
  const auto kind = Answers<IObjectClass, IFeatureClassImpl3, IFeatureClass, IFeatureClassImpl,
                            IGeoDataset, ITopologyClass, INetworkClass>;
  // Even a plain table answers the second interface, despite its name. The rest depend on shapes
  // and feature type: a simple feature class has the topology interface, a complex edge the
  // network one, and a complex junction neither.
  EXPECT_EQ(kind(Table()), (std::vector<bool>{1, 1, 0, 0, 0, 0, 0}));
  EXPECT_EQ(kind(FeatureClass()), (std::vector<bool>{1, 1, 1, 1, 1, 1, 0}));
  EXPECT_EQ(kind(FeatureClass(qeltFTComplexEdge)), (std::vector<bool>{1, 1, 1, 1, 1, 0, 1}));
  EXPECT_EQ(kind(FeatureClass(qeltFTComplexJunction)), (std::vector<bool>{1, 1, 1, 1, 1, 0, 0}));

  const auto optional =
      Answers<ISubtypes, IValidation, IAttributeRules, IClassSchemaEdit2, IVirtualTable>;
  const auto table = Table();
  EXPECT_EQ(optional(table), (std::vector<bool>{1, 1, 1, 1, 0}));
  // Both flags change what the same object answers, with no new object made: the four optional
  // interfaces go and the virtual table one comes.
  table->isVornast = false;
  table->Identity().isVirtualTable = true;
  EXPECT_EQ(optional(table), (std::vector<bool>{0, 0, 0, 0, 1}));
  // COM asks that each interface of an object lead back to one identity, and the connection point
  // container has to keep to that too.
  EXPECT_EQ(IdentityOf(IConnectionPointContainerPtr(table)), static_cast<IDataset*>(table));
  // Neither a row's interface nor one that no class of the library has.
  EXPECT_EQ((Answers<IRow, ITamzoScriptEngine, IConnectionPointContainer>(FeatureClass())),
            (std::vector<bool>{0, 0, 1}));
}

/// The ids that the class's list of interfaces declares, as ids.
std::vector<GUID> DeclaredIdsOfClass() {
  std::vector<GUID> ids;
  for (const auto& [high, low] : DeclaredIds<FdbClassInterfaces>::kIds) {
    GUID& iid = ids.emplace_back();
    // The high number holds the first three parts of the id, and the casts cut each one out.
    // 0x1111111122223333 gives Data1 0x11111111, Data2 0x2222 and Data3 0x3333. The low number
    // holds the last eight bytes as they lie in memory, so it is copied without shifting.
    iid.Data1 = static_cast<uint32_t>(high >> 32);
    iid.Data2 = static_cast<uint16_t>(high >> 16);
    iid.Data3 = static_cast<uint16_t>(high);
    std::memcpy(iid.Data4, &low, sizeof low);
  }
  return ids;
}

// The table of ids answers each id with the interface that a walk down the list finds first: where
// two interfaces extend one, the earlier one answers for it.
TEST(FdbClass, FindsEachOfItsInterfacesAsAWalkDownItsListDoes) {
  const auto table = FeatureClass();
  // Seen as the base that holds the list, so that the qualified call below runs the plain walk and
  // not the class's own QueryInterface, which also weighs its kind.
  FdbClassInterfaces& listed = *table;
  size_t answered = 0;
  for (const GUID& iid : DeclaredIdsOfClass()) {
    void* walked = nullptr;
    ASSERT_EQ(listed.FdbClassInterfaces::InternalQueryInterface(iid, &walked), S_OK);
    // The walk took a reference, which is given back at once. The address stays good for
    // comparing, since table keeps the object alive.
    static_cast<IUnknown*>(walked)->Release();
    EXPECT_EQ(DeclaredIds<FdbClassInterfaces>::Find(&listed, iid), walked);
    IUnknownPtr queried;
    // A simple feature class refuses some of the listed ids, such as that of the network
    // interface, so only those it answers are compared.
    if (table->QueryInterface(iid, queried.PutVoid()) == S_OK) {
      EXPECT_EQ(static_cast<void*>(queried.Get()), walked);
      ++answered;
    }
  }
  // Guards the test itself: if the class refused nearly all ids, the comparison above would hardly
  // run and would still pass.
  EXPECT_GT(answered, DeclaredIds<FdbClassInterfaces>::kIds.size() / 2);
  // The class answers some of these by other means, the connection point container among them, but
  // they are not in its list and the table must not claim them.
  for (const GUID& foreign : {IUnknown::kId, IRow::kId, IConnectionPointContainer::kId}) {
    EXPECT_EQ(DeclaredIds<FdbClassInterfaces>::Find(&listed, foreign), nullptr);
  }
}

// Each interface that a class of any kind answers is counted once while held, and let go of once.
TEST(FdbClass, CountsEachInterfaceItAnswersOnceWhateverItsKind) {
  const auto virtualTable = Table();
  virtualTable->isVornast = false;
  virtualTable->Identity().isVirtualTable = true;
  for (const auto& table :
       {Table(), FeatureClass(), FeatureClass(qeltFTComplexEdge), virtualTable}) {
    // Release returns the count that is left, so taking a reference and giving it back reads the
    // count without changing it.
    const auto references = [&] {
      table->AddRef();
      return table->Release();
    };
    const uint32_t before = references();
    for (const GUID& iid : DeclaredIdsOfClass()) {
      void* answered = nullptr;
      if (table->QueryInterface(iid, &answered) != S_OK) {
        // A refused query must null the pointer and leave the count alone, or a caller that goes
        // by the pointer would release something it never got.
        EXPECT_EQ(answered, nullptr);
        EXPECT_EQ(references(), before);
        continue;
      }
      EXPECT_EQ(references(), before + 1);
      EXPECT_TRUE(IsSameObject(static_cast<IUnknown*>(answered), table->AsUnknown()));
      static_cast<IUnknown*>(answered)->Release();
      EXPECT_EQ(references(), before);
    }
  }
}

TEST(FdbClass, CountsOnItsParentWhileAttached) {
  const auto parent = MakeObject<StubWorkspace>();
  const auto table = Table();
  const auto count = [](IUnknown* object) {
    object->AddRef();
    return object->Release();
  };
  ASSERT_OK(table->putref_Parent(parent));
  // One reference is the local pointer's and the other stands for the class.
  EXPECT_EQ(count(parent), 2u) << "the reference taken before moves over to the parent";
  const auto other = MakeObject<StubWorkspace>();
  EXPECT_EQ(table->putref_Parent(other), E_UNEXPECTED) << "a second parent is refused";
  EXPECT_EQ(count(other), 1u);
  EXPECT_EQ(count(parent), 2u);
  ASSERT_OK(table->putref_Parent(parent)) << "the same parent again changes nothing";
  EXPECT_EQ(count(parent), 2u);
  {
    const IObjectClassPtr held(table->AsUnknown());
    // A reference taken on an attached class is felt by the parent as well, from 2 to 3, so
    // whoever holds the class also keeps the parent alive.
    EXPECT_EQ(count(parent), 3u);
  }
  EXPECT_EQ(count(parent), 2u);
  ASSERT_OK(table->putref_Parent(nullptr));
  EXPECT_EQ(count(parent), 1u) << "and comes back when the class is detached";
  EXPECT_EQ(count(table->AsUnknown()), 2u) << "with the one that the attachment kept";
  table->AsUnknown()->Release();  // which is the parent's to let go
}

constexpr GUID kReadingExtension = "{6C1D0A52-3F4E-4B8E-9A77-2E5B1C0D9F14}"_guid;

/// Reads its class's rows as it shuts down, which an extension may do when the class is released.
class ReadingExtension final : public Implements<IClassExtension> {
 public:
  HRESULT Init(IClassExtensionHost* host, IPropertySet*) override {
    host_ = host;
    return S_OK;
  }
  HRESULT Shutdown() override {
    IClassPtr owner;
    ICursorPtr cursor;
    // Shutdown comes while the class is going down, and this takes a fresh reference to it.
    // Letting that one go brings the count to zero a second time.
    RETURN_IF_FAILED(host_->get_Class(&owner));
    RETURN_IF_FAILED(ITablePtr(owner)->Update(MakeQueryFilter(u"ID = 1"), VARIANT_FALSE, &cursor));
    for (IRowPtr row; cursor->NextRow(&row) == S_OK;) ++rowsRead;
    return S_OK;
  }

  // Static, so that the test can read it after the class and its extension are gone.
  static inline int rowsRead = 0;

 private:
  IClassExtensionHostPtr host_;
};

class CountedClass final : public StubClass {
 public:
  CountedClass() : StubClass(MakeFields({MakeOIDField(u"ID")})) {}
  ~CountedClass() override { ++destroyed; }

  static inline int destroyed = 0;
};

TEST(FdbClass, ReachesItsStorageWhileItIsLastReleased) {
  const auto registered = RegisterClass<ReadingExtension>(kReadingExtension);
  auto table = MakeObject<CountedClass>();
  table->Fetch(1);
  table->Extensions().SetClassId(kReadingExtension);
  ASSERT_OK(table->Extensions().LoadExtension());
  // The counters are shared by all instances, so they are cleared just before the release that is
  // to be measured.
  ReadingExtension::rowsRead = CountedClass::destroyed = 0;

  // Drops the last reference. The extension can still read its one row, which shows that the
  // storage of the derived class is not yet torn down at that point.
  table = nullptr;
  EXPECT_EQ(ReadingExtension::rowsRead, 1);
  EXPECT_EQ(CountedClass::destroyed, 1) << "a reference taken meanwhile kills it once";
}

class TransactingWorkspace final : public Implements<StubWorkspace, ITransactions> {
 public:
  HRESULT get_InTransaction(VARIANT_BOOL* answer) override { return Answer(answer, open); }
  // A second start changes nothing and says so with S_FALSE. There is no depth to count, so one
  // commit or abort closes the transaction whoever opened it; the class must keep track of who
  // did.
  HRESULT StartTransaction() override { return std::exchange(open, true) ? S_FALSE : S_OK; }
  HRESULT CommitTransaction() override { return Answer(&open, false); }
  HRESULT AbortTransaction() override { return Answer(&open, false); }

  bool open = false;
};

TEST(FdbClass, EndsOnlyTheTransactionThatItStarted) {
  const auto table = Table();
  // Both flags start as true, so a false must have been written by the call.
  bool outer = true;
  bool inner = true;
  EXPECT_EQ(table->StartTransaction(&outer), S_FALSE);
  EXPECT_FALSE(outer);

  const auto workspace = MakeObject<TransactingWorkspace>();
  table->workspace = workspace;
  EXPECT_EQ(table->StartTransaction(&outer), S_OK);
  EXPECT_EQ(table->StartTransaction(&inner), S_FALSE);
  // The flag from the second start is false, so this abort leaves the transaction to its owner.
  // Passing true here would close it under the outer caller.
  EXPECT_EQ(table->AbortTransaction(inner), S_FALSE);
  EXPECT_TRUE(workspace->open);
  EXPECT_EQ(table->CommitTransaction(outer), S_OK);
  EXPECT_FALSE(workspace->open);
  EXPECT_EQ(table->ChangeSchemaLock(qeltExclusiveSchemaLock), kErrorSchemaLockNotHeld);
}

/// Whether the class needs the store method, a session and an isolated session.
std::vector<bool> Needs(const ComPtr<StubClass>& table) {
  // Works the flags out anew at each call, so a test can change the class and ask again.
  EXPECT_OK(table->PostOpenSetup());
  // The first two are turned round, because the interfaces tell what may be bypassed and the tests
  // speak of what is needed.
  return {!FlagOf(table, &IObjectClassInfo::CanBypassStoreMethod),
          !FlagOf(table, &IObjectClassInfo2::CanBypassEditSession),
          FlagOf(table, &IFeatureClassImpl2::get_RequiresHighIsolationEditSession)};
}

TEST(FdbClass, WorksOutWhatEditsNeed) {
  EXPECT_EQ(Needs(Table()), (std::vector<bool>{0, 0, 0}));
  EXPECT_EQ(Needs(FeatureClass()), (std::vector<bool>{0, 0, 0}));
  // The needs are separate: annotation wants the store method but no session, while a class in a
  // topology wants a session but not the store method.
  EXPECT_EQ(Needs(FeatureClass(qeltFTAnnotation)), (std::vector<bool>{1, 0, 0}));
  EXPECT_EQ(Needs(FeatureClass(qeltFTSimpleJunction)), (std::vector<bool>{1, 1, 1}));

  const auto member = FeatureClass();
  member->put_TopologyID(5);
  EXPECT_EQ(Needs(member), (std::vector<bool>{0, 1, 1}));
  EXPECT_EQ(member->Fetch(1)->Store(), kErrorClassRequiresEditSession);
  // With both ids set, the network's error is the one reported, not the general one above.
  member->Membership().networkId = 1;
  EXPECT_EQ(member->Fetch(1)->Store(), kErrorNetworkEditOutsideSession);

  const auto associations = Table();
  associations->put_ControllerDatasetType(qeltDTUtilityNetwork);
  associations->SetName(u"_Associations");
  // The suffix by itself does not mark an associations table. Something like UN_1_ has to stand
  // before it, and capitals are recognised.
  EXPECT_FALSE(Needs(associations)[0]);
  associations->SetName(u"UN_1_ASSOCIATIONS");
  EXPECT_TRUE(Needs(associations)[0]);
}

constexpr GUID kDemandingExtension = "{B2E7C4A1-5D39-4F8E-A6C2-1F8D3E9B7A05}"_guid;
constexpr GUID kStoringExtension = "{D41F8A3C-2B6E-4C17-9E05-7A3C6B1D8E42}"_guid;

TEST(FdbClass, NeedsWhatItsExtensionDemands) {
  const auto registered = RegisterClass<DemandingExtension>(kDemandingExtension);
  const auto registeredOld = RegisterClass<StoringExtension>(kStoringExtension);
  // The bypass flags are permissions and the needs are demands, so they run opposite ways.
  // Refusing the bypass of the session sets both the second need and the third. The last row needs
  // the store method although both flags would let it go.
  const struct {
    GUID extension;
    bool bypassStore, bypassSession;
    std::vector<bool> needs;
  } cases[] = {
      {kDemandingExtension, true, true, {0, 0, 0}},
      {kDemandingExtension, false, true, {1, 0, 0}},
      {kDemandingExtension, true, false, {0, 1, 1}},
      {kStoringExtension, true, true, {1, 0, 0}},
  };
  for (const auto& [extension, bypassStore, bypassSession, needs] : cases) {
    // Static settings, because LoadExtension makes the instance from its class id and the test has
    // no hold on it before then.
    DemandingExtension::bypassStore = bypassStore;
    DemandingExtension::bypassSession = bypassSession;
    const auto features = FeatureClass();
    features->Extensions().SetClassId(extension);
    ASSERT_OK(features->Extensions().LoadExtension());
    EXPECT_EQ(Needs(features), needs) << bypassStore << bypassSession;
    EXPECT_FALSE(features->Capabilities().projectsOnStore)
        << "an extension that has no say on splits does not let storage project shapes";
  }
}

TEST(FdbClass, NeedsTheStoreMethodForRulesThatRunOnEdits) {
  const auto rule = CreateObject<IGPAttributeRule>(kGPAttributeRuleClass);
  const auto definition = CreateObject<IDEKivTable3>(kDETableClass);
  // The definition keeps this rule object itself, so the flags set below take effect without
  // handing it over again.
  ASSERT_OK(definition->putref_AttributeRules(MakeArray(std::vector{rule})));
  const auto table = Table();
  table->Identity().catalogDefinition = IDataElementPtr(definition);

  rule->put_IsEnabled(VARIANT_TRUE);
  rule->put_Batch(VARIANT_TRUE);
  // An enabled batch rule does not run on edits and so asks for nothing. Clearing the flag turns
  // the same rule into one that needs the store method.
  EXPECT_FALSE(Needs(table)[0]);
  rule->put_Batch(VARIANT_FALSE);
  EXPECT_TRUE(Needs(table)[0]);
}

/// A topology that a class only needs to know of.
class UnusedTopology final : public Implements<ITopology> {
 public:
  HRESULT get_TopologyID(int32_t*) override { return E_NOTIMPL; }
  HRESULT get_ClusterTolerance(double*) override { return E_NOTIMPL; }
  HRESULT get_ZClusterTolerance(double*) override { return E_NOTIMPL; }
  HRESULT get_MaximumGeneratedErrorCount(int32_t*) override { return E_NOTIMPL; }
};

TEST(FdbClass, KeepsItsTopologySettingsOnlyInATopology) {
  const auto features = FeatureClass();
  const ITopologyClassPtr settings(features);
  const ITopologyClassImplPtr impl(features);
  ASSERT_TRUE(settings && impl);
  TakeErrorDescriptions();  // what earlier failures left

  double weight = 0;
  EXPECT_EQ(settings->get_Weight(&weight), kErrorClassNotInTopology);
  // A refused read does not leave the caller's value alone: it writes -1 over the 0 given.
  EXPECT_EQ(weight, -1.0);
  EXPECT_EQ(TakeErrorDescriptions(), std::vector<std::string>{"Things"});
  int32_t rank = 0;
  EXPECT_EQ(settings->get_XYRank(&rank), kErrorClassNotInTopology);
  EXPECT_EQ(rank, -1);
  // Of the three getters this one describes the failure with a sentence, while the weight and the
  // Z rank give just the class's name.
  EXPECT_EQ(TakeErrorDescriptions(),
            std::vector<std::string>{"The class does not belong to a topology."});
  EXPECT_EQ(settings->get_ZRank(&rank), kErrorClassNotInTopology);
  EXPECT_EQ(TakeErrorDescriptions(), std::vector<std::string>{"Things"});
  EXPECT_EQ(impl->put_Weight(0.5), kErrorInvalidTopologyWeight);  // the range comes first
  // 5 is a rank within range, so it is the missing topology that is reported here.
  EXPECT_EQ(impl->put_XYRank(5), kErrorClassNotInTopology);

  const auto topology = MakeObject<UnusedTopology>();
  ASSERT_OK(impl->putref_Topology(topology));
  const struct {
    double weight;
    HRESULT result;
  } weights[] = {{1.0, S_OK},
                 {10.0, S_OK},
                 {0.5, kErrorInvalidTopologyWeight},
                 {10.5, kErrorInvalidTopologyWeight}};
  for (const auto& [given, result] : weights) EXPECT_EQ(impl->put_Weight(given), result) << given;
  // 63 is the highest rank taken. 64 and 0 are refused even though the class now has a topology.
  EXPECT_EQ(impl->put_XYRank(63), S_OK);
  EXPECT_EQ(impl->put_XYRank(64), kErrorInvalidTopologyRank);
  EXPECT_EQ(impl->put_ZRank(0), kErrorInvalidTopologyRank);
  ASSERT_OK(settings->get_Weight(&weight));
  // The refused weights 0.5 and 10.5 came after 10.0 and left it standing; both ends of the range,
  // 1 and 10, are allowed.
  EXPECT_EQ(weight, 10.0);
  ASSERT_OK(settings->get_XYRank(&rank));
  EXPECT_EQ(rank, 63);
  // The topology's pointer was declared last and so goes first at the end of the test; the class
  // lets go of it before that.
  ASSERT_OK(impl->putref_Topology(nullptr));
}

// A class of a topology that needs a high-isolation session refuses each kind of write outside one,
// before anything else is asked of the row.
TEST(FdbClass, RefusesEveryWriteOfATopologyClassOutsideAnEditSession) {
  const auto member = FeatureClass();
  const auto topology = MakeObject<UnusedTopology>();
  const ITopologyClassImplPtr impl(member);
  // With the topology itself at hand the refusal names the topology. With the id alone, as in the
  // test of what edits need, the error is the general one about a session.
  ASSERT_OK(impl->putref_Topology(topology));
  member->put_TopologyID(5);
  ASSERT_TRUE(Needs(member)[2]);
  const IRowPtr row = member->Fetch(1);
  const ITableWritePtr writer(member);
  TakeErrorDescriptions();
  EXPECT_EQ(writer->WriteRow(row), kErrorTopologyEditOutsideSession);
  EXPECT_EQ(writer->WriteRows(MakeSet(std::vector{row})), kErrorTopologyEditOutsideSession);
  // The null row shows the order of the checks: the session is asked for before the row is
  // touched.
  EXPECT_EQ(writer->RemoveRow(nullptr), kErrorTopologyEditOutsideSession);
  EXPECT_EQ(writer->RemoveRows(nullptr), kErrorTopologyEditOutsideSession);
  // Four refusals leave four descriptions, one for each write, even for the two that were given
  // sets or nulls.
  EXPECT_EQ(TakeErrorDescriptions(), std::vector<std::string>(4, "Things"));
  ASSERT_OK(impl->putref_Topology(nullptr));
}

// Outside the local databases a new row of a utility or trace network starts with no values but
// its subtype and its id; elsewhere each field that takes no null starts with the plain value of
// its type.
TEST(FdbClass, LeavesTheNewValuesOfANetworkClassOpenOutsideTheLocalDatabases) {
  const auto table = MakeObject<StubClass>(MakeFields(
      {MakeOIDField(u"ID"), MakeField(u"Kind", qeltFieldTypeSmallInteger, {.nullable = false}),
       MakeField(u"Height", qeltFieldTypeInteger, {.nullable = false}),
       MakeField(u"Note", qeltFieldTypeString)}));
  // Kind is the subtype field, so it gets a value in both settings although it takes no null, just
  // as Height does not.
  table->Fields().subtype = {u"Kind", 1};
  const auto startingValues = [&] {
    IRowBufferPtr buffer;
    EXPECT_OK(table->CreateRowBuffer(&buffer));
    EXPECT_OK(table->SetupRowBuffer(buffer));
    std::vector<VARTYPE> types;
    for (int32_t i = 0; i < 4; ++i) types.push_back(ValueAt(buffer, i).vt);
    return types;
  };
  for (const qeltDatasetType network : {qeltDTUtilityNetwork, qeltDTTraceNetwork}) {
    table->put_ControllerDatasetType(network);
    // Height is left VT_EMPTY, meaning not yet given, and not VT_NULL, which the field could not
    // take. Note takes nulls and starts as one in either setting.
    EXPECT_EQ(startingValues(), (std::vector<VARTYPE>{VT_I4, VT_I2, VT_EMPTY, VT_NULL}));
  }
  table->put_ControllerDatasetType(qeltDTTopology);
  EXPECT_EQ(startingValues(), (std::vector<VARTYPE>{VT_I4, VT_I2, VT_I4, VT_NULL}));
}

/// A class registered as versioned, as its registration query tells.
class VersionedThings final : public Implements<StubClass, IVersionedObject> {
 public:
  using Implements::Implements;
  HRESULT get_Version(IVersion**) override { return E_NOTIMPL; }
  HRESULT get_IsRegisteredAsVersioned(VARIANT_BOOL*) override { return E_NOTIMPL; }
  HRESULT RegisterAsVersioned(VARIANT_BOOL) override { return E_NOTIMPL; }
  HRESULT StartVersioning(VARIANT_BOOL) override { return E_NOTIMPL; }
  HRESULT StopVersioning(VARIANT_BOOL) override { return E_NOTIMPL; }
  // The one versioning question that gets an answer here; the class has to learn its state from
  // this call, as the plain registration property is not implemented.
  HRESULT GetRegistrationInfo(VARIANT_BOOL* registered, VARIANT_BOOL* movesEdits) override {
    *registered = ToVariantBool(versioned);
    *movesEdits = VARIANT_FALSE;
    return S_OK;
  }

  bool versioned = true;
};

/// A workspace whose multiuser edit sessions are of the mode given.
class MultiuserWorkspace final : public Implements<StubWorkspace, IWorkspaceMultiuserEdit> {
 public:
  HRESULT get_MultiuserEditSessionMode(qeltMultiuserEditSessionMode* answer) override {
    return Answer(answer, mode);
  }
  HRESULT StartMultiuserEditing(qeltMultiuserEditSessionMode) override { return E_NOTIMPL; }

  qeltMultiuserEditSessionMode mode = qeltMESMNonVersioned;
};

// Outside an edit session a versioned class is refused every write that asks the update
// environment, which a set of changed rows does not; inside one, only in a non-versioned session.
TEST(FdbClass, RefusesWritesOfAVersionedClassWhereItsSessionDoesNotAllowThem) {
  const auto table = MakeObject<VersionedThings>(
      MakeFields({MakeOIDField(u"ID"), MakeField(u"Key", qeltFieldTypeInteger)}));
  const auto workspace = MakeObject<MultiuserWorkspace>();
  table->workspace = IWorkspacePtr(workspace);
  const IRowPtr row = table->Fetch(1);
  const ITableWriteImplPtr writer(table);
  IRowPtr created;
  EXPECT_EQ(writer->WriteRowEx(row), kErrorClassRequiresEditSession);
  EXPECT_EQ(writer->RemoveRowEx(row), kErrorClassRequiresEditSession);
  EXPECT_EQ(table->CreateRow(&created), kErrorClassRequiresEditSession);
  // Changed rows written as a set go through where the single row was refused, with the class in
  // the same state.
  EXPECT_OK(writer->WriteRowsEx(MakeSet(std::vector{row})));

  // Set by hand, since no real session is started here.
  table->EditState().beingEdited = true;
  ASSERT_OK(table->AddToObjectPool(row));  // as the session would hand it out
  // The same write fails for another reason now: the class is in a session, but one of the wrong
  // mode for a versioned class.
  EXPECT_EQ(writer->WriteRowEx(row), kErrorNonVersionedEditNotAllowed);
  workspace->mode = qeltMESMVersioned;
  EXPECT_OK(writer->WriteRowEx(row));
  // Drops the write that the session accepted while the class still counts as being edited, so
  // that the last check starts with nothing pending.
  table->Pending().DiscardChanges();
  table->EditState().beingEdited = false;

  table->versioned = false;
  // Once the class is not versioned, the very write that was refused first succeeds with no
  // session at all.
  EXPECT_OK(writer->WriteRowEx(row));
}

TEST(FdbClass, LetsOnlyAVirtualTableChooseItsObjectIdField) {
  const auto table = MakeObject<StubClass>(
      MakeFields({MakeOIDField(u"ID"), MakeField(u"Key", qeltFieldTypeInteger)}));
  const IClassImplPtr lookups(table);
  EXPECT_EQ(lookups->put_OIDFieldName(u"Key"), E_FAIL);
  table->Identity().isVirtualTable = true;
  // An unknown name is no failure but changes nothing: the index stays at 0, that of ID.
  EXPECT_EQ(lookups->put_OIDFieldName(u"Nothing"), S_FALSE);
  EXPECT_EQ(ValueOf(lookups, &IClassImpl::get_OIDFieldIndex), 0);
  ASSERT_OK(lookups->put_OIDFieldName(u"Key"));
  // Name and index move together, from ID at 0 to Key at 1.
  EXPECT_EQ(ValueOf(lookups, &IClassImpl::get_OIDFieldIndex), 1);
  EXPECT_EQ(TextOf(ITablePtr(table), &ITable::get_OIDFieldName), u"Key");
}

TEST(FdbClass, FindsItsSpecialFieldsAgainAfterAChange) {
  const IFieldEditPtr precise = MakeField(u"Precise", qeltFieldTypeDate);
  precise->put_Precision(1);
  const IFieldEditPtr length = MakeField(u"Length", qeltFieldTypeDouble);
  const IFieldEditPtr global = MakeField(u"Global", qeltFieldTypeGlobalID);
  const auto table = MakeObject<StubClass>(MakeFields({MakeOIDField(u"ID"), global, length}));
  FieldCache& fields = table->Fields();
  fields.lengthField = length;
  // The list is replaced under the cache: ID moves from 0 to 3, Length from 2 to 4 and Global from
  // 1 to 5.
  fields.all =
      MakeFields({precise, MakeField(u"Day", qeltFieldTypeDateOnly),
                  MakeField(u"Time", qeltFieldTypeTimeOnly), MakeOIDField(u"ID"), length, global});
  // Positions found in the old list have to be forgotten before the setup looks for them in the
  // new one.
  fields.ResetFieldIndexes();
  ASSERT_OK(table->PostOpenSetup());

  EXPECT_EQ(
      (std::vector{fields.oid.index, fields.lengthIndex, fields.globalId.index, fields.areaIndex}),
      (std::vector{3, 4, 5, -1}));
  using enum DatetimeHelper::RoundOrTruncateType;
  EXPECT_EQ(
      fields.GetDatetimeFieldIndexAndRTMap(),
      (DatetimeRoundingMap{{0, kKeepMilliseconds}, {1, kTruncateToDate}, {2, kRoundToSecond}}));
  fields.subtype.name = u"Missing";
  // A name that no field has must give an error of its own and not pass for a class without
  // subtypes.
  EXPECT_EQ(fields.CacheSubtypeFieldIndex(), kErrorNoSubtypeField);
}

TEST(FdbClass, OpensFromItsOwnRecord) {
  const auto original = FeatureClass(qeltFTAnnotation);
  original->Identity().aliasName = u"Labels";
  // This class id alone is what makes the opened class hold relationship rows.
  original->SetCLSID(kAttributedRelationshipClass);
  original->Fields().subtype = {u"ID", 0};
  original->put_TopologyID(5);
  original->put_ControllerDatasetType(qeltDTTopology);

  for (const VARIANT_BOOL editable : {VARIANT_TRUE, VARIANT_FALSE}) {
    original->put_ExternClientEditable(editable);
    IObjectClassRecordPtr record;
    ASSERT_OK(original->get_ObjectClassRecord(&record));
    // Opens as simple features without alias, subtype or controller, so what is found afterwards
    // must have come from the record.
    const auto opened = FeatureClass();
    ASSERT_OK(opened->InitializeClassByRecord(record));
    EXPECT_EQ(TextOf(opened, &IObjectClass::get_AliasName), u"Labels");
    EXPECT_EQ(opened->Identity().featureType, qeltFTAnnotation);
    EXPECT_TRUE(opened->Identity().holdsRelationshipRows);
    EXPECT_EQ(opened->Fields().subtype.index, 0);
    EXPECT_EQ(opened->Extensions().classId, kNoExtensionClass);
    EXPECT_EQ(opened->Membership().controllerType, qeltDTTopology);
    // The topology id survives only if the class may be edited by outside clients; otherwise it
    // opens with -1. The controller type is carried over in both cases.
    EXPECT_EQ(opened->Membership().topologyId, editable ? 5 : -1);
  }

  // A reset clears what was derived from the class id but leaves the alias in place.
  original->ResetMembers();
  EXPECT_FALSE(original->Identity().holdsRelationshipRows);
  EXPECT_EQ(original->Identity().aliasName, u"Labels");
}

}  // namespace
}  // namespace morvath
