// Trace results as JSON: elements of a trace over the features of a real workspace, their
// attributes, the geometry of partial edges, and the responses that gather them.

#include <simdjson.h>

#include <gtest/gtest.h>

#include "morvath/core/fields/field_makers.h"
#include "morvath/core/values/getters.h"
#include "morvath/core/values/lists.h"
#include "morvath/model/class_ids/collections.h"
#include "morvath/model/class_ids/data_elements.h"
#include "morvath/model/class_ids/serialization.h"
#include "morvath/model/classes/feature_class.h"
#include "morvath/model/data_elements/data_element.h"
#include "morvath/model/datasets/feature_dataset.h"
#include "morvath/model/datasets/feature_dataset_extensions.h"
#include "morvath/model/errors/general.h"
#include "morvath/model/errors/networks.h"
#include "morvath/model/errors/rows.h"
#include "morvath/model/geometry/geometry_collections.h"
#include "morvath/model/json/json_object.h"
#include "morvath/model/networks/trace_results.h"
#include "morvath/model/networks/utility_network.h"
#include "morvath/model/schema/field.h"
#include "morvath/model/values/id_sets.h"
#include "morvath/model/workspace/dataset.h"
#include "morvath/model/workspace/dataset_extensions.h"
#include "morvath/model/workspace/workspace_domains.h"
#include "morvath/networks/traceresults/export_subnetwork_json.h"
#include "morvath/networks/traceresults/feature_attributes.h"
#include "morvath/networks/traceresults/feature_elements_json.h"
#include "morvath/networks/traceresults/json_making.h"
#include "morvath/networks/traceresults/result_fields.h"
#include "morvath/networks/traceresults/result_lists_json.h"
#include "morvath/networks/traceresults/result_types.h"
#include "morvath/networks/traceresults/trace_configurations_json.h"
#include "morvath/networks/traceresults/trace_geometry.h"
#include "morvath/networks/traceresults/trace_responses.h"
#include "morvath/networks/util/object_sets.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/platform/com/guid_text.h"
#include "morvath/platform/framework/text/format.h"
#include "morvath/platform/services/event_log.h"
#include "morvath/storage/network/canned_traces.h"
#include "support/domains.h"
#include "support/geometries.h"
#include "support/network_elements.h"
#include "support/stub_class.h"
#include "support/stub_dataset.h"
#include "support/temp_workspace.h"

namespace morvath {
namespace {

using namespace UtilityNetworkUtil;
using network::CannedElement;

// The text is converted because simdjson reads UTF-8, while the library's strings are UTF-16.
std::string Utf8Of(IJSONObject* object) {
  BString text;
  EXPECT_EQ(object->ToJSONString(&text), S_OK);
  return ToUtf8(text.View());
}

/// A utility network whose devices, lines and junctions are feature classes of a SQLite
/// workspace: three devices on a line from (0, 0) to (20, 0) with vertices every 5, junctions at
/// 5 and 15, and the canned elements of a trace over them.
class TraceResults : public testing::Test {
 protected:
  // The checks here are EXPECTs, which don't keep a test's body from running, so the tests that
  // need the network assert networkDataset first. Order matters: the domains go in before the
  // field that refers to one, and the features before the elements, which copy their object and
  // global IDs.
  TraceResults() {
    const ISpatialReferencePtr wgs84 = MakeSpatialReference(4326);
    int32_t id = 0;
    EXPECT_EQ(workspace.As<IWorkspaceDomains>()->AddDomain(
                  MakeCodedDomain(u"PhaseDomain", {{1, u"Phase A"}, {2, u"Phase B"}}), &id),
              S_OK);
    EXPECT_EQ(workspace.As<IWorkspaceDomains>()->AddDomain(
                  MakeCodedDomain(u"Materials", {{1, u"Steel"}, {2, u"Wood"}}), &id),
              S_OK);
    IFeatureDatasetPtr dataset;
    EXPECT_EQ(workspace.Features()->CreateFeatureDataset(u"Electric", wgs84, &dataset), S_OK);
    IDomainPtr materials;
    workspace.As<IWorkspaceDomains>()->get_DomainByName(u"Materials", &materials);
    // The domain on this field is what turns a stored 1 into the description Steel in the
    // responses. LABEL has no domain and so no description.
    const IFieldEditPtr material = MakeField(u"MATERIAL", qeltFieldTypeInteger);
    material->putref_Domain(materials);
    MakeClass(dataset, u"Devices", qeltGeometryPoint,
              {IFieldPtr(material), MakeField(u"LABEL", qeltFieldTypeString, {.length = 20})});
    MakeClass(dataset, u"Lines", qeltGeometryPolyline, {});
    MakeClass(dataset, u"Junctions", qeltGeometryPoint, {});
    IFeatureDatasetExtensionPtr extension;
    EXPECT_EQ(IFeatureDatasetExtensionContainerPtr(dataset)->FindExtension(qeltDTUtilityNetwork,
                                                                           &extension),
              S_OK);
    EXPECT_EQ(IExtensionDatasetContainerPtr(extension)->CreateDataset(
                  IDEDatasetPtr(MakeSampleUtilityNetwork(5)), &networkDataset),
              S_OK);

    // Material 1 is Steel and 2 is Wood. The -1 of the third device makes Feature leave MATERIAL
    // out, so that its value is null; the device also lies off the line.
    devices = {Feature(u"Devices", MakePoint(0, 0), 1, u"first"),
               Feature(u"Devices", MakePoint(20, 0), 2, u"second"),
               Feature(u"Devices", MakePoint(9, 9), -1, u"third")};
    // The line is 20 long with a vertex every 5, so the ratios 0.25 and 0.75 fall exactly on the
    // vertices at 5 and 15, where the junctions are.
    line = Feature(u"Lines", MakeLine({{0, 0}, {5, 0}, {10, 0}, {15, 0}, {20, 0}}));
    junctions = {Feature(u"Junctions", MakePoint(5, 0)), Feature(u"Junctions", MakePoint(15, 0))};
    // In order: element type, element ID, source ID, global ID, object ID, terminal, asset group,
    // asset type, the positions from and to, the element IDs of the from and to junctions, and the
    // network attributes. Sources 3, 4 and 6 are Devices, Lines and Junctions. A -1 means that
    // there is no such value. Both edges refer to the same line feature.
    elements = {
        {qeltETJunction,
         1,
         3,
         devices[0].second,
         devices[0].first,
         1,
         20,
         1,
         -1,
         -1,
         -1,
         -1,
         {{u"Phase", Variant(int32_t{1})}}},
        {qeltETJunction,
         2,
         3,
         devices[1].second,
         devices[1].first,
         2,
         20,
         2,
         -1,
         -1,
         -1,
         -1,
         {{u"Phase", Variant(int32_t{2})}}},
        {qeltETJunction, 3, 3, devices[2].second, devices[2].first, -1, 21, 3},
        {qeltETJunction, 4, 6, junctions[0].second, junctions[0].first, -1, 60, 1},
        {qeltETJunction, 5, 6, junctions[1].second, junctions[1].first, -1, 60, 1},
        // The middle of the line, between the two junctions, and the whole line.
        {qeltETEdge, 10, 4, line.second, line.first, -1, 40, 1, 0.25, 0.75, 4, 5},
        {qeltETEdge, 11, 4, line.second, line.first, -1, 40, 1, 0, 1, 1, 2},
    };
    query = network::MakeCannedQuery(networkDataset, elements);
  }

  // The classes share the columns OBJECTID, GLOBALID and SHAPE. Feature depends on GLOBALID and
  // SHAPE by name, so a change of these names has to be made in both places.
  void MakeClass(IFeatureDataset* dataset, TextView name, qeltGeometryType type,
                 std::vector<IFieldPtr> extra) {
    std::vector<IFieldPtr> fields = {MakeOIDField(u"OBJECTID"),
                                     MakeField(u"GLOBALID", qeltFieldTypeGlobalID),
                                     MakeGeometryField(u"SHAPE", type, MakeSpatialReference(4326))};
    fields.insert(fields.end(), extra.begin(), extra.end());
    IFeatureClassPtr made;
    EXPECT_EQ(dataset->CreateFeatureClass(name, MakeFields(fields), nullptr, nullptr, qeltFTSimple,
                                          u"SHAPE", {}, &made),
              S_OK);
  }

  // Inserts one feature and returns its object ID and global ID. A material of 0 or less and an
  // empty label are left out of the row, which leaves those columns null; Lines and Junctions rely
  // on this because they have neither column.
  std::pair<int64_t, GUID> Feature(TextView className, IGeometry* shape, int32_t material = 0,
                                   TextView label = {}) {
    const ITablePtr table = workspace.OpenTable(className);
    std::vector<NamedValue> values = {{u"SHAPE", Variant(shape)}};
    if (material > 0) values.push_back({u"MATERIAL", Variant(material)});
    if (!label.empty()) values.push_back({u"LABEL", Variant(label)});
    const int64_t id = InsertRow(table, values);
    IRowPtr row;
    EXPECT_EQ(table->GetRow(id, &row), S_OK);
    // The global ID isn't among the inserted values, so it has to be read back from the stored
    // row. A text that doesn't parse gives the null GUID.
    return {id, ParseGuid(BstrView(ValueNamed(row, u"GLOBALID").bstrVal)).value_or(GUID{})};
  }

