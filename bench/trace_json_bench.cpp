// A trace response of many feature elements, each with the values of five requested fields.

#include <charconv>
#include <string>
#include <string_view>
#include <vector>

#include "morvath/core/values/lists.h"
#include "morvath/model/class_ids/collections.h"
#include "morvath/model/class_ids/data_elements.h"
#include "morvath/model/class_ids/serialization.h"
#include "morvath/model/data_elements/data_element.h"
#include "morvath/model/datasets/feature_dataset.h"
#include "morvath/model/datasets/feature_dataset_extensions.h"
#include "morvath/model/json/json_object.h"
#include "morvath/model/json/json_writer.h"
#include "morvath/model/networks/network_definition_elements.h"
#include "morvath/model/networks/trace_results.h"
#include "morvath/model/networks/utility_network.h"
#include "morvath/model/workspace/dataset.h"
#include "morvath/model/workspace/dataset_extensions.h"
#include "morvath/networks/traceresults/trace_responses.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/platform/com/implements.h"
#include "morvath/platform/com/variant.h"
#include "morvath/platform/framework/text/format.h"
#include "morvath/storage/network/canned_traces.h"
#include "support/comparison.h"
#include "support/geometries.h"
#include "support/json_text.h"
#include "support/network_elements.h"
#include "support/temp_workspace.h"

namespace morvath {
namespace {

constexpr int32_t kElements = 100'000;
constexpr int kRuns = 3;

/// One element as the trace found it: its IDs and the five field values read for it.
struct Element {
  int32_t objectId;
  std::string globalId;
  std::string assetId;
  int32_t material;
  double diameter;
  std::string label;
  int32_t status;
};

// Element 1 has object ID 2, asset "A-1", material 1, a diameter of about 0.175 and status 1. Two
// labels in three contain quotation marks, so both writers have to escape text.
std::vector<Element> MakeElements() {
  std::vector<Element> elements;
  elements.reserve(kElements);
  for (int32_t i = 0; i < kElements; ++i) {
    // The GUID takes 38 characters with its braces, and the terminator makes 39.
    char guid[40];
    std::snprintf(guid, sizeof guid, "{%08X-0000-4000-8000-%012X}", i, i * 7);
    elements.push_back({i + 1, guid, "A-" + std::to_string(i), i % 5, 0.15 + (i % 40) * 0.025,
                        i % 3 ? "main \"east\"" : "spur", i % 2});
  }
  return elements;
}

/// The results of a trace that hands out prepared feature-element lists and nothing else.
class PreparedResults final : public Implements<ITracer, IUNTraceResults, ITraceResults2> {
 public:
  PreparedResults(IArray* resultTypes, ITraceConfiguration* configuration,
                  FeatureElementColumns junctions, FeatureElementColumns edges)
      : resultTypes_(resultTypes),
        configuration_(configuration),
        junctions_(std::move(junctions)),
        edges_(std::move(edges)) {}

  HRESULT get_ResultTypes(IArray** types) override { return Answer(types, resultTypes_); }
  HRESULT get_TraceConfiguration(ITraceConfiguration** configuration) override {
    return Answer(configuration, configuration_);
  }
  // The values are matched to the members of ElementColumns by position, so their order must
  // follow its declaration. The lists are empty, in line with the "elements":[] that kTail
  // expects.
  HRESULT QueryElements(ElementColumns* columns) override {
    *columns = {
        MakeLongArray({}), MakeStringArray({}), MakeLongArray({}),   nullptr,           nullptr,
        nullptr,           MakeLongArray({}),   MakeStringArray({}), MakeLongArray({}), nullptr,
        nullptr,           MakeDoubles(),       MakeDoubles()};
    return S_OK;
  }
  // Connectivity, controllers and associations are declined, as the request built for this
  // benchmark asks for features alone.
  HRESULT QueryConnectivity(VARIANT_BOOL, ConnectivityColumns*) override { return E_NOTIMPL; }
  HRESULT QueryAggregatedGeometry(IGeometry** point, IGeometry** line,
                                  IGeometry** polygon) override {
    return ClearOut(point, line, polygon);
  }
  HRESULT GetFunctionResult(IUnknown*, VARIANT* result) override { return ClearOut(result); }
  HRESULT get_Warnings(IStringArray** warnings) override {
    // An empty list, to match "warnings":[] in kTail; the two flags answered false further down
    // have their counterparts there too.
    return Answer(warnings, MakeStringArray({}));
  }
  HRESULT QueryControllers(VARIANT_BOOL, ControllerColumns*) override { return E_NOTIMPL; }
  HRESULT QueryAssociations(AssociationColumns*) override { return E_NOTIMPL; }
  HRESULT get_KFeaturesForKNNFound(VARIANT_BOOL* found) override { return Answer(found, false); }
  HRESULT get_StartingPointsIgnored(VARIANT_BOOL* ignored) override {
    return Answer(ignored, false);
  }
  // Hands out the same prepared lists on every call, so building them is not part of the timing. A
  // caller that changed them would alter what later runs see.
  HRESULT QueryFeatureElements(FeatureElementColumns* junctions,
                               FeatureElementColumns* edges) override {
    *junctions = junctions_;
    *edges = edges_;
    return S_OK;
  }

