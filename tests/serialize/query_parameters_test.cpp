/*
 * Request parameters held in a JSON object are parsed into a spatial filter, which is then read
 * back through its several interfaces. A shared helper clears the thread's error info before each
 * parse, so a message read afterwards belongs to that parse. The tests separate parameters that
 * refuse the whole request and leave the filter as it was from those that are dropped while the
 * rest is applied. Geometry, spatial reference and id parsing are also called directly, where
 * their own results can be seen.
 */
#include <gtest/gtest.h>

#include <vector>

#include "morvath/core/values/getters.h"
#include "morvath/model/class_ids/rows.h"
#include "morvath/model/class_ids/serialization.h"
#include "morvath/model/geometry/envelope.h"
#include "morvath/model/geometry/geometry.h"
#include "morvath/model/geometry/point.h"
#include "morvath/model/geometry/spatial_reference.h"
#include "morvath/model/json/json_geometry_converter.h"
#include "morvath/model/json/json_object.h"
#include "morvath/model/queries/query_filter.h"
#include "morvath/model/queries/spatial_filter.h"
#include "morvath/model/values/id_sets.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/platform/com/error_info.h"
#include "morvath/serialize/json/query_parameters.h"
#include "support/errors.h"
#include "support/geometries.h"
#include "support/json_objects.h"

namespace morvath {
namespace {

// The error info has to be cleared first, because it outlives a call and an old message could be
// taken for this one's. The fixed name Shape is the field under which the output spatial reference
// is stored, so tests must read it back by that name.
HRESULT ParseInto(TextView json, ISpatialFilter* filter) {
  SetErrorInfo(0, nullptr);
  return JSONHandlerHelpersKIV::ParseQueryFilter(nullptr, ParseJsonObject(json), nullptr, u"Shape",
                                                 IQueryFilterPtr(filter));
}

WKSEnvelope EnvelopeOf(IGeometry* geometry) { return ExtentOf(geometry); }

TEST(QueryParameters, SetsTheFilterFromTheRequest) {
  const auto filter = CreateObject<ISpatialFilter>(kSpatialFilterClass);
  // With no geometryType, four numbers are read as an envelope. The mixed case of the spatialRel
  // value shows that names are matched without regard to case, and the blanks after commas show
  // that they are tolerated in number lists.
  ASSERT_OK(
      ParseInto(uR"({"geometry": "1, 2,3,4", "spatialRel": "qeltspatialrelWITHIN",
                           "searchOrder": "qeltSearchOrderAttribute", "where": "a > 1",
                           "outFields": "a,b", "objectIds": "1, 2,3", "outSR": 4326,
                           "returnDistinctValues": true, "orderByFields": "a DESC",
                           "resultRecordCount": 10})",
                filter));
  const WKSEnvelope bounds = EnvelopeOf(ObjectOf(filter, &ISpatialFilter::get_Geometry));
  // XMin is the first number and YMax the last, which fixes the order as XMin, YMin, XMax, YMax.
  EXPECT_EQ(bounds.XMin, 1);
  EXPECT_EQ(bounds.YMax, 4);
  EXPECT_EQ(ValueOf(filter, &ISpatialFilter::get_SpatialRel), qeltSpatialRelWithin);
  EXPECT_EQ(ValueOf(filter, &ISpatialFilter::get_SearchOrder), qeltSearchOrderAttribute);
  EXPECT_EQ(TextOf(filter, &IQueryFilter::get_WhereClause), u"a > 1");
  EXPECT_EQ(TextOf(filter, &IQueryFilter::get_SubFields), u"a,b");
  IFIDSetPtr ids;
  ASSERT_OK(IQueryFilterIDSetPtr(filter)->get_FIDSet(&ids));
  EXPECT_EQ(ValueOf(ids, &IFIDSet::Count), 3);
  ISpatialReferencePtr output;
  ASSERT_OK(filter->get_OutputSpatialReference(u"Shape", &output));
  EXPECT_EQ(ValueOf(output, &ISpatialReference::get_FactoryCode), 4326);
  const IQueryFilterDefinition2Ptr definition(filter);
  // The flag turns into a prefix keyword, and the order fields are given without ORDER BY, which
  // the parser adds itself.
  EXPECT_EQ(TextOf(definition, &IQueryFilterDefinition::get_PrefixClause), u"DISTINCT");
  EXPECT_EQ(TextOf(definition, &IQueryFilterDefinition::get_PostfixClause), u"ORDER BY a DESC");
  // Both start at -1, so the 0 expected for the offset has to come from the call: a record count
  // without resultOffset pages from the start.
  int32_t offset = -1, count = -1;
  ASSERT_OK(definition->GetPagination(&offset, &count));
  EXPECT_EQ(offset, 0);
  EXPECT_EQ(count, 10);