  // Builds a tracer that answers with the given element IDs, one warning and three function
  // results. The results belong to the functions of the configuration by position: the count gets
  // 3.0, the first sum an empty value and the second sum 7. Adding a function means adding a
  // result at the same place.
  ITracerPtr Tracer(IArray* resultTypes, std::vector<int64_t> junctionIds,
                    std::vector<int64_t> edgeIds) {
    network::CannedTraceResults results;
    results.junctions = std::move(junctionIds);
    results.edges = std::move(edgeIds);
    results.warnings = {u"One starting point was ignored."};
    // A count that the network gives as a double and a sum that it gives as a whole number.
    results.functionResults = {Variant(3.0), Variant(), Variant(int32_t{7})};
    IUnknownPtr configuration;
    CreateObject(kTraceConfigurationClass, &configuration);
    ITraceConfigurationPtr(configuration)
        ->putref_Functions(MakeArray(
            std::vector<IUnknownPtr>{network::MakeTraceFunction(qeltTFTCount, u"Phase", u"Devices"),
                                     network::MakeTraceFunction(qeltTFTAdd, u"Status", u"Load"),
                                     network::MakeTraceFunction(qeltTFTAdd, u"Load", u"Load")}));
    return network::MakeCannedTracer(query, resultTypes, ITraceConfigurationPtr(configuration),
                                     std::move(results));
  }