 private:
  static IDoubleArrayPtr MakeDoubles() { return CreateObject<IDoubleArray>(kDoubleArrayClass); }

  IArrayPtr resultTypes_;
  ITraceConfigurationPtr configuration_;
  FeatureElementColumns junctions_, edges_;
};

// The order is shared with the values added in JunctionLists, the fields in WriteByHand and
// "resultFields" in kTail. A change in one place has to be made in all of them, or the texts
// differ.
constexpr const char16_t* kFieldNames[] = {u"ASSETID", u"MATERIAL", u"DIAMETER", u"LABEL",
                                           u"STATUS"};

// Builds parallel lists: position k in each belongs to element k. The names and values hold one
// inner list per element, and within those, name j goes with value j.
FeatureElementColumns JunctionLists(const std::vector<Element>& elements) {
  FeatureElementColumns columns;
  columns.sourceIds = MakeLongArray({});
  columns.globalIds = MakeStringArray({});
  columns.objectIds = MakeLongArray({});
  columns.fieldNames = MakeArray({});
  columns.fieldValues = MakeArray({});
  for (const Element& element : elements) {
    // The source ID 3 is also written out in WriteByHand and mapped to "Devices" in kTail.
    columns.sourceIds->Add(3);
    columns.globalIds->Add(FromUtf8(element.globalId));
    columns.objectIds->Add(element.objectId);
    const IStringArrayPtr names = MakeStringArray({});
    for (const char16_t* name : kFieldNames) names->Add(name);
    const IVariantArrayPtr values = CreateObject<IVariantArray>(kVariantArrayClass);
    values->Add(Variant(FromUtf8(element.assetId)));
    values->Add(Variant(element.material));
    values->Add(Variant(element.diameter));
    values->Add(Variant(FromUtf8(element.label)));
    values->Add(Variant(element.status));
    columns.fieldNames->Add(names);
    columns.fieldValues->Add(values);
  }
  return columns;
}

// The lists of field names and values stay unset, as there is no edge whose position would lead
// into them.
FeatureElementColumns NoEdges() {
  FeatureElementColumns columns;
  columns.sourceIds = MakeLongArray({});
  columns.globalIds = MakeStringArray({});
  columns.objectIds = MakeLongArray({});
  return columns;
}

// Leaves the object open after "value":, so the caller appends the value and then the closing
// brace. The name goes in unescaped, which suits the plain names used here.
void AppendField(std::string& out, std::string_view name, bool first) {
  out += first ? R"({"fieldName":")" : R"(,{"fieldName":")";
  out += name;
  out += R"(","value":)";
}

// The members after the features are the same for every run and written as they stand.
constexpr std::string_view kTail =
    R"(],"elements":[],"diagramName":"<placeholder>","globalFunctionResults":[],)"
    R"("kFeaturesForKNNFound":false,"startingPointsIgnored":false,"warnings":[],)"
    R"("sourceMapping":{"3":"Devices","4":"Lines","5":"OtherDevices","6":"Junctions",)"
    R"("1":"Associations"},"resultTypes":[{"type":"features","includeGeometry":false,)"
    R"("includeNames":false,"networkAttributeNames":[],"resultFields":[)"
    R"({"networkSourceId":3,"fieldName":"ASSETID"},{"networkSourceId":3,"fieldName":"MATERIAL"},)"
    R"({"networkSourceId":3,"fieldName":"DIAMETER"},{"networkSourceId":3,"fieldName":"LABEL"},)"
    R"({"networkSourceId":3,"fieldName":"STATUS"}]}]}})";

// Produces the text expected of the library and serves as the yardstick, appending straight to one
// string with no object tree between. Member order, commas and number formats must match the
// library's output exactly, as the two are compared as whole strings.
std::string WriteByHand(const std::vector<Element>& elements) {
  std::string out = R"({"traceResults":{"featureElements":[)";
  bool first = true;
  for (const Element& element : elements) {
    out += first ? R"({"networkSourceId":3,"globalId":)" : R"(,{"networkSourceId":3,"globalId":)";
    first = false;
    AppendQuoted(out, element.globalId);
    out += R"(,"objectId":)";
    Append(out, element.objectId);
    out += R"(,"fieldValues":[)";
    AppendField(out, "ASSETID", true);
    AppendQuoted(out, element.assetId);
    out += '}';
    AppendField(out, "MATERIAL", false);
    Append(out, element.material);
    out += '}';
    AppendField(out, "DIAMETER", false);
    Append(out, element.diameter);
    out += '}';
    AppendField(out, "LABEL", false);
    AppendQuoted(out, element.label);
    out += '}';
    AppendField(out, "STATUS", false);
    Append(out, element.status);
    // Closes the status field, then the list of field values, then the element.
    out += "}]}";
  }
  out += kTail;
  return out;
}

/// A utility network of the module in a workspace of its own, for the names of its sources.
class NetworkPlace {
 public:
  // Each step needs the one before: the feature dataset provides the extension for utility
  // networks, and that extension creates the network from a sample definition.
  NetworkPlace() {
    IFeatureDatasetPtr dataset;
    RequireOk(workspace_.Features()->CreateFeatureDataset(u"Electric", MakeSpatialReference(4326),
                                                          &dataset));
    IFeatureDatasetExtensionPtr extension;
    RequireOk(IFeatureDatasetExtensionContainerPtr(dataset)->FindExtension(qeltDTUtilityNetwork,
                                                                           &extension));
    IDatasetPtr made;
    RequireOk(IExtensionDatasetContainerPtr(extension)->CreateDataset(
        IDEDatasetPtr(MakeSampleUtilityNetwork(5)), &made));
    network_ = IBaseNetworkPtr(made);
  }
  // The pointer is borrowed, so it must not be used after this object is gone.
  IBaseNetwork* Network() const { return network_; }

