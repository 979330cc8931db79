#pragma once

// The module builds no network graph, so a trace is answered from elements that the host names:
// a query over those elements, whose features are real rows of the network's sources, and a
// tracer whose results list them. Requests are made of result-type items and result fields.

#include <cstdint>
#include <map>
#include <vector>

#include "morvath/model/geometry/geometry.h"
#include "morvath/model/networks/network_definition_elements.h"
#include "morvath/model/networks/trace_results.h"
#include "morvath/platform/com/variant.h"
#include "morvath/platform/framework/text/string.h"

namespace morvath {

struct IGeometry;

namespace network {

/// One element of the graph and the feature behind it.
struct CannedElement {
  qeltElementType type = qeltETJunction;
  int64_t id = -1;
  int32_t sourceId = -1;
  GUID globalId{};
  int64_t objectId = -1;
  int32_t terminalId = -1;
  int32_t assetGroupCode = -1;
  int32_t assetTypeCode = -1;
  /// An edge's stretch of its feature's line; a junction has none (read as null).
  double positionFrom = -1;
  double positionTo = -1;
  /// An edge's end junctions, by element ID.
  int64_t fromJunction = -1;
  int64_t toJunction = -1;
  /// The element's values of network attributes, by attribute name.
  std::map<String, Variant> attributes = {};
};

/// A query over the elements, on an open network of the module. A network attribute counts as
/// assigned to a source when the network's definition assigns it to the source's class.
IUtilityNetworkQueryPtr MakeCannedQuery(IUnknown* network, std::vector<CannedElement> elements);

/// What a trace found besides its elements.
struct CannedTraceResults {
  std::vector<int64_t> junctions;  ///< element IDs, in the order found
  std::vector<int64_t> edges;
  ControllerColumns controllers;
  ConnectivityColumns connectivity;
  AssociationColumns associations;
  IGeometryPtr aggregatedPoint, aggregatedLine, aggregatedPolygon;
  /// The result of the configuration's function i.
  std::vector<Variant> functionResults;
  std::vector<String> warnings;
  bool kFeaturesForKNNFound = false;
  bool startingPointsIgnored = false;
};

/// A tracer that ran `configuration` for the request's result-type items. Its feature elements
/// are read through the query with the options of the request's "features" items; its plain
/// elements are looked up through the query.
ITracerPtr MakeCannedTracer(IUtilityNetworkQuery* query, IArray* resultTypes,
                            ITraceConfiguration* configuration, CannedTraceResults results);

/// A result-type item of a request; it writes itself as {"type", "includeGeometry",
/// "includeNames", "networkAttributeNames", "resultFields"}.
ITraceResultTypeItemPtr MakeResultTypeItem(qeltUtilityNetworkTraceResultType type,
                                           bool includeGeometry, bool includeNames,
                                           IStringArray* networkAttributeNames = nullptr,
                                           IArray* resultFields = nullptr);
ITraceResultFieldPtr MakeResultField(int32_t networkSourceId, TextView fieldName);

/// A function of a trace configuration with the conditions it summed under, which write
/// themselves.
ITraceFunctionWithConditionsPtr MakeTraceFunction(qeltTraceFunctionType type,
                                                  TextView networkAttributeName,
                                                  TextView summaryAttributeName,
                                                  IArray* conditions = nullptr);

}  // namespace network
}  // namespace morvath
