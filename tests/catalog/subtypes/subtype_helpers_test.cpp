// Field values as people read them: subtype names and coded values, in plain tables and in
// relationship query tables.

#include "morvath/catalog/subtypes/subtype_helpers.h"

#include <gtest/gtest.h>

#include <vector>

#include "morvath/core/fields/field_makers.h"
#include "morvath/core/queries/filter_makers.h"
#include "morvath/core/values/getters.h"
#include "morvath/model/class_ids/rows.h"
#include "morvath/model/class_ids/schema.h"
#include "morvath/model/classes/class_schema_edit.h"
#include "morvath/model/classes/subtypes.h"
#include "morvath/model/workspace/workspace_domains.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/platform/com/object_base.h"
#include "support/errors.h"
#include "support/temp_workspace.h"

namespace morvath {
namespace {

/// A relationship query table that has nothing but its two sides and its fields.
class JoinDouble final : public Implements<ITable, IRelQueryTable> {
 public:
  // Both sides are held by counted pointers, so one double can serve as the source of another and
  // stay alive inside it. The join of joins below is built that way.
  JoinDouble(ITable* source, ITable* destination, std::vector<IFieldPtr> fields)
      : source_(source), destination_(destination), fields_(MakeFields(fields)) {}

  HRESULT get_SourceTable(ITable** table) override { return Answer(table, source_); }
  HRESULT get_DestinationTable(ITable** table) override { return Answer(table, destination_); }
  // The members that answer E_NOTIMPL give a failure instead of made-up data, so a helper that
  // came to depend on one of them would be noticed here.
  HRESULT get_RelationshipClass(IRelationshipClass**) override { return E_NOTIMPL; }

  // Lookup and get_Fields share one collection, so an index found here is a position in the join
  // and says nothing about the position in either side's own table.
  HRESULT FindField(TextView name, int32_t* index) override {
    return fields_->FindField(name, index);
  }
  HRESULT get_Fields(IFields** fields) override { return Answer(fields, fields_); }
  HRESULT get_Indexes(IIndexes**) override { return E_NOTIMPL; }
  HRESULT AddField(IField*) override { return E_NOTIMPL; }
  HRESULT DeleteField(IField*) override { return E_NOTIMPL; }
  HRESULT AddIndex(IIndex*) override { return E_NOTIMPL; }
  HRESULT DeleteIndex(IIndex*) override { return E_NOTIMPL; }
  HRESULT get_HasOID(VARIANT_BOOL*) override { return E_NOTIMPL; }
  HRESULT get_OIDFieldName(BSTR*) override { return E_NOTIMPL; }
  HRESULT get_CLSID(IUID**) override { return E_NOTIMPL; }
  HRESULT get_EXTCLSID(IUID**) override { return E_NOTIMPL; }
  HRESULT get_Extension(IUnknown**) override { return E_NOTIMPL; }
  HRESULT get_ExtensionProperties(IPropertySet**) override { return E_NOTIMPL; }
  HRESULT CreateRow(IRow**) override { return E_NOTIMPL; }
  HRESULT GetRow(int64_t, IRow**) override { return E_NOTIMPL; }
  HRESULT GetRows(const VARIANT&, VARIANT_BOOL, ICursor**) override { return E_NOTIMPL; }
  HRESULT CreateRowBuffer(IRowBuffer**) override { return E_NOTIMPL; }
  HRESULT UpdateSearchedRows(IQueryFilter*, IRowBuffer*) override { return E_NOTIMPL; }
  HRESULT DeleteSearchedRows(IQueryFilter*) override { return E_NOTIMPL; }
  HRESULT RowCount(IQueryFilter*, int64_t*) override { return E_NOTIMPL; }
  HRESULT Search(IQueryFilter*, VARIANT_BOOL, ICursor**) override { return E_NOTIMPL; }
  HRESULT Update(IQueryFilter*, VARIANT_BOOL, ICursor**) override { return E_NOTIMPL; }
  HRESULT Insert(VARIANT_BOOL, ICursor**) override { return E_NOTIMPL; }
  HRESULT Select(IQueryFilter*, qeltSelectionType, qeltSelectionOption, IWorkspace*,
                 ISelectionSet**) override {
    return E_NOTIMPL;
  }

