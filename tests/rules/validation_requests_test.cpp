/*
 * Checks the steps from a validation request to the rules that have to run: reading a JSON
 * selection, narrowing selections to changed rows, and splitting datasets by the kind of rule they
 * carry. The tests of many-to-many rules wrap a real table in a dataset that answers with the
 * test's own rules, so these needn't be stored on the class. The collector's three outputs are
 * checked together: the datasets to stage in order, the rules by dataset name, and the names of
 * datasets without script rules.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "morvath/core/enumerators/simple_enumerator.h"
#include "morvath/core/values/getters.h"
#include "morvath/core/values/lists.h"
#include "morvath/model/class_ids/data_elements.h"
#include "morvath/model/class_ids/rows.h"
#include "morvath/model/class_ids/serialization.h"
#include "morvath/model/classes/attribute_rules.h"
#include "morvath/model/classes/object_class.h"
#include "morvath/model/data_elements/attribute_rule.h"
#include "morvath/model/errors/attribute_rules.h"
#include "morvath/model/errors/general.h"
#include "morvath/model/json/json_object.h"
#include "morvath/model/rows/selection_set.h"
#include "morvath/model/schema/rules.h"
#include "morvath/model/values/id_sets.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/rules/quality/quality_utilities.h"
#include "morvath/rules/quality/service_rules.h"
#include "morvath/rules/version_changes.h"
#include "support/attributed_relationships.h"
#include "support/errors.h"
#include "support/mock_workspace.h"
#include "support/quality_checks.h"
#include "support/refused_attribute_rules.h"
#include "support/stub_class.h"
#include "support/stub_dataset.h"
#include "support/temp_workspace.h"

namespace morvath {
namespace {

using namespace AttributeRuleUtil;

TEST(ValidationRequests, ReadTheSelectionOfARequest) {
  // The two counts are numbers of selection entries, not of ids: two object ids in one entry count
  // as 1. Object ids win when an entry has both arrays, and an empty array still makes an entry. A
  // request without a selection is valid, while a selection that is an object instead of an array
  // has an error of its own.
  const struct {
    const char16_t* json;
    HRESULT result;
    size_t byObjectId, byGlobalId;
  } cases[] = {
      {u"{}", S_OK, 0, 0},
      {u"{\"selection\": {\"id\": 1}}", kErrorInvalidSelection, 0, 0},
      {u"{\"selection\": [{\"id\": 1, \"objectIds\": [1, 2], \"globalIds\": [\"{A}\"]}]}", S_OK, 1,
       0},
      {u"{\"selection\": [{\"id\": 1, \"globalIds\": [\"{A}\"]}, {\"id\": 2, \"objectIds\": []}]}",
       S_OK, 1, 1},
      // An entry without either array ends the walk; what came before it stays.
      {u"{\"selection\": [{\"id\": 1, \"objectIds\": [3]}, {\"id\": 2}]}", kErrorInvalidJson, 1, 0},
      {u"{\"selection\": [{\"objectIds\": [3]}]}", kErrorInvalidJson, 0, 0},
      {u"{\"selection\": [{\"id\": 1, \"objectIds\": [\"x\"]}]}", kErrorInvalidJson, 0, 0},
      // Ids are carried in 32 bits.
      {u"{\"selection\": [{\"id\": 1, \"objectIds\": [5000000000]}]}", kErrorInvalidJson, 0, 0},
  };
  for (const auto& [json, result, byObjectId, byGlobalId] : cases) {
    const auto request = CreateObject<IJSONObject>(kJSONObjectClass);
    ASSERT_OK(request->ParseString(json));
    SelectedObjectIds objectIds;
    SelectedGlobalIds globalIds;
    EXPECT_EQ(DeserializeJSONSelection(request, objectIds, globalIds), result) << ToUtf8(json);
    EXPECT_EQ(objectIds.size(), byObjectId) << ToUtf8(json);
    EXPECT_EQ(globalIds.size(), byGlobalId) << ToUtf8(json);
  }
  SelectedObjectIds objectIds;
  SelectedGlobalIds globalIds;
  EXPECT_EQ(DeserializeJSONSelection(nullptr, objectIds, globalIds), E_INVALIDARG);
}

std::vector<IFieldPtr> PlainFields() {
  return {MakeOIDField(u"OBJECTID"), MakeField(u"GlobalID", qeltFieldTypeGlobalID),
          MakeField(u"Size", qeltFieldTypeDouble)};
}

// The selection starts empty and takes the ids directly, without rows being created for them.
ISelectionSetPtr Selected(ITable* table, const std::vector<int64_t>& ids) {
  ISelectionSetPtr selection;
  EXPECT_OK(table->Select(nullptr, qeltSelectionTypeIDSet, qeltSelectionOptionEmpty, nullptr,
                          &selection));
  for (const int64_t id : ids) EXPECT_OK(selection->Add(id));
  return selection;
}

// The element has to be a selection set. The ids are sorted so that a comparison doesn't depend on
// enumeration order; a missing enumerator gives an empty list, and a result other than S_OK ends
// the loop.
std::vector<int64_t> IdsOf(IUnknown* element) {
  const ISelectionSetPtr selection(element);
  IEnumIDsPtr ids;
  EXPECT_OK(selection->get_IDs(&ids));
  std::vector<int64_t> found;
  int64_t id = 0;
  while (ids && ids->Next(&id) == S_OK) found.push_back(id);
  std::ranges::sort(found);
  return found;
}

TEST(ValidationRequests, NarrowASelectionToTheRowsThatChanged) {
  const TempWorkspace workspace(SchemaForm::kCatalog);
  const ITablePtr plots = workspace.CreateTable(u"Plots", PlainFields());
  const ITablePtr roads = workspace.CreateTable(u"Roads", PlainFields());
  // Plots has 1, 2, 3 selected and 4, 3, 2 changed, which leaves 2 and 3. Roads has no changes, so
  // its selection drops out and the result has one element.
  const IArrayPtr selections =
      MakeArray(std::vector<IUnknown*>{Selected(plots, {1, 2, 3}), Selected(roads, {7})});
  // The changed rows come from the table opened again under a name in another case, and still have
  // to be paired with Plots.
  const IArrayPtr changes =
      MakeArray(std::vector<IUnknown*>{Selected(workspace.OpenTable(u"PLOTS"), {4, 3, 2})});
  IArrayPtr result;
  ASSERT_OK(IntersectSelectionSets(selections, changes, &result));
  ASSERT_EQ(CountOf(result), 1);
  IUnknownPtr first;
  ASSERT_OK(result->get_Element(0, &first));
  EXPECT_EQ(IdsOf(first), (std::vector<int64_t>{2, 3}));
  EXPECT_EQ(IntersectSelectionSets(nullptr, changes, &result), E_INVALIDARG);

  // Without a versioned database there are no version changes: the selection stands as given.
  ASSERT_OK(CombineSelectionSetWithChangesInVersion(selections, VARIANT_TRUE, nullptr, nullptr,
                                                    nullptr, &result));
  EXPECT_EQ(result.Get(), selections.Get());
  // The result still holds the array from the call before, so the check below shows that a missing
  // selection overwrites it.
  ASSERT_OK(CombineSelectionSetWithChangesInVersion(nullptr, VARIANT_FALSE, nullptr, nullptr,
                                                    nullptr, &result));
  EXPECT_FALSE(result);
}

TEST(ValidationRequests, CollectNoEngineRulesFromScriptRules) {
  const TempWorkspace workspace(SchemaForm::kCatalog);
  const ITablePtr bare = workspace.CreateTable(u"Bare", PlainFields(), kObjectClass);
  const ITablePtr scripted = workspace.CreateTable(u"Scripted", PlainFields(), kObjectClass);
  // A script rule stored on the class, which computes Size on insert. It must keep Scripted out of
  // the last set without giving the engine anything to run.
  const auto rule = CreateObject<IGPAttributeRule>(kGPAttributeRuleClass);
  rule->put_Name(u"Twice");
  rule->put_Type(qeltARTCalculation);
  rule->put_FieldName(u"Size");
  rule->put_ScriptExpression(u"return $feature.Size * 2");
  rule->put_TriggeringEvent(qeltARTEInsert, VARIANT_TRUE);
  int32_t id = -1;
  ASSERT_OK(IAttributeRulesPtr(scripted)->AddAttributeRule(rule, &id));

  std::vector<IDatasetPtr> staged;
  VettorRulesByDataset rules;
  std::set<String> engineOnly;
  ASSERT_OK(CollectDatasetsWithVettorRules({IDatasetPtr(bare), IDatasetPtr(scripted)}, staged,
                                           rules, engineOnly));
  EXPECT_TRUE(staged.empty());
  EXPECT_TRUE(rules.empty());
  // A class without rules has nothing that a script would run.
  EXPECT_EQ(engineOnly, (std::set<String>{u"Bare"}));
}

TEST(ValidationRequests, FindTheRelationshipClassesThatARuleReads) {
  const TempWorkspace workspace(SchemaForm::kCatalog);
  const auto [owners, parcels] = CreateOwnersAndParcels(workspace);
  MakeAttributedClass(workspace, u"Ownership", u"Owners", u"Parcels", qeltRelCardinalityManyToMany,
                      {u"OwnerKey", u"ParcelNo", u"OwnerKey", u"ParcelNo"});
  NameMap<VettorUtilities::RelationshipClassNames> found;
  ASSERT_OK(VettorUtilities::CollectRelationshipClassNames(IObjectClassPtr(parcels), found));
  // The class was made as Ownership and is looked up in lower case. Stopping here on a miss
  // protects the dereference of the find result below.
  ASSERT_TRUE(found.contains(u"ownership"));
  const auto& ownership = found.find(u"ownership")->second;
  EXPECT_EQ(ownership.cardinality, qeltRelCardinalityManyToMany);
  ASSERT_FALSE(ownership.relatedClassNames.empty());
  EXPECT_EQ(ToUtf8(ownership.relatedClassNames.front()), "Owners");
}

/// A class with rules of the test's own, in a workspace of the test's choosing when one is given;
/// everything else is the class's.
class RuledDataset final
    : public RefusesAttributeRules<RefusesDataset<Implements<IDataset, IAttributeRules>>> {
 public:
  RuledDataset(IDataset* inner, std::vector<IGPAttributeRulePtr> rules,
               IWorkspace* workspace = nullptr)
      : inner_(inner), rules_(std::move(rules)), workspace_(workspace) {}

  HRESULT get_Name(BSTR* name) override { return inner_->get_Name(name); }
  HRESULT get_Type(qeltDatasetType* type) override { return inner_->get_Type(type); }
  HRESULT get_Workspace(IWorkspace** workspace) override {
    return workspace_ ? Answer(workspace, workspace_) : inner_->get_Workspace(workspace);
  }
  // The enumerator gets its own copy of the list, so another call walks the rules again from the
  // start. The order given to the constructor serves as the evaluation order.
  HRESULT get_AttributeRulesByEvaluationOrder(IEnumRule** rules) override {
    std::vector<IRulePtr> all(rules_.begin(), rules_.end());
    return Answer(rules, MakeObject<SimpleEnumerator2<IEnumRule, IRule>>(std::move(all)));
  }

  HRESULT InternalQueryInterface(const GUID& iid, void** object) override {
    // The wrapper answers first, so the test's rules and workspace win over those of the class.
    // Other interfaces come straight from the wrapped object, and a query made on one of those
    // doesn't lead back to the wrapper.
    const HRESULT own = RefusesDataset::InternalQueryInterface(iid, object);
    return SUCCEEDED(own) ? own : inner_->QueryInterface(iid, object);
  }

 private:
  IDatasetPtr inner_;
  std::vector<IGPAttributeRulePtr> rules_;
  IWorkspacePtr workspace_;
};

// The relationship class name doubles as the rule's name, which lets a test tell which rule was
// kept.
IGPAttributeRulePtr RelationshipRule(TextView relationshipClass) {
  return MakeQualityRule(relationshipClass, {{u"VettorRuleType", Variant(u"31")},
                                             {u"relationshipclass", Variant(relationshipClass)}});
}

std::vector<String> NamesOf(const std::vector<IDatasetPtr>& datasets) {
  std::vector<String> names;
  for (const IDatasetPtr& dataset : datasets) names.push_back(NameOf(dataset));
  return names;
}

/// Owners and parcels, related many to many by Ownership, whose table has a global id, and by
/// Leases, whose table has none.
class ManyToManyRules : public testing::Test {
 protected:
  ManyToManyRules() {
    const AttributedClassKeys keys{u"GlobalID", u"GlobalID", u"OwnerID", u"ParcelID"};
    MakeAttributedClass(workspace_, u"Ownership", u"Owners", u"Parcels",
                        qeltRelCardinalityManyToMany, keys,
                        {MakeField(u"GlobalID", qeltFieldTypeGlobalID)});
    MakeAttributedClass(workspace_, u"Leases", u"Owners", u"Parcels", qeltRelCardinalityManyToMany,
                        keys);
  }

  HRESULT Collect(const std::vector<IDatasetPtr>& datasets) {
    // Emptying the outputs lets a test collect more than once without seeing earlier results.
    staged_.clear();
    rules_.clear();
    engineOnly_.clear();
    return CollectDatasetsWithVettorRules(datasets, staged_, rules_, engineOnly_);
  }

  // The workspace comes first because the tables below are created through it, and members are
  // initialized in the order of declaration. The constructor body then relates tables that already
  // exist.
  TempWorkspace workspace_{SchemaForm::kCatalog};
  ITablePtr owners_ = workspace_.CreateTable(u"Owners", PlainFields(), kObjectClass);
  ITablePtr parcels_ = workspace_.CreateTable(u"Parcels", PlainFields(), kObjectClass);
  std::vector<IDatasetPtr> staged_;
  VettorRulesByDataset rules_;
  std::set<String> engineOnly_;
};

TEST_F(ManyToManyRules, StageTheRelationshipTableOrPassOverARuleWhoseTableHasNoGlobalId) {
  LoggedMessages log;
  const auto parcels = MakeObject<RuledDataset>(
      IDatasetPtr(parcels_),
      std::vector{RelationshipRule(u"Ownership"), RelationshipRule(u"Leases")});
  ASSERT_OK(Collect({IDatasetPtr(parcels), IDatasetPtr(owners_)}));
  // The relationship table is staged ahead of the class whose rule reads it. Leases isn't staged,
  // since its rule is skipped, and Owners is staged though it has no rule.
  EXPECT_EQ(NamesOf(staged_), (std::vector<String>{u"Ownership", u"Parcels", u"Owners"}));
  // One of the two rules is left, filed under the name of the dataset that carries it, not of the
  // relationship table.
  ASSERT_EQ(rules_.size(), 1u);
  ASSERT_EQ(rules_.at(u"Parcels").size(), 1u);
  EXPECT_EQ(rules_.at(u"Parcels")[0].ruleName, u"Ownership");
  EXPECT_EQ(engineOnly_, (std::set<String>{u"Parcels", u"Owners"}));
  EXPECT_TRUE(std::ranges::any_of(log.messages, [](const String& message) {
    return message.find(
               u"Execution warning: the Leases (many-to-many) relationship table in "
               u"Parcels does not contain a GlobalID field. This rule will be "
               u"skipped.") != String::npos;
  }));
}

TEST_F(ManyToManyRules, FailWhenTheRelationshipTableCantBeOpened) {
  // A NiceMock keeps calls without expectations quiet, and ON_CALL without arguments refuses
  // whichever table is asked for.
  const auto refusing = MakeObject<testing::NiceMock<MockWorkspace>>();
  ON_CALL(*refusing, OpenTable).WillByDefault(testing::Return(E_ACCESSDENIED));
  // A missing global id costs one rule and a warning, but a table that can't be reached stops the
  // collection. The first workspace doesn't offer the needed interface; the second offers it and
  // refuses the call, and its error code is passed on unchanged.
  const struct {
    const char* what;
    IWorkspacePtr workspace;
    HRESULT result;
  } cases[] = {
      {"a workspace without tables", IWorkspacePtr(MakeObject<StubWorkspace>()), E_NOINTERFACE},
      {"a workspace that refuses the table", IWorkspacePtr(refusing), E_ACCESSDENIED},
  };
  for (const auto& [what, workspace, result] : cases) {
    const auto parcels = MakeObject<RuledDataset>(
        IDatasetPtr(parcels_), std::vector{RelationshipRule(u"Ownership")}, workspace);
    EXPECT_EQ(Collect({IDatasetPtr(parcels)}), result) << what;
    EXPECT_TRUE(rules_.empty()) << what;
  }
}

}  // namespace
}  // namespace morvath
