#include <gtest/gtest.h>

#include "morvath/catalog/controllers/network_sources.h"
#include "morvath/catalog/elements/scripted_rules.h"
#include "morvath/catalog/per_kind/classes/move_to_root.h"
#include "morvath/catalog/per_kind/classes/object_class_records.h"
#include "morvath/core/enumerators/simple_enumerator.h"
#include "morvath/core/values/getters.h"
#include "morvath/core/values/lists.h"
#include "morvath/core/values/property_sets.h"
#include "morvath/core/values/uids.h"
#include "morvath/model/class_ids/data_elements.h"
#include "morvath/model/class_ids/names.h"
#include "morvath/model/class_ids/rows.h"
#include "morvath/model/classes/attribute_rules.h"
#include "morvath/model/data_elements/attribute_rule.h"
#include "morvath/model/data_elements/data_element.h"
#include "morvath/model/data_elements/memberships.h"
#include "morvath/model/data_elements/table_elements.h"
#include "morvath/model/errors/general.h"
#include "morvath/model/naming/dataset_name.h"
#include "morvath/model/naming/name.h"
#include "morvath/model/networks/utility_network.h"
#include "morvath/model/schema/rules.h"
#include "morvath/model/workspace/dataset_extensions.h"
#include "morvath/storage/sqlite/connection_properties.h"
#include "morvath/storage/sqlite/sqlite_workspace.h"
#include "support/controlled_class.h"
#include "support/errors.h"
#include "support/temp_workspace.h"

namespace morvath::KivCoreUtil {
namespace {

/// A class in a feature dataset that notes what is done to it.
class Member : public ControlledLines {
 public:
  // Starts inside a feature dataset, so that a move to the root has something to leave. A test
  // clears featureDataset to get a class that is at the root already.
  explicit Member(IWorkspace* home) {
    workspace = home;
    featureDataset = MakeObject<ControllingDataset>();
  }

  HRESULT get_FullName(IName** answer) override { return Answer(answer, name); }
  HRESULT get_ObjectClassID(int32_t* answer) override { return Answer(answer, id); }
  HRESULT get_CatalogDefinition(IDataElement** answer) override {
    return Answer(answer, definition);
  }
  HRESULT ChangeSchemaLock(qeltSchemaLock lock) override {
    // The log is one string: the first two words end in a space and the last does not, so a full
    // run reads "lock forget unlock". A change to any lock but the exclusive one is noted as
    // "unlock".
    events += lock == qeltExclusiveSchemaLock ? "lock " : "unlock";
    return S_OK;
  }
  HRESULT DeleteInMemoryInstance() override {
    events += "forget ";
    return S_OK;
  }
  HRESULT get_AttributeRulesByEvaluationOrder(IEnumRule** answer) override {
    return Answer(answer, MakeObject<SimpleEnumerator2<IEnumRule, IRule>>(rules));
  }
  // Keeps the very rule object it is given and leaves the id unset, so a test can tell by
  // comparing pointers whether the caller passed a copy.
  HRESULT AddAttributeRule(IGPAttributeRule* rule, int32_t*) override {
    rules.emplace_back(rule);
    return S_OK;
  }

  // Appends to one array and hands that array to the definition again on each call, so the
  // memberships stand in the order of the calls, which the network tests rely on.
  void Join(const GUID& membershipClass, TextView network) {
    const auto membership = CreateObject<IGPControllerMembership>(membershipClass);
    membership->put_ControllerName(network);
    memberships_->Add(membership);
    definition->putref_ControllerMemberships(memberships_);
  }

  const IDatasetNameControllersPtr name =
      CreateObject<IDatasetNameControllers>(kFeatureClassNameClass);
  const IDEKivTablePtr definition = CreateObject<IDEKivTable>(kDEFeatureClassClass);
  int32_t id = -1;
  std::vector<IRulePtr> rules;
  std::string events;

 private:
  const IArrayPtr memberships_ = MakeArray();
};

// ---- Moving to the root

class MoveToRoot : public testing::Test {
 protected:
  void SetUp() override {
    // The 7 is the parent that the record starts with, and Parent gives it back as "7" for as long
    // as no move has succeeded. The id written into class_ ties the object to this record.
    ASSERT_OK(WriteObjectClassesRecord(workspace_, u"Things", MakeUID(kFeatureClass), nullptr,
                                       nullptr, 7, &class_->id));
  }

