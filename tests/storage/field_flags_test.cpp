// The properties of a field that no column holds: whether it is editable or required, and whether a
// date keeps its milliseconds. Only the catalog form of the system tables can keep them.

#include <gtest/gtest.h>

#include "morvath/core/fields/field_access.h"
#include "morvath/core/fields/field_makers.h"
#include "morvath/core/values/getters.h"
#include "morvath/core/values/uids.h"
#include "morvath/model/class_ids/rows.h"
#include "morvath/model/classes/class_internals.h"
#include "morvath/model/classes/class_schema_edit.h"
#include "morvath/model/data_elements/data_element.h"
#include "morvath/model/data_elements/table_elements.h"
#include "morvath/model/errors/fields.h"
#include "morvath/model/errors/general.h"
#include "morvath/model/workspace/dataset.h"
#include "support/errors.h"
#include "support/temp_workspace.h"

namespace morvath {
namespace {

// Changes a field's editable and required flags and a date field's precision through the class's
// schema edit interface, and checks what comes back under both forms of the system tables. The
// fixture makes a Parcels table in a new workspace for each test. Describe puts the live field and
// the one in the stored definition into one string, so a single comparison shows whether the two
// agree. Tests that reopen the workspace drop their table pointer first and open the table again
// by name.
class FieldFlags : public testing::TestWithParam<SchemaForm> {
 protected:
  FieldFlags() {
    ITablePtr table;
    // The ASSERT macros return from the function they are in, which a constructor does not allow,
    // so a failure here is recorded and the test body still runs.
    EXPECT_OK(workspace_.Features()->CreateTable(
        u"Parcels",
        MakeFields({MakeOIDField(u"OBJECTID"), MakeField(u"Name", qeltFieldTypeString),
                    MakeField(u"Surveyed", qeltFieldTypeDate)}),
        MakeUID(kObjectClass), nullptr, {}, &table));
  }

  ITablePtr Open() const { return workspace_.OpenTable(u"Parcels"); }
  static IClassSchemaEditImplPtr Edit(ITable* table) { return IClassSchemaEditImplPtr(table); }
  bool UsesCatalog() const { return GetParam() == SchemaForm::kCatalog; }

  /// The field's editable and required flags and its precision, in the class and in its stored
  /// definition, as "live / stored".
  static std::string Describe(ITable* table, TextView name) {
    // A field that is not found reads as "none", which is what the per-kind form is expected to
    // give for the stored half.
    const auto describe = [](IField* field) {
      if (!field) return std::string("none");
      return std::string(FlagOf(field, &IField::get_Editable) ? "editable" : "fixed") +
             (FlagOf(field, &IField::get_Required) ? " required " : " optional ") +
             std::to_string(ValueOf(field, &IField::get_Precision));
    };
    const IDETablePtr definition(
        ObjectOf(IDatasetImplPtr(table), &IDatasetImpl::get_CatalogDefinition));
    return describe(FieldNamed(ObjectOf(table, &ITable::get_Fields), name)) + " / " +
           describe(FieldNamed(ObjectOf(definition, &IDETable::get_Fields), name));
  }

  // The trigger aborts each update of a row in KIV_Items, so a schema change that has to write
  // there fails. Reads still work, so Describe can be used afterwards.
  void RefuseStores() const {
    workspace_.PlainSql(
        "CREATE TRIGGER refuse BEFORE UPDATE ON KIV_Items BEGIN SELECT RAISE(ABORT, 'no'); END");
  }

