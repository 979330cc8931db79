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
#include "morvath/model/geometry/geometry_collections.h"
#include "morvath/model/json/json_object.h"
#include "morvath/model/networks/trace_results.h"
#include "morvath/model/networks/utility_network.h"
#include "morvath/model/schema/field.h"
#include "morvath/model/workspace/dataset.h"
#include "morvath/model/workspace/dataset_extensions.h"
#include "morvath/model/workspace/workspace_domains.h"
#include "morvath/networks/traceresults/feature_attributes.h"
#include "morvath/networks/traceresults/feature_elements_json.h"
#include "morvath/networks/traceresults/result_fields.h"
#include "morvath/networks/traceresults/result_lists_json.h"
#include "morvath/networks/traceresults/result_types.h"
#include "morvath/networks/traceresults/trace_geometry.h"
#include "morvath/networks/traceresults/trace_responses.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/platform/com/guid_text.h"
#include "morvath/storage/network/canned_traces.h"
#include "support/domains.h"
#include "support/geometries.h"
#include "support/network_elements.h"
#include "support/temp_workspace.h"

namespace morvath {
namespace {

using namespace UtilityNetworkUtil;
using network::CannedElement;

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

    devices = {Feature(u"Devices", MakePoint(0, 0), 1, u"first"),
               Feature(u"Devices", MakePoint(20, 0), 2, u"second"),
               Feature(u"Devices", MakePoint(9, 9), -1, u"third")};
    line = Feature(u"Lines", MakeLine({{0, 0}, {5, 0}, {10, 0}, {15, 0}, {20, 0}}));
    junctions = {Feature(u"Junctions", MakePoint(5, 0)), Feature(u"Junctions", MakePoint(15, 0))};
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

  std::pair<int64_t, GUID> Feature(TextView className, IGeometry* shape, int32_t material = 0,
                                   TextView label = {}) {
    const ITablePtr table = workspace.OpenTable(className);
    std::vector<NamedValue> values = {{u"SHAPE", Variant(shape)}};
    if (material > 0) values.push_back({u"MATERIAL", Variant(material)});
    if (!label.empty()) values.push_back({u"LABEL", Variant(label)});
    const int64_t id = InsertRow(table, values);
    IRowPtr row;
    EXPECT_EQ(table->GetRow(id, &row), S_OK);
    return {id, ParseGuid(BstrView(ValueNamed(row, u"GLOBALID").bstrVal)).value_or(GUID{})};
  }

  ITracerPtr Tracer(IArray* resultTypes, std::vector<int64_t> junctionIds,
                    std::vector<int64_t> edgeIds) {
    network::CannedTraceResults results;
    results.junctions = std::move(junctionIds);
    results.edges = std::move(edgeIds);
    results.warnings = {u"One starting point was ignored."};
    results.functionResults = {Variant(int32_t{3}), Variant()};
    IUnknownPtr configuration;
    CreateObject(kTraceConfigurationClass, &configuration);
    ITraceConfigurationPtr(configuration)
        ->putref_Functions(MakeArray(
            std::vector<IUnknownPtr>{network::MakeTraceFunction(qeltTFTCount, u"Phase", u"Devices"),
                                     network::MakeTraceFunction(qeltTFTAdd, u"Status", u"Load")}));
    return network::MakeCannedTracer(query, resultTypes, ITraceConfigurationPtr(configuration),
                                     std::move(results));
  }