  HRESULT Move(IWorkspace* workspace) {
    return IDatasetContainerPtr(workspace)->AddDataset(IDatasetPtr(class_));
  }
  std::string Parent() const {
    // Reads without a condition, so it counts on the record from SetUp being the one it gets. A
    // database null comes back as the text "NULL".
    return workspace_.PlainSql("SELECT DatasetID FROM KIV_ObjectClasses");
  }

  void TearDown() override { TakeErrorText(); }

  TempWorkspace workspace_{SchemaForm::kPerKind};
  const ComPtr<Member> class_ = MakeObject<Member>(workspace_.Get());
};

TEST_F(MoveToRoot, ChangesTheRecordUnderTheLock) {
  EXPECT_EQ(Move(workspace_), S_OK);
  EXPECT_EQ(Parent(), "NULL");
  // The exchange empties the log as it reads it, so the second move below is judged by its own
  // calls alone.
  EXPECT_EQ(std::exchange(class_->events, ""), "lock forget unlock");

  // With no feature dataset to leave, the move still succeeds and still takes and releases the
  // lock, but the instance in memory is not dropped.
  class_->featureDataset = nullptr;
  EXPECT_EQ(Move(workspace_), S_OK);
  EXPECT_EQ(class_->events, "lock unlock");
}

TEST_F(MoveToRoot, RefusesTablesStrangersAndControlledClasses) {
  const ITablePtr table = workspace_.CreateTable(u"Owners", {MakeOIDField(u"ID")});
  EXPECT_EQ(AddDatasetToWorkspace(workspace_, IDatasetPtr(table)), kErrorNotSupported);
  // The class belongs to workspace_, so a second workspace object is a stranger to it.
  EXPECT_EQ(Move(workspace_.OpenAnother()), kErrorNotSupported);
  // One controller on the name is enough for the refusal, even in the class's own workspace.
  class_->name->AddControllerName(CreateObject<IDatasetName>(kTopologyNameClass));
  EXPECT_EQ(Move(workspace_), kErrorNotSupported);
  EXPECT_EQ(Parent(), "7");
  // Two moves of class_ were refused above, but the log holds one lock and one unlock. So one
  // refusal came before the lock was taken, and the other released it on the way out.
  EXPECT_EQ(class_->events, "lock unlock");
}

TEST_F(MoveToRoot, AFailingChangeLeavesNoTransactionAndNoLock) {
  // The trigger aborts each update of the table, so the move fails at its record change, after the
  // lock has been taken.
  workspace_.PlainSql(
      "CREATE TRIGGER refuse BEFORE UPDATE ON KIV_ObjectClasses BEGIN SELECT RAISE(ABORT, 'no'); "
      "END");
  EXPECT_TRUE(FAILED(Move(workspace_)));
  EXPECT_FALSE(FlagOf(workspace_.As<ITransactions>(), &ITransactions::get_InTransaction));
  // No "forget" stands between the two: the instance in memory is dropped only once the record has
  // changed.
  EXPECT_EQ(class_->events, "lock unlock");
}

class GuardedWorkspace : public sqlite::SqliteWorkspace {
 public:
  // With result at S_OK the question is answered, and the answer is no. A failing result means
  // that the question itself could not be answered, and leaves the flag alone.
  HRESULT IsConnectedUser(TextView, VARIANT_BOOL* isUser) override {
    return FAILED(result) ? result : Answer(isUser, false);
  }