  TempWorkspace workspace{SchemaForm::kCatalog};
  IDatasetPtr networkDataset;
  // Object ID first, global ID second, as Feature returns them.
  std::vector<std::pair<int64_t, GUID>> devices, junctions;
  std::pair<int64_t, GUID> line;
  std::vector<CannedElement> elements;
  IUtilityNetworkQueryPtr query;
};

TEST_F(TraceResults, AnswerFeatureElementsWithDescriptionsFieldsAndPartialEdges) {
  ASSERT_TRUE(networkDataset);
  // Three of the fields are for source 3 and one is for source 4, so GLOBALID mustn't turn up
  // among the values of a device.
  const IArrayPtr fields = MakeArray(std::vector<IUnknownPtr>{
      network::MakeResultField(3, u"MATERIAL"), network::MakeResultField(3, u"LABEL"),
      network::MakeResultField(3, u"NOSUCH) OR (1=1"), network::MakeResultField(4, u"GLOBALID")});
  // The two flags of an item ask for geometry and for names, in that order. Features ask for both,
  // with the attribute Phase and the fields; elements ask for neither.
  const IArrayPtr request = MakeArray(
      std::vector<IUnknownPtr>{network::MakeResultTypeItem(qeltUNTRTFeatures, true, true,
                                                           MakeStringArray({u"Phase"}), fields),
                               network::MakeResultTypeItem(qeltUNTRTElements, false, false)});
  const ITracerPtr tracer = Tracer(request, {1, 2, 3}, {10, 11});
  IJSONObjectPtr response;
  ASSERT_EQ(CreateObject(kJSONObjectClass, &response), S_OK);
  ASSERT_EQ(
      SerializeUNTraceResponseToJSON(tracer, IBaseNetworkPtr(networkDataset), response, nullptr),
      S_OK);
  // The text is read twice. The library's reader could share a mistake with the library's writer
  // and hide it; simdjson shares no code with either.
  const std::string text = Utf8Of(response);

  // The library's own reader.
  IJSONObjectPtr read;
  ASSERT_EQ(CreateObject(kJSONObjectClass, &read), S_OK);
  ASSERT_EQ(read->ParseString(String(FromUtf8(text))), S_OK);
  IJSONObjectPtr traceResults;
  ASSERT_EQ(read->TryGetObject(u"traceResults", &traceResults), S_OK);
  IJSONArrayPtr features;
  ASSERT_EQ(traceResults->TryGetArray(u"featureElements", &features), S_OK);
  EXPECT_EQ(CountOf(features), 5);
  IJSONObjectPtr first;
  ASSERT_EQ(features->TryGetObject(0, &first), S_OK);
  BString name;
  EXPECT_EQ(first->TryGetString(u"networkSourceName", &name), S_OK);
  EXPECT_EQ(name.View(), u"Devices");
  EXPECT_EQ(first->TryGetString(u"assetTypeName", &name), S_OK);
  EXPECT_EQ(name.View(), u"Fuse");
  EXPECT_EQ(first->TryGetString(u"terminalName", &name), S_OK);
  EXPECT_EQ(name.View(), u"High");

  // An independent reader.
  simdjson::dom::parser parser;
  // simdjson may read some bytes past the end of its input, so the text is copied into a padded
  // buffer. The elements and string views taken from the document live in the parser, which must
  // outlast them and mustn't parse another text meanwhile.
  const simdjson::padded_string padded(text);
  simdjson::dom::element document;
  ASSERT_EQ(parser.parse(padded).get(document), simdjson::SUCCESS) << text;
  const auto results = document["traceResults"];
  const auto junction = results["featureElements"].at(0);
  EXPECT_EQ(int64_t(junction["objectId"]), devices[0].first);
  EXPECT_EQ(std::string_view(junction["globalId"]), ToUtf8(GuidToText(devices[0].second)));
  // Attributes are written as an array with one object for each attribute, keyed by its name, so
  // the value is found by position first and by name second.
  EXPECT_EQ(int64_t(junction["networkAttributeValues"].at(0)["Phase"]), 1);
  EXPECT_EQ(std::string_view(junction["networkAttributeDescriptions"].at(0)["Phase"]), "Phase A");
  const auto values = junction["fieldValues"];
  EXPECT_EQ(std::string_view(values.at(0)["fieldName"]), "MATERIAL");
  EXPECT_EQ(int64_t(values.at(0)["value"]), 1);
  EXPECT_EQ(std::string_view(values.at(0)["description"]), "Steel");
  EXPECT_EQ(std::string_view(values.at(1)["value"]), "first");
  EXPECT_EQ(values.get_array().size(), 2u) << "the unknown field reads as null and is left out";
  EXPECT_EQ(results["featureElements"].at(2)["fieldValues"].get_array().size(), 1u)
      << "the third device has no material";
  EXPECT_EQ(double(junction["geometry"]["x"]), 0.0);

  // Junctions come before edges: indexes 0 to 2 are the devices and 3 and 4 the edge elements 10
  // and 11.
  const auto partial = results["featureElements"].at(3);
  EXPECT_EQ(double(partial["positionFrom"]), 0.25);
  const auto path = partial["geometry"]["paths"].at(0);
  // 0.25 and 0.75 of 20 are 5 and 15, which leaves the vertices at 5, 10 and 15. The whole line
  // below keeps its five.
  ASSERT_EQ(path.get_array().size(), 3u) << "cut between the vertices of its end junctions";
  EXPECT_EQ(double(path.at(0).at(0)), 5.0);
  EXPECT_EQ(double(path.at(2).at(0)), 15.0);
  EXPECT_EQ(results["featureElements"].at(4)["geometry"]["paths"].at(0).get_array().size(), 5u);

  EXPECT_EQ(results["elements"].get_array().size(), 5u);
  EXPECT_EQ(std::string_view(results["diagramName"]), "<placeholder>");
  const auto functions = results["globalFunctionResults"];
  EXPECT_EQ(std::string_view(functions.at(0)["functionType"]), "count");
  // The tracer gave 3.0 as a double. simdjson refuses to read a number written with a fraction as
  // an integer, so this also proves that a count is written as a whole number. Reading the sum as
  // a double accepts either form.
  EXPECT_EQ(int64_t(functions.at(0)["result"]), 3);
  EXPECT_TRUE(functions.at(1)["result"].is_null()) << "an empty result is no number";
  EXPECT_EQ(double(functions.at(2)["result"]), 7.0);
  EXPECT_EQ(std::string_view(results["warnings"].at(0)), "One starting point was ignored.");
  EXPECT_EQ(std::string_view(results["sourceMapping"]["3"]), "Devices");
  EXPECT_EQ(std::string_view(results["sourceMapping"]["6"]), "Junctions");
  EXPECT_EQ(results["resultTypes"].get_array().size(), 2u);
}

TEST_F(TraceResults, CutPartialEdgesByTheirRatiosAndMergeTheirStretches) {
  ASSERT_TRUE(networkDataset);
  IGeometryCollectionPtr collection;
  const auto ids = [](std::vector<int64_t> list) {
    ILongLongArrayPtr array;
    CreateObject(kLongLongArrayClass, &array);
    for (const int64_t id : list) array->Add(id);
    return array;
  };
  // Without lists of positions the element's own 0.25 and 0.75 apply.
  ASSERT_EQ(QueryGeometryCollection(query, qeltETEdge, ids({10}), nullptr, nullptr, &collection),
            S_OK);
  ASSERT_EQ(ValueOf(collection, &IGeometryCollection::get_GeometryCount), 1);
  IGeometryPtr part;
  collection->get_Geometry(0, &part);
  EXPECT_EQ(VerticesOf(part), (Points{{5, 0}, {10, 0}, {15, 0}}));

  // Overlapping and touching stretches of one feature become one; the whole line is added as is.
  IDoubleArrayPtr starts, ends;
  CreateObject(kDoubleArrayClass, &starts);
  CreateObject(kDoubleArrayClass, &ends);
  // These pairs go with the IDs 10, 10 and 11. The first two replace the 0.25 and 0.75 of element
  // 10: 0 to 0.4 and 0.3 to 0.5 overlap and become 0 to 0.5, which is 0 to 10 along the line. The
  // third lies outside 0 to 1 at both ends, so element 11 keeps its 0 to 1.
  for (const auto& [start, end] :
       {std::pair{0.0, 0.4}, std::pair{0.3, 0.5}, std::pair{1.5, -1.0}}) {
    starts->Add(start);
    ends->Add(end);
  }
  ASSERT_EQ(
      QueryGeometryCollection(query, qeltETEdge, ids({10, 10, 11}), starts, ends, &collection),
      S_OK);
  // The whole line comes first and the merged stretch second, although element 11 was asked for
  // last. The two aren't merged with each other, even though both lie on the same feature.
  ASSERT_EQ(ValueOf(collection, &IGeometryCollection::get_GeometryCount), 2);
  collection->get_Geometry(1, &part);
  EXPECT_EQ(VerticesOf(part), (Points{{0, 0}, {5, 0}, {10, 0}})) << "0 to 0.5";
  collection->get_Geometry(0, &part);
  EXPECT_EQ(VerticesOf(part).size(), 5u) << "positions outside 0 to 1 keep the element's own";

  // Element 1 is asked for twice but gives one point, so three IDs lead to two geometries.
  ASSERT_EQ(
      QueryGeometryCollection(query, qeltETJunction, ids({1, 1, 2}), nullptr, nullptr, &collection),
      S_OK);
  EXPECT_EQ(ValueOf(collection, &IGeometryCollection::get_GeometryCount), 2);
}

TEST_F(TraceResults, ListOnlyTheFieldsThatTheTableHas) {
  ASSERT_TRUE(networkDataset);
  const ITablePtr table = workspace.OpenTable(u"Devices");
  // A name is matched whatever its case and is written as it was asked for, without dropping
  // repeats. A name that the table lacks is left out. OBJECTID is added at the end once there is
  // something to read. With neither fields nor shape the answer is S_FALSE and an empty list.
  const struct {
    std::vector<String> names;
    int16_t shape;
    HRESULT answer;
    const char16_t* list;
  } cases[] = {
      {{u"MATERIAL", u"material"}, 0, S_OK, u"MATERIAL,material,OBJECTID"},
      {{u"NOSUCH) OR (1=1"}, 0, S_OK, u"OBJECTID"},
      {{}, 1, S_OK, u"SHAPE,OBJECTID"},
      {{}, 0, S_FALSE, u""},
  };
  for (const auto& [names, shape, answer, list] : cases) {
    std::vector<IUnknownPtr> fields;
    for (const String& name : names) fields.push_back(network::MakeResultField(3, name));
    // A field of another source goes into each request. It mustn't reach the list for source 3 or
    // make hasFields true.
    fields.push_back(network::MakeResultField(4, u"ELSEWHERE"));
    bool hasFields = false;
    BString subFields;
    EXPECT_EQ(GetSubFields(table, IFeatureClassPtr(table), 3, MakeArray(fields), shape, hasFields,
                           &subFields),
              answer);
    EXPECT_EQ(subFields.View(), TextView(list));
    // The flag tells whether the request names fields for this source, not whether the table has
    // them: in the second case it is true although the list holds just OBJECTID.
    EXPECT_EQ(hasFields, !names.empty());
  }
}

TEST_F(TraceResults, RefuseListsShorterThanTheirSourceIds) {
  // The source IDs set the length that the other lists have to match. Here two source IDs meet one
  // object ID.
  ElementColumns columns;
  columns.junctionSourceIds = MakeLongArray({3, 3});
  columns.junctionGlobalIds = MakeStringArray({u"{A}", u"{B}"});
  columns.junctionObjectIds = MakeLongArray({1});
  columns.edgeSourceIds = MakeLongArray({});
  columns.edgeGlobalIds = MakeStringArray({});
  columns.edgeObjectIds = MakeLongArray({});
  CreateObject(kDoubleArrayClass, &columns.edgePositionsFrom);
  CreateObject(kDoubleArrayClass, &columns.edgePositionsTo);
  IJSONArrayPtr written;
  EXPECT_EQ(SerializeElementsJSONEx(columns, &written), E_INVALIDARG);
  columns.junctionObjectIds = MakeLongArray({1, 2});
  // One terminal for two junctions is refused, while the empty list further down is accepted:
  // empty counts as not given, and a partly filled list is an error.
  columns.junctionTerminalIds = MakeLongArray({1});
  EXPECT_EQ(SerializeElementsJSONEx(columns, &written), E_INVALIDARG);
  columns.junctionTerminalIds = MakeLongArray({});
  ASSERT_EQ(SerializeElementsJSONEx(columns, &written), S_OK);
  EXPECT_EQ(CountOf(written), 2);
}

TEST_F(TraceResults, MergeRepeatedResultTypesIntoListsOfTheirOwn) {
  const IStringArrayPtr firstNames = MakeStringArray({u"Phase"});
  const IArrayPtr request = MakeArray(std::vector<IUnknownPtr>{
      network::MakeResultTypeItem(qeltUNTRTFeatures, true, false, firstNames, nullptr),
      network::MakeResultTypeItem(
          qeltUNTRTFeatures, false, true, MakeStringArray({u"Phase"}),
          MakeArray(std::vector<IUnknownPtr>{network::MakeResultField(3, u"MATERIAL")})),
      MakeStringArray({u"not an item"})});
  // The third entry of the request is a list of strings, not a result type item. It is passed over
  // without an error and adds nothing to the table.
  TraceResultTypeTable table;
  ASSERT_EQ(ExtractTraceResultTypesInfo(request, table), S_OK);
  ASSERT_EQ(table.size(), 1u);
  const TraceResultRequestInfo& entry = table.at(qeltUNTRTFeatures);
  // The first item asked for geometry alone and the second for names alone. The merged entry has
  // both, so a flag that one item sets isn't cleared by a later one.
  EXPECT_TRUE(entry.includeGeometry && entry.includeNames);
  // The two lists are joined without removing repeats, so Phase is there twice.
  EXPECT_EQ(CountOf(entry.networkAttributeNames), 2);
  EXPECT_EQ(CountOf(entry.resultFields), 1);
  EXPECT_EQ(CountOf(firstNames), 1) << "the request keeps its own list";
}

// The refusal comes before the response is touched: it has no members afterwards. The trace
// network's response, tested further down, accepts a request for controllers.
TEST_F(TraceResults, RefuseResultTypesThatATraceResponseCantHold) {
  ASSERT_TRUE(networkDataset);
  for (const auto type : {qeltUNTRTControllers, qeltUNTRTGeometries}) {
    const ITracerPtr tracer =
        Tracer(MakeArray(std::vector<IUnknownPtr>{network::MakeResultTypeItem(type, false, false)}),
               {1}, {});
    IJSONObjectPtr response;
    CreateObject(kJSONObjectClass, &response);
    EXPECT_EQ(
        SerializeUNTraceResponseToJSON(tracer, IBaseNetworkPtr(networkDataset), response, nullptr),
        E_INVALIDARG);
    EXPECT_EQ(ValueOf(response, &IJSONObject::get_MemberCount), 0);
  }
}

// A text that doesn't parse is reported as a failure but the array is returned all the same, so
// the caller goes on with whatever it holds.
IJSONArrayPtr ParsedArray(const char* text) {
  IJSONArrayPtr array;
  CreateObject(kJSONArrayClass, &array);
  EXPECT_EQ(array->ParseString(FromUtf8(text)), S_OK);
  return array;
}

IJSONObjectPtr ParsedObject(const char* text) {
  IJSONObjectPtr object;
  CreateObject(kJSONObjectClass, &object);
  EXPECT_EQ(object->ParseString(FromUtf8(text)), S_OK);
  return object;
}

TEST(ObjectSets, ReadGlobalIdsBySourceAndRefuseWhatIsNoSet) {
  // Source 7 comes before source 3 and holds one text that is no GUID. That text isn't an error
  // and isn't dropped; it counts as a member of the set, which is why the count below is 2.
  IIndexedGUIDSetsPtr sets;
  ASSERT_EQ(ObjectSetFromJSON(ParsedArray(R"([{"sourceId": 7, "globalIds": ["not a guid",
      "{00000000-0000-0000-0000-00000000000A}"]}, {"sourceId": 3, "globalIds": []}])"),
                              &sets),
            S_OK);
  IGUIDSetPtr seven;
  ASSERT_EQ(sets->Find(7, &seven), S_OK);
  VARIANT_BOOL found = VARIANT_FALSE;
  seven->Find(GUID{}, &found);
  EXPECT_TRUE(found) << "a text that is no GUID reads as the null GUID";
  EXPECT_EQ(ValueOf(seven, &IGUIDSet::Count), 2);

  IJSONArrayPtr written;
  ASSERT_EQ(ObjectSetToJSON(sets, &written), S_OK);
  BString text;
  written->ToJSONString(&text);
  // Sources are written in ascending order, so 3 comes first although 7 was read first. The 30
  // characters are exactly the opening bracket and the object of source 3; what follows for source
  // 7 isn't compared.
  EXPECT_EQ(ToUtf8(text.View()).substr(0, 30), R"([{"sourceId":3,"globalIds":[]})");

  // The three are an object without globalIds, an ID that is a number and an entry that is no
  // object. None leaves a partly filled set behind: the result stays null.
  for (const char* wrong :
       {R"([{"sourceId": 7}])", R"([{"sourceId": 7, "globalIds": [5]}])", R"([3])"}) {
    IIndexedGUIDSetsPtr refused;
    EXPECT_EQ(ObjectSetFromJSON(ParsedArray(wrong), &refused), kErrorInvalidJson) << wrong;
    EXPECT_FALSE(refused);
  }
  IIndexedGUIDSetsPtr empty;
  CreateObject(kIndexedGUIDSetsClass, &empty);
  ASSERT_EQ(ObjectSetToJSON(empty, &written), S_OK);
  // Sets without a source are valid and give an empty array, whereas a null pointer is refused.
  EXPECT_EQ(CountOf(written), 0);
  EXPECT_EQ(ObjectSetToJSON(nullptr, &written), E_POINTER);
}

