// The system domains of a copied network take its new dataset ID.

#include <gtest/gtest.h>

#include "morvath/core/fields/field_makers.h"
#include "morvath/core/values/getters.h"
#include "morvath/model/class_ids/rows.h"
#include "morvath/model/classes/class_schema_edit.h"
#include "morvath/model/data_elements/data_element.h"
#include "morvath/model/networks/network_elements.h"
#include "morvath/model/schema/domain.h"
#include "morvath/model/schema/field.h"
#include "morvath/model/schema/fields.h"
#include "morvath/model/workspace/workspace_domains.h"
#include "morvath/networks/util/domain_swizzle.h"
#include "support/domains.h"
#include "support/network_elements.h"
#include "support/temp_workspace.h"

namespace morvath {
namespace {

using namespace UtilityNetworkUtil;

// Makes two elements that differ only in their dataset ID, to stand for the network before and
// after copying. The system domains are named after the last part of the name and that ID:
// "gis.Water" with 3 gives "Water_3_...".
IDEBaseNetworkPtr Water(int32_t id) {
  const IDEUtilityNetworkPtr network = MakeSampleUtilityNetwork(5);
  IDataElementPtr(network)->put_Name(u"gis.Water");
  IDEDatasetPtr(network)->put_DSID(id);
  return IDEBaseNetworkPtr(network);
}

// Each test adds domains under the old ID, and if needed under the new one, runs the change, and
// looks the domains up again by name.
class DomainSwizzle : public testing::Test {
 protected:
  void AddDomain(TextView name, std::map<int32_t, String> codes) {
    int32_t id = 0;
    ASSERT_EQ(Domains()->AddDomain(MakeCodedDomain(name, codes), &id), S_OK);
  }
  IWorkspaceDomainsPtr Domains() const { return workspace_.As<IWorkspaceDomains>(); }
  IDomainPtr Domain(TextView name) const {
    IDomainPtr domain;
    // The result isn't checked: for a name that doesn't exist the pointer stays null, and the
    // tests use that to see that a domain is gone.
    Domains()->get_DomainByName(name, &domain);
    return domain;
  }

  TempWorkspace workspace_{SchemaForm::kCatalog};
};

TEST_F(DomainSwizzle, RenamesADomainWhoseNewNameIsFree) {
  AddDomain(u"Water_3_IsDirty", {{0, u"Clean"}, {1, u"Dirty"}});
  ASSERT_EQ(SwizzleSystemDomains(workspace_, Water(3), Water(9)), S_OK);
  EXPECT_EQ(Domain(u"Water_3_IsDirty"), nullptr);
  const IDomainPtr renamed = Domain(u"Water_9_IsDirty");
  ASSERT_NE(renamed, nullptr);
  // Both codes are still there, so the domain was carried over with its content and not made anew
  // under the name.
  EXPECT_EQ(ValueOf(ICodedValueDomainPtr(renamed), &ICodedValueDomain::get_CodeCount), 2);
}

TEST_F(DomainSwizzle, MovesFieldsToADomainOfTheNewNameAndDropsTheOld) {
  AddDomain(u"Water_3_TierName", {{1, u"Pressure"}});
  // The new name is taken already, so the old domain can't simply be renamed. The two differ in
  // their codes.
  AddDomain(u"Water_9_TierName", {{1, u"Pressure"}, {2, u"System"}});
  workspace_.CreateTable(u"Mains",
                         {MakeOIDField(u"OBJECTID"), MakeField(u"TIER", qeltFieldTypeInteger)},
                         kObjectClass);
  // The field has to use the old domain beforehand; otherwise nothing would show that fields are
  // moved before that domain is dropped.
  ASSERT_EQ(IClassSchemaEditPtr(workspace_.OpenTable(u"Mains"))
                ->AlterDomain(u"TIER", Domain(u"Water_3_TierName")),
            S_OK);

  ASSERT_EQ(SwizzleSystemDomains(workspace_, Water(3), Water(9)), S_OK);
  EXPECT_EQ(Domain(u"Water_3_TierName"), nullptr);
  IFieldsPtr fields;
  // The table is opened again, so that its fields are read as they are after the change.
  ASSERT_EQ(workspace_.OpenTable(u"Mains")->get_Fields(&fields), S_OK);
  int32_t index = -1;
  ASSERT_EQ(fields->FindField(u"TIER", &index), S_OK);
  IFieldPtr tier;
  ASSERT_EQ(fields->get_Field(index, &tier), S_OK);
  EXPECT_EQ(NameOf(ObjectOf(tier, &IField::get_Domain)), u"Water_9_TierName");
}

// With equal IDs the old name is also the new one. Treated like the case above, the domain would
// count as its own replacement and be dropped.
TEST_F(DomainSwizzle, ChangesNothingForTheSameId) {
  AddDomain(u"Water_3_IsDirty", {{0, u"Clean"}});
  ASSERT_EQ(SwizzleSystemDomains(workspace_, Water(3), Water(3)), S_OK);
  EXPECT_NE(Domain(u"Water_3_IsDirty"), nullptr);
  EXPECT_EQ(SwizzleSystemDomains(nullptr, Water(3), Water(9)), E_INVALIDARG);
}

}  // namespace
}  // namespace morvath