  const auto point = CreateObject<ISpatialFilter>(kSpatialFilterClass);
  // With a point type the same kind of text holds two numbers, x and y. The relationParam text
  // ends up as the filter's relation description.
  ASSERT_OK(
      ParseInto(uR"({"geometryType": "qeltGeometryPoint", "geometry": "10.5,-3",
                           "spatialRel": "qeltSpatialRelRelation", "relationParam": "RELATE"})",
                point));
  EXPECT_EQ(VerticesOf(ObjectOf(point, &ISpatialFilter::get_Geometry)), (Points{{10.5, -3}}));
  EXPECT_EQ(TextOf(point, &ISpatialFilter::get_SpatialRelDescription), u"RELATE");
}

TEST(QueryParameters, RefusesABadParameterAndLeavesTheFilterAlone) {
  // Each row pairs one bad parameter with a good where clause, so a parser that applied parameters
  // as it went would be caught having changed the filter. Three numbers are too few for an
  // envelope, and a polygon can't be given as a number list.
  const struct {
    const char16_t* json;
    HRESULT result;
    const char* message;
  } cases[] = {
      {uR"({"where": "x", "geometryType": "circle"})", E_INVALIDARG,
       "'geometryType' parameter is invalid.\n"},
      {uR"({"where": "x", "geometry": "1,2,3"})", E_INVALIDARG,
       "'geometry' parameter is invalid.\n"},
      {uR"({"where": "x", "geometry": "1,2,a,4"})", E_INVALIDARG,
       "'geometry' parameter is invalid.\n"},
      {uR"({"where": "x", "geometryType": "qeltGeometryPolygon", "geometry": "1,2"})", E_INVALIDARG,
       "'geometry' parameter is invalid.\n"},
      {uR"({"where": "x", "geometry": [1, 2, 3, 4]})", E_INVALIDARG,
       "'geometry' parameter is invalid.\n"},
      {uR"({"where": "x", "geometryType": "qeltGeometryPoint", "geometry": 5})", E_INVALIDARG,
       "'geometry' parameter is invalid.\n"},
      {uR"({"where": "x", "spatialRel": "qeltSpatialRelUndefined"})", E_INVALIDARG,
       "'spatialRel' parameter is invalid.\n"},
      {uR"({"where": "x", "searchOrder": "foo"})", E_INVALIDARG,
       "'searchOrder' parameter is invalid.\n"},
  };
  for (const auto& [json, result, message] : cases) {
    const auto filter = CreateObject<ISpatialFilter>(kSpatialFilterClass);
    ASSERT_OK(filter->put_WhereClause(u"kept"));
    const HRESULT parsed = ParseInto(json, filter);
    EXPECT_TRUE(FAILED(parsed)) << ToUtf8(json);
    // E_FAIL in a row would accept any failure code; the rows above name E_INVALIDARG, so each is
    // compared exactly.
    if (result != E_FAIL) {
      EXPECT_EQ(parsed, result) << ToUtf8(json);
    }
    EXPECT_EQ(TakeErrorText(), message) << ToUtf8(json);
    // Still the old clause and not "x": the parameters have to be checked before the first one is
    // put on the filter.
    EXPECT_EQ(TextOf(filter, &IQueryFilter::get_WhereClause), u"kept") << ToUtf8(json);
  }
}

TEST(QueryParameters, ABadOutputSpatialReferenceIsLeftOutWithItsMessage) {
  // An unknown code as a number, a known code given as text, and an unknown code inside an object.
  // The second is refused although 4326 as a number is accepted.
  for (const char16_t* json :
       {uR"({"where": "x", "outSR": 99999999})", uR"({"where": "x", "outSR": "4326"})",
        uR"({"where": "x", "outSR": {"wkid": 99999999}})"}) {
    const auto filter = CreateObject<ISpatialFilter>(kSpatialFilterClass);
    // Starting with a reference in place shows that a bad outSR removes the old one instead of
    // leaving it in force.
    ASSERT_OK(filter->putref_OutputSpatialReference(u"Shape", MakeSpatialReference(4326)));
    // The parse succeeds and the where clause is applied, so only the error info tells a caller
    // that outSR was dropped.
    EXPECT_EQ(ParseInto(json, filter), S_OK) << ToUtf8(json);
    EXPECT_EQ(TakeErrorText(), "'outSR' parameter is invalid.\n") << ToUtf8(json);
    EXPECT_EQ(TextOf(filter, &IQueryFilter::get_WhereClause), u"x") << ToUtf8(json);
    ISpatialReferencePtr output;
    ASSERT_OK(filter->get_OutputSpatialReference(u"Shape", &output));
    EXPECT_FALSE(output) << ToUtf8(json);
  }

  // On its own the parameter's failure is returned.
  ISpatialReferencePtr reference;
  EXPECT_TRUE(FAILED(JSONHandlerHelpersKIV::ParseSpatialReference(
      nullptr, ParseJsonObject(uR"({"outSR": 99999999})"), u"outSR", nullptr, &reference)));
  EXPECT_FALSE(reference);
}