TEST(ObjectSets, WriteElementsAndReadThemBack) {
  // An element is a tuple of source ID, global ID and terminal ID. The second has -1 for its
  // terminal, and the value has to survive the way to JSON and back.
  const std::vector<NetworkElement> elements = {
      {3, "{00000000-0000-0000-0000-0000000000B1}"_guid, 2},
      {4, "{00000000-0000-0000-0000-0000000000B2}"_guid, -1}};
  IJSONArrayPtr written;
  ASSERT_EQ(ElementsToJSON(elements, &written), S_OK);
  IJSONObjectPtr holder;
  CreateObject(kJSONObjectClass, &holder);
  holder->AddJSONArray(u"elements", written);
  // The vector starts with an unrelated element so that the comparison fails if reading adds to
  // the vector instead of replacing what it held.
  std::vector<NetworkElement> read = {{9, GUID{}, 9}};
  ASSERT_EQ(ElementsFromJSON(holder, read), S_OK);
  EXPECT_EQ(read, elements);

  // An object without the member elements isn't an error: it reads as an empty list, and the two
  // elements from before are gone.
  ASSERT_EQ(ElementsFromJSON(ParsedObject(R"({"other": []})"), read), S_OK);
  EXPECT_TRUE(read.empty());
  // The first item is complete except for its terminal, which reads as -1. The second has no
  // networkSourceId and stops the reading.
  ASSERT_EQ(ElementsFromJSON(ParsedObject(R"({"elements": [{"networkSourceId": 5,
      "globalId": "{00000000-0000-0000-0000-0000000000B1}"}, {"globalId": "x"}]})"),
                             read),
            kErrorInvalidJson);
  ASSERT_EQ(read.size(), 1u) << "what was read before the wrong item stays";
  EXPECT_EQ(std::get<2>(read[0]), -1);
}

TEST(ExportSteps, AddALineForEachStepOnlyWhileTheLogListens) {
  String summary = u"kept";
  int64_t start = 0;
  // Without a listener the step leaves the summary alone, so an export that nobody logs spends
  // nothing on building text. This rests on no other listener being active in the test process.
  TimeExportSubnetworkStep(u"Get result types", u"ExportSubnetwork", u"f", start, summary);
  EXPECT_EQ(summary, u"kept") << "no log listens";
  std::vector<String> messages;
  // Declared after the silent call and kept in scope for the two that follow, so exactly two
  // messages are expected.
  const EventLog::Listener listener(EventLog::kDebug, [&](const EventLog::Event& event) {
    messages.emplace_back(event.message);
  });
  summary.clear();
  start = -1;
  TimeExportSubnetworkStep(u"Get result types", u"ExportSubnetwork", u"f", start, summary);
  TimeExportSubnetworkStep(u"Serialize controllers", u"ExportSubnetwork", u"f", start, summary);
  // Searching backwards from position 0 can match at the very start alone, so this tests a prefix.
  // The seconds differ from run to run, and the checks therefore compare the text on either side
  // of the number.
  EXPECT_EQ(summary.rfind(u"  Get result types (", 0), 0u) << ToUtf8(summary);
  EXPECT_NE(summary.find(u" seconds)\n  Serialize controllers ("), String::npos) << ToUtf8(summary);
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(messages[1], u"[ExportSubnetwork] Serialize controllers");
}

