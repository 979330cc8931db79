// The relationship part of a schema copy, between workspaces of either form, and the field maps
// and row copy of a data copy.

#include "morvath/catalog/copy/relationship_copy.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>
#include <vector>

#include "catalog/copy/copy_pair.h"
#include "morvath/catalog/items/catalog_access.h"
#include "morvath/core/rows/field_maps.h"
#include "morvath/model/class_ids/schema.h"
#include "morvath/model/data_elements/data_element.h"
#include "morvath/model/errors/fields.h"
#include "morvath/model/names/item_types.h"
#include "morvath/model/relationships/relationship_class.h"
#include "morvath/model/rows/row_internals.h"
#include "morvath/model/schema/rules.h"
#include "morvath/model/workspace/dataset.h"
#include "morvath/platform/com/class_registry.h"
#include "support/attributed_relationships.h"
#include "support/errors.h"

namespace morvath {
namespace {

/// Origin subtype, origin maximum, destination maximum, category and help text of a rule; and its
/// id and the ids of its classes.
using RuleValues = std::tuple<int32_t, int32_t, int32_t, int32_t, String>;
using RuleIds = std::tuple<int32_t, int32_t, int32_t>;

IRelationshipRulePtr MakeRule(int32_t originMaximum, int32_t destinationMaximum, int32_t category,
                              TextView help) {
  const auto rule = CreateObject<IRelationshipRule>(kRelationshipRuleClass);
  rule->put_OriginSubtypeCode(0);
  rule->put_DestinationSubtypeCode(0);
  rule->put_OriginMinimumCardinality(0);
  rule->put_OriginMaximumCardinality(originMaximum);
  rule->put_DestinationMinimumCardinality(1);
  rule->put_DestinationMaximumCardinality(destinationMaximum);
  rule->put_Category(category);
  rule->put_Helpstring(help);
  return rule;
}

std::vector<IRelationshipRulePtr> RulesOf(IRelationshipClass* relationships) {
  IEnumRulePtr rules;
  EXPECT_OK(relationships->get_RelationshipRules(&rules));
  std::vector<IRelationshipRulePtr> read;
  IRulePtr rule;
  while (rules && rules->Next(&rule) == S_OK) read.emplace_back(rule);
  return read;
}

std::vector<RuleValues> ValuesOf(const std::vector<IRelationshipRulePtr>& rules) {
  std::vector<RuleValues> values;
  for (const IRelationshipRulePtr& rule : rules) {
    values.emplace_back(ValueOf(rule, &IRelationshipRule::get_OriginSubtypeCode),
                        ValueOf(rule, &IRelationshipRule::get_OriginMaximumCardinality),
                        ValueOf(rule, &IRelationshipRule::get_DestinationMaximumCardinality),
                        ValueOf(IRulePtr(rule), &IRule::get_Category),
                        TextOf(IRulePtr(rule), &IRule::get_Helpstring));
  }
  return values;
}

class RelationshipCopy : public CopyPair {
 protected:
  static IRelationshipClassPtr MakeHoldings(const TempWorkspace& workspace) {
    IRelationshipClassPtr created;
    EXPECT_OK(workspace.Features()->CreateRelationshipClass(
        u"Holdings", IObjectClassPtr(workspace.OpenTable(u"Owners")),
        IObjectClassPtr(workspace.OpenTable(u"Parcels")), u"owns", u"owned by",
        qeltRelCardinalityOneToMany, qeltRelNotificationNone, VARIANT_FALSE, VARIANT_FALSE, nullptr,
        u"OKEY", {}, u"OWNER_KEY", {}, &created));
    return created;
  }

  static IRelationshipClassPtr OpenHoldings(TempWorkspace& workspace) {
    workspace.Reopen();
    IRelationshipClassPtr opened;
    EXPECT_OK(workspace.Features()->OpenRelationshipClass(u"Holdings", &opened));
    return opened;
  }

  static int32_t IdOf(IRelationshipClass* relationships) {
    return ValueOf(relationships, &IRelationshipClass::get_RelationshipClassID, -1);
  }