TEST(QueryParameters, ReadsAGeometryObjectOnlyWithTheCallersConverter) {
  const auto request = ParseJsonObject(uR"({"geometry": {"x": 1, "y": 2}})");
  IGeometryPtr geometry;
  // Without a converter a geometry object can't be read and counts as an invalid parameter; the
  // same request succeeds below once a converter is passed.
  EXPECT_EQ(JSONHandlerHelpersKIV::ParseGeometry(nullptr, request, qeltGeometryPoint, &geometry),
            E_INVALIDARG);
  EXPECT_FALSE(geometry);

  const auto converter = CreateObject<IJSONConverterGeometry>(kJSONConverterGeometryClass);
  ASSERT_OK(JSONHandlerHelpersKIV::ParseGeometry(converter, request, qeltGeometryPoint, &geometry));
  EXPECT_EQ(VerticesOf(geometry), (Points{{1, 2}}));
}

TEST(QueryParameters, PassesOverIdsThatNameNoRow) {
  // Negative ids and entries that aren't numbers are skipped one by one, so "7,x,8" gives 7 and 8.
  // Number lists for a geometry are stricter: one bad entry there refuses the parameter. When
  // nothing is left, as with "-5", the result is an empty set and not a failure.
  const struct {
    const char16_t* text;
    std::vector<int64_t> ids;
  } cases[] = {
      {u"1,2,3", {1, 2, 3}},
      {u"-1, 2, -3", {2}},
      {u"-5", {}},
      {u"7,x,8", {7, 8}},
  };
  for (const auto& [text, ids] : cases) {
    SetErrorInfo(0, nullptr);
    IFIDSetPtr set;
    ASSERT_OK(JSONHandlerHelpersKIV::ConstructFIDSet(text, &set)) << ToUtf8(text);
    std::vector<int64_t> members;
    set->Reset();
    // Walks the set until Next answers something other than S_OK, so an empty set gives an empty
    // list.
    for (int64_t id = 0; set->Next(&id) == S_OK;) members.push_back(id);
    EXPECT_EQ(members, ids) << ToUtf8(text);
  }

  const auto filter = CreateObject<ISpatialFilter>(kSpatialFilterClass);
  ASSERT_OK(ParseInto(uR"({"objectIds": "-1,4"})", filter));
  IFIDSetPtr ids;
  ASSERT_OK(IQueryFilterIDSetPtr(filter)->get_FIDSet(&ids));
  // The same skipping applies when the ids arrive with a whole request: of -1 and 4 only 4 is
  // kept.
  EXPECT_EQ(ValueOf(ids, &IFIDSet::Count), 1);
}

TEST(QueryParameters, PagesOnlyWithACountAndNoNegativeOffset) {
  const struct {
    const char16_t* json;
    // A count of -1 marks a row that must not page at all.
    int32_t offset, count;
  } cases[] = {
      {uR"({"resultOffset": 20, "resultRecordCount": 5})", 20, 5},
      {uR"({"resultOffset": -5, "resultRecordCount": 10})", -1, -1},
      {uR"({"resultOffset": 20})", -1, -1},
      {uR"({"resultRecordCount": 0})", -1, -1},
  };
  for (const auto& [json, offset, count] : cases) {
    const auto filter = CreateObject<ISpatialFilter>(kSpatialFilterClass);
    ASSERT_OK(ParseInto(json, filter));
    // The call's result is not checked, so these values must already mean "no paging" in case it
    // leaves them untouched.
    int32_t givenOffset = -1, givenCount = -1;
    IQueryFilterDefinition2Ptr(filter)->GetPagination(&givenOffset, &givenCount);
    if (count < 0) {
      // Zero or less counts as no paging, and the offset is left unchecked because it has no
      // meaning without a count.
      EXPECT_LE(givenCount, 0) << ToUtf8(json);
    } else {
      EXPECT_EQ(givenOffset, offset) << ToUtf8(json);
      EXPECT_EQ(givenCount, count) << ToUtf8(json);
    }
  }
}

}  // namespace
}  // namespace morvath