TEST_F(TraceResults, ExportASubnetworkDocumentThatNamesEachPartOnceAndReadsBackEqual) {
  ASSERT_TRUE(networkDataset);
  // A thousand devices in a row, each connected to the next, every tenth a controller and
  // every twentieth the container of its neighbour.
  std::vector<CannedElement> trace;
  std::vector<int64_t> ids;
  network::CannedTraceResults results;
  // A reference into results, like those for connectivity and associations below: the lists filled
  // in the loops are the ones that the tracer gets.
  ControllerColumns& controllers = results.controllers;
  controllers = {MakeLongArray({}), MakeStringArray({}), MakeLongArray({}), MakeLongArray({}),
                 MakeLongArray({}), MakeLongArray({}),   MakeArray({})};
  const ITablePtr table = workspace.OpenTable(u"Devices");
  std::vector<String> globalIds;
  for (int32_t i = 0; i < 1000; ++i) {
    // The IDs come from features that are really stored, because the writer looks up their
    // geometry in the workspace. Element IDs run from 100 to 1099.
    const auto [objectId, globalId] = Feature(u"Devices", MakePoint(i, 0), 1 + i % 2);
    trace.push_back({qeltETJunction, 100 + i, 3, globalId, objectId, 1, 20, 1});
    ids.push_back(100 + i);
    globalIds.push_back(GuidToText(globalId));
    // True for 0, 10, and so on to 990, which makes 100 controllers. The lists are parallel
    // columns, so each controller adds one entry to every one of them; a missing Add would shift
    // the rows that follow.
    if (i % 10 == 0) {
      controllers.sourceIds->Add(3);
      controllers.globalIds->Add(globalIds.back());
      controllers.objectIds->Add(static_cast<int32_t>(objectId));
      controllers.terminalIds->Add(1);
      controllers.assetGroupCodes->Add(20);
      controllers.assetTypeCodes->Add(1);
      controllers.geometries->Add(MakePoint(i, 0));
    }
  }
  ConnectivityColumns& connectivity = results.connectivity;
  // The ends get fresh lists without positions. The via end receives its positions below, since it
  // is the one that can be a stretch of an edge.
  for (ConnectivityEndColumns* end : {&connectivity.via, &connectivity.from, &connectivity.to}) {
    *end = {MakeLongArray({}), MakeStringArray({}), MakeLongArray({}), MakeLongArray({}), nullptr,
            nullptr,           MakeArray({})};
  }
  CreateObject(kDoubleArrayClass, &connectivity.via.positionsFrom);
  CreateObject(kDoubleArrayClass, &connectivity.via.positionsTo);
  // Clears the list that the loop above made for the via end. The filling loop tests for null, so
  // terminals are added for the from and to ends alone.
  connectivity.via.terminalIds = nullptr;
  AssociationColumns& associations = results.associations;
  associations = {MakeLongArray({}),   MakeLongArray({}),   MakeStringArray({}),
                  MakeStringArray({}), MakeLongArray({}),   MakeStringArray({}),
                  MakeLongArray({}),   MakeStringArray({}), MakeStringArray({}),
                  MakeLongArray({}),   MakeStringArray({})};
  // Stops one short of the last device, which has no next one: 1000 devices give 999 connections.
  for (int32_t i = 0; i + 1 < 1000; ++i) {
    for (auto [end, index] : {std::pair{&connectivity.via, i}, std::pair{&connectivity.from, i},
                              std::pair{&connectivity.to, i + 1}}) {
      end->sourceIds->Add(3);
      end->globalIds->Add(globalIds[index]);
      end->objectIds->Add(index + 1);
      if (end->terminalIds) end->terminalIds->Add(1);
      end->geometries->Add(MakePoint(index, 0));
    }
    // -1 stands for no position, as the via element is a junction here.
    connectivity.via.positionsFrom->Add(-1);
    connectivity.via.positionsTo->Add(-1);
    // True for 0, 20, and so on to 980, which makes 50 associations, each from device i to device
    // i + 1.
    if (i % 20 != 0) continue;
    associations.associationTypes->Add(qeltUNATContainment);
    // The tuples copy the smart pointers, not the lists, so an Add here reaches the lists in
    // associations.
    for (auto [sourceIds, sourceNames, guids, terminals, terminalNames, index] :
         {std::tuple{associations.fromSourceIds, associations.fromSourceNames,
                     associations.fromGlobalIds, associations.fromTerminalIds,
                     associations.fromTerminalNames, i},
          std::tuple{associations.toSourceIds, associations.toSourceNames, associations.toGlobalIds,
                     associations.toTerminalIds, associations.toTerminalNames, i + 1}}) {
      sourceIds->Add(3);
      sourceNames->Add(u"Devices");
      guids->Add(globalIds[index]);
      terminals->Add(1);
      terminalNames->Add(u"High");
    }
  }
  results.junctions = ids;
  const IUtilityNetworkQueryPtr over = network::MakeCannedQuery(networkDataset, trace);
  // Controllers aren't requested, yet the checks below find them in the document, with names and
  // geometry. These follow from what the other items ask for: geometry from the features, names
  // from connectivity and associations.
  const IArrayPtr request = MakeArray(
      std::vector<IUnknownPtr>{network::MakeResultTypeItem(qeltUNTRTFeatures, true, false),
                               network::MakeResultTypeItem(qeltUNTRTConnectivity, false, true),
                               network::MakeResultTypeItem(qeltUNTRTAssociations, false, true)});
  const ITracerPtr tracer = network::MakeCannedTracer(over, request, nullptr, results);

  String summary;
  IJSONObjectPtr document;
  ASSERT_EQ(SerializeExportSubnetworkJSON(IUNTraceResultsPtr(tracer), request, nullptr,
                                          IUtilityNetworkCorePtr(networkDataset), nullptr, summary,
                                          &document),
            S_OK);
  EXPECT_TRUE(summary.empty()) << "no log listens";
  const std::string text = Utf8Of(document);
  // Reading the document with the library and writing it again has to give the same text, down to
  // the order of the members and the form of the numbers.
  EXPECT_EQ(Utf8Of(ParsedObject(text.c_str())), text);

  simdjson::dom::parser parser;
  const simdjson::padded_string padded(text);
  simdjson::dom::element parsed;
  ASSERT_EQ(parser.parse(padded).get(parsed), simdjson::SUCCESS);
  EXPECT_EQ(parsed["featureElements"].get_array().size(), 1000u);
  const auto written = parsed["controllers"].get_array();
  ASSERT_EQ(written.size(), 100u);
  // The array's size alone wouldn't show a controller written twice in place of another. A set
  // drops repeats, so 100 different IDs among 100 objects prove that none is repeated; the
  // connections below are tested the same way, by their pairs of IDs.
  std::set<std::string_view> named;
  for (const auto controller : written) {
    named.insert(std::string_view(controller["globalId"]));
    EXPECT_EQ(std::string_view(controller["assetTypeName"]), "Fuse");
    EXPECT_TRUE(controller["geometry"].is_object()) << "features asked for geometry";
  }
  EXPECT_EQ(named.size(), 100u);
  const auto tuples = parsed["connectivity"].get_array();
  ASSERT_EQ(tuples.size(), 999u);
  std::set<std::pair<std::string_view, std::string_view>> connections;
  for (const auto tuple : tuples) {
    connections.emplace(std::string_view(tuple["fromGlobalId"]),
                        std::string_view(tuple["toGlobalId"]));
    // The columns hold terminal 1 as a number; its name High comes from the network's definition.
    EXPECT_EQ(std::string_view(tuple["toTerminalName"]), "High");
  }
  EXPECT_EQ(connections.size(), 999u);
  const auto containment = parsed["associations"].get_array();
  ASSERT_EQ(containment.size(), 50u);
  // Entry 1 is the second association, made at i = 20, so its to end is the device at index 21.
  EXPECT_EQ(std::string_view(containment.at(1)["associationType"]), "containment");
  EXPECT_EQ(std::string_view(containment.at(1)["toGlobalId"]), ToUtf8(globalIds[21]));
  EXPECT_EQ(int64_t(parsed["spatialReference"]["wkid"]), 4326);
  // The mapping covers the network's sources, not just those in the trace: Lines is there although
  // the trace holds devices alone.
  EXPECT_EQ(std::string_view(parsed["sourceMapping"]["4"]), "Lines");
  EXPECT_EQ(parsed["resultTypes"].get_array().size(), 3u);

  // A type that the document can't hold is refused as a whole, and no document is handed out.
  const IArrayPtr wrong = MakeArray(
      std::vector<IUnknownPtr>{network::MakeResultTypeItem(qeltUNTRTGeometries, false, false)});
  IJSONObjectPtr refused;
  EXPECT_EQ(SerializeExportSubnetworkJSON(IUNTraceResultsPtr(tracer), wrong, nullptr,
                                          IUtilityNetworkCorePtr(networkDataset), nullptr, summary,
                                          &refused),
            E_INVALIDARG);
  EXPECT_FALSE(refused);
}

TEST_F(TraceResults, AnswerATraceOverATraceNetworkWhateverTheRequestNames) {
  ASSERT_TRUE(networkDataset);
  network::CannedTraceResults results;
  // Element 2 stands before element 1 so that a writer that sorts its elements would be noticed.
  results.junctions = {2, 1};
  results.edges = {10};
  results.aggregatedPolygon = MakeBox({0, 0, 1, 1}, MakeSpatialReference(4326));
  // The connectivity lists exist but have no rows. The response then has no connectivity member at
  // all, rather than an empty array.
  ConnectivityColumns& connectivity = results.connectivity;
  for (ConnectivityEndColumns* end : {&connectivity.via, &connectivity.from, &connectivity.to}) {
    *end = {MakeLongArray({}), MakeStringArray({}), MakeLongArray({}), nullptr, nullptr,
            nullptr,           MakeArray({})};
  }
  CreateObject(kDoubleArrayClass, &connectivity.via.positionsFrom);
  CreateObject(kDoubleArrayClass, &connectivity.via.positionsTo);
  ITraceConfigurationPtr configuration;
  CreateObject(kTraceConfigurationClass, &configuration);
  // The request names controllers alone. The response still lists the elements found, and it
  // repeats the request under resultTypes.
  const ITracerPtr tracer =
      network::MakeCannedTracer(query,
                                MakeArray(std::vector<IUnknownPtr>{network::MakeResultTypeItem(
                                    qeltUNTRTControllers, false, false)}),
                                configuration, results);
  IJSONObjectPtr response;
  CreateObject(kJSONObjectClass, &response);
  ASSERT_EQ(SerializeTNTraceResponseToJSON(tracer, IBaseNetworkPtr(networkDataset), response),
            S_OK);
  const std::string text = Utf8Of(response);
  simdjson::dom::parser parser;
  const simdjson::padded_string padded(text);
  simdjson::dom::element parsed;
  ASSERT_EQ(parser.parse(padded).get(parsed), simdjson::SUCCESS);
  const auto traceResults = parsed["traceResults"];
  const auto elementList = traceResults["elements"].get_array();
  ASSERT_EQ(elementList.size(), 3u);
  EXPECT_EQ(int64_t(elementList.at(0)["objectId"]), devices[1].first) << "in the order found";
  EXPECT_EQ(elementList.at(0).get_object().size(), 3u);
  // Index 2 is edge 10, after the two junctions, with its own end position.
  EXPECT_EQ(double(elementList.at(2)["positionTo"]), 0.75);
  // The new configuration has no functions and the results have no warnings. Both members are
  // still written, as empty arrays, unlike the members tested below with error().
  EXPECT_EQ(traceResults["globalFunctionResults"].get_array().size(), 0u);
  EXPECT_EQ(traceResults["warnings"].get_array().size(), 0u);
  EXPECT_TRUE(traceResults["aggregatedGeometry"]["polygon"]["rings"].is_array());
  // error() is zero when a member is found, so a true value means that the member isn't there.
  EXPECT_TRUE(traceResults["aggregatedGeometry"]["line"].error());
  EXPECT_TRUE(traceResults["connectivity"].error()) << "no connectivity to write";
  EXPECT_TRUE(traceResults["featureElements"].error());
  EXPECT_TRUE(traceResults["diagramName"].error());
  EXPECT_EQ(traceResults["resultTypes"].get_array().size(), 1u);

  IJSONObjectPtr untouched;
  CreateObject(kJSONObjectClass, &untouched);
  EXPECT_EQ(SerializeTNTraceResponseToJSON(tracer, nullptr, untouched), E_INVALIDARG);
  EXPECT_EQ(ValueOf(untouched, &IJSONObject::get_MemberCount), 0);
}