  HRESULT Copy(IRelationshipClass* from, IRelationshipClass* to) {
    return KivCopyUtil::CopyRelationshipRules(source_, target_, IdOf(from), IdOf(to),
                                              ClassId(target_, u"Owners"),
                                              ClassId(target_, u"Parcels"));
  }
};

TEST_P(RelationshipCopy, CarriesTheRulesIntoTheTargetsForm) {
  const IRelationshipClassPtr from = MakeHoldings(source_);
  const IRelationshipClassPtr to = MakeHoldings(target_);
  ASSERT_TRUE(from && to);
  ASSERT_OK(to->AddRelationshipRule(MakeRule(9, 9, 0, u"kept?")));
  ASSERT_OK(from->AddRelationshipRule(MakeRule(3, 1, 0, u"")));
  ASSERT_OK(from->AddRelationshipRule(MakeRule(5, 2, 4, u"at most five")));
  ASSERT_OK(from->AddRelationshipRule(MakeRule(7, 1, 6, u"seven")));
  const std::vector<RuleValues> copied{
      {0, 3, 1, 0, u""}, {0, 5, 2, 4, u"at most five"}, {0, 7, 1, 6, u"seven"}};

  EXPECT_EQ(Copy(from, to), S_OK);

  const std::vector<IRelationshipRulePtr> rules = RulesOf(OpenHoldings(target_));
  const bool intoCatalog = GetParam().second == SchemaForm::kCatalog;
  std::vector<RuleValues> expected = copied;
  // A catalog target has its rules replaced; the older tables add the copies to what was there.
  if (!intoCatalog) expected.insert(expected.begin(), {0, 9, 9, 0, u"kept?"});
  EXPECT_EQ(ValuesOf(rules), expected);
  if (intoCatalog) {
    std::vector<RuleIds> ids;
    for (const IRelationshipRulePtr& rule : rules) {
      ids.emplace_back(ValueOf(IRulePtr(rule), &IRule::get_ID),
                       ValueOf(rule, &IRelationshipRule::get_OriginClassID),
                       ValueOf(rule, &IRelationshipRule::get_DestinationClassID));
    }
    const int32_t owners = ClassId(target_, u"Owners"), parcels = ClassId(target_, u"Parcels");
    EXPECT_EQ(ids, (std::vector<RuleIds>{
                       {1, owners, parcels}, {2, owners, parcels}, {3, owners, parcels}}));
  } else {
    EXPECT_EQ(target_.PlainSql("SELECT count(*) FROM KIV_ValidRules WHERE RuleType = 5 AND "
                               "HelpString IS NULL AND ClassID = " +
                               std::to_string(IdOf(to))),
              "1")
        << "an empty help text is stored as null";
  }
  EXPECT_EQ(ValuesOf(RulesOf(OpenHoldings(source_))), copied) << "the source is unchanged";
}

TEST_P(RelationshipCopy, AClassWithoutRulesCopiesNothing) {
  const IRelationshipClassPtr from = MakeHoldings(source_);
  const IRelationshipClassPtr to = MakeHoldings(target_);
  ASSERT_OK(to->AddRelationshipRule(MakeRule(9, 9, 0, u"kept")));
  EXPECT_EQ(Copy(from, to), S_FALSE);
  EXPECT_EQ(ValuesOf(RulesOf(OpenHoldings(target_))),
            (std::vector<RuleValues>{{0, 9, 9, 0, u"kept"}}));
}

INSTANTIATE_TEST_SUITE_P(Forms, RelationshipCopy, testing::ValuesIn(kAllFormPairs));

TEST(RelationshipClassCopy, FillsInTheDestinationKeysOfTheOlderTables) {
  TempWorkspace workspace(SchemaForm::kPerKind);
  workspace.CreateTable(u"Owners",
                        {MakeOIDField(u"OBJECTID"), MakeField(u"OKEY", qeltFieldTypeInteger)},
                        kObjectClass);
  workspace.CreateTable(
      u"Parcels", {MakeOIDField(u"PID"), MakeField(u"OWNER", qeltFieldTypeInteger)}, kObjectClass);
  int32_t id = -1;
  ASSERT_OK(KivCopyUtil::CreateRelationshipClass(
      workspace, u"Holdings", u"Owners", u"Parcels", 1, 2, u"owns", u"owned by",
      qeltRelCardinalityOneToMany, qeltRelNotificationNone, VARIANT_FALSE, VARIANT_FALSE, u"OKEY",
      BString(), u"OWNER", BString(), -1, id));
  EXPECT_GE(id, 0);
  EXPECT_EQ(workspace.PlainSql("SELECT OriginClassID, DestClassID, OriginPrimaryKey, "
                               "DestPrimaryKey, OriginForeignKey, '[' || DestForeignKey || ']' "
                               "FROM KIV_RelClasses WHERE ID = " +
                               std::to_string(id)),
            "1|2|OKEY|PID|OWNER|[  ]");
  EXPECT_TRUE(FAILED(KivCopyUtil::CreateRelationshipClass(
      workspace, u"Missing", u"Owners", u"Nowhere", 1, 2, u"", u"", qeltRelCardinalityOneToMany,
      qeltRelNotificationNone, VARIANT_FALSE, VARIANT_FALSE, u"OKEY", BString(), u"OWNER",
      BString(), -1, id)))
      << "no destination table to take the key from";
}

TEST(RelationshipClassCopy, RegistersADefinitionInAnotherCatalogBetweenItsClasses) {
  TempWorkspace source(SchemaForm::kCatalog), target(SchemaForm::kCatalog);
  for (const TempWorkspace* workspace : {&source, &target}) {
    // The target's classes get other ids than the source's.
    if (workspace == &target) workspace->CreateTable(u"Other", {MakeOIDField(u"OBJECTID")});
    workspace->CreateTable(u"Owners",
                           {MakeOIDField(u"OBJECTID"), MakeField(u"OKEY", qeltFieldTypeInteger)},
                           kObjectClass);
    workspace->CreateTable(u"Parcels",
                           {MakeOIDField(u"OBJECTID"), MakeField(u"OWNER", qeltFieldTypeInteger)},
                           kObjectClass);
  }
  IRelationshipClassPtr created;
  ASSERT_OK(source.Features()->CreateRelationshipClass(
      u"Holdings", IObjectClassPtr(source.OpenTable(u"Owners")),
      IObjectClassPtr(source.OpenTable(u"Parcels")), u"owns", u"owned by",
      qeltRelCardinalityOneToMany, qeltRelNotificationNone, VARIANT_FALSE, VARIANT_FALSE, nullptr,
      u"OKEY", {}, u"OWNER", {}, &created));
  IDEDatasetPtr definition;
  ASSERT_OK(
      KivCatalogUtil::ReadDefinition(source, kRelationshipClassItemType, u"Holdings", &definition));

  const int32_t owners =
      ValueOf(IObjectClassPtr(target.OpenTable(u"Owners")), &IObjectClass::get_ObjectClassID, -1);
  const int32_t parcels =
      ValueOf(IObjectClassPtr(target.OpenTable(u"Parcels")), &IObjectClass::get_ObjectClassID, -1);
  int32_t id = -1;
  ASSERT_OK(KivCopyUtil::SetupRelationshipClassInKivCatalog(
      definition, target, BString(u"Holdings"), BString(u"Owners"), BString(u"Parcels"), -1, GUID{},
      BString(), owners, parcels, id));
  EXPECT_GE(id, 0);

  target.Reopen();
  IRelationshipClassPtr copied;
  ASSERT_OK(target.Features()->OpenRelationshipClass(u"Holdings", &copied));
  EXPECT_EQ(ValueOf(copied, &IRelationshipClass::get_RelationshipClassID, -1), id);
  EXPECT_EQ(ValueOf(ObjectOf(copied, &IRelationshipClass::get_OriginClass),
                    &IObjectClass::get_ObjectClassID, -1),
            owners);
  EXPECT_EQ(TextOf(copied, &IRelationshipClass::get_OriginForeignKey), u"OWNER");
  // The classes find it through the items that link them to it.
  IEnumRelationshipClassPtr classes;
  ASSERT_OK(IObjectClassPtr(target.OpenTable(u"Parcels"))
                ->get_RelationshipClasses(qeltRelRoleDestination, &classes));
  IRelationshipClassPtr found;
  ASSERT_EQ(classes->Next(&found), S_OK);
  EXPECT_EQ(NameOf(IDatasetPtr(found)), u"Holdings");
  EXPECT_OK(
      KivCatalogUtil::ReadDefinition(source, kRelationshipClassItemType, u"Holdings", &definition))
      << "the source keeps its own";
}

TEST(KeysOfRelationships, NameTheKeysThatEachRoleUses) {
  TempWorkspace workspace(SchemaForm::kCatalog);
  workspace.CreateTable(u"Owners",
                        {MakeOIDField(u"OBJECTID"), MakeField(u"OKEY", qeltFieldTypeInteger)},
                        kObjectClass);
  workspace.CreateTable(u"Parcels",
                        {MakeOIDField(u"OBJECTID"), MakeField(u"OWNER", qeltFieldTypeInteger),
                         MakeField(u"PKEY", qeltFieldTypeInteger)},
                        kObjectClass);
  IRelationshipClassPtr simple;
  ASSERT_OK(workspace.Features()->CreateRelationshipClass(
      u"Holdings", IObjectClassPtr(workspace.OpenTable(u"Owners")),
      IObjectClassPtr(workspace.OpenTable(u"Parcels")), u"owns", u"owned by",
      qeltRelCardinalityOneToMany, qeltRelNotificationNone, VARIANT_FALSE, VARIANT_FALSE, nullptr,
      u"OKEY", {}, u"OWNER", {}, &simple));
  const IRelationshipClassPtr attributed =
      MakeAttributedClass(workspace, u"Shares", u"Owners", u"Parcels", qeltRelCardinalityManyToMany,
                          {u"OKEY", u"PKEY", u"OWNER_FK", u"PARCEL_FK"});
  workspace.Reopen();

  const auto keysOf = [](ITable* table, HRESULT expected) {
    StringArray keys;
    EXPECT_EQ(KivCopyUtil::GetRelationshipKeys(table, keys), expected);
    std::sort(keys.begin(), keys.end());
    return std::vector<String>(keys.begin(), keys.end());
  };
  EXPECT_EQ(keysOf(workspace.OpenTable(u"Owners"), S_OK), (std::vector<String>{u"OKEY", u"OKEY"}));
  EXPECT_EQ(keysOf(workspace.OpenTable(u"Parcels"), S_OK),
            (std::vector<String>{u"OWNER", u"PKEY"}));
  IRelationshipClassPtr shares;
  ASSERT_OK(workspace.Features()->OpenRelationshipClass(u"Shares", &shares));
  EXPECT_EQ(keysOf(ITablePtr(shares), S_OK), (std::vector<String>{u"OWNER_FK", u"PARCEL_FK"}));
  EXPECT_EQ(keysOf(nullptr, S_FALSE), std::vector<String>{});
}

TEST(FieldMappings, MapTargetFieldsToSourceFieldsByName) {
  TempWorkspace workspace;
  const ITablePtr target = workspace.CreateTable(
      u"Target", {MakeOIDField(u"OBJECTID"), MakeField(u"A", qeltFieldTypeInteger),
                  MakeField(u"B", qeltFieldTypeInteger), MakeField(u"C", qeltFieldTypeString)});
  const ITablePtr source = workspace.CreateTable(
      u"Source", {MakeOIDField(u"OBJECTID"), MakeField(u"C", qeltFieldTypeString),
                  MakeField(u"A", qeltFieldTypeInteger)});
  std::vector<int32_t> map;
  ASSERT_OK(KivCopyUtil::BuildFieldMappings(map, target, source));
  EXPECT_EQ(map, (std::vector<int32_t>{0, 2, -1, 1}));
  EXPECT_EQ(KivCopyUtil::BuildFieldMappings(map, target, nullptr), E_POINTER);

  const int64_t sourceId = InsertRow(source, {{u"C", Variant(u"see")}, {u"A", Variant(7)}});
  IRowPtr from, to;
  ASSERT_OK(source->GetRow(sourceId, &from));
  ASSERT_OK(target->CreateRow(&to));
  ASSERT_OK(to->put_Value(2, Variant(5)));
  // Mapped at the object id's index, the value becomes the row's id, not a field value.
  ASSERT_OK(KivCopyUtil::CopyRow(to, from, map, 0, -1, false));
  EXPECT_EQ(ValueOf(to, &IRow::get_OID), sourceId);
  EXPECT_EQ(ValueNamed(to, u"A"), Variant(7));
  EXPECT_EQ(ValueNamed(to, u"B"), Variant(5)) << "an unmapped field is left alone";
  EXPECT_EQ(ValueNamed(to, u"C"), Variant(u"see"));
}

}  // namespace
}  // namespace morvath
