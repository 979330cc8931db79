/*
 * Checks the helpers that judge filters, map field types, fill new rows, compare values, split
 * names, reshape geometries and write files and metadata. Most tests walk a table of inputs and
 * expected answers. Output variables often start at a value the call must replace, so a call that
 * succeeds without writing its result still fails the test.
 */
#include <gtest/gtest.h>

#include "morvath/core/access/older_rasters.h"
#include "morvath/core/fields/field_access.h"
#include "morvath/core/fields/field_makers.h"
#include "morvath/core/fields/field_types.h"
#include "morvath/core/fields/required_fields.h"
#include "morvath/core/geometry/older_codes.h"
#include "morvath/core/geometry/result_options.h"
#include "morvath/core/idsets/id_lists.h"
#include "morvath/core/names/name_forms.h"
#include "morvath/core/persistence/array_file.h"
#include "morvath/core/persistence/blobs.h"
#include "morvath/core/persistence/metadata_attributes.h"
#include "morvath/core/queries/filter_analysis.h"
#include "morvath/core/queries/filter_makers.h"
#include "morvath/core/rows/row_buffers.h"
#include "morvath/core/values/getters.h"
#include "morvath/core/values/value_equality.h"
#include "morvath/model/class_ids/rows.h"
#include "morvath/model/class_ids/serialization.h"
#include "morvath/model/schema/geometry_def.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/platform/os/file_system_util.h"
#include "support/errors.h"
#include "support/geometries.h"
#include "support/temp_folder.h"
#include "support/temp_workspace.h"