TEST_F(TraceResults, CutAnEdgeBetweenTheVerticesOfItsJunctions) {
  const IGeometryPtr edge(MakeLine({{0, 0}, {5, 0}, {10, 0}, {15, 0}}, MakeSpatialReference(4326)));
  IGeometryPtr part;
  // The from junction lies further along the line than the to junction, so the vertices come out
  // in reverse.
  ASSERT_EQ(GetEdgePartBetweenJunctions(edge, MakePoint(10, 0), MakePoint(0, 0), &part), S_OK);
  EXPECT_EQ(VerticesOf(part), (Points{{10, 0}, {5, 0}, {0, 0}}))
      << "from the from junction's vertex towards the to junction's";
  EXPECT_EQ(GetEdgePartBetweenJunctions(edge, MakePoint(5, 0), MakePoint(5, 0), &part),
            kErrorJunctionsOnSameVertex);
  // The point 7.5 lies on the line but halfway between the vertices at 5 and 10. Junctions are
  // matched to vertices, so it counts as not on the edge.
  EXPECT_EQ(GetEdgePartBetweenJunctions(edge, MakePoint(7.5, 0), MakePoint(5, 0), &part),
            kErrorJunctionNotOnEdge);
  EXPECT_EQ(GetEdgePartBetweenJunctions(nullptr, MakePoint(5, 0), MakePoint(5, 0), &part),
            E_INVALIDARG);
}

TEST(TraceConfigurations, WriteOneObjectForEachConfigurationAndRefuseUnevenLists) {
  IDoubleArrayPtr dates;
  CreateObject(kDoubleArrayClass, &dates);
  dates->Add(45000);
  dates->Add(45001);
  IJSONObjectPtr response;
  CreateObject(kJSONObjectClass, &response);
  // The lists are columns, and position i of each describes configuration i. Null entries are
  // accepted among the trace configurations, result types and tags. An empty array of result types
  // is written as an empty array, whereas null tags leave the member out.
  ASSERT_EQ(SerializeQueryTraceConfigurationsResponse(
                MakeStringArray({u"ann", u"bob"}), MakeStringArray({u"Feeders", u"Loops"}),
                MakeStringArray({u"", u"every loop"}), MakeLongArray({2, 6}),
                MakeArray(std::vector<IUnknownPtr>{nullptr, nullptr}),
                MakeArray(std::vector<IUnknownPtr>{MakeArray({}), nullptr}), MakeLongArray({1, 3}),
                dates, MakeArray(std::vector<IUnknownPtr>{MakeStringArray({u"a", u"b"}), nullptr}),
                MakeStringArray({u"{G1}", u"{G2}"}), response),
            S_OK);
  const std::string text = Utf8Of(response);
  simdjson::dom::parser parser;
  const simdjson::padded_string padded(text);
  simdjson::dom::element parsed;
  ASSERT_EQ(parser.parse(padded).get(parsed), simdjson::SUCCESS);
  const auto first = parsed["traceConfigurations"].at(0);
  EXPECT_EQ(std::string_view(first["traceType"]), "subnetwork");
  EXPECT_EQ(std::string_view(first["minNumStartingPoints"]), "one");
  EXPECT_EQ(first["resultTypes"].get_array().size(), 0u);
  EXPECT_EQ(first["tags"].get_array().size(), 2u);
  const auto second = parsed["traceConfigurations"].at(1);
  // The code of the second configuration is written as an empty text, and the call still succeeds.
  EXPECT_EQ(std::string_view(second["minNumStartingPoints"]), "");
  EXPECT_TRUE(second["tags"].error()) << "no list of tags";
  EXPECT_EQ(std::string_view(second["creator"]), "bob");

  IJSONObjectPtr untouched;
  CreateObject(kJSONObjectClass, &untouched);
  // One creator faces two names, and the arrays of objects are empty. Nothing is written, so a
  // caller never gets an answer that holds some of the configurations.
  EXPECT_EQ(SerializeQueryTraceConfigurationsResponse(
                MakeStringArray({u"ann"}), MakeStringArray({u"Feeders", u"Loops"}),
                MakeStringArray({u"", u""}), MakeLongArray({2, 6}), MakeArray({}), MakeArray({}),
                MakeLongArray({1, 3}), dates, MakeArray({}), MakeStringArray({u"{G1}", u"{G2}"}),
                untouched),
            E_INVALIDARG);
  EXPECT_EQ(ValueOf(untouched, &IJSONObject::get_MemberCount), 0);
}

/// The text of a writer's array, for comparing whole element objects.
template <class Write>
std::string Written(Write write) {
  IJSONArrayPtr array;
  const HRESULT result = write(&array);
  // The failure becomes text, so a test that compares strings shows the code, and the array isn't
  // used when none was handed out.
  if (FAILED(result)) return "failed " + std::to_string(result);
  BString text;
  array->ToJSONString(&text);
  return ToUtf8(text.View());
}

// Fills just the three lists that an element can't do without: source 3, the global IDs {G0}, {G1}
// and so on, and object IDs from 1. The other lists stay unset, and a test adds those it is about.
FeatureElementColumns BaseColumns(int32_t count) {
  FeatureElementColumns columns;
  columns.sourceIds = MakeLongArray({});
  columns.globalIds = MakeStringArray({});
  columns.objectIds = MakeLongArray({});
  for (int32_t i = 0; i < count; ++i) {
    columns.sourceIds->Add(3);
    columns.globalIds->Add(Format(u"{G%d}", i));
    columns.objectIds->Add(i + 1);
  }
  return columns;
}

TEST(FeatureElements, WriteWhatTheListsHoldAndLeaveOutWhatTheyDont) {
  FeatureElementColumns junctions = BaseColumns(2);
  junctions.terminalIds = MakeLongArray({});  // given but empty: the writer's default
  junctions.sourceNames = MakeStringArray({u"Devices", u"Devices"});
  // The second entry is an object but no geometry. The writer leaves the member geometry out for
  // that feature and doesn't fail; the controllers' writer puts an empty object there instead.
  junctions.geometries = MakeArray(std::vector<IUnknownPtr>{MakePoint(1, 2), MakeStringArray({})});
  // The two features differ in what is missing. For the first, Status is Null, which is written as
  // null, and its empty description is left out. For the second, Phase is an empty variant, which
  // isn't written, so the feature has no attribute members at all.
  junctions.attributeNames = MakeArray(std::vector<IUnknownPtr>{
      MakeStringArray({u"Phase", u"Status"}), MakeStringArray({u"Phase"})});
  junctions.attributeValues = MakeArray(std::vector<IUnknownPtr>{
      MakeVariantArray({Variant(int32_t{2}), Variant::Null()}), MakeVariantArray({Variant()})});
  junctions.attributeDescriptions = MakeArray(
      std::vector<IUnknownPtr>{MakeStringArray({u"Phase B", u""}), MakeStringArray({u""})});
  // MATERIAL has a null value. A null field is dropped together with its description, so Steel
  // doesn't appear in the expected text, whereas a null attribute is kept.
  junctions.fieldNames = MakeArray(
      std::vector<IUnknownPtr>{MakeStringArray({u"LABEL", u"MATERIAL"}), MakeStringArray({})});
  junctions.fieldValues = MakeArray(std::vector<IUnknownPtr>{
      MakeVariantArray({Variant(u"north"), Variant::Null()}), MakeVariantArray({})});
  junctions.fieldDescriptions =
      MakeArray(std::vector<IUnknownPtr>{MakeStringArray({u"", u"Steel"}), MakeStringArray({})});
  FeatureElementColumns edges = BaseColumns(2);
  // Both edges have a point for geometry. With real positions, 0.5 to 0.5, the point becomes a
  // line with two equal vertices; with -1 it is written as the point it is.
  edges.positionsFrom = MakeDoubleArray({0.5, -1});
  edges.positionsTo = MakeDoubleArray({0.5, -1});
  edges.geometries = MakeArray(std::vector<IUnknownPtr>{MakePoint(3, 4), MakePoint(5, 6)});
  const IStringArrayPtr attributes = MakeStringArray({u"Phase"});
  // The single entry is no result field, yet LABEL is written below: names and values come from
  // the columns, not from this list.
  const IArrayPtr fields = MakeArray(std::vector<IUnknownPtr>{MakeStringArray({})});

  const std::string named = Written([&](IJSONArray** array) {
    return SerializeFeatureElementsJSONEx(1, 1, attributes, fields, junctions, edges, nullptr,
                                          array);
  });
  EXPECT_EQ(named, R"([{"networkSourceId":3,"globalId":"{G0}","objectId":1,"terminalId":-1,)"
                   R"("geometry":{"x":1,"y":2},"networkSourceName":"Devices",)"
                   R"("networkAttributeValues":[{"Phase":2},{"Status":null}],)"
                   R"("networkAttributeDescriptions":[{"Phase":"Phase B"}],)"
                   R"("fieldValues":[{"fieldName":"LABEL","value":"north"}]},)"
                   R"({"networkSourceId":3,"globalId":"{G1}","objectId":2,"terminalId":-1,)"
                   R"("networkSourceName":"Devices"},)"
                   R"({"networkSourceId":3,"globalId":"{G0}","objectId":1,"positionFrom":0.5,)"
                   R"("positionTo":0.5,"geometry":{"paths":[[[3,4],[3,4]]]}},)"
                   R"({"networkSourceId":3,"globalId":"{G1}","objectId":2,"positionFrom":-1,)"
                   R"("positionTo":-1,"geometry":{"x":5,"y":6}}])");

  const std::string plain = Written([&](IJSONArray** array) {
    return SerializeFeatureElementsJSONEx(0, 0, nullptr, nullptr, junctions, edges, nullptr, array);
  });
  // The search covers networkSourceName and fieldName at once. The columns still hold names,
  // geometries and field values, so it is the flags and the null lists that keep them out.
  EXPECT_EQ(plain.find("Name"), std::string::npos) << plain;
  EXPECT_EQ(plain.find("geometry"), std::string::npos) << plain;
  EXPECT_EQ(plain.find("fieldValues"), std::string::npos) << plain;

  // One asset group for two junctions is refused even though no names are asked for, so the
  // lengths are checked whatever the options.
  junctions.assetGroupCodes = MakeLongArray({20});
  IJSONArrayPtr refused;
  EXPECT_EQ(
      SerializeFeatureElementsJSONEx(0, 0, nullptr, nullptr, junctions, edges, nullptr, &refused),
      E_INVALIDARG);
  EXPECT_FALSE(refused);
  // A name without a value is E_UNEXPECTED in this function, not the E_INVALIDARG of the lists
  // above.
  EXPECT_EQ(
      SerializeFieldsJSON(0, MakeStringArray({u"A"}), MakeVariantArray({}), nullptr, &refused),
      E_UNEXPECTED);
}

