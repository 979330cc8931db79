#include "morvath/quality/utilities/relationship_rules.h"

#include <gtest/gtest.h>

#include "morvath/core/fields/field_makers.h"
#include "morvath/model/class_ids/rows.h"
#include "morvath/model/classes/object_class.h"
#include "morvath/model/relationships/relationship_class.h"
#include "morvath/model/workspace/dataset.h"
#include "morvath/model/workspace/feature_workspace.h"
#include "support/errors.h"
#include "support/temp_workspace.h"

namespace morvath {
namespace {

using namespace VettorUtilities;
using Kind = VettorRelationshipRuleValidationErrorType;

TEST(RelationshipRuleErrors, NamesConvertBothWays) {
  for (int32_t i = 0; i < 12; ++i) {
    const auto kind = static_cast<Kind>(i);
    EXPECT_EQ(StringToRelationshipRuleErrorType(RelationshipRuleErrorTypeToString(kind)), kind);
  }
  EXPECT_EQ(StringToRelationshipRuleErrorType(u"originkeynull"), Kind::OriginKeyNull);
  EXPECT_EQ(StringToRelationshipRuleErrorType(u"OriginKeyNull "), Kind::Unknown);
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

  const auto fromParcels = GetRelationshipClassInfo(IDatasetPtr(parcels), u"holdings");
  EXPECT_EQ(fromParcels.cardinality, qeltRelCardinalityOneToMany);
  EXPECT_EQ(fromParcels.relatedClassName, u"Owners");
  EXPECT_EQ(fromParcels.ownClassName, u"Parcels");
  const auto fromOwners = GetRelationshipClassInfo(IDatasetPtr(owners), u"Holdings");
  EXPECT_EQ(fromOwners.relatedClassName, u"Parcels");
  EXPECT_EQ(fromOwners.ownClassName, u"Owners");
  const auto none = GetRelationshipClassInfo(IDatasetPtr(owners), u"Leases");
  EXPECT_EQ(none.cardinality, qeltRelCardinalityOneToOne);
  EXPECT_TRUE(none.relatedClassName.empty());
  EXPECT_TRUE(GetRelationshipClassInfo(nullptr, u"Holdings").ownClassName.empty());
}

}  // namespace
}  // namespace morvath