  // Members are initialized before the constructor's body runs, so the workspace already has the
  // form under test when the body creates Parcels in it.
  TempWorkspace workspace_{GetParam()};
};

TEST_P(FieldFlags, AreKeptOnlyInTheCatalogForm) {
  ITablePtr table = Open();
  // The three results are kept and judged below, because the expected codes depend on the form.
  const HRESULT fixed = Edit(table)->AlterFieldEditable(u"Name", VARIANT_FALSE);
  const HRESULT required = Edit(table)->AlterFieldRequired(u"Name", VARIANT_TRUE);
  const HRESULT precise = Edit(table)->MigrateDateFieldToHighPrecision(u"Surveyed");
  if (!UsesCatalog()) {
    EXPECT_EQ(fixed, kErrorNotSupported);
    EXPECT_EQ(required, kErrorNotSupported);
    // The date migration is refused with a code of its own, not the one that the two flags give.
    EXPECT_EQ(precise, kErrorRequiresCatalogSchema);
    EXPECT_EQ(Describe(table, u"Name"), "editable optional 0 / none");
    return;
  }
  ASSERT_OK(fixed);
  ASSERT_OK(required);
  ASSERT_OK(precise);
  // A repeated migration succeeds but has nothing to do. S_FALSE is a success code too, so only an
  // exact comparison tells it from S_OK.
  EXPECT_EQ(Edit(table)->MigrateDateFieldToHighPrecision(u"Surveyed"), S_FALSE);
  EXPECT_EQ(Describe(table, u"Name"), "fixed required 0 / fixed required 0");

  table = nullptr;
  workspace_.Reopen();
  table = Open();
  EXPECT_EQ(Describe(table, u"Name"), "fixed required 0 / fixed required 0");
  // The precision went from 0 to 1 with the migration, and the flags of this field stayed as they
  // were.
  EXPECT_EQ(Describe(table, u"Surveyed"), "editable optional 1 / editable optional 1");
}

TEST_P(FieldFlags, AreRefusedForWhatCanNotHaveThem) {
  const ITablePtr table = Open();
  // Plain is created without a class id, unlike Parcels. Its flags are refused in both forms, so
  // these checks come before the early return.
  const ITablePtr plain = workspace_.CreateTable(
      u"Plain", {MakeOIDField(u"OBJECTID"), MakeField(u"Name", qeltFieldTypeString)});
  EXPECT_EQ(Edit(plain)->AlterFieldEditable(u"Name", VARIANT_FALSE), kErrorNotSupported);
  EXPECT_EQ(Edit(plain)->AlterFieldRequired(u"Name", VARIANT_TRUE), kErrorNotSupported);
  if (!UsesCatalog()) return;

  EXPECT_EQ(Edit(table)->AlterFieldRequired(u"Missing", VARIANT_TRUE), kErrorFieldNotFound);
  EXPECT_EQ(Edit(table)->MigrateDateFieldToHighPrecision(u"Missing"), kErrorFieldNotFound);
  // Name exists but holds text, so the code differs from that of a missing field; an empty name
  // gives a third one.
  EXPECT_EQ(Edit(table)->MigrateDateFieldToHighPrecision(u"Name"), kErrorNotSupported);
  EXPECT_EQ(Edit(table)->MigrateDateFieldToHighPrecision(u""), E_INVALIDARG);

  // A field that may not be altered keeps its precision.
  ASSERT_OK(Edit(table)->AlterFieldRequired(u"Surveyed", VARIANT_TRUE));
  EXPECT_EQ(Edit(table)->MigrateDateFieldToHighPrecision(u"Surveyed"), kErrorFieldRequired);
  // Precision 0 in both halves shows that the refused migration changed nothing, while the
  // required flag set just before it is kept.
  EXPECT_EQ(Describe(table, u"Surveyed"), "editable required 0 / editable required 0");
}

// Storage fills a global id and nobody edits it, whatever the caller's field said, so a new class
// answers as it does once reopened, and the per-kind form stores the flag it answers.
TEST_P(FieldFlags, OfAGlobalIdAreTheSameBeforeAndAfterAReopen) {
  ITablePtr table;
  ASSERT_OK(workspace_.Features()->CreateTable(
      u"Valves",
      MakeFields({MakeOIDField(u"OBJECTID"), MakeField(u"GlobalID", qeltFieldTypeGlobalID)}),
      MakeUID(kObjectClass), nullptr, {}, &table));
  const std::string stored = UsesCatalog() ? "fixed required 0" : "none";
  EXPECT_EQ(Describe(table, u"GlobalID"), "fixed required 0 / " + stored);
  if (!UsesCatalog()) {
    // Describe finds no stored field in this form, so the flag is read from its column with plain
    // SQL.
    EXPECT_EQ(
        workspace_.PlainSql("SELECT IsEditable FROM KIV_FieldInfo WHERE FieldName = 'GlobalID'"),
        "0");
  }

  table = nullptr;
  workspace_.Reopen();
  table = workspace_.OpenTable(u"Valves");
  EXPECT_EQ(Describe(table, u"GlobalID"), "fixed required 0 / " + stored);
}

using StoredFieldFlags = FieldFlags;

// The alias gives this test a suite name of its own, so that it can be instantiated for the
// catalog form alone. In the other form the first change would already be refused.
TEST_P(StoredFieldFlags, ThatCanNotBeStoredLeaveTheFieldAsItWas) {
  const ITablePtr table = Open();
  // This change is stored before the trigger exists, so the field starts out fixed and the later
  // attempt to make it editable is a real change.
  ASSERT_OK(Edit(table)->AlterFieldEditable(u"Name", VARIANT_FALSE));
  RefuseStores();

  // The flag that the field has already needs no store.
  EXPECT_OK(Edit(table)->AlterFieldEditable(u"Name", VARIANT_FALSE));
  EXPECT_TRUE(FAILED(Edit(table)->AlterFieldEditable(u"Name", VARIANT_TRUE)));
  EXPECT_TRUE(FAILED(Edit(table)->AlterFieldRequired(u"Name", VARIANT_TRUE)));
  EXPECT_TRUE(FAILED(Edit(table)->MigrateDateFieldToHighPrecision(u"Surveyed")));
  // Both halves must still agree: a live field changed ahead of its failed store would show here
  // as a difference.
  EXPECT_EQ(Describe(table, u"Name"), "fixed optional 0 / fixed optional 0");
  EXPECT_EQ(Describe(table, u"Surveyed"), "editable optional 0 / editable optional 0");
}

INSTANTIATE_TEST_SUITE_P(BothForms, FieldFlags, testing::ValuesIn(kBothSchemaForms));
INSTANTIATE_TEST_SUITE_P(CatalogForm, StoredFieldFlags, testing::Values(SchemaForm::kCatalog));

}  // namespace
}  // namespace morvath
