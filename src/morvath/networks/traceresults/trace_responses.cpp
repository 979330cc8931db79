/*
 * Builds the trace results object for two kinds of network from a tracer, which is queried for the
 * interfaces that hold its results. For a utility network a table of requested result types
 * chooses the optional members, and a fixed set of members follows; for a trace network the set of
 * members doesn't depend on the request. Smaller helpers each make one array or object and hand it
 * over when it is complete. Both entry points attach the finished object to the response as their
 * last step, so a failure on the way leaves the response as it was.
 */
#include "morvath/networks/traceresults/trace_responses.h"

#include "morvath/model/class_ids/collections.h"
#include "morvath/model/class_ids/serialization.h"
#include "morvath/model/json/json_serialize.h"
#include "morvath/model/networks/network_definition_elements.h"
#include "morvath/model/networks/trace_results.h"
#include "morvath/model/networks/utility_network.h"
#include "morvath/networks/traceresults/feature_elements_json.h"
#include "morvath/networks/traceresults/json_keys.h"
#include "morvath/networks/traceresults/json_making.h"
#include "morvath/networks/traceresults/result_lists_json.h"
#include "morvath/networks/traceresults/result_types.h"
#include "morvath/networks/util/enumeration_words.h"

namespace morvath::UtilityNetworkUtil {
namespace {

using namespace traceresults;

constexpr char16_t kDiagramPlaceholder[] = u"<placeholder>";

// Leaves the key out when there is nothing to list. It returns S_OK in either case, so that the
// switch over result types can return the call directly.
HRESULT AddNonEmpty(IJSONObject* target, const char16_t* key, IJSONArray* array) {
  if (Count(array) > 0) target->AddJSONArray(key, array);
  return S_OK;
}

/// "result": a count as a whole number, every other function's result as a number. A result that
/// is empty, null or can't be read as a number is written as null.
void AddFunctionResult(IJSONObject* function, qeltTraceFunctionType type, const Variant& result) {
  // Empty and null are settled before any conversion, because Automation conversion can read
  // VT_EMPTY as 0, and a function without a result would then look like one that came to zero.
  if (result.vt == VT_EMPTY || result.vt == VT_NULL) {
    function->AddNull(c_result);
  } else if (type == qeltTFTCount) {
    if (const auto count = ToInt32(result)) {
      function->AddInteger(c_result, *count);
      return;
    }
    function->AddNull(c_result);
  } else if (const auto number = ToDouble(result)) {
    function->AddDouble(c_result, *number);
  } else {
    function->AddNull(c_result);
  }
}

// Pairs the functions of the tracer's configuration with the values in the results. The array
// follows the configuration's order, and a failure to get one result ends the whole array.
HRESULT GlobalFunctionResults(ITracer* tracer, ITraceResults* results, IJSONArray** written) {
  IJSONArrayPtr made;
  RETURN_IF_FAILED(NewArray(&made));
  ITraceConfigurationPtr configuration;
  RETURN_IF_FAILED(tracer->get_TraceConfiguration(&configuration));
  if (!configuration) return E_UNEXPECTED;
  IArrayPtr functions;
  RETURN_IF_FAILED(configuration->get_Functions(&functions));
  for (int32_t i = 0, count = Count(functions.Get()); i < count; ++i) {
    const auto function = ObjectAt<ITraceFunctionWithConditions>(functions, i);
    // Entries that don't offer the interface are passed over, so the array can be shorter than the
    // configuration's list and its indexes need not match.
    if (!function) continue;
    qeltTraceFunctionType type = qeltTFTAdd;
    BString attributeName, summaryName;
    IArrayPtr conditions;
    function->get_FunctionType(&type);
    function->get_NetworkAttributeName(&attributeName);
    function->get_Conditions(&conditions);
    function->get_SummaryAttributeName(&summaryName);
    Variant result;
    // The function object itself selects the result, so it has to be the one taken from this
    // tracer's configuration.
    RETURN_IF_FAILED(results->GetFunctionResult(function, &result));

    IJSONObjectPtr object;
    RETURN_IF_FAILED(NewObject(&object));
    object->AddString(c_functionType, TraceFunctionTypeToString(type, false));
    object->AddString(c_networkAttributeName, attributeName);
    AddFunctionResult(object, type, result);
    IJSONArrayPtr conditionArray;
    // The array is created inside the object before the conditions are counted, so a function
    // without conditions still shows an empty one.
    object->CreateMemberArray(c_conditions, &conditionArray);
    for (int32_t j = 0, conditionCount = Count(conditions.Get()); j < conditionCount; ++j) {
      IJSONObjectPtr slot;
      // The slot comes first, so a condition that can't write itself leaves an empty object and
      // the others keep their positions.
      if (conditionArray) conditionArray->CreateMemberObject(&slot);
      const auto condition = ObjectAt<IJSONObjectSerialize>(conditions, j);
      const IJSONObjectExPtr target(slot);
      if (condition && target) condition->SerializeJSONObject(nullptr, target);
    }
    object->AddString(c_summaryAttributeName, summaryName);
    made->AddJSONObject(object);
  }
  *written = made.Detach();
  return S_OK;
}

// Gives an array even when there are no warnings, so the member is present in both kinds of
// response.
HRESULT Warnings(ITraceResults* results, IJSONArray** written) {
  IStringArrayPtr warnings;
  RETURN_IF_FAILED(results->get_Warnings(&warnings));
  IJSONArrayPtr made;
  RETURN_IF_FAILED(NewArray(&made));
  for (int32_t i = 0, count = Count(warnings.Get()); i < count; ++i)
    made->AddString(At(warnings, i));
  *written = made.Detach();
  return S_OK;
}

/// The aggregated point, line and polygon, each with its own spatial reference; the line with
/// curves. Nothing is added when the trace has none of them.
HRESULT AddAggregatedGeometry(ITraceResults* results, ISpatialReference* outputReference,
                              IJSONObject* traceResults) {
  IGeometryPtr point, line, polygon;
  RETURN_IF_FAILED(results->QueryAggregatedGeometry(&point, &line, &polygon));
  if (!point && !line && !polygon) return S_OK;
  IJSONObjectPtr aggregated;
  RETURN_IF_FAILED(NewObject(&aggregated));
  // The class object is fetched once and then makes a converter for each geometry present. Any
  // failure to get it is reported as E_FAIL, whatever the original code was.
  IClassFactoryPtr factory;
  if (FAILED(CoGetClassObject(kJSONConverterGeometryClass, &factory))) return E_FAIL;
  // The table holds plain pointers; the three smart pointers above keep the geometries alive while
  // it is used.
  const struct {
    IGeometry* geometry;
    const char16_t* key;
    bool writeCurves;
  } parts[] = {{point, c_point, false}, {line, c_line, true}, {polygon, c_polygon, false}};
  for (const auto& [geometry, key, writeCurves] : parts) {
    if (!geometry) continue;
    IJSONObjectPtr object;
    RETURN_IF_FAILED(NewObject(&object));
    // Each geometry gets a new converter, so the curve option set for the line can't carry over to
    // the polygon written after it.
    IJSONConverterGeometryPtr converter;
    RETURN_IF_FAILED(factory->CreateInstance(nullptr, IJSONConverterGeometry::kId,
                                             reinterpret_cast<void**>(&converter)));
    // Project changes the geometry in place, so it has to run before the conversion. Without an
    // output reference the coordinates stay as the trace gave them.
    if (outputReference) RETURN_IF_FAILED(geometry->Project(outputReference));
    if (writeCurves) {
      IPropertySetPtr options;
      RETURN_IF_FAILED(CreateObject(kPropertySetClass, &options));
      RETURN_IF_FAILED(options->SetProperty(u"writeCurves", Variant(true)));
      const IJSONConverterOptionsPtr taker(converter);
      if (!taker) return E_NOINTERFACE;
      // The option must reach the converter before it writes the line, or it would have no effect
      // on the output.
      RETURN_IF_FAILED(taker->InitSerializer(nullptr, options));
    }
    RETURN_IF_FAILED(GeometryObject(converter, geometry, false, object));
    aggregated->AddJSONObject(key, object);
  }
  // Reached only when every geometry present was converted; a failure at the polygon also discards
  // the point and line already written.
  traceResults->AddJSONObject(c_aggregatedGeometry, aggregated);
  return S_OK;
}

// Writes the member for one entry of the table. Lists that come out empty are left out, and the
// include flags and field lists come from the entry, so they may combine several request items of
// that type.
HRESULT AddResultTypeMember(const TraceResultRequestInfo& entry, ITracer* tracer,
                            IBaseNetwork* network, ISpatialReference* outputReference,
                            IJSONObject* traceResults) {
  switch (entry.resultType) {
    case qeltUNTRTFeatures: {
      IJSONArrayPtr features;
      RETURN_IF_FAILED(SerializeFeatureElementsJSON(
          ITraceResults2Ptr(tracer), entry.includeGeometry, entry.includeNames,
          entry.networkAttributeNames, entry.resultFields, outputReference, &features));
      return AddNonEmpty(traceResults, c_featureElements, features);
    }
    case qeltUNTRTConnectivity: {
      IJSONArrayPtr connectivity;
      RETURN_IF_FAILED(SerializeConnectivityJSON(
          IUNTraceResultsPtr(tracer), IUtilityNetworkCorePtr(network), entry.includeGeometry,
          entry.includeNames, outputReference, &connectivity));
      return AddNonEmpty(traceResults, c_connectivity, connectivity);
    }
    case qeltUNTRTAssociations: {
      IJSONArrayPtr associations;
      RETURN_IF_FAILED(
          SerializeAssociationsJSON(IUNTraceResultsPtr(tracer), entry.includeNames, &associations));
      return AddNonEmpty(traceResults, c_associations, associations);
    }
    // Nothing to do: the caller writes the elements into every utility network response, requested
    // or not.
    case qeltUNTRTElements:
      return S_OK;
    case qeltUNTRTAggregatedGeometry: {
      const ITraceResultsPtr results(tracer);
      if (!results) return E_NOINTERFACE;
      return AddAggregatedGeometry(results, outputReference, traceResults);
    }
    // One unknown type fails the whole response instead of being skipped.
    default:
      return E_INVALIDARG;
  }
}

/// The members that both kinds of response end with.
HRESULT AddSourceMappingAndResultTypes(IBaseNetwork* network, IArray* resultTypes,
                                       IJSONObject* traceResults) {
  IJSONObjectPtr mapping;
  RETURN_IF_FAILED(SerializeSourceIDSourceNameMapping(network, &mapping));
  traceResults->AddJSONObject(c_sourceMapping, mapping);
  // The echo is made from the request's own list, not from the merged table, so merging doesn't
  // alter what is passed on here.
  IJSONArrayPtr echo;
  RETURN_IF_FAILED(SerializeResultTypes(resultTypes, &echo));
  traceResults->AddJSONArray(c_resultTypes, echo);
  return S_OK;
}

// Adds the function results alone; the warnings go in through AddWarnings, which both entry points
// call afterwards.
HRESULT AddFunctionsAndWarnings(ITracer* tracer, ITraceResults* results,
                                IJSONObject* traceResults) {
  IJSONArrayPtr functions;
  RETURN_IF_FAILED(GlobalFunctionResults(tracer, results, &functions));
  traceResults->AddJSONArray(c_globalFunctionResults, functions);
  return S_OK;
}

HRESULT AddWarnings(ITraceResults* results, IJSONObject* traceResults) {
  IJSONArrayPtr warnings;
  RETURN_IF_FAILED(Warnings(results, &warnings));
  traceResults->AddJSONArray(c_warnings, warnings);
  return S_OK;
}

/// Junctions with three members, edges with their positions too: the plain elements without
/// their terminals and asset codes, which a trace network does not have.
HRESULT TraceNetworkElements(ITraceResults* results, IJSONArray** written) {
  ElementColumns columns;
  RETURN_IF_FAILED(results->QueryElements(&columns));
  // The columns are cleared after the query, which fills them; clearing them earlier would be
  // undone. The positions of the edges are left in place.
  columns.junctionTerminalIds = nullptr;
  columns.junctionAssetGroupCodes = nullptr;
  columns.junctionAssetTypeCodes = nullptr;
  columns.edgeAssetGroupCodes = nullptr;
  columns.edgeAssetTypeCodes = nullptr;
  return SerializeElementsJSONEx(columns, written);
}

}  // namespace

HRESULT SerializeUNTraceResponseToJSON(ITracer* tracer, IBaseNetwork* network,
                                       IJSONObject* response, ISpatialReference* outputReference) {
  if (!tracer) return E_INVALIDARG;
  if (!response) return E_POINTER;
  IArrayPtr resultTypes;
  RETURN_IF_FAILED(tracer->get_ResultTypes(&resultTypes));
  // The list decides which optional members are written, so a tracer without one is refused here.
  if (!resultTypes) return E_INVALIDARG;
  TraceResultTypeTable table;
  RETURN_IF_FAILED(ExtractTraceResultTypesInfo(resultTypes, table));
  IJSONObjectPtr traceResults;
  RETURN_IF_FAILED(NewObject(&traceResults));
  // The table is unordered, so the order of these members is not fixed. Each type has one entry: a
  // request that names features twice, once with geometry and once with names, gives a single
  // member that has both.
  for (const auto& [type, entry] : table)
    RETURN_IF_FAILED(AddResultTypeMember(entry, tracer, network, outputReference, traceResults));

  // The results are another interface of the tracer, so they are those of the trace it has run.
  const IUNTraceResultsPtr results(tracer);
  if (!results) return E_NOINTERFACE;
  IJSONArrayPtr elements;
  RETURN_IF_FAILED(SerializeElementsJSON(results, &elements));
  traceResults->AddJSONArray(c_elements, elements);
  traceResults->AddString(c_diagramName, kDiagramPlaceholder);
  RETURN_IF_FAILED(AddFunctionsAndWarnings(tracer, results, traceResults));
  VARIANT_BOOL found = VARIANT_FALSE, ignored = VARIANT_FALSE;
  RETURN_IF_FAILED(results->get_KFeaturesForKNNFound(&found));
  traceResults->AddBoolean(c_kFeaturesForKNNFound, found);
  RETURN_IF_FAILED(results->get_StartingPointsIgnored(&ignored));
  traceResults->AddBoolean(c_startingPointsIgnored, ignored);
  RETURN_IF_FAILED(AddWarnings(results, traceResults));
  RETURN_IF_FAILED(AddSourceMappingAndResultTypes(network, resultTypes, traceResults));
  // Attached last: every return above leaves the response without a partly filled object.
  response->AddJSONObject(c_traceResults, traceResults);
  return S_OK;
}

// Differs from the utility network version in that the request chooses no members: elements,
// aggregated geometry and connectivity are all attempted, and the two flags and the diagram name
// are not written.
HRESULT SerializeTNTraceResponseToJSON(ITracer* tracer, IBaseNetwork* network,
                                       IJSONObject* response) {
  if (!tracer) return E_INVALIDARG;
  if (!response) return E_POINTER;
  const ITraceResultsPtr results(tracer);
  if (!results) return E_NOINTERFACE;
  IJSONObjectPtr traceResults;
  RETURN_IF_FAILED(NewObject(&traceResults));
  IJSONArrayPtr elements;
  RETURN_IF_FAILED(TraceNetworkElements(results, &elements));
  traceResults->AddJSONArray(c_elements, elements);
  RETURN_IF_FAILED(AddFunctionsAndWarnings(tracer, results, traceResults));
  RETURN_IF_FAILED(AddWarnings(results, traceResults));
  // No output reference is passed, so the aggregated geometries are written without being
  // projected.
  RETURN_IF_FAILED(AddAggregatedGeometry(results, nullptr, traceResults));

  ConnectivityColumns connectivity;
  RETURN_IF_FAILED(results->QueryConnectivity(VARIANT_FALSE, &connectivity));
  // Both ends lose their terminal IDs, for the same reason as the elements: a trace network has no
  // terminals.
  connectivity.from.terminalIds = nullptr;
  connectivity.to.terminalIds = nullptr;
  IJSONArrayPtr tuples;
  RETURN_IF_FAILED(SerializeConnectivityJSONEx(connectivity, nullptr, 0, nullptr, &tuples));
  // With no connectivity the member is missing rather than empty, unlike the elements and
  // warnings.
  AddNonEmpty(traceResults, c_connectivity, tuples);

  // The result types are read this late because they serve only the echo and have no influence on
  // the members above.
  IArrayPtr resultTypes;
  RETURN_IF_FAILED(tracer->get_ResultTypes(&resultTypes));
  RETURN_IF_FAILED(AddSourceMappingAndResultTypes(network, resultTypes, traceResults));
  response->AddJSONObject(c_traceResults, traceResults);
  return S_OK;
}

}  // namespace morvath::UtilityNetworkUtil