  HRESULT result = S_OK;
};

TEST_F(MoveToRoot, NeedsProofOfOwnership) {
  const auto guarded = MakeObject<GuardedWorkspace>();
  // Opens the same database file as workspace_, so the class's record is there and the question of
  // ownership is what decides the outcome.
  ASSERT_OK(guarded->put_ConnectionProperties(
      MakePropertySet({{sqlite::kDatabaseProperty, workspace_.Path()}})));
  guarded->put_PathName(workspace_.Path());
  ASSERT_OK(guarded->Connect());
  // The class has to live in the guarded workspace too, or the move would be refused as a
  // stranger's before the user is looked at.
  class_->workspace = guarded;
  EXPECT_EQ(Move(class_->workspace), kErrorMustBeOwner);
  guarded->result = E_ACCESSDENIED;
  // A failure to find out who owns the class is passed on as it is, not turned into
  // kErrorMustBeOwner.
  EXPECT_EQ(Move(class_->workspace), E_ACCESSDENIED);
  EXPECT_EQ(Parent(), "7");
}

// ---- Scripted rules

IRulePtr MakeRule(qeltAttributeRuleType type, VARIANT_BOOL batch) {
  const auto rule = CreateObject<IGPAttributeRule>(kGPAttributeRuleClass);
  rule->put_Type(type);
  rule->put_Batch(batch);
  return IRulePtr(rule);
}

TEST(ScriptedRules, AreCopiedOnlyBetweenCatalogs) {
  const TempWorkspace catalog(SchemaForm::kCatalog);
  const TempWorkspace perKind(SchemaForm::kPerKind);
  for (IWorkspace* from : {catalog.Get(), perKind.Get()}) {
    for (IWorkspace* to : {catalog.Get(), perKind.Get()}) {
      const auto source = MakeObject<Member>(from);
      const auto target = MakeObject<Member>(to);
      source->rules = {MakeRule(qeltARTConstraint, VARIANT_FALSE),
                       MakeRule(qeltARTCalculation, VARIANT_FALSE)};
      // Pairs that copy nothing answer S_OK as well, so a caller can not tell from the result
      // whether rules were transferred.
      EXPECT_EQ(TransferAttributeRules(ITablePtr(source), ITablePtr(target)), S_OK);
      const bool copies = from == catalog.Get() && to == catalog.Get();
      // Has to stop the test on a mismatch, because the loop below reads both lists up to the
      // target's size.
      ASSERT_EQ(target->rules.size(), copies ? source->rules.size() : 0);
      for (size_t i = 0; i < target->rules.size(); ++i) {
        // A copy of each, in the source's order.
        EXPECT_NE(target->rules[i], source->rules[i]);
        EXPECT_EQ(ValueOf(IGPAttributeRulePtr(target->rules[i]), &IGPAttributeRule::get_Type),
                  ValueOf(IGPAttributeRulePtr(source->rules[i]), &IGPAttributeRule::get_Type));
      }
    }
  }
}

TEST(ScriptedRules, LeaveTheSourcesRulesAsTheSourceStoresThem) {
  TempWorkspace source(SchemaForm::kCatalog), target(SchemaForm::kCatalog);
  const auto rule = [](TextView name) {
    const auto made = CreateObject<IGPAttributeRule>(kGPAttributeRuleClass);
    made->put_Name(name);
    made->put_Type(qeltARTConstraint);
    made->put_ScriptExpression(u"return true");
    made->put_ErrorNumber(7);
    made->put_ErrorMessage(name);
    made->put_TriggeringEvent(qeltARTEInsert, VARIANT_TRUE);
    return made;
  };
  const auto plots = [](const TempWorkspace& workspace) {
    return workspace.CreateTable(
        u"Plots", {MakeOIDField(u"OBJECTID"), MakeField(u"GlobalID", qeltFieldTypeGlobalID)},
        kObjectClass);
  };
  const ITablePtr from = plots(source), to = plots(target);
  int32_t id = -1;
  // The target's own rule takes id 1 there, so the copy must get 2. Were that new id written into
  // the source's rule object, the source would show 2 where it has to keep 1.
  ASSERT_OK(IAttributeRulesPtr(to)->AddAttributeRule(rule(u"Theirs"), &id));
  ASSERT_OK(IAttributeRulesPtr(from)->AddAttributeRule(rule(u"Ours"), &id));
  ASSERT_EQ(id, 1);

  ASSERT_OK(TransferAttributeRules(from, to));
  const auto idOf = [](ITable* table, TextView name) {
    IGPAttributeRulePtr held;
    EXPECT_OK(IAttributeRulesPtr(table)->get_AttributeRuleByName(name, &held));
    return ValueOf(held, &IGPAttributeRule::get_ID, -1);
  };
  EXPECT_EQ(idOf(to, u"Ours"), 2);
  EXPECT_EQ(idOf(from, u"Ours"), 1);
  // Storing the source's rules again keeps the id that its error rows name.
  ASSERT_OK(IAttributeRulesPtr(from)->DisableAttributeRule(u"Ours"));
  // Disabling the rule made the source store its rules again; reopening makes the check read the
  // stored id and not one still held in memory.
  source.Reopen();
  EXPECT_EQ(idOf(source.OpenTable(u"Plots"), u"Ours"), 1);
}

// The question is always for batch rules. Of the two calculations one has the flag, giving 1; both
// validations count whatever their flag, giving 2; there are no constraints, giving 0.
TEST(ScriptedRules, OnlyCalculationsAreCountedByTheirBatchFlag) {
  const auto element = CreateObject<IDEKivTable3>(kDETableClass);
  element->putref_AttributeRules(MakeArray(std::vector{
      MakeRule(qeltARTCalculation, VARIANT_TRUE), MakeRule(qeltARTCalculation, VARIANT_FALSE),
      MakeRule(qeltARTValidation, VARIANT_TRUE), MakeRule(qeltARTValidation, VARIANT_FALSE)}));
  for (const auto& [type, expected] :
       {std::pair(qeltARTCalculation, 1), std::pair(qeltARTConstraint, 0),
        std::pair(qeltARTValidation, 2)}) {
    // Starts at a count that no case expects, so the 0 for constraints has to be written by the
    // call.
    int32_t count = 9;
    EXPECT_OK(GetAttributeRuleCountByType(element, type, VARIANT_TRUE, &count));
    EXPECT_EQ(count, expected) << type;
  }
}

// ---- The network of a source

/// Also the utility network Grid.
class NetworkHolder
    : public Implements<ControllingDataset, IExtensionDatasetContainer, IUtilityNetworkCore> {
 public:
  // Answers with itself for the name Grid, whatever type is asked for, and fails for other names.
  // A search that looked up Land or Rivers here would get an error.
  HRESULT get_DatasetByName(qeltDatasetType, TextView name, IDataset** dataset) override {
    return name == TextView(u"Grid") ? Answer(dataset, this) : E_FAIL;
  }
  HRESULT CreateDataset(IDEDataset*, IDataset**) override { return E_NOTIMPL; }
  HRESULT get_Datasets(qeltDatasetType, IEnumDataset**) override { return E_NOTIMPL; }
  HRESULT get_DatasetNames(qeltDatasetType, IEnumDatasetName**) override { return E_NOTIMPL; }
  HRESULT get_DatasetTypes(IEnumDatasetType**) override { return E_NOTIMPL; }
};

TEST(NetworkSources, FollowTheMembershipsInOrder) {
  const auto source = MakeObject<Member>(nullptr);
  const auto holder = MakeObject<NetworkHolder>();
  holder->servedType = qeltDTUtilityNetwork;
  source->featureDataset = holder;
  const ITablePtr table(source);
  BString name;
  qeltDatasetType type = qeltDTAny;
  IUtilityNetworkCorePtr network;

  source->Join(kGPTopologyMembershipClass, u"Land");
  // A topology is no base network: the call succeeds and reports that by the type none.
  EXPECT_OK(GetBaseNetworkNameForSource(table, &name, &type));
  EXPECT_EQ(type, qeltDTNone);
  source->Join(kGPTraceNetworkMembershipClass, u"Rivers");
  // A trace network has a base network name but is no utility network, hence S_FALSE and not an
  // error.
  EXPECT_EQ(GetUtilityNetworkForSource(table, &network), S_FALSE);

  source->Join(kGPUtilityNetworkMembershipClass, u"Grid");
  EXPECT_OK(GetBaseNetworkNameForSource(table, &name, &type));
  // Both networks are joined now. The base name is that of the first network membership, Rivers,
  // while the search for a utility network goes on past it to Grid.
  EXPECT_EQ(type, qeltDTTraceNetwork);
  EXPECT_EQ(name, u"Rivers");
  EXPECT_EQ(GetUtilityNetworkForSource(table, &network), S_OK);
  EXPECT_TRUE(IsSameObject(network, holder));

  // The membership still names Grid, but the feature dataset no longer serves a utility network,
  // and that alone turns the answer into S_FALSE.
  holder->servedType = qeltDTNone;
  EXPECT_EQ(GetUtilityNetworkForSource(table, &network), S_FALSE);
}

}  // namespace
}  // namespace morvath::KivCoreUtil