 private:
  ITablePtr source_, destination_;
  IFieldsPtr fields_;
};

// The domain belongs to no workspace yet. The fixture adds it to one and then fetches it again by
// name.
IDomainPtr MaterialsDomain() {
  const auto domain = CreateObject<IDomain>(kCodedValueDomainClass);
  domain->put_Name(u"Materials");
  domain->put_FieldType(qeltFieldTypeString);
  const ICodedValueDomainPtr codes(domain);
  codes->AddCode(Variant(u"O"), u"Oak");
  codes->AddCode(Variant(u"P"), u"Pine");
  return domain;
}

IDomainPtr SizesDomain() {
  const auto domain = CreateObject<IDomain>(kCodedValueDomainClass);
  domain->put_Name(u"Sizes");
  domain->put_FieldType(qeltFieldTypeSmallInteger);
  const ICodedValueDomainPtr codes(domain);
  // The codes are int16_t to match the small integer field type. The tests expect that type back:
  // Large must give int16_t 2, not an int.
  codes->AddCode(Variant(int16_t{1}), u"Small");
  codes->AddCode(Variant(int16_t{2}), u"Large");
  return domain;
}

/// Owners has the subtypes Steel (1) and Wood (2). Wood's material is one of Materials; every
/// size is one of Sizes, the field's own domain.
class SubtypeHelpers : public testing::Test {
 protected:
  // The order of the fields matters: OBJECTID is 0, KIND 1, Height 2, Material 3 and Size 4, and
  // the constants below repeat three of these positions. Height has neither a domain nor a part in
  // the subtypes, which makes it the negative case.
  SubtypeHelpers() {
    owners_ =
        workspace_.CreateTable(u"Owners",
                               {MakeOIDField(u"OBJECTID"), MakeField(u"KIND", qeltFieldTypeInteger),
                                MakeField(u"Height", qeltFieldTypeInteger),
                                MakeField(u"Material", qeltFieldTypeString, {.length = 8}),
                                MakeField(u"Size", qeltFieldTypeSmallInteger)},
                               kObjectClass);
    parcels_ = workspace_.CreateTable(
        u"Parcels", {MakeOIDField(u"OBJECTID"), MakeField(u"OWNER", qeltFieldTypeInteger)},
        kObjectClass);
    const IWorkspaceDomainsPtr domains(workspace_.Get());
    int32_t id = -1;
    EXPECT_OK(domains->AddDomain(MaterialsDomain(), &id));
    EXPECT_OK(domains->AddDomain(SizesDomain(), &id));
    IDomainPtr materials, sizes;
    // The class is given the domains as the workspace returns them, not the loose objects that
    // were passed to AddDomain.
    EXPECT_OK(domains->get_DomainByName(u"Materials", &materials));
    EXPECT_OK(domains->get_DomainByName(u"Sizes", &sizes));
    // This domain belongs to the field itself, so it holds under both subtypes. The one set last
    // in this constructor holds for Material under subtype 2 only, and Steel is left without a
    // domain there on purpose.
    EXPECT_OK(IClassSchemaEditPtr(owners_)->AlterDomain(u"Size", sizes));
    const ISubtypesPtr subtypes(owners_);
    EXPECT_OK(subtypes->put_SubtypeFieldName(u"KIND"));
    EXPECT_OK(subtypes->AddSubtype(1, u"Steel"));
    EXPECT_OK(subtypes->AddSubtype(2, u"Wood"));
    EXPECT_OK(subtypes->putref_Domain(2, u"Material", materials));
  }

  /// Owners' fields sit at other positions in the join than in Owners itself.
  ITablePtr Join() const {
    // In the join Material is at 2 and KIND at 3, while in Owners position 2 is Height and
    // position 3 is Material. A helper that used a join index on Owners directly would therefore
    // meet the wrong field. Size is at 4 in both.
    return MakeObject<JoinDouble>(
        parcels_, owners_,
        std::vector<IFieldPtr>{MakeField(u"Parcels.OBJECTID", qeltFieldTypeInteger),
                               MakeField(u"Parcels.OWNER", qeltFieldTypeInteger),
                               MakeField(u"Owners.Material", qeltFieldTypeString),
                               MakeField(u"Owners.KIND", qeltFieldTypeInteger),
                               MakeField(u"Owners.Size", qeltFieldTypeSmallInteger)});
  }