TEST_F(TraceResults, WriteConnectivityInsideOneJunctionAsALineOfNoLength) {
  ASSERT_TRUE(networkDataset);
  ConnectivityColumns columns;
  // Makes one end with two rows that share a global ID. Terminals and positions stay null until a
  // test row needs them.
  const auto end = [](std::vector<IUnknownPtr> geometries, const char16_t* guid) {
    return ConnectivityEndColumns{MakeLongArray({3, 3}),
                                  MakeStringArray({guid, guid}),
                                  MakeLongArray({1, 1}),
                                  nullptr,
                                  nullptr,
                                  nullptr,
                                  MakeArray(geometries)};
  };
  columns.via = end({MakePoint(1, 1), MakePoint(1, 1)}, u"{E}");
  // The first row has a stretch from 0 to 1 and the second has no position, which is the one
  // difference between the two via ends.
  columns.via.positionsFrom = MakeDoubleArray({0, -1});
  columns.via.positionsTo = MakeDoubleArray({1, -1});
  // The IDs of the from and to ends differ in case alone and must count as the same junction. The
  // connection of the first row then lies inside one junction.
  columns.from = end({MakePoint(2, 2), MakePoint(2, 2)}, u"{ab}");
  columns.to = end({MakePoint(3, 3), MakePoint(3, 3)}, u"{AB}");
  columns.from.terminalIds = MakeLongArray({1, 2});
  const std::string text = Written([&](IJSONArray** array) {
    return SerializeConnectivityJSONEx(columns, IBaseNetworkPtr(networkDataset), 1, nullptr, array);
  });
  simdjson::dom::parser parser;
  const simdjson::padded_string padded(text);
  simdjson::dom::element parsed;
  ASSERT_EQ(parser.parse(padded).get(parsed), simdjson::SUCCESS) << text;
  const auto first = parsed.at(0);
  // Reads the x of the second vertex. The via point is at 1 and the to point at 3, so 2 can come
  // from the from end alone.
  EXPECT_EQ(double(first["viaGeometry"]["paths"].at(0).at(1).at(0)), 2.0)
      << "a line of no length at the from junction";
  EXPECT_EQ(double(parsed.at(1)["viaGeometry"]["x"]), 1.0) << "without positions, the point";
  EXPECT_EQ(std::string_view(first["fromTerminalName"]), "High");
  EXPECT_EQ(std::string_view(parsed.at(1)["fromTerminalName"]), "Low");
  EXPECT_TRUE(first["toTerminalId"].error()) << "no to terminals";
  EXPECT_EQ(std::string_view(first["viaNetworkSourceName"]), "Devices");

  columns.via.objectIds = MakeLongArray({1});
  IJSONArrayPtr refused;
  EXPECT_EQ(SerializeConnectivityJSONEx(columns, nullptr, 0, nullptr, &refused), E_INVALIDARG)
      << "a list shorter than the source IDs";
}

TEST_F(TraceResults, NameControllersFromTheNetworksDefinition) {
  ASSERT_TRUE(networkDataset);
  network::CannedTraceResults results;
  // The second controller is the poor one: terminal -1 gives an empty terminal name, and an object
  // that is no geometry gives an empty geometry object. Both members are still written.
  results.controllers = {MakeLongArray({3, 3}),
                         MakeStringArray({u"{C1}", u"{C2}"}),
                         MakeLongArray({1, 2}),
                         MakeLongArray({2, -1}),
                         MakeLongArray({21, 20}),
                         MakeLongArray({3, 2}),
                         MakeArray(std::vector<IUnknownPtr>{MakePoint(1, 1), MakeStringArray({})})};
  const ITracerPtr tracer = network::MakeCannedTracer(query, nullptr, nullptr, results);
  const IUtilityNetworkCorePtr utility(networkDataset);
  const std::string text = Written([&](IJSONArray** array) {
    return SerializeSubnetworkControllersJSON(IUNTraceResultsPtr(tracer), utility, 1, 1, nullptr,
                                              array);
  });
  EXPECT_EQ(text, R"([{"networkSourceId":3,"globalId":"{C1}","objectId":1,"terminalId":2,)"
                  R"("assetGroupCode":21,"assetTypeCode":3,"geometry":{"x":1,"y":1},)"
                  R"("networkSourceName":"Devices","assetGroupName":"Transformer",)"
                  R"("assetTypeName":"Step down","terminalName":"Low"},)"
                  R"({"networkSourceId":3,"globalId":"{C2}","objectId":2,"terminalId":-1,)"
                  R"("assetGroupCode":20,"assetTypeCode":2,"geometry":{},)"
                  R"("networkSourceName":"Devices","assetGroupName":"Switch",)"
                  R"("assetTypeName":"Breaker","terminalName":""}])");

  // Group 99 isn't in the network's definition. With names asked for, the missing group is an
  // error and not an empty name.
  results.controllers.assetGroupCodes = MakeLongArray({21, 99});
  const ITracerPtr unknown = network::MakeCannedTracer(query, nullptr, nullptr, results);
  IJSONArrayPtr refused;
  EXPECT_EQ(SerializeSubnetworkControllersJSON(IUNTraceResultsPtr(unknown), utility, 0, 1, nullptr,
                                               &refused),
            kErrorAssetGroupNotFound);
  // The group list still holds 99, but without names no group is looked up. What is refused here
  // is one asset type for two controllers.
  results.controllers.assetTypeCodes = MakeLongArray({3});
  const ITracerPtr shortList = network::MakeCannedTracer(query, nullptr, nullptr, results);
  EXPECT_EQ(SerializeSubnetworkControllersJSON(IUNTraceResultsPtr(shortList), utility, 0, 0,
                                               nullptr, &refused),
            E_INVALIDARG);
}

TEST_F(TraceResults, HandOutOnlyTheListsThatTheOptionsAllow) {
  ASSERT_TRUE(networkDataset);
  ILongLongArrayPtr ids;
  CreateObject(kLongLongArrayClass, &ids);
  ids->Add(1);
  ids->Add(10);
  ILongArrayPtr sourceIds, terminals, groups;
  IStringArrayPtr globalIds, sourceNames;
  ILongLongArrayPtr objectIds;
  IArrayPtr geometries;
  // Holds the addresses of the caller's pointers, not lists. The copy that emptied returns has the
  // same addresses, so each call fills the variables above.
  FeatureAttributeOutputs out;
  out.sourceIds = &sourceIds;
  out.globalIds = &globalIds;
  out.objectIds = &objectIds;
  out.sourceNames = &sourceNames;
  out.terminalIds = &terminals;
  out.assetGroupCodes = &groups;
  out.geometries = &geometries;
  // The lists are handed out as new references: a caller empties its pointers before each call.
  const auto emptied = [&] {
    sourceIds.Reset();
    terminals.Reset();
    groups.Reset();
    globalIds.Reset();
    sourceNames.Reset();
    objectIds.Reset();
    geometries.Reset();
    return out;
  };
  // The elements are of both kinds, looked up as junctions: the edge's ID names no junction.
  EXPECT_EQ(GetAttributesForFeatures(query, qeltETJunction, ids, 1, 0, 0, nullptr, nullptr, out),
            E_INVALIDARG);
  EXPECT_FALSE(sourceIds);
  ids->RemoveAll();
  // Element 2 goes first so that the checks by index show that the answers follow the order of the
  // IDs passed in.
  ids->Add(2);
  ids->Add(1);
  ASSERT_EQ(
      GetAttributesForFeatures(query, qeltETJunction, ids, 0, 0, 0, nullptr, nullptr, emptied()),
      S_OK);
  EXPECT_EQ(CountOf(sourceIds), 2);
  EXPECT_EQ(traceresults::At(objectIds.Get(), 0), devices[1].first);
  EXPECT_FALSE(sourceNames) << "without names";
  EXPECT_FALSE(terminals) << "without terminals and assets";
  EXPECT_EQ(CountOf(geometries), 0) << "no geometry asked for";
  ASSERT_EQ(
      GetAttributesForFeatures(query, qeltETJunction, ids, 1, 1, 1, nullptr, nullptr, emptied()),
      S_OK);
  EXPECT_EQ(traceresults::At(terminals.Get(), 0), 2);
  EXPECT_EQ(traceresults::At(groups.Get(), 1), 20);
  EXPECT_EQ(traceresults::At(sourceNames.Get(), 1).View(), u"Devices");
  EXPECT_EQ(VerticesOf(traceresults::ObjectAt<IGeometry>(geometries, 0)), (Points{{20, 0}}));
}

