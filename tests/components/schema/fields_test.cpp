/*
 * Checks fields, field collections, indexes and the field checker, from single values up to whole
 * sets of fields. Fields come from maker functions and are then altered through their edit
 * interfaces. Copies are compared with their source both as whole objects and, where a loss could
 * go unseen, by single properties. The lookup tests repeat a query before and after a change, so
 * the order of their steps matters.
 */
#include <gtest/gtest.h>
#include <vector>

#include "morvath/core/fields/field_access.h"
#include "morvath/core/fields/field_makers.h"
#include "morvath/core/values/cloning.h"
#include "morvath/model/class_ids/schema.h"
#include "morvath/model/errors/fields.h"
#include "morvath/model/schema/domain.h"
#include "morvath/model/schema/field_checker.h"
#include "morvath/model/schema/model_info.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/platform/com/variant.h"
#include "support/errors.h"
#include "support/geometries.h"
#include "support/round_trip.h"

namespace morvath {
namespace {

IFieldsEditPtr FieldsNamed(const std::vector<TextView>& names) {
  const auto fields = MakeFields();
  for (TextView name : names) fields->AddField(MakeField(name, qeltFieldTypeInteger));
  return fields;
}

// All the fields here refuse null and have length 3, so "abc" passes and "abcd" does not. 1e39 is
// beyond the largest float, about 3.4e38, and 2.5 would lose its fraction. An invalid value is not
// an error: the call succeeds and the verdict is in the out value.
TEST(Field, ChecksValuesAgainstTypeLengthAndNullability) {
  const struct {
    qeltFieldType type;
    Variant value;
    bool valid;
  } cases[] = {
      {qeltFieldTypeSmallInteger, 32767, true},   {qeltFieldTypeSmallInteger, 32768, false},
      {qeltFieldTypeInteger, 2.0, true},          {qeltFieldTypeInteger, 2.5, false},
      {qeltFieldTypeInteger, u"x", false},        {qeltFieldTypeInteger, Variant::Null(), false},
      {qeltFieldTypeBigInteger, INT64_MAX, true}, {qeltFieldTypeSingle, 1e39, false},
      {qeltFieldTypeString, u"abc", true},        {qeltFieldTypeString, u"abcd", false},
      {qeltFieldTypeGUID, u"{x}", false},         {qeltFieldTypeDate, Variant::Date(1.5), true},
      {qeltFieldTypeGeometry, 1, false},
  };
  for (const auto& [type, value, expected] : cases) {
    VARIANT_BOOL valid = VARIANT_FALSE;
    EXPECT_OK(MakeField(u"f", type, {.length = 3, .nullable = false})->CheckValue(value, &valid));
    EXPECT_EQ(valid != 0, expected) << type << " " << value;
  }
}

TEST(Field, AliasFollowsTheNameUntilOneIsGiven) {
  const IFieldImplPtr field(MakeField(u"a", qeltFieldTypeInteger));
  field->put_Name(u"b");
  EXPECT_EQ(TextOf(field, &IField::get_AliasName), String(u"b"));
  EXPECT_FALSE(FlagOf(field, &IFieldImpl::get_IsAliasNameSet));
  // The alias given is the same text as the name, but from now on it counts as set.
  field->put_AliasName(u"b");
  EXPECT_TRUE(FlagOf(field, &IFieldImpl::get_IsAliasNameSet));
  // Whether the alias was given or just follows the name makes no difference to equality; the type
  // does.
  EXPECT_TRUE(AreEqualObjects(field, MakeField(u"b", qeltFieldTypeInteger, {.length = 4})));
  EXPECT_FALSE(AreEqualObjects(field, MakeField(u"b", qeltFieldTypeDouble, {.length = 4})));
}

TEST(Field, ACloneSharesTheDomainButNotTheGeometryDefinition) {
  const auto field = MakeGeometryField(u"Shape", qeltGeometryPoint, nullptr);
  const auto domain = CreateObject<IDomain>(kRangeDomainClass);
  field->putref_Domain(domain);
  IFieldPtr clone;
  ASSERT_OK(CloneObject(field, &clone));
  // The clone points to the same domain object, so a later change of that domain is seen through
  // both fields.
  EXPECT_EQ(ObjectOf(clone, &IField::get_Domain), domain);
  // Altering the clone's definition must leave the original's alone, so the two fields are no
  // longer equal.
  IGeometryDefEditPtr(ObjectOf(clone, &IField::get_GeometryDef))->put_HasZ(VARIANT_TRUE);
  EXPECT_FALSE(AreEqualObjects(field, clone));
}

TEST(Fields, SurviveCopyingWithEveryPropertySet) {
  const auto shape =
      MakeGeometryField(u"Shape", qeltGeometryPolygon, MakeSpatialReference(4326), true, true);
  const IGeometryDefEditPtr definition(ObjectOf(shape, &IField::get_GeometryDef));
  definition->put_GridCount(3);
  // Gives 10.1, 20.1 and 30.1, which have no exact binary form, so a copy that rounds them when
  // writing text would show.
  for (const int32_t grid : {0, 1, 2}) definition->put_GridSize(grid, 10.0 * (grid + 1) + 0.1);
  definition->put_AvgNumPoints(12);

  // The name has letters outside ASCII and a character that takes two UTF-16 units, to test the
  // encoding in both formats.
  const auto size = MakeField(u"Größe \U0001F30D", qeltFieldTypeBigInteger, {.nullable = false});
  size->put_AliasName(u"Size (m)");
  size->put_DefaultValue(Variant(INT64_MIN));
  size->put_DomainFixed(VARIANT_TRUE);
  const auto range = CreateObject<IRangeDomain>(kRangeDomainClass);
  range->put_MinValue(Variant(INT64_MIN));
  // The largest 64-bit integer can't be held in a double, so it survives only if it is carried as
  // an integer.
  range->put_MaxValue(Variant(INT64_MAX));
  size->putref_Domain(IDomainPtr(range));
  IModelInfoPtr(size)->put_ModelName(u"SIZE");

  const auto amount = MakeField(u"Amount", qeltFieldTypeDouble);
  amount->put_Precision(12);
  amount->put_Scale(3);
  amount->put_DefaultValue(Variant(0.1));

  const auto fields = MakeFields({MakeOIDField(u"OBJECTID", 8), shape, size, amount});
  EXPECT_TRUE(SurvivesCopying(definition));
  EXPECT_TRUE(SurvivesCopying(size));
  EXPECT_TRUE(SurvivesCopying(fields));

  // The copies are also read property by property, since a fault in the comparison itself could
  // hide a loss.
  for (const auto through : {ThroughStream, ThroughXml}) {
    const IFieldsPtr read(through(fields));
    // The name is asked for in capitals, so the lookup must fold ö as well as the plain letters.
    const IFieldPtr readSize = FieldAt(read, IndexOfField(read, u"GRÖßE \U0001F30D"));
    Variant value;
    ASSERT_OK(readSize->get_DefaultValue(&value));
    EXPECT_EQ(value, Variant(INT64_MIN));
    EXPECT_EQ(TextOf(IModelInfoPtr(readSize), &IModelInfo::get_ModelName), String(u"SIZE"));
    const IGeometryDefPtr readDefinition = ObjectOf(FieldAt(read, 1), &IField::get_GeometryDef);
    double grid = 0;
    ASSERT_OK(readDefinition->get_GridSize(2, &grid));
    EXPECT_EQ(grid, 30.1);
  }
}

TEST(Fields, LookupFollowsEveryChange) {
  // Two names differ only in case. The lookup gives the first, index 0, and must turn to index 2
  // once the first has another name.
  const auto fields = FieldsNamed({u"a", u"Ärger", u"A"});
  EXPECT_EQ(IndexOfField(fields, u"A"), 0);
  EXPECT_EQ(IndexOfField(fields, u"äRGER"), 1);

  // Each name is asked for before the change as well, so that an answer kept from then would show.
  const IFieldEditPtr first(FieldAt(fields, 0));
  EXPECT_EQ(IndexOfField(fields, u"a"), 0);
  EXPECT_EQ(IndexOfField(fields, u"renamed"), -1);
  for (const char16_t* name : {u"renamed", u"again"}) {
    // The second pass renames the field after the lookup has already answered for "renamed", so an
    // answer kept from the first pass would show.
    first->put_Name(name);
    EXPECT_EQ(IndexOfField(fields, name), 0);
    EXPECT_EQ(IndexOfField(fields, u"a"), 2);
  }
  // Changes the name without put_Name, and the lookup must notice this way too.
  IFieldImplPtr(MakeField(u"copied", qeltFieldTypeDate))->CopyTo(first);
  EXPECT_EQ(IndexOfField(fields, u"copied"), 0);

  EXPECT_EQ(IndexOfField(fields, u"added"), -1);
  fields->AddField(MakeField(u"added", qeltFieldTypeDate));
  EXPECT_EQ(IndexOfField(fields, u"added"), 3);
  // The field passed in is a new object, and its name matches only without regard to case, so
  // deletion goes by name. "added" then moves up from 3 to 2.
  EXPECT_OK(fields->DeleteField(MakeField(u"COPIED", qeltFieldTypeDate)));
  EXPECT_EQ(IndexOfField(fields, u"added"), 2);
  // The field that bore this name has just been deleted, so there is nothing left to remove.
  EXPECT_EQ(fields->DeleteField(first), kErrorFieldNotFound);

  // Growing from three fields to five leaves slots 3 and 4 empty. The lookup must get past the
  // empty slot 3 to find the field put in slot 4.
  fields->put_FieldCount(5);
  EXPECT_FALSE(FieldAt(fields, 3));
  fields->putref_Field(4, first);
  EXPECT_EQ(IndexOfField(fields, u"copied"), 4);
}

// "valves.id" must give 1, though "pipes.id" comes first and has the same column part. A bare "ID"
// takes the first match, and "pipes" finds nothing because it is only a qualifier.
TEST(Fields, FindsByColumnPartButPrefersTheExactName) {
  const auto fields = FieldsNamed({u"pipes.id", u"valves.id", u"size"});
  const std::pair<TextView, int32_t> cases[] = {
      {u"ID", 0}, {u"valves.id", 1}, {u"db.t.size", 2}, {u"pipes", -1}};
  for (const auto& [name, expected] : cases) {
    // Neither an index nor the -1 for not found, so a call that leaves it unwritten fails the
    // check.
    int32_t index = -2;
    EXPECT_OK(fields->FindFieldIgnoreQualification(nullptr, name, &index));
    EXPECT_EQ(index, expected) << ToUtf8(name);
  }
}

TEST(Indexes, AreFoundByFieldAndSurviveCopyingWithTheirFields) {
  const auto kind = MakeField(u"Kind", qeltFieldTypeString, {.length = 20});
  kind->put_DefaultValue(Variant(u"pipe"));
  kind->putref_Domain(CreateObject<IDomain>(kCodedValueDomainClass));
  const auto indexes = CreateObject<IIndexesEdit>(kIndexesClass);
  indexes->AddIndex(
      MakeIndex(u"spatial", {MakeGeometryField(u"Shape", qeltGeometryPolygon, nullptr, true)}));
  indexes->AddIndex(MakeIndex(u"pair", {MakeOIDField(u"ID", 8), kind}, true));
  EXPECT_TRUE(SurvivesCopying(indexes));

  IEnumIndexPtr holding;
  ASSERT_OK(indexes->FindIndexesByFieldName(u"KIND", &holding));
  // Deletes from the collection while going through the result, so the enumeration must bear that
  // its index is removed.
  EXPECT_OK(ForEach(holding, [&](IIndex* index) { return indexes->DeleteIndex(index); }));
  // Both start at the opposite of what is expected, so each must really be written by the lookup.
  int32_t spatial = -1, pair = 0;
  indexes->FindIndex(u"SPATIAL", &spatial);
  indexes->FindIndex(u"pair", &pair);
  EXPECT_TRUE(spatial == 0 && pair == -1);
}

// A valid name is kept even if an earlier field would be mended to the same one. "a b" becomes
// "a_b", which field 1 holds, so it gets "a_b_1". "A_B" clashes with "a_b" without regard to case,
// and since "_1" is taken as well it ends as "A_B_2". "1st" gets a letter in front, and an empty
// name becomes "F".
TEST(FieldChecker, MendsNamesWithoutTakingOneThatWasFine) {
  const auto fields = FieldsNamed({u"a b", u"a_b", u"1st", u"A_B", u""});
  IEnumFieldErrorPtr errors;
  IFieldsPtr fixed;
  ASSERT_OK(CreateObject<IFieldChecker>(kFieldCheckerClass)->Validate(fields, &errors, &fixed));

  std::vector<String> names;
  ForEachField(fixed, [&](int32_t, IField* field) { names.push_back(NameOf(field)); });
  EXPECT_EQ(names, (std::vector<String>{u"a_b_1", u"a_b", u"F1st", u"A_B_2", u"F"}));
  // The mended names go into a separate collection; the one passed in keeps its own.
  EXPECT_EQ(NameOf(FieldAt(fields, 0)), String(u"a b"));
  std::vector<int32_t> changed;
  ForEach(errors, [&](IFieldError* error) {
    changed.push_back(ValueOf(error, &IFieldError::get_FieldIndex));
  });
  // Field 1 is missing because its name was fine, and the rest are reported in order.
  EXPECT_EQ(changed, (std::vector{0, 2, 3, 4}));
}

TEST(FieldChecker, RefusesANewNameThatIsInvalidOrTaken) {
  const auto checker = CreateObject<IFieldChecker2>(kFieldCheckerClass);
  const auto fields = FieldsNamed({u"a", u"b"});
  // The index tells which field is being renamed, and that field doesn't clash with itself: "A" is
  // allowed for field 0, now "a", but "B" belongs to field 1.
  EXPECT_EQ(checker->ValidateNewFieldName(u"A", 0, fields), S_OK);
  EXPECT_EQ(checker->ValidateNewFieldName(u"B", 0, fields), kErrorFieldAlreadyExists);
  EXPECT_EQ(checker->ValidateFieldName(u"x; DROP"), kErrorFieldInvalidName);
}

}  // namespace
}  // namespace morvath
