#pragma once

// Owners and the parcels that they hold, for fixtures of relationship classes that must hold in
// both forms of the system tables:
//
//     class Holdings : public OwnersAndParcels {
//       void SetUp() override { CreateClasses(); InsertRow(owners_, {{u"OKEY", u"a"}}); }
//     };
//     INSTANTIATE_TEST_SUITE_P(, Holdings, testing::ValuesIn(kBothSchemaForms));

#include <gtest/gtest.h>

#include "morvath/core/fields/field_makers.h"
#include "morvath/model/class_ids/rows.h"
#include "morvath/model/class_ids/schema.h"
#include "morvath/model/classes/object_class.h"
#include "morvath/model/relationships/relationship_class.h"
#include "morvath/model/schema/rules.h"
#include "morvath/platform/com/class_registry.h"
#include "support/errors.h"
#include "support/temp_workspace.h"

namespace morvath {

/// A rule that lets an owner of the subtype hold up to `maximum` parcels, and each parcel have
/// one owner.
inline IRelationshipRulePtr MakeHoldingRule(int32_t originSubtype, int32_t maximum) {
  const auto rule = CreateObject<IRelationshipRule>(kRelationshipRuleClass);
  rule->put_OriginSubtypeCode(originSubtype);
  rule->put_DestinationSubtypeCode(0);
  rule->put_OriginMinimumCardinality(0);
  rule->put_OriginMaximumCardinality(maximum);
  rule->put_DestinationMinimumCardinality(1);
  rule->put_DestinationMaximumCardinality(1);
  return rule;
}

class OwnersAndParcels : public testing::TestWithParam<SchemaForm> {
 protected:
  /// Owners, keyed by OKEY and with KIND for a subtype, and Parcels, which name their owner's key
  /// in OWNER_KEY. Both are empty.
  void CreateClasses() {
    owners_ = workspace_.CreateTable(
        u"Owners",
        {MakeOIDField(u"OBJECTID"), MakeField(u"OKEY", qeltFieldTypeString, {.length = 32}),
         MakeField(u"KIND", qeltFieldTypeInteger)},
        kObjectClass);
    parcels_ = workspace_.CreateTable(
        u"Parcels",
        {MakeOIDField(u"OBJECTID"), MakeField(u"OWNER_KEY", qeltFieldTypeString, {.length = 32})},
        kObjectClass);
  }

  /// A one-to-many relationship class from the owners to the parcels, on those keys, that sends
  /// no messages.
  IRelationshipClassPtr Create(TextView name, bool composite) {
    IRelationshipClassPtr created;
    EXPECT_OK(workspace_.Features()->CreateRelationshipClass(
        name, IObjectClassPtr(owners_), IObjectClassPtr(parcels_), u"owns", u"owned by",
        qeltRelCardinalityOneToMany, qeltRelNotificationNone, ToVariantBool(composite),
        VARIANT_FALSE, nullptr, u"OKEY", {}, u"OWNER_KEY", {}, &created));
    return created;
  }

  /// Opens the file again, and the two classes in it.
  void Reopen() {
    workspace_.Reopen();
    owners_ = workspace_.OpenTable(u"Owners");
    parcels_ = workspace_.OpenTable(u"Parcels");
  }

  TempWorkspace workspace_{GetParam()};
  ITablePtr owners_;
  ITablePtr parcels_;
};

}  // namespace morvath