TEST(FeatureElements, ReturnAFailedProjectionOrLineRatherThanWriteWhatWasLeft) {
  const ISpatialReferencePtr mercator = MakeSpatialReference(3857);
  // Projects a point directly to learn which error to expect. The writer gets a fresh point with
  // the same coordinates, since this one has already been through a failed projection.
  const HRESULT projected = MakePoint(0, 95, MakeSpatialReference(4326))->Project(mercator);
  ASSERT_TRUE(FAILED(projected)) << "a latitude beyond the pole has no place on the map";
  FeatureElementColumns junctions = BaseColumns(1), edges = BaseColumns(1);
  junctions.geometries =
      MakeArray(std::vector<IUnknownPtr>{MakePoint(0, 95, MakeSpatialReference(4326))});
  IJSONArrayPtr written;
  EXPECT_EQ(
      SerializeFeatureElementsJSONEx(1, 0, nullptr, nullptr, junctions, edges, mercator, &written),
      projected);
  EXPECT_FALSE(written);

  IGeometryPtr line;
  // Only a point can become a line of no length; a geometry that is already a line is refused and
  // the result stays null.
  EXPECT_EQ(CreatePolylineFromPointGeometry(MakeLine({{0, 0}, {1, 1}}), &line, nullptr),
            E_INVALIDARG);
  EXPECT_FALSE(line);
  const IPointPtr point = MakePoint(2, 3);
  // The line must take over the point's Z awareness. The flag is checked below, the value 7 isn't.
  IZAwarePtr(point)->put_ZAware(VARIANT_TRUE);
  point->put_Z(7);
  ASSERT_EQ(CreatePolylineFromPointGeometry(point, &line, nullptr), S_OK);
  EXPECT_EQ(VerticesOf(line), (Points{{2, 3}, {2, 3}}));
  EXPECT_TRUE(FlagOf(IZAwarePtr(line), &IZAware::get_ZAware));
}

TEST_F(TraceResults, ReadDatesOfDatesAndTimesAsTextAndMissingFieldsAsNull) {
  const IFieldsPtr fields =
      MakeFields({MakeOIDField(u"OBJECTID"), MakeField(u"DAY", qeltFieldTypeDateOnly),
                  MakeField(u"AT", qeltFieldTypeTimeOnly), MakeField(u"WHEN", qeltFieldTypeDate)});
  ITablePtr table;
  ASSERT_EQ(workspace.Features()->CreateTable(u"Readings", fields, nullptr, nullptr, {}, &table),
            S_OK);
  // A DATE counts days, with the time of day as the fraction. 45000 is 2023-03-15 and 0.5 is noon,
  // so the column WHEN holds both parts.
  const DATE noonOfTheDay = 45000.5;
  const int64_t id = InsertRow(table, {{u"DAY", Variant::Date(45000)},
                                       {u"AT", Variant::Date(0.5)},
                                       {u"WHEN", Variant::Date(noonOfTheDay)}});
  IRowPtr row;
  ASSERT_EQ(table->GetRow(id, &row), S_OK);
  // Six requests lead to four values: the second DAY is a repeat, and the last one is for source
  // 8. GONE is no column of the table but keeps its place, with a null value.
  const IArrayPtr requested = MakeArray(std::vector<IUnknownPtr>{
      network::MakeResultField(7, u"DAY"), network::MakeResultField(7, u"AT"),
      network::MakeResultField(7, u"WHEN"), network::MakeResultField(7, u"DAY"),
      network::MakeResultField(7, u"GONE"), network::MakeResultField(8, u"DAY")});
  ResultFieldValues values;
  CollectResultTypeFieldValues(7, id, table, row, requested, values);
  // Values are kept under the pair of source ID and object ID, so equal object IDs of different
  // sources don't mix.
  const auto& read = values.at({7, id});
  ASSERT_EQ(read.size(), 4u) << "each name once, of this source only";
  EXPECT_EQ(read[0].value, Variant(u"2023-03-15"));
  EXPECT_EQ(read[1].value, Variant(u"12:00:00"));
  EXPECT_EQ(read[2].value.vt, VT_DATE) << "an ordinary date stays a date";
  EXPECT_EQ(read[3].name, u"GONE");
  EXPECT_EQ(read[3].value.vt, VT_NULL);
}

/// Features whose search breaks after the first one.
class BrokenFeatures : public StubClass {
 public:
  BrokenFeatures()
      : StubClass(MakeFields({MakeOIDField(u"OBJECTID"),
                              MakeGeometryField(u"Shape", qeltGeometryPoint, nullptr)})) {}

  // The table and the feature class each have a search of their own, told apart by the type of
  // cursor. Both must break the same way, or a caller that uses the other interface wouldn't meet
  // the failure. The filter is ignored.
  HRESULT Search(IQueryFilter*, VARIANT_BOOL, IFeatureCursor** cursor) override {
    return Answer(cursor, Broken());
  }
  HRESULT Search(IQueryFilter*, VARIANT_BOOL, ICursor** cursor) override {
    return Answer(cursor, Broken());
  }

 private:
  ComPtr<ListCursor> Broken() {
    // The error comes where the end of the rows would be reported, so a caller that takes a
    // failure for the end would carry on with row 1 alone.
    return MakeObject<ListCursor>(std::vector<IRowPtr>{Fetch(1)}, kErrorCursorInvalidOperation);
  }
};

/// A network without a workspace whose sources' searches break after the first feature.
class BrokenSources final : public RefusesDataset<Implements<INetworkCoreImpl, IDataset>> {
 public:
  // The same kind of broken class answers for whatever source ID is asked for.
  HRESULT GetSourceClass(int32_t, ITable** table) override {
    return Answer(table, MakeObject<BrokenFeatures>());
  }
  // Succeeds with a null workspace, so the code under test has to manage without one to get as far
  // as the search.
  HRESULT get_Workspace(IWorkspace** workspace) override {
    if (!workspace) return E_POINTER;
    *workspace = nullptr;
    return S_OK;
  }
};

TEST(TraceGeometry, ReturnASearchThatBreaksRatherThanTheShapesReadBeforeIt) {
  GeometryCache cache;
  // Two objects of source 3 are asked for and the search yields one row before it breaks. The
  // error must come back, because the cache would otherwise look complete with a shape missing.
  EXPECT_EQ(FillGeometryCache(MakeObject<BrokenSources>(), {{3, {1, 2}}}, cache),
            kErrorCursorInvalidOperation);
}

TEST(FeatureAttributes, ReturnASearchThatBreaksRatherThanTheRowsReadBeforeIt) {
  // Object IDs 1 and 2 belong to the elements 7 and 8. The first can be read and the second can't,
  // so an answer with one good row is possible and must be withheld.
  const IUtilityNetworkQueryPtr query = network::MakeCannedQuery(
      IDatasetPtr(MakeObject<BrokenSources>()),
      {{qeltETJunction, 7, 3, GUID{}, 1}, {qeltETJunction, 8, 3, GUID{}, 2}});
  ILongLongArrayPtr ids;
  ASSERT_EQ(CreateObject(kLongLongArrayClass, &ids), S_OK);
  ids->Add(7);
  ids->Add(8);
  ILongArrayPtr sourceIds;
  IStringArrayPtr globalIds;
  ILongLongArrayPtr objectIds;
  IArrayPtr geometries;
  FeatureAttributeOutputs out;
  out.sourceIds = &sourceIds;
  out.globalIds = &globalIds;
  out.objectIds = &objectIds;
  out.geometries = &geometries;
  EXPECT_EQ(GetAttributesForFeatures(query, qeltETJunction, ids, 0, 1, 0, nullptr, nullptr, out),
            kErrorCursorInvalidOperation);
  EXPECT_FALSE(sourceIds) << "nothing is handed out";
  EXPECT_FALSE(geometries);
}

}  // namespace
}  // namespace morvath