  TempWorkspace workspace{SchemaForm::kCatalog};
  IDatasetPtr networkDataset;
  std::vector<std::pair<int64_t, GUID>> devices, junctions;
  std::pair<int64_t, GUID> line;
  std::vector<CannedElement> elements;
  IUtilityNetworkQueryPtr query;
};

TEST_F(TraceResults, AnswerFeatureElementsWithDescriptionsFieldsAndPartialEdges) {
  ASSERT_TRUE(networkDataset);
  const IArrayPtr fields = MakeArray(std::vector<IUnknownPtr>{
      network::MakeResultField(3, u"MATERIAL"), network::MakeResultField(3, u"LABEL"),
      network::MakeResultField(3, u"NOSUCH) OR (1=1"), network::MakeResultField(4, u"GLOBALID")});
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
  const simdjson::padded_string padded(text);
  simdjson::dom::element document;
  ASSERT_EQ(parser.parse(padded).get(document), simdjson::SUCCESS) << text;
  const auto results = document["traceResults"];
  const auto junction = results["featureElements"].at(0);
  EXPECT_EQ(int64_t(junction["objectId"]), devices[0].first);
  EXPECT_EQ(std::string_view(junction["globalId"]), ToUtf8(GuidToText(devices[0].second)));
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

  const auto partial = results["featureElements"].at(3);
  EXPECT_EQ(double(partial["positionFrom"]), 0.25);
  const auto path = partial["geometry"]["paths"].at(0);
  ASSERT_EQ(path.get_array().size(), 3u) << "cut between the vertices of its end junctions";
  EXPECT_EQ(double(path.at(0).at(0)), 5.0);
  EXPECT_EQ(double(path.at(2).at(0)), 15.0);
  EXPECT_EQ(results["featureElements"].at(4)["geometry"]["paths"].at(0).get_array().size(), 5u);

  EXPECT_EQ(results["elements"].get_array().size(), 5u);
  EXPECT_EQ(std::string_view(results["diagramName"]), "<placeholder>");
  const auto functions = results["globalFunctionResults"];
  EXPECT_EQ(std::string_view(functions.at(0)["functionType"]), "count");
  EXPECT_EQ(int64_t(functions.at(0)["result"]), 3);
  EXPECT_TRUE(functions.at(1)["result"].is_null()) << "an empty result is no number";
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
  for (const auto& [start, end] :
       {std::pair{0.0, 0.4}, std::pair{0.3, 0.5}, std::pair{1.5, -1.0}}) {
    starts->Add(start);
    ends->Add(end);
  }
  ASSERT_EQ(
      QueryGeometryCollection(query, qeltETEdge, ids({10, 10, 11}), starts, ends, &collection),
      S_OK);
  ASSERT_EQ(ValueOf(collection, &IGeometryCollection::get_GeometryCount), 2);
  collection->get_Geometry(1, &part);
  EXPECT_EQ(VerticesOf(part), (Points{{0, 0}, {5, 0}, {10, 0}})) << "0 to 0.5";
  collection->get_Geometry(0, &part);
  EXPECT_EQ(VerticesOf(part).size(), 5u) << "positions outside 0 to 1 keep the element's own";

  ASSERT_EQ(
      QueryGeometryCollection(query, qeltETJunction, ids({1, 1, 2}), nullptr, nullptr, &collection),
      S_OK);
  EXPECT_EQ(ValueOf(collection, &IGeometryCollection::get_GeometryCount), 2);
}

TEST_F(TraceResults, ListOnlyTheFieldsThatTheTableHas) {
  ASSERT_TRUE(networkDataset);
  const ITablePtr table = workspace.OpenTable(u"Devices");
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
    fields.push_back(network::MakeResultField(4, u"ELSEWHERE"));
    bool hasFields = false;
    BString subFields;
    EXPECT_EQ(GetSubFields(table, IFeatureClassPtr(table), 3, MakeArray(fields), shape, hasFields,
                           &subFields),
              answer);
    EXPECT_EQ(subFields.View(), TextView(list));
    EXPECT_EQ(hasFields, !names.empty());
  }
}

TEST_F(TraceResults, RefuseListsShorterThanTheirSourceIds) {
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
  TraceResultTypeTable table;
  ASSERT_EQ(ExtractTraceResultTypesInfo(request, table), S_OK);
  ASSERT_EQ(table.size(), 1u);
  const TraceResultRequestInfo& entry = table.at(qeltUNTRTFeatures);
  EXPECT_TRUE(entry.includeGeometry && entry.includeNames);
  EXPECT_EQ(CountOf(entry.networkAttributeNames), 2);
  EXPECT_EQ(CountOf(entry.resultFields), 1);
  EXPECT_EQ(CountOf(firstNames), 1) << "the request keeps its own list";
}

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

}  // namespace
}  // namespace morvath
