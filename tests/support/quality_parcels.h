#pragma once

// Parcels and their owners in a temporary workspace, for the checks of attributes, domains,
// subtypes and relationships: points with a name, a code, a size of the domain Sizes (1 or 2), a
// kind that is their subtype (1 Garden or 2 Yard) and the key of their owner, who holds them
// through the relationship class Holdings.

#include <gtest/gtest.h>

#include "morvath/model/class_ids/rows.h"
#include "morvath/model/classes/class_schema_edit.h"
#include "morvath/model/classes/subtypes.h"
#include "morvath/model/relationships/relationship_class.h"
#include "morvath/model/workspace/workspace_domains.h"
#include "support/domains.h"
#include "support/quality_checks.h"

namespace morvath {

class QualityParcels : public testing::Test {
 protected:
  QualityParcels() {
    EXPECT_OK(workspace_.Features()->CreateFeatureClass(
        u"Parcels",
        MakeFields({MakeOIDField(u"OBJECTID"), MakeField(u"GlobalID", qeltFieldTypeGlobalID),
                    MakeField(u"NAME", qeltFieldTypeString, {.length = 16}),
                    MakeField(u"CODE", qeltFieldTypeString, {.length = 16}),
                    MakeField(u"SIZE", qeltFieldTypeInteger),
                    MakeField(u"KIND", qeltFieldTypeInteger),
                    MakeField(u"OWNER_KEY", qeltFieldTypeString, {.length = 16}),
                    MakeField(u"Editor", qeltFieldTypeString, {.length = 255}),
                    MakeGeometryField(u"Shape", qeltGeometryPoint, MakeSpatialReference(3857))}),
        nullptr, nullptr, qeltFTSimple, u"Shape", {}, &parcels_));
    EXPECT_OK(IClassSchemaEdit4Ptr(parcels_)->put_EditorFieldName(u"Editor"));
    owners_ = workspace_.CreateTable(
        u"Owners",
        {MakeOIDField(u"OBJECTID"), MakeField(u"GlobalID", qeltFieldTypeGlobalID),
         MakeField(u"OKEY", qeltFieldTypeString, {.length = 16})},
        kObjectClass);
    const IWorkspaceDomainsPtr domains(workspace_.Get());
    int32_t id = -1;
    EXPECT_OK(domains->AddDomain(MakeCodedDomain(u"Sizes", {{1, u"Small"}, {2, u"Large"}}), &id));
    IDomainPtr sizes;
    EXPECT_OK(domains->get_DomainByName(u"Sizes", &sizes));
    EXPECT_OK(IClassSchemaEditPtr(parcels_)->AlterDomain(u"SIZE", sizes));
    const ISubtypesPtr subtypes(parcels_);
    EXPECT_OK(subtypes->put_SubtypeFieldName(u"KIND"));
    EXPECT_OK(subtypes->AddSubtype(1, u"Garden"));
    EXPECT_OK(subtypes->AddSubtype(2, u"Yard"));
    EXPECT_OK(workspace_.Features()->CreateRelationshipClass(
        u"Holdings", IObjectClassPtr(owners_), IObjectClassPtr(parcels_), u"owns", u"owned by",
        qeltRelCardinalityOneToMany, qeltRelNotificationNone, VARIANT_FALSE, VARIANT_FALSE, nullptr,
        u"OKEY", {}, u"OWNER_KEY", {}, &holdings_));
  }

  TempWorkspace workspace_;
  IFeatureClassPtr parcels_;
  ITablePtr owners_;
  IRelationshipClassPtr holdings_;
};

}  // namespace morvath