namespace morvath {
namespace {

TEST(FilterAnalysis, FindsEachReasonToFilter) {
  EXPECT_FALSE(FdaCoreUtil::NeedToFilter(nullptr));
  // Neither a missing filter nor a spatial filter with an undefined relation restricts the rows. A
  // real relation does, even without a geometry.
  EXPECT_FALSE(FdaCoreUtil::NeedToFilter(MakeSpatialFilter(nullptr, qeltSpatialRelUndefined)));
  EXPECT_TRUE(FdaCoreUtil::NeedToFilter(MakeSpatialFilter(nullptr, qeltSpatialRelTouches)));
  EXPECT_TRUE(FdaCoreUtil::NeedToFilter(MakeQueryFilter(u"a = 1")));

  const IQueryFilterPtr filter = MakeQueryFilter();
  IQueryFilterDefinitionPtr(filter)->put_PrefixClause(u"distinct");
  EXPECT_TRUE(FdaCoreUtil::NeedToFilter(filter));
  // Both flags start true, so the check shows that they are cleared. A prefix clause is a reason
  // to filter, yet it counts as neither an attribute condition nor a spatial one.
  bool attributes = true;
  bool spatial = true;
  FdaCoreUtil::AnalyzeQueryFilter(filter, attributes, spatial);
  EXPECT_FALSE(attributes || spatial);
  // A set of ids counts as an attribute condition.
  IQueryFilterIDSetPtr(filter)->putref_FIDSet(MakeFIDSet({1}));
  FdaCoreUtil::AnalyzeQueryFilter(filter, attributes, spatial);
  EXPECT_TRUE(attributes && !spatial);

  // Places 1, 2, 4 and 5 of the pattern, where interiors and boundaries meet, must all be F in
  // either case; the others are free. FF*F***** fails because its fifth place is open, and F
  // because it is too short.
  for (const TextView pattern : {u"FF*FF****", u"ffTff1212"})
    EXPECT_TRUE(FdaCoreUtil::IsDisjointPattern(pattern));
  for (const TextView pattern : {u"TF*FF****", u"FF*F*****", u"F", u""})
    EXPECT_FALSE(FdaCoreUtil::IsDisjointPattern(pattern));

  // Only a pattern that asks the two to meet lets an envelope index narrow the rows.
  for (const TextView pattern :
       {u"T********", u"F0*******", u"FF*1*****", u"****2****", u"FF*t*****"})
    EXPECT_TRUE(FdaCoreUtil::PatternRequiresIntersection(pattern)) << ToUtf8(pattern);
  // FFTFF2212 has its T and digits only in places that involve an exterior, which shapes lying
  // apart can satisfy too. The accepted patterns above have a T or a digit at place 1, 2, 4 or 5.
  for (const TextView pattern :
       {u"FF*FF****", u"F********", u"*********", u"FFTFF2212", u"FF", u""})
    EXPECT_FALSE(FdaCoreUtil::PatternRequiresIntersection(pattern)) << ToUtf8(pattern);
}

TEST(FilterAnalysis, TellsADisjointRelation) {
  // S_OK needs three things together: a geometry, the relation that is described by a pattern, and
  // a disjoint pattern. Each S_FALSE row lacks one of them.
  const struct {
    IGeometryPtr geometry;
    qeltSpatialRelEnum relation;
    TextView pattern;
    HRESULT result;
  } cases[] = {
      {MakeBox({0, 0, 1, 1}), qeltSpatialRelRelation, u"ff*fF****", S_OK},
      {MakeBox({0, 0, 1, 1}), qeltSpatialRelRelation, u"TF*FF****", S_FALSE},
      {MakeBox({0, 0, 1, 1}), qeltSpatialRelRelation, u"", S_FALSE},
      {MakeBox({0, 0, 1, 1}), qeltSpatialRelIntersects, u"FF*FF****", S_FALSE},
      {nullptr, qeltSpatialRelRelation, u"FF*FF****", S_FALSE},
  };
  for (const auto& [geometry, relation, pattern, result] : cases) {
    const ISpatialFilterPtr filter = MakeSpatialFilter(geometry, relation);
    filter->put_SpatialRelDescription(pattern);
    VARIANT_BOOL disjoint = VARIANT_TRUE;
    EXPECT_EQ(FdaCoreUtil::HasDisjointRelation(filter, &disjoint), result) << ToUtf8(pattern);
    EXPECT_EQ(disjoint, ToVariantBool(result == S_OK));
  }
  VARIANT_BOOL disjoint = VARIANT_TRUE;
  // A null filter is an error, but the output is still set to false.
  EXPECT_EQ(FdaCoreUtil::HasDisjointRelation(nullptr, &disjoint), E_POINTER);
  EXPECT_FALSE(disjoint);
}

TEST(RowTypes, EachFieldTypeHasItsValueTypeAndAFeatureClassItsTwoFields) {
  // A type number without an entry of its own, such as 99, is no failure: the call succeeds and
  // gives VT_NULL.
  const std::pair<int32_t, VARTYPE> types[] = {
      {qeltFieldTypeSmallInteger, VT_I2},
      {qeltFieldTypeOID, VT_I4},
      {qeltFieldTypeSingle, VT_R4},
      {qeltFieldTypeGlobalID, VT_BSTR},
      {qeltFieldTypeTimeOnly, VT_DATE},
      {qeltFieldTypeRaster, VT_UNKNOWN},
      {qeltFieldTypeXML, VT_ARRAY | VT_UI1},
      {qeltFieldTypeBigInteger, VT_I8},
      {qeltFieldTypeTimestampOffset, VT_UNKNOWN},
      {99, VT_NULL},
  };
  for (const auto& [type, expected] : types) {
    // VT_ERROR is the expected answer of no row, so a call that leaves the output alone can't
    // pass.
    VARTYPE varType = VT_ERROR;
    ASSERT_OK(FdaCoreUtil::FieldTypeToVarType(static_cast<qeltFieldType>(type), &varType));
    EXPECT_EQ(varType, expected) << type;
  }
  EXPECT_EQ(FdaCoreUtil::FieldTypeToVarType(qeltFieldTypeXML, nullptr), E_POINTER);

  IFieldsPtr fields;
  // The geometry type asked for ends up in the definition held by the second field. That
  // definition has a spatial reference although the caller passed none.
  ASSERT_OK(FdaCoreUtil::GetRequiredFields(qeltGeometryPolygon, &fields));
  ASSERT_EQ(FieldCountOf(fields), 2);
  const IFieldPtr oid = FieldAt(fields, 0), shape = FieldAt(fields, 1);
  EXPECT_EQ(NameOf(oid), u"OBJECTID");
  EXPECT_EQ(TypeOf(oid), qeltFieldTypeOID);
  EXPECT_FALSE(FlagOf(oid, &IField::get_IsNullable) || FlagOf(oid, &IField::get_Editable));
  EXPECT_EQ(NameOf(shape), u"SHAPE");
  EXPECT_TRUE(FlagOf(shape, &IField::get_IsNullable) && FlagOf(shape, &IField::get_Editable));
  const IGeometryDefPtr definition = ObjectOf(shape, &IField::get_GeometryDef);
  EXPECT_EQ(ValueOf(definition, &IGeometryDef::get_GeometryType), qeltGeometryPolygon);
  EXPECT_TRUE(ObjectOf(definition, &IGeometryDef::get_SpatialReference));
}

TEST(RowBuffers, SetUpEachValueAsItsFieldHasIt) {
  // A field that takes no nulls starts from a blank or zero value of its own type, and a nullable
  // one from null. Instant and Blob start from null even though they are not nullable, and the
  // object id starts at -1.
  const struct {
    IFieldPtr field;
    Variant value;
  } cases[] = {
      {MakeOIDField(u"OBJECTID"), int32_t{-1}},
      {MakeField(u"Text", qeltFieldTypeString, {.nullable = false}), u" "},
      {MakeField(u"Small", qeltFieldTypeSmallInteger, {.nullable = false}), int16_t{0}},
      {MakeField(u"Real", qeltFieldTypeSingle, {.nullable = false}), 0.0f},
      {MakeField(u"Big", qeltFieldTypeBigInteger, {.nullable = false}), int64_t{0}},
      {MakeField(u"When", qeltFieldTypeDateOnly, {.nullable = false}), Variant::Date(0)},
      {MakeField(u"Global", qeltFieldTypeGlobalID, {.nullable = false}),
       u"{00000000-0000-0000-0000-000000000000}"},
      {MakeField(u"Instant", qeltFieldTypeTimestampOffset, {.nullable = false}), Variant::Null()},
      {MakeField(u"Blob", qeltFieldTypeBlob, {.nullable = false}), Variant::Null()},
      {MakeField(u"Maybe", qeltFieldTypeString), Variant::Null()},
      {MakeField(u"Counted", qeltFieldTypeInteger), Variant::Null()},
  };
  std::vector<IFieldPtr> fields;
  for (const auto& one : cases) fields.push_back(one.field);
  IRowBufferPtr buffer;
  ASSERT_OK(FdaCoreUtil::CreateRowBuffer(nullptr, MakeFields(fields), kObjectClass, false, 0, -1,
                                         -1, -1, &buffer));
  // The fields were added in the order of the cases, so the running index finds the value that
  // belongs to each case.
  for (int32_t i = 0; const auto& one : cases) {
    Variant value;
    ASSERT_OK(buffer->get_Value(i++, &value));
    // Comparing vt by itself pins the type, so an int32_t zero can't stand in for the int16_t zero
    // of Small.
    EXPECT_EQ(value.vt, one.value.vt) << NameOf(one.field);
    EXPECT_EQ(value, one.value) << NameOf(one.field);
  }
}

TEST(OlderRasters, AreTablesOfOneNamedRow) {
  const TempWorkspace workspace(SchemaForm::kNone);
  const ITablePtr table = workspace.CreateTable(
      u"Raster", {MakeOIDField(u"OBJECTID"), MakeField(u"Band", qeltFieldTypeInteger),
                  MakeField(u"NAME", qeltFieldTypeString, {.length = 40})});
  // The answer depends on the rows as well as the columns: no row gives false, one row with the
  // expected NAME in either case gives true, and a second such row gives false again.
  EXPECT_FALSE(FdaCoreUtil::Is8XRasterDataset(IDatasetPtr(table)));
  InsertRow(table, {{u"NAME", u"qelt_WyxRasterDataset"}});
  EXPECT_TRUE(FdaCoreUtil::Is8XRasterDataset(IDatasetPtr(table)));
  InsertRow(table, {{u"NAME", u"QELT_WYXRASTERDATASET"}});
  EXPECT_FALSE(FdaCoreUtil::Is8XRasterDataset(IDatasetPtr(table)));

  const ITablePtr other = workspace.CreateTable(
      u"Other", {MakeOIDField(u"OBJECTID"), MakeField(u"Label", qeltFieldTypeString)});
  // The right text is not enough in a table that has neither a Band nor a NAME column.
  InsertRow(other, {{u"Label", u"QELT_WYXRASTERDATASET"}});
  EXPECT_FALSE(FdaCoreUtil::Is8XRasterDataset(IDatasetPtr(other)));
  EXPECT_FALSE(FdaCoreUtil::Is8XRasterDataset(nullptr));
}

TEST(ArrayFile, WritesTheBytesOfTheArray) {
  const TempFolder folder;
  // The zero byte in the middle shows that the length of the array, not a terminator, decides how
  // much is written.
  const Variant bytes = Variant::Bytes(std::vector<uint8_t>{'a', 0, 'b'});
  EXPECT_FALSE(SafeArray2File(bytes.parray, u""));
  EXPECT_FALSE(SafeArray2File(nullptr, folder / u"none"));
  ASSERT_TRUE(SafeArray2File(bytes.parray, folder / u"bytes"));
  std::string written;
  ASSERT_TRUE(FileSystemUtil::ReadWholeFile(folder / u"bytes", &written));
  // The explicit length 3 is needed because a string made from the literal alone would end at the
  // zero byte and hold just a.
  EXPECT_EQ(written, std::string("a\0b", 3));
  // A folder that doesn't exist is not created; the write fails.
  EXPECT_FALSE(SafeArray2File(bytes.parray, folder / u"missing/bytes"));
}

TEST(ValueEquality, ComparesTypeAndContent) {
  const std::vector<uint8_t> three{1, 2, 3}, four{1, 2, 3, 4};
  // Nothing is converted before comparing: 1 and 1.0 differ by type, a and A by case, and an empty
  // variant is not null. Two separate blobs are equal when their bytes are, but a null object is
  // not equal to an empty blob.
  const struct {
    Variant a, b;
    bool equal;
  } cases[] = {
      {Variant(), Variant::Null(), false},
      {Variant::Null(), Variant::Null(), true},
      {1, 1.0, false},
      {u"a", u"A", false},
      {Variant::Bytes(three), Variant::Bytes(three), true},
      {Variant::Bytes(three), Variant::Bytes(four), false},
      {NewBlob(three), NewBlob(three), true},
      {NewBlob(three), NewBlob(four), false},
      {IUnknownPtr(), NewBlob(), false},
  };
  for (const auto& [a, b, expected] : cases) {
    // VARIANT_TRUE is -1 and VARIANT_FALSE is 0, so a result left at 1 matches neither
    // expectation.
    VARIANT_BOOL equal = 1;
    ASSERT_OK(FdaCoreUtil::IsValueEqual(a, b, &equal));
    EXPECT_EQ(equal, ToVariantBool(expected)) << a << " and " << b;
  }
}

TEST(NameForms, GuidsAndParents) {
  // The only letter is a lower-case a, which is refused just when the second argument is true.
  // Taking 36 characters from place 1 drops both braces, and the text is then refused, as it is
  // with a space after it.
  constexpr TextView kGuid = u"{0000000a-0000-0000-0000-000000000000}";
  EXPECT_TRUE(FdaCoreUtil::ValidateGuidFormat(kGuid, false));
  EXPECT_FALSE(FdaCoreUtil::ValidateGuidFormat(kGuid, true));
  EXPECT_FALSE(FdaCoreUtil::ValidateGuidFormat(kGuid.substr(1, 36), false));
  EXPECT_FALSE(FdaCoreUtil::ValidateGuidFormat(kGuid + u" ", false));

  // Both slashes separate parts, except inside quotes, and the quotes stay in the answer. The
  // parent must itself follow a separator: a\b/c gives b, while a/b gives nothing.
  const std::pair<TextView, TextView> cases[] = {
      {u"a\\b/c", u"b"}, {u"a/b", u""}, {u"a", u""}, {u"/\"x/y\"/\"p\\q\"", u"\"x/y\""}};
  for (const auto& [path, expected] : cases) {
    BString parent;
    ASSERT_OK(FdaCoreUtil::GetParentNameFromPath(path, &parent));
    EXPECT_EQ(String(parent), String(expected));
  }
}

TEST(GeometryHelpers, ReshapeResultsAndFindOlderCodes) {
  // Steps of 2.5 along a length of 10 put vertices at 0, 2.5, 5, 7.5 and 10, which makes five. The
  // line is changed in place, so the second call starts from these five and its tolerance of 0.1
  // drops the three that lie on the straight line between the ends.
  const IGeometryPtr line = MakeLine({{0, 0}, {10, 0}});
  ASSERT_OK(FdaCoreUtil::ApplyGeometryResultOptions(line, VARIANT_TRUE, 2.5, 0, VARIANT_TRUE, 0));
  EXPECT_EQ(VerticesOf(line).size(), 5u);
  ASSERT_OK(FdaCoreUtil::ApplyGeometryResultOptions(line, VARIANT_FALSE, 1, 0, VARIANT_TRUE, 0.1));
  EXPECT_EQ(VerticesOf(line).size(), 2u);

  // 3857 has an older code, 102100. A code without an older one, such as 4326, comes back
  // unchanged.
  EXPECT_EQ(NewToOldWKID(3857, MakeSpatialReference(3857)), 102100);
  EXPECT_EQ(NewToOldWKID(4326, MakeSpatialReference(4326)), 4326);
}

TEST(MetadataAttributes, LeaveWhatAPersonWrote) {
  const auto metadata = CreateObject<IXmlPropertySet2>(kXmlPropertySetClass);
  // The element own has no Sync attribute, so its unit stays m although the update reports
  // success. The first update of made creates it with Sync set to TRUE, and that mark lets the
  // second one change m to ft.
  ASSERT_OK(metadata->SetXml(u"<metadata><own unit='m'/></metadata>"));
  ASSERT_OK(FdaCoreUtil::UpdateAttributeX(metadata, u"own", u"unit", Variant(u"ft")));
  ASSERT_OK(FdaCoreUtil::UpdateAttributeX(metadata, u"made", u"unit", Variant(u"m")));
  ASSERT_OK(FdaCoreUtil::UpdateAttributeX(metadata, u"made", u"unit", Variant(u"ft")));
  for (const TextView path : {u"own[@unit='m']", u"made[@unit='ft'][@Sync='TRUE']"}) {
    int32_t count = 0;
    ASSERT_OK(metadata->get_CountX(path, &count));
    EXPECT_EQ(count, 1) << ToUtf8(path);
  }
}

}  // namespace
}  // namespace morvath
