/*
 * Checks how default values, geometry attributes and the arguments of tables and feature classes
 * are validated and adjusted. The first tests call the field functions directly on field sets
 * built in memory; the ClassArguments fixture then validates whole data elements against a stub
 * workspace. Field sets are compared as names joined in order, so a changed order fails a test
 * just as a missing field does. Result codes are compared exactly where S_OK and S_FALSE differ in
 * meaning.
 */
#include "morvath/catalog/elements/argument_validation.h"
#include "morvath/core/fields/default_validation.h"
#include "morvath/core/fields/field_access.h"
#include "morvath/core/fields/field_makers.h"
#include "morvath/core/fields/geometry_attributes.h"
#include "morvath/core/geometry/geometry_makers.h"
#include "morvath/model/class_ids/data_elements.h"
#include "morvath/model/class_ids/schema.h"
#include "morvath/model/errors/domains.h"
#include "morvath/model/errors/fields.h"
#include "morvath/model/errors/rows.h"
#include "morvath/model/errors/spatial.h"
#include "morvath/model/schema/domain.h"
#include "morvath/model/values/timestamp_offset.h"
#include "morvath/platform/com/class_registry.h"
#include "support/errors.h"
#include "support/stub_class.h"

namespace morvath {
namespace {

using namespace KivCoreUtil;

// The single code is 1, so the tests use 2 as an integer that has the right type but lies outside
// the domain.
IDomainPtr DomainOfOne() {
  const auto domain = CreateObject<ICodedValueDomain>(kCodedValueDomainClass);
  IDomainPtr(domain)->put_FieldType(qeltFieldTypeInteger);
  EXPECT_OK(domain->AddCode(Variant(1), u"One"));
  return IDomainPtr(domain);
}

String NamesOf(IFields* fields) {
  std::vector<String> names;
  ForEachField(fields, [&](int32_t, IField* field) { names.push_back(NameOf(field)); });
  return Join(names, u" ");
}

// S_FALSE reports a value that was converted, S_OK one left as it was, and a mismatch also sets
// the value to null. 70000 fails because a small integer ends at 32767. A date holds days in its
// whole part and time in its fraction, so 2.75 keeps 2 as a date and 0.75, or 18:00, as a time.
TEST(DefaultValues, AreBroughtToTheFieldsType) {
  const struct {
    qeltFieldType type;
    Variant given, kept;
    HRESULT result;
  } cases[] = {
      {qeltFieldTypeSmallInteger, u"12", int16_t{12}, S_FALSE},
      {qeltFieldTypeSmallInteger, int16_t{12}, int16_t{12}, S_OK},
      {qeltFieldTypeSmallInteger, 70000, Variant::Null(), kErrorValueTypeMismatch},
      {qeltFieldTypeString, 12, u"12", S_FALSE},
      {qeltFieldTypeDateOnly, Variant::Date(2.75), Variant::Date(2), S_FALSE},
      {qeltFieldTypeTimeOnly, 2.75, Variant::Date(0.75), S_FALSE},
      {qeltFieldTypeXML, u"<a/>", Variant::Null(), kErrorValueTypeMismatch},
      {qeltFieldTypeTimestampOffset, u"soon", Variant::Null(), kErrorValueTypeMismatch},
      {qeltFieldTypeGUID, 5, 5, S_OK},
  };
  for (const auto& [type, given, kept, result] : cases) {
    // ValidateDefaultValue changes its argument in place, so each case works on a copy.
    Variant value = given;
    EXPECT_EQ(ValidateDefaultValue(MakeField(u"F", type), value, true), result) << given;
    EXPECT_EQ(value, kept);
  }

  Variant stamp = u"2020-11-13T12:00:00+02:00";
  EXPECT_EQ(ValidateDefaultValue(MakeField(u"F", qeltFieldTypeTimestampOffset), stamp, true),
            S_FALSE);
  // The offset is in minutes: +02:00 gives 120.
  EXPECT_EQ(ValueOf(ObjectOf<ITimestampOffset>(stamp), &ITimestampOffset::get_Offset), 120);
}

TEST(DefaultValues, MustLieInTheDomainWhenAsked) {
  const IFieldEditPtr field = MakeField(u"F", qeltFieldTypeInteger);
  field->putref_Domain(DomainOfOne());
  Variant value = 2;
  // The call without the domain check has to come first, because the refused one below sets the
  // same variable to null.
  EXPECT_EQ(ValidateDefaultValue(field, value, false), S_OK);
  EXPECT_EQ(ValidateDefaultValue(field, value, true), kErrorValueNotInDomain);
  EXPECT_TRUE(value.IsNull());
}

// The names cover dots, underscores, the function form and lower case. SHAPE_Perimeter shows that
// the prefix of the shape field is not enough.
TEST(GeometryAttributes, AreKnownInEveryDatabasesSpelling) {
  for (const TextView name : {u"SHAPE.STArea()", u"SHAPE_STArea__", u"SHAPE_Len", u"ST_Area(SHAPE)",
                              u"ST_Area_SHAPE_", u"shape.area"}) {
    EXPECT_TRUE(IsGeometryAttribute(u"SHAPE", name)) << ToUtf8(name);
  }
  EXPECT_FALSE(IsGeometryAttribute(u"SHAPE", u"SHAPE_Perimeter"));
}

TEST(GeometryAttributes, AreDroppedOncePerSpellingAndAddedByShape) {
  const auto shapeOf = [](const IFieldsPtr& fields) { return FieldNamed(fields, u"SHAPE"); };
  // SHAPE.Len and SHAPE_Len are two spellings of one attribute, so only the first goes.
  const IFieldsPtr fields = MakeFields(
      {MakeGeometryField(u"SHAPE", qeltGeometryPolygon, MakeUnknownSpatialReference()),
       MakeField(u"SHAPE.Len", qeltFieldTypeDouble), MakeField(u"SHAPE_Len", qeltFieldTypeDouble),
       MakeField(u"SHAPE.STArea()", qeltFieldTypeDouble)});
  // One length and one area are dropped: SHAPE.Len and SHAPE.STArea() go, and the second length
  // spelling stays.
  ASSERT_OK(DropGeometryAttributes(fields, u"SHAPE"));
  EXPECT_EQ(NamesOf(fields), u"SHAPE SHAPE_Len");

  const struct {
    qeltGeometryType type;
    HRESULT result;
    const char16_t* names;
  } cases[] = {
      {qeltGeometryPolygon, S_OK, u"SHAPE SHAPE_Length SHAPE_Area"},
      {qeltGeometryCircularArc, S_OK, u"SHAPE SHAPE_Length"},
      {qeltGeometryPoint, S_OK, u"SHAPE"},
      {qeltGeometryAny, kErrorGeometryTypeNotSupported, u"SHAPE"},
  };
  // A polygon gains length and area, an arc length alone, a point neither. The unsupported type
  // must leave the field set as it was.
  for (const auto& [type, result, names] : cases) {
    SCOPED_TRACE(type);
    const IFieldsPtr set = MakeFields({MakeGeometryField(u"SHAPE", type, nullptr)});
    BString area, length;
    EXPECT_EQ(AugmentFieldsWithGeometryAttributes(set, u"SHAPE", type, &area, &length), result);
    TakeErrorText();
    EXPECT_EQ(NamesOf(set), names);
    EXPECT_TRUE(FlagOf(shapeOf(set), &IField::get_Required));
    EXPECT_EQ(String(area), HasAreaAttribute(type) ? u"SHAPE_Area" : u"");
  }
  EXPECT_EQ(AugmentFieldsWithGeometryAttributes(fields, u"Other", qeltGeometryPoint), E_FAIL);
}

TEST(GeometryAttributes, AnAddedObjectIdIsNotRequired) {
  const IFieldsPtr fields =
      MakeFields({MakeGeometryField(u"SHAPE", qeltGeometryPoint, MakeUnknownSpatialReference())});
  // The first call appends OBJECTID and leaves it not required; the second finds it in the set and
  // makes it required.
  ASSERT_OK(ForceOIDAndShapeFieldsAsRequired(fields, true));
  EXPECT_EQ(NamesOf(fields), u"SHAPE OBJECTID");
  EXPECT_TRUE(FlagOf(FieldNamed(fields, u"SHAPE"), &IField::get_Required));
  EXPECT_FALSE(FlagOf(FieldNamed(fields, u"OBJECTID"), &IField::get_Required));
  ASSERT_OK(ForceOIDAndShapeFieldsAsRequired(fields, false));
  EXPECT_TRUE(FlagOf(FieldNamed(fields, u"OBJECTID"), &IField::get_Required));
}

class ClassArguments : public testing::Test {
 protected:
  // Keeps the field set that it passed in, so that a test can compare it with what Prepared reads
  // back from the element. The shape field name is set to Shape whatever fields are given.
  HRESULT Validate(const std::vector<IFieldPtr>& fields) {
    given_ = MakeFields(fields);
    IDETablePtr(element_)->putref_Fields(given_);
    element_->put_ShapeFieldName(u"Shape");
    return ValidateFeatureClassArguments(workspace_, true, element_);
  }
  IFieldsPtr Prepared() const { return ObjectOf(IDETablePtr(element_), &IDETable::get_Fields); }

