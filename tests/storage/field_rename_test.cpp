// What follows a field when it is renamed: the defaults of the class and of its subtypes, at once
// and after reopening. Only the catalog form of the system tables renames fields.

#include <gtest/gtest.h>

#include "morvath/core/fields/field_makers.h"
#include "morvath/core/values/getters.h"
#include "morvath/core/values/uids.h"
#include "morvath/model/class_ids/rows.h"
#include "morvath/model/classes/class_schema_edit.h"
#include "morvath/model/classes/subtypes.h"
#include "morvath/model/rows/row.h"
#include "morvath/model/schema/domain.h"
#include "morvath/model/workspace/workspace_domains.h"
#include "support/domains.h"
#include "support/errors.h"
#include "support/temp_workspace.h"

namespace morvath {
namespace {

class FieldRename : public testing::Test {
 protected:
  /// Poles of two kinds, 1 tall and 2 short, whose height has defaults and a domain.
  ITablePtr CreatePoles() const {
    const auto height = MakeField(u"Height", qeltFieldTypeInteger);
    height->put_DefaultValue(Variant(10));
    ITablePtr table;
    EXPECT_OK(workspace_.Features()->CreateTable(
        u"Poles",
        MakeFields(
            {MakeOIDField(u"OBJECTID"), MakeField(u"Kind", qeltFieldTypeSmallInteger), height}),
        MakeUID(kObjectClass), nullptr, {}, &table));
    return table;
  }

  void AddSubtypes(ISubtypes* subtypes) const {
    int32_t id = -1;
    const auto domains = workspace_.As<IWorkspaceDomains>();
    ASSERT_OK(domains->AddDomain(MakeRangeDomain(u"Heights", 0, 100), &id));
    IDomainPtr heights;
    ASSERT_OK(domains->get_DomainByName(u"Heights", &heights));
    ASSERT_OK(subtypes->put_SubtypeFieldName(u"Kind"));
    ASSERT_OK(subtypes->AddSubtype(1, u"Tall"));
    ASSERT_OK(subtypes->AddSubtype(2, u"Short"));
    ASSERT_OK(subtypes->put_DefaultSubtypeCode(1));
    ASSERT_OK(subtypes->put_DefaultValue(2, u"Height", Variant(5)));
    ASSERT_OK(subtypes->putref_Domain(2, u"Height", heights));
  }

  /// The default that a new row of the subtype gets, and the subtype's own default and domain.
  static std::string Defaults(ITable* table, int16_t code, TextView field) {
    IRowBufferPtr buffer;
    EXPECT_OK(table->CreateRowBuffer(&buffer));
    EXPECT_OK(PutValueNamed(buffer, u"Kind", Variant(code)));
    EXPECT_OK(IRowSubtypesPtr(buffer)->InitDefaultValues());
    Variant value;
    IDomainPtr domain;
    const ISubtypesPtr subtypes(table);
    EXPECT_OK(subtypes->get_DefaultValue(code, field, &value));
    EXPECT_OK(subtypes->get_Domain(code, field, &domain));
    return std::to_string(ValueNamed(buffer, field).AsInt32()) + " " +
           std::to_string(value.AsInt32()) + " " + ToUtf8(NameOf(domain));
  }

  TempWorkspace workspace_{SchemaForm::kCatalog};
};

TEST_F(FieldRename, TakesTheDefaultsOfTheClassAlong) {
  ITablePtr table = CreatePoles();
  ASSERT_OK(IClassSchemaEdit4Ptr(table)->AlterFieldName(u"Height", u"Size"));
  EXPECT_EQ(Defaults(table, 0, u"Size"), "10 10 ");
  table = nullptr;
  workspace_.Reopen();
  EXPECT_EQ(Defaults(workspace_.OpenTable(u"Poles"), 0, u"Size"), "10 10 ");
}

TEST_F(FieldRename, TakesTheDefaultsAndDomainsOfTheSubtypesAlong) {
  ITablePtr table = CreatePoles();
  AddSubtypes(ISubtypesPtr(table));
  ASSERT_EQ(Defaults(table, 2, u"Height"), "5 5 Heights");
  ASSERT_OK(IClassSchemaEdit4Ptr(table)->AlterFieldName(u"Height", u"Size"));
  EXPECT_EQ(Defaults(table, 2, u"Size"), "5 5 Heights");
  table = nullptr;
  workspace_.Reopen();
  EXPECT_EQ(Defaults(workspace_.OpenTable(u"Poles"), 2, u"Size"), "5 5 Heights");
}

}  // namespace
}  // namespace morvath
