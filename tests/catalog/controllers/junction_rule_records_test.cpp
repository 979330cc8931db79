/*
 * Checks how junction connectivity rules are looked up and altered, first in the KIV_JnConnRules
 * table and then among the rules held in a geometric network's definition. Both tests follow the
 * same path: store a rule with ID 9 whose classes do not match, see the lookup miss, alter the
 * rule through a second one with the same ID, and see the lookup hit. Lookup goes by the classes
 * and subtypes, alteration by the ID alone. TestRule supplies the values, so its constants and the
 * expected row must change together.
 */
#include "morvath/catalog/controllers/junction_rule_records.h"

#include "catalog/items/contents_fixture.h"
#include "morvath/components/values/value_object.h"
#include "morvath/model/data_elements/controller_elements.h"
#include "morvath/model/schema/rules.h"

namespace morvath {
namespace {

// Only these values differ between the test rules; the rest are constants in TestRule. The braces
// in Make follow the order of declaration, so {10, 1, 99} is ID 10, edge class 1 and edge maximum
// 99.
struct RuleState {
  int32_t id = -1;
  int32_t edgeClass = 0;
  int32_t edgeMaximum = 0;

  static constexpr auto Members() {
    return std::tuple{Member{u"ID", &RuleState::id}, Member{u"Edge", &RuleState::edgeClass},
                      Member{u"Maximum", &RuleState::edgeMaximum}};
  }
};

/// Junction rules come from the module that implements geometric networks.
class TestRule final : public ValueObject<TestRule, RuleState, IJunctionConnectivityRule2> {
 public:
  static constexpr GUID kClassId = "{6F0B7C1E-52A4-4D37-9B1A-3C8E0D94A721}"_guid;
  static constexpr TextView kTypeName = u"TestJunctionRule";

  static ComPtr<TestRule> Make(const RuleState& state) {
    const auto rule = MakeObject<TestRule>();
    rule->state_ = state;
    return rule;
  }

  HRESULT get_Type(qeltRuleType*) override { return E_NOTIMPL; }
  HRESULT get_ID(int32_t* id) override { return Answer(id, state_.id); }
  HRESULT put_ID(int32_t) override { return E_NOTIMPL; }
  HRESULT get_Category(int32_t*) override { return E_NOTIMPL; }
  HRESULT put_Category(int32_t) override { return E_NOTIMPL; }
  HRESULT get_Helpstring(BSTR*) override { return E_NOTIMPL; }
  HRESULT put_Helpstring(TextView) override { return E_NOTIMPL; }
  HRESULT get_EdgeClassID(int32_t* id) override { return Answer(id, state_.edgeClass); }
  // The fixed answers 2, 3, 5, 6, 7 and 8 differ from one another, so two columns written in the
  // wrong order show up in the expected row.
  HRESULT get_EdgeSubtypeCode(int32_t* code) override { return Answer(code, 2); }
  HRESULT get_EdgeMinimumCardinality(int32_t* count) override { return Answer(count, 3); }
  HRESULT get_EdgeMaximumCardinality(int32_t* count) override {
    return Answer(count, state_.edgeMaximum);
  }
  HRESULT get_JunctionClassID(int32_t* id) override { return Answer(id, 5); }
  HRESULT get_JunctionSubtypeCode(int32_t* code) override { return Answer(code, 6); }
  HRESULT get_JunctionMinimumCardinality(int32_t* count) override { return Answer(count, 7); }
  HRESULT get_JunctionMaximumCardinality(int32_t* count) override { return Answer(count, 8); }
  HRESULT get_DefaultJunction(VARIANT_BOOL* isDefault) override { return Answer(isDefault, true); }
};

// Constructed during static initialization, so the registration is in place before either test
// runs, though nothing refers to the constant by name.
const ValueClassRegistration<TestRule> kRegistered;

TEST(JunctionRuleRows, AreFoundByTheirClassesAndAlteredByTheirId) {
  const TempWorkspace workspace(SchemaForm::kPerKind);
  const std::string columns =
      "RuleID, EdgeClassID, EdgeSubtype, EdgeMinCard, EdgeMaxCard, JunctionClassID, "
      "JunctionSubtype, JunctionMinCard, JunctionMaxCard, IsDefault";
  // Altering needs a row with the ID already there. All its other columns are zero, so every value
  // that the later SELECT returns must have come from the alteration.
  workspace.PlainSql("INSERT INTO KIV_JnConnRules (" + columns + ") VALUES (9,0,0,0,0,0,0,0,0,0)");

  // Starts as true, so the first EXPECT_FALSE passes only if the call writes its answer.
  VARIANT_BOOL exists = VARIANT_TRUE;
  // Shares the classes and subtypes of the altered rule but neither its ID (10, not 9) nor its
  // edge maximum (99, not 4), so a hit proves that those two are left out of the comparison.
  const auto sameClasses = TestRule::Make({10, 1, 99});
  ASSERT_OK(KivCoreUtil::JunctionConnectivityRecordExists(workspace, sameClasses, &exists));
  EXPECT_FALSE(exists);
  ASSERT_OK(KivCoreUtil::AlterJunctionConnectivityRecord(workspace, TestRule::Make({9, 1, 4})));
  // In column order: ID 9, edge class 1, subtype 2, cardinalities 3 to 4, junction class 5,
  // subtype 6, cardinalities 7 to 8. The last 1 is the default flag, stored as 1 although
  // VARIANT_TRUE is -1.
  EXPECT_EQ(workspace.PlainSql("SELECT " + columns + " FROM KIV_JnConnRules"),
            "9|1|2|3|4|5|6|7|8|1");
  ASSERT_OK(KivCoreUtil::JunctionConnectivityRecordExists(workspace, sameClasses, &exists));
  EXPECT_TRUE(exists);
}

using JunctionRuleItems = CatalogContentsTest;

TEST_F(JunctionRuleItems, AreFoundByTheirClassesAndAlteredByTheirId) {
  using namespace KivCatalogUtil;
  const auto element = NewElement<IDENetworkRules>(kDEGeometricNetworkClass, u"Net");
  element->putref_ConnectivityRules(MakeArray(std::vector<IRulePtr>{TestRule::Make({9, 0, 0})}));
  const GUID network = Add(element);

  VARIANT_BOOL exists = VARIANT_TRUE;
  const auto sameClasses = TestRule::Make({10, 1, 99});
  // The network holds only rule 9, so altering rule 10 answers S_FALSE. The lookup after it shows
  // that the rule was not added instead.
  EXPECT_EQ(AlterJunctionConnectivityRecord(workspace_, network, sameClasses), S_FALSE);
  ASSERT_OK(JunctionConnectivityRecordExists(workspace_, network, sameClasses, &exists));
  EXPECT_FALSE(exists);
  EXPECT_EQ(AlterJunctionConnectivityRecord(workspace_, network, TestRule::Make({9, 1, 4})), S_OK);
  // Reopening before the last lookup makes the answer depend on the stored definition instead of
  // on objects still held from the alteration.
  workspace_.Reopen();
  ASSERT_OK(JunctionConnectivityRecordExists(workspace_, network, sameClasses, &exists));
  EXPECT_TRUE(exists);
}

}  // namespace
}  // namespace morvath
