/*
 * Exercises the relationship-rule helpers at three levels: the conversion between error kinds and
 * their names, the lookup of one relationship class from a dataset, and the cache of relationship
 * classes that a dataset record builds. The tests that need data create their own workspace in
 * which Owners is the origin and Parcels the destination, joined by OKEY and OWNER_KEY, so no
 * state passes between tests. The cache test adds rules to the class before it asks the record,
 * and then compares the roles, subtype fields and rule order with what went in.
 */
#include "morvath/quality/utilities/relationship_rules.h"

#include <gtest/gtest.h>

#include <tuple>

#include "morvath/core/fields/field_makers.h"
#include "morvath/model/class_ids/rows.h"
#include "morvath/model/class_ids/schema.h"
#include "morvath/model/classes/object_class.h"
#include "morvath/model/classes/subtypes.h"
#include "morvath/model/relationships/relationship_class.h"
#include "morvath/model/schema/rules.h"
#include "morvath/model/workspace/dataset.h"
#include "morvath/model/workspace/feature_workspace.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/quality/manager/data_manager_record.h"
#include "support/errors.h"
#include "support/temp_workspace.h"

namespace morvath {
namespace {

using namespace VettorUtilities;
using Kind = VettorRelationshipRuleValidationErrorType;

TEST(RelationshipRuleErrors, NamesConvertBothWays) {
  for (int32_t i = 0; i < 12; ++i) {
    // The values 0 to 11 must be contiguous and have distinct names: if two shared a name, the
    // text could convert back to just one of them and the round trip would fail for the other.
    const auto kind = static_cast<Kind>(i);
    EXPECT_EQ(StringToRelationshipRuleErrorType(RelationshipRuleErrorTypeToString(kind)), kind);
  }
  // Case is ignored when a name is read, but blanks are not trimmed, so the trailing space in the
  // next line is enough to give Unknown.
  EXPECT_EQ(StringToRelationshipRuleErrorType(u"originkeynull"), Kind::OriginKeyNull);
  EXPECT_EQ(StringToRelationshipRuleErrorType(u"OriginKeyNull "), Kind::Unknown);
  // Unknown and a value below the enum's range both give empty text, so the conversion has to cope
  // with a negative number before it looks up a name.
  EXPECT_EQ(RelationshipRuleErrorTypeToString(Kind::Unknown), u"");
  EXPECT_EQ(RelationshipRuleErrorTypeToString(static_cast<Kind>(-1)), u"");
  EXPECT_EQ(RelationshipRuleErrorTypeToString(Kind::DestinationTooLessKeysOnRules),
            u"DestinationTooLessKeysOnRules");
}

TEST(RelationshipRuleErrors, FindTheNamedRelationshipClassFromEitherEnd) {
  TempWorkspace workspace;
  const ITablePtr owners = workspace.CreateTable(
      u"Owners",
      {MakeOIDField(u"OBJECTID"), MakeField(u"OKEY", qeltFieldTypeString, {.length = 16})},
      kObjectClass);
  const ITablePtr parcels = workspace.CreateTable(
      u"Parcels",
      {MakeOIDField(u"OBJECTID"), MakeField(u"OWNER_KEY", qeltFieldTypeString, {.length = 16})},
      kObjectClass);
  IRelationshipClassPtr holdings;
  ASSERT_OK(workspace.Features()->CreateRelationshipClass(
      u"Holdings", IObjectClassPtr(owners), IObjectClassPtr(parcels), u"owns", u"owned by",
      qeltRelCardinalityOneToMany, qeltRelNotificationNone, VARIANT_FALSE, VARIANT_FALSE, nullptr,
      u"OKEY", {}, u"OWNER_KEY", {}, &holdings));

  // The class is stored as Holdings and asked for as holdings, so the match ignores case. The own
  // class is the one of the dataset passed in, and the related class is the other end; the two
  // swap when Owners asks below.
  const auto fromParcels = GetRelationshipClassInfo(IDatasetPtr(parcels), u"holdings");
  EXPECT_EQ(fromParcels.cardinality, qeltRelCardinalityOneToMany);
  EXPECT_EQ(fromParcels.relatedClassName, u"Owners");
  EXPECT_EQ(fromParcels.ownClassName, u"Parcels");
  const auto fromOwners = GetRelationshipClassInfo(IDatasetPtr(owners), u"Holdings");
  EXPECT_EQ(fromOwners.relatedClassName, u"Parcels");
  EXPECT_EQ(fromOwners.ownClassName, u"Owners");
  // A name that isn't found raises no error. The result then has one-to-one cardinality, which a
  // real class can have too, so a caller must test for an empty class name and not look at the
  // cardinality. A null dataset also ends in empty names.
  const auto none = GetRelationshipClassInfo(IDatasetPtr(owners), u"Leases");
  EXPECT_EQ(none.cardinality, qeltRelCardinalityOneToOne);
  EXPECT_TRUE(none.relatedClassName.empty());
  EXPECT_TRUE(GetRelationshipClassInfo(nullptr, u"Holdings").ownClassName.empty());
}

TEST(RelationshipClassCache, HoldsEachClassOfTheDatasetWithItsRulesInOrder) {
  TempWorkspace workspace;
  const ITablePtr owners = workspace.CreateTable(
      u"Owners",
      {MakeOIDField(u"OBJECTID"), MakeField(u"GlobalID", qeltFieldTypeGlobalID),
       MakeField(u"OKEY", qeltFieldTypeString, {.length = 16}),
       MakeField(u"Kind", qeltFieldTypeInteger)},
      kObjectClass);
  // Owners gets subtypes and Parcels doesn't, so the cache has to tell the two ends apart: one
  // with a subtype field name, the other with an empty one.
  const ISubtypesPtr kinds(owners);
  ASSERT_OK(kinds->put_SubtypeFieldName(u"Kind"));
  ASSERT_OK(kinds->AddSubtype(1, u"Person"));
  ASSERT_OK(kinds->AddSubtype(2, u"Company"));
  const ITablePtr parcels = workspace.CreateTable(
      u"Parcels",
      {MakeOIDField(u"OBJECTID"), MakeField(u"GlobalID", qeltFieldTypeGlobalID),
       MakeField(u"OWNER_KEY", qeltFieldTypeString, {.length = 16}),
       MakeField(u"PARENT", qeltFieldTypeString, {.length = 16})},
      kObjectClass);
  const auto create = [&](TextView name, ITable* origin, ITable* destination, TextView primary,
                          TextView foreign) {
    // The lambda returns a value, so it can't use the ASSERT macros, which return without one.
    // After a failed call it goes on and returns the pointer as the call left it.
    IRelationshipClassPtr relationships;
    EXPECT_OK(workspace.Features()->CreateRelationshipClass(
        name, IObjectClassPtr(origin), IObjectClassPtr(destination), u"to", u"from",
        qeltRelCardinalityOneToMany, qeltRelNotificationNone, VARIANT_FALSE, VARIANT_FALSE, nullptr,
        primary, {}, foreign, {}, &relationships));
    return relationships;
  };
  const auto holdings = create(u"Holdings", owners, parcels, u"OKEY", u"OWNER_KEY");
  create(u"Splits", parcels, parcels, u"GlobalID", u"PARENT");
  // Rules: (origin subtype, origin maximum, destination maximum); the first comes twice.
  for (const auto& [subtype, originMaximum, destinationMaximum] :
       std::vector<std::tuple<int32_t, int32_t, int32_t>>{{1, 1, 3}, {2, 1, 9}, {1, 1, 3}}) {
    // A new object is made on each pass, so the repeated rule is a second object with equal values
    // and not the same pointer added twice.
    const auto rule = CreateObject<IRelationshipRule>(kRelationshipRuleClass);
    rule->put_OriginSubtypeCode(subtype);
    rule->put_DestinationSubtypeCode(0);
    rule->put_OriginMinimumCardinality(0);
    rule->put_OriginMaximumCardinality(originMaximum);
    rule->put_DestinationMinimumCardinality(1);
    rule->put_DestinationMaximumCardinality(destinationMaximum);
    ASSERT_OK(holdings->AddRelationshipRule(rule));
  }

  VettorDataManagerRecord record;
  ASSERT_OK(record.Initialize(u"Parcels", nullptr, IDatasetPtr(parcels), nullptr));
  const auto cache = record.GetRelationshipClassCache();
  ASSERT_EQ(cache.size(), 2u);
  const auto& held = cache.at(u"Holdings");
  // The role is the one that the record's own dataset plays, here the destination because the
  // record was initialized with Parcels.
  EXPECT_EQ(held.Role, qeltRelRoleDestination);
  EXPECT_EQ(held.OriginClassName, u"Owners");
  EXPECT_EQ(held.DestinationClassName, u"Parcels");
  EXPECT_TRUE(held.OriginHasSubtype);
  EXPECT_EQ(held.OriginSubtypeFieldName, u"Kind");
  EXPECT_FALSE(held.DestinationHasSubtype);
  EXPECT_TRUE(held.DestinationSubtypeFieldName.empty());
  ASSERT_EQ(held.Rules.size(), 3u) << "in the order of the class, the one given twice twice";
  // The origin maximum is 1 in all three rules and would show nothing. The subtype with the
  // destination maximum tells (1, 3) from (2, 9), which makes both the order and the kept
  // duplicate visible.
  const std::vector<std::pair<int32_t, int32_t>> read{
      {held.Rules[0].OriginSubtype, held.Rules[0].DestinationMaximumCardinality},
      {held.Rules[1].OriginSubtype, held.Rules[1].DestinationMaximumCardinality},
      {held.Rules[2].OriginSubtype, held.Rules[2].DestinationMaximumCardinality}};
  EXPECT_EQ(read, (std::vector<std::pair<int32_t, int32_t>>{{1, 3}, {2, 9}, {1, 3}}));
  for (const auto& rule : held.Rules) {
    EXPECT_EQ(rule.OriginSubtypeFieldName, u"Kind");
    EXPECT_EQ(rule.DestinationMinimumCardinality, 1);
  }
  EXPECT_EQ(cache.at(u"Splits").Role, qeltRelRoleOrigin)
      << "a class related to itself is the origin";

  VettorDataManagerRecord ownerRecord;
  ASSERT_OK(ownerRecord.Initialize(u"Owners", nullptr, IDatasetPtr(owners), nullptr));
  // Owners takes part in Holdings alone, so ignoring that one class empties the cache. The name is
  // the map's value and matches in another case; it is set after Initialize and still takes
  // effect, because the cache is asked for afterwards.
  ownerRecord.m_IgnoredRelationshipClasses[7] = BString(u"holdings");
  EXPECT_TRUE(ownerRecord.GetRelationshipClassCache().empty()) << "an ignored class is left out";
}

}  // namespace
}  // namespace morvath