  // Declared before the tables, so it is built first and destroyed last, after the table pointers
  // have been released.
  TempWorkspace workspace_{SchemaForm::kCatalog};
  ITablePtr owners_, parcels_;
};

// Positions in Owners as the fixture creates it. They have to move along if a field is put in
// before them.
constexpr int32_t kKind = 1, kMaterial = 3, kSize = 4;

TEST_F(SubtypeHelpers, NameSubtypesAndCodedValues) {
  SubtypeHelper helper(owners_, nullptr);
  EXPECT_EQ(helper.GetSubtypeField(), u"KIND");
  // Here value is what the field holds, and subtype is the row's KIND, which chooses the domain. P
  // in Material is Pine under subtype 2 and has no name under subtype 1. An index of -1 means the
  // field is absent, and gives no name even where the field name, value and subtype would fit.
  const struct {
    Variant value;
    const char16_t* field;
    int32_t index;
    Variant subtype;
    const char16_t* expected;
  } cases[] = {
      {Variant(2), u"KIND", kKind, Variant(2), u"Wood"},
      {Variant(7), u"KIND", kKind, Variant(7), u""},  // no subtype 7, and no domain for it
      {Variant(u"P"), u"Material", kMaterial, Variant(2), u"Pine"},
      {Variant(u"P"), u"Material", kMaterial, Variant(1), u""},  // Steel has no domain there
      {Variant(u"2"), u"Size", kSize, Variant(1), u"Large"},     // digits match a small integer
      {Variant(u"P"), u"Material", -1, Variant(2), u""},
      {Variant::Null(), u"Material", kMaterial, Variant(2), u""},
  };
  for (const auto& [value, field, index, subtype, expected] : cases) {
    EXPECT_EQ(helper.GetSubtypeValue(value, field, index, subtype), expected)
        << ToUtf8(field) << " " << ToUtf8(TextOf(value));
  }

  // The way back from name to code ignores case. For the subtype field itself the name alone
  // decides: Wood gives 2 although the row's present subtype is passed as 1.
  EXPECT_EQ(helper.GetSubtypeCode(BString(u"wOOD"), u"KIND", kKind, Variant(1)), Variant(2));
  // The type is checked as well as the value, because the code is meant for KIND, a 32-bit integer
  // field.
  EXPECT_EQ(helper.GetSubtypeCode(BString(u"wOOD"), u"KIND", kKind, Variant(1)).vt, VT_I4);
  // The code comes back as the domain stores it, O, whatever the case of the name that was typed.
  EXPECT_EQ(helper.GetSubtypeCode(BString(u"oak"), u"Material", kMaterial, Variant(2)),
            Variant(u"O"));
  EXPECT_EQ(helper.GetSubtypeCode(BString(u"Large"), u"Size", kSize, Variant(1)),
            Variant(int16_t{2}));
  // A name that no code has gets the same answer as a field index of -1.
  EXPECT_EQ(helper.GetSubtypeCode(BString(u"Birch"), u"Material", kMaterial, Variant(2)),
            Variant(u""));
  EXPECT_EQ(helper.GetSubtypeCode(BString(u"Wood"), u"KIND", -1, Variant(1)), Variant(u""));

  // Field names are matched without regard to case too.
  EXPECT_TRUE(helper.HasSubtypeOrDomain(u"kind"));
  EXPECT_TRUE(helper.HasSubtypeOrDomain(u"Material")) << "a subtype gives it a domain";
  EXPECT_TRUE(helper.HasSubtypeOrDomain(u"Size")) << "a domain of its own";
  EXPECT_FALSE(helper.HasSubtypeOrDomain(u"Height"));

  // The overload that takes a row gets both the value and the subtype from the row. With KIND 2
  // and Material O the search goes through Materials and ends at Oak.
  const int64_t id = InsertRow(owners_, {{u"KIND", Variant(2)}, {u"Material", Variant(u"O")}});
  IRowPtr row;
  ASSERT_OK(owners_->GetRow(id, &row));
  EXPECT_EQ(helper.GetSubtypeValue(row, u"Material", kMaterial), u"Oak");
  EXPECT_EQ(helper.GetSubtypeValue(row, u"Material", -1), u"");
}

TEST_F(SubtypeHelpers, NameNoSubtypeForAValueThatIsNoCode) {
  // Code 0 is given a name so that a failed conversion which quietly yields 0 shows up as Unknown
  // instead of passing unseen.
  ASSERT_OK(ISubtypesPtr(owners_)->AddSubtype(0, u"Unknown"));
  SubtypeHelper helper(owners_, nullptr);
  // Shows first that code 0 can be named. Without this the missing names in the loop would prove
  // nothing.
  ASSERT_EQ(helper.GetSubtypeValue(Variant(0), u"KIND", kKind, Variant(0)), u"Unknown");
  // None of these converts to a subtype code, so none of them is code 0.
  for (const Variant& value : {Variant(u"Wood"), Variant(int64_t{1} << 40), Variant(u"")}) {
    // The 64-bit value 1 << 40 has 32 zero bits at its low end, so cutting it down to 32 bits
    // would turn it into code 0.
    EXPECT_EQ(helper.GetSubtypeValue(value, u"KIND", kKind, Variant(0)), u"")
        << ToUtf8(TextOf(value));
  }
}

TEST_F(SubtypeHelpers, RouteTheFieldsOfAJoinToTheirSide) {
  const ITablePtr join = Join();
  const IQueryFilterPtr filter = MakeQueryFilter({}, u"OBJECTID");
  RelSubtypeHelper helper;
  // The helper is bound to the join and extends the filter in the same call. Rows fetched with
  // that filter then carry the subtype code that is needed to name their values.
  helper.CreateSubtypeHelper(join, filter);
  EXPECT_EQ(helper.GetSubtypeField(), u"Owners.KIND");
  // The field is appended under its qualified name, since that is what the join calls it, and the
  // fields already asked for stay in front.
  EXPECT_EQ(TextOf(filter, &IQueryFilter::get_SubFields), u"OBJECTID,Owners.KIND");

  // Index 3 is KIND in the join but Material in Owners, so the field has to be found by its name
  // on the side it belongs to.
  EXPECT_EQ(helper.GetSubtypeValue(Variant(1), u"Owners.KIND", 3, Variant(1)), u"Steel");
  // The value keeps the type of the side's own field, whatever field stands at that position
  // there.
  EXPECT_EQ(helper.GetSubtypeValue(Variant(u"O"), u"Owners.Material", 2, Variant(2)), u"Oak");
  // The value is passed as an int while the codes of Sizes are int16_t, so it has to be brought to
  // the field's type before it can match.
  EXPECT_EQ(helper.GetSubtypeValue(Variant(1), u"Owners.Size", 4, Variant(2)), u"Small");
  // The prefix names neither side, so there is no answer, although KIND and index 3 would fit
  // Owners.
  EXPECT_EQ(helper.GetSubtypeValue(Variant(1), u"Elsewhere.KIND", 3, Variant(1)), u"");
  EXPECT_EQ(helper.GetSubtypeCode(BString(u"pine"), u"Owners.Material", 2, Variant(2)),
            Variant(u"P"));
  EXPECT_TRUE(helper.HasSubtypeOrDomain(u"Owners.Material"));
  // Parcels has no subtypes and its fields have no domains, so a routed field of that side is
  // refused as well.
  EXPECT_FALSE(helper.HasSubtypeOrDomain(u"Parcels.OWNER"));
}

// The source of the outer join is itself a join without subtypes of its own. The helper has to go
// on from outer to inner to Owners before it can name code 2.
TEST_F(SubtypeHelpers, TakeTheInnermostSourceOfAJoinOfJoins) {
  const ITablePtr inner = MakeObject<JoinDouble>(
      owners_, parcels_, std::vector<IFieldPtr>{MakeField(u"Owners.KIND", qeltFieldTypeInteger)});
  const ITablePtr outer = MakeObject<JoinDouble>(
      inner, parcels_,
      std::vector<IFieldPtr>{MakeField(u"Owners.KIND", qeltFieldTypeInteger),
                             MakeField(u"Parcels.OWNER", qeltFieldTypeInteger)});
  RelSubtypeHelper helper;
  helper.CreateSubtypeHelper(outer, nullptr);
  EXPECT_EQ(helper.GetSubtypeValue(Variant(2), u"Owners.KIND", 0, Variant(2)), u"Wood");

  // A side whose subtype field the join lacks takes no field.
  const ITablePtr without = MakeObject<JoinDouble>(
      owners_, parcels_,
      std::vector<IFieldPtr>{MakeField(u"Owners.Material", qeltFieldTypeString)});
  RelSubtypeHelper lacking;
  lacking.CreateSubtypeHelper(without, nullptr);
  // With Owners.KIND in the join, as in Join(), the same value and subtype give Oak. Only the
  // missing subtype field makes the difference.
  EXPECT_EQ(lacking.GetSubtypeValue(Variant(u"O"), u"Owners.Material", 0, Variant(2)), u"");
}

TEST_F(SubtypeHelpers, KeepTheHelperOfTheSameTable) {
  SubtypeHelperEx helper;
  const IQueryFilterPtr first = MakeQueryFilter({}, u"OBJECTID");
  const IQueryFilterPtr second = MakeQueryFilter({}, u"OBJECTID");
  // The first call sets the helper up and extends the filter. The second sees the same table and
  // returns without touching its filter, so a caller with a new filter for the same table cannot
  // count on the subtype field being added here.
  helper.CreateSubtypeHelper(owners_, first);
  helper.CreateSubtypeHelper(owners_, second);
  EXPECT_EQ(TextOf(first, &IQueryFilter::get_SubFields), u"OBJECTID,KIND");
  EXPECT_EQ(TextOf(second, &IQueryFilter::get_SubFields), u"OBJECTID")
      << "the filter is left alone";
  EXPECT_EQ(helper.GetSubtypeValue(Variant(1), u"KIND", kKind, Variant(1)), u"Steel");

  // Another table replaces the helper, and a join gets one that works with qualified names.
  helper.CreateSubtypeHelper(Join(), nullptr);
  EXPECT_EQ(helper.GetSubtypeField(), u"Owners.KIND");
  EXPECT_EQ(helper.GetSubtypeValue(Variant(1), u"Owners.KIND", 3, Variant(1)), u"Steel");
  // A null table drops the helper. Questions are still allowed afterwards and are answered as for
  // a table without subtypes or domains.
  helper.CreateSubtypeHelper(nullptr, nullptr);
  EXPECT_EQ(helper.GetSubtypeField(), u"");
  EXPECT_FALSE(helper.HasSubtypeOrDomain(u"KIND"));
  EXPECT_EQ(helper.GetSubtypeCode(BString(u"Steel"), u"KIND", kKind, Variant(1)), Variant(u""));
}

TEST_F(SubtypeHelpers, QualifyBareFieldNamesAndAddTheSubtypeField) {
  BString qualified;
  QualifyFieldName(owners_, u"KIND", &qualified);
  EXPECT_EQ(qualified, BString(u"Owners.KIND"));
  qualified = BString();
  // A name that is already qualified comes back as it is, even when its table is not the one
  // passed in.
  QualifyFieldName(owners_, u"Parcels.OWNER", &qualified);
  EXPECT_EQ(qualified, BString(u"Parcels.OWNER"));
  // A null result pointer must be tolerated. There is nothing to compare; the call only has to
  // return.
  QualifyFieldName(owners_, u"KIND", nullptr);
  BSTR none = nullptr;
  // Without a table nothing is written, so the caller's string stays null and there is nothing to
  // free.
  QualifyFieldName(nullptr, u"KIND", &none);
  EXPECT_EQ(none, nullptr);

  const IQueryFilterPtr filter = MakeQueryFilter({}, u"OBJECTID");
  // A table without subtypes leaves the filter as it was, so callers need not check for them
  // beforehand.
  AddSubtype(parcels_, filter);
  EXPECT_EQ(TextOf(filter, &IQueryFilter::get_SubFields), u"OBJECTID");
  AddSubtype(owners_, filter);
  EXPECT_EQ(TextOf(filter, &IQueryFilter::get_SubFields), u"OBJECTID,KIND");
}

}  // namespace
}  // namespace morvath