  IWorkspacePtr workspace_ = MakeObject<StubWorkspace>();
  IDEFeatureClassPtr element_ = CreateObject<IDEFeatureClass>(kDEFeatureClassClass);
  IFieldPtr shape_ =
      MakeGeometryField(u"Shape", qeltGeometryPolygon, MakeUnknownSpatialReference());
  IFieldsPtr given_;
};

TEST_F(ClassArguments, AFeatureClassGetsFieldsThatSuitTheWorkspace) {
  const IFieldEditPtr kind = MakeField(u"Kind", qeltFieldTypeInteger);
  kind->putref_Domain(DomainOfOne());
  // The default is text and lies outside the domain. It must still arrive as the integer 2, not
  // null, on a prepared field that has no domain.
  kind->put_DefaultValue(Variant(u"2"));
  ASSERT_OK(Validate({shape_, MakeField(u"Shape.STArea()", qeltFieldTypeDouble), kind}));

  EXPECT_EQ(NamesOf(Prepared()), u"Shape Kind Shape_Length Shape_Area OBJECTID");
  EXPECT_EQ(TextOf(IDEGeometryAttributesPtr(element_), &IDEGeometryAttributes::get_AreaFieldName),
            u"Shape_Area");
  const IFieldPtr prepared = FieldNamed(Prepared(), u"Kind");
  EXPECT_FALSE(ObjectOf(prepared, &IField::get_Domain));
  Variant value;
  ASSERT_OK(prepared->get_DefaultValue(&value));
  EXPECT_EQ(value, Variant(2));

  // The caller's fields must stay untouched: the old area field and the domain are still there, so
  // the changes went into other field objects.
  EXPECT_EQ(NamesOf(given_), u"Shape Shape.STArea() Kind");
  EXPECT_TRUE(ObjectOf(kind, &IField::get_Domain));
}

TEST_F(ClassArguments, AFeatureClassHasOneShapeWithASpatialReference) {
  const IFieldPtr nowhere = MakeGeometryField(u"Other", qeltGeometryPoint, nullptr);
  // The second shape also lacks a spatial reference, yet the count of shapes is what gets
  // reported. Alone, the same field fails for its missing reference.
  EXPECT_EQ(Validate({shape_, nowhere}), kErrorMultipleGeometryFields);
  EXPECT_EQ(Validate({nowhere}), kErrorNoSpatialReference);
  TakeErrorText();
}

TEST_F(ClassArguments, OnlyARegisteredTableGetsAnObjectId) {
  const auto table = CreateObject<IDEKivTable>(kDETableClass);
  table->putref_Fields(MakeFields({MakeField(u"Name", qeltFieldTypeString)}));
  // An object id takes both a CLSID and the true flag. This call has the flag alone, the next the
  // CLSID alone, and the names are still just Name after both; the last call has both and appends
  // OBJECTID.
  ASSERT_OK(ValidateTableArguments(workspace_, true, table));
  table->put_CLSID(u"{7E0A1B52-3C64-4D97-A8F1-90B2C3D4E5F6}");
  ASSERT_OK(ValidateTableArguments(workspace_, false, table));
  EXPECT_EQ(NamesOf(ObjectOf(table, &IDETable::get_Fields)), u"Name");
  ASSERT_OK(ValidateTableArguments(workspace_, true, table));
  EXPECT_EQ(NamesOf(ObjectOf(table, &IDETable::get_Fields)), u"Name OBJECTID");
}

}  // namespace
}  // namespace morvath