 private:
  // Declared before the network, so that on destruction the network is released first and its
  // workspace after it.
  TempWorkspace workspace_{SchemaForm::kCatalog};
  IBaseNetworkPtr network_;
};

// Serializes the trace into a new JSON object and writes that as text, so a timed run covers both
// steps and nothing builds up between runs. The text is only a view, so `use` gets it while the
// writer is still alive and should return a value of its own, as Copy does, not the view.
template <class Use>
auto WriteOurs(ITracer* tracer, IBaseNetwork* network, Use use) {
  const auto response = CreateObject<IJSONObject>(kJSONObjectClass);
  RequireOk(UtilityNetworkUtil::SerializeUNTraceResponseToJSON(tracer, network, response, nullptr));
  const auto writer = CreateObject<IJSONWriter>(kJSONWriterClass);
  RequireOk(response->ToJSON(u"", writer));
  std::string_view text;
  RequireOk(IJSONWriterOutputPtr(writer)->get_Utf8(&text));
  return use(text);
}

std::string Copy(std::string_view text) { return std::string(text); }

// Network, elements and prepared results are made once, outside the timing. The complete texts are
// compared before the first round, so the timed runs need to return no more than a digest.
const bool kTraceJson = RegisterComparison("trace-json", 2.0, [](Comparison& run) {
  const NetworkPlace place;
  const std::vector<Element> elements = MakeElements();
  std::vector<IUnknownPtr> fields;
  // Asks for the five fields on source 3, the same source that the prepared junctions carry.
  for (const char16_t* name : kFieldNames) fields.push_back(network::MakeResultField(3, name));
  const IArrayPtr request = MakeArray(std::vector<IUnknownPtr>{
      network::MakeResultTypeItem(qeltUNTRTFeatures, false, false, nullptr, MakeArray(fields))});
  const auto configuration = CreateObject<ITraceConfiguration>(kTraceConfigurationClass);
  const ITracerPtr tracer = ITracerPtr(
      MakeObject<PreparedResults>(request, configuration, JunctionLists(elements), NoEdges()));

  const std::string ours = WriteOurs(tracer, place.Network(), Copy);
  const std::string theirs = WriteByHand(elements);
  // The message shows the first 400 and last 600 characters of each text. It is put together even
  // when they are equal, so both must have at least 600 characters, or substr throws.
  Require(ours == theirs, "the same text: " + ours.substr(0, 400) + "\n" + theirs.substr(0, 400) +
                              "\n" + ours.substr(ours.size() - 600) + "\n" +
                              theirs.substr(theirs.size() - 600));
  for (int i = 0; i < kRuns; ++i) {
    run.Ours([&] { return WriteOurs(tracer, place.Network(), Digest); });
    // The string is built anew in every run, so that the yardstick pays for writing the text and
    // digesting it, as the library's side does.
    run.Yardstick([&] { return Digest(WriteByHand(elements)); });
  }
});

}  // namespace
}  // namespace morvath
