/*
 * Answers network queries and trace results from data prepared beforehand instead of walking a
 * network. The query object keeps its elements in a hash map that is filled once, at construction,
 * and looks them up by type and ID. The tracer holds finished columns and geometries, which it
 * copies out, and lists of junction and edge IDs, which it expands into feature columns by way of
 * the query it was given. The requested result types decide how much of a feature is read. The
 * smaller classes describe such requests and trace functions, and the functions at the end hand
 * all of these objects out as interface pointers.
 */
#include "morvath/storage/network/canned_traces.h"

#include <unordered_map>

#include "morvath/core/values/lists.h"
#include "morvath/model/class_ids/collections.h"
#include "morvath/model/errors/networks.h"
#include "morvath/model/json/json_object.h"
#include "morvath/model/json/json_serialize.h"
#include "morvath/model/networks/utility_network.h"
#include "morvath/networks/definitions/trace_network_definition.h"
#include "morvath/networks/definitions/utility_network_definition.h"
#include "morvath/networks/traceresults/feature_attributes.h"
#include "morvath/networks/traceresults/result_types.h"
#include "morvath/networks/util/definition_lookups.h"
#include "morvath/networks/util/enumeration_words.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/platform/com/guid_text.h"
#include "morvath/platform/com/implements.h"
#include "morvath/platform/framework/text/case_folding.h"

namespace morvath::network {
namespace {

// The elements don't change after construction, so repeated calls give the same answers. An
// element that was not supplied is E_INVALIDARG, whereas a property or attribute that a known
// element lacks is a success with a Null value.
class CannedQuery final : public Implements<IUtilityNetworkQuery, IUtilityNetworkQueryElements,
                                            IUtilityNetworkQueryBulk, IUtilityNetworkQueryAssets> {
 public:
  CannedQuery(IUnknown* network, std::vector<CannedElement> elements) : network_(network) {
    for (CannedElement& element : elements) {
      // The key is a copy made before the element is moved from, so it doesn't depend on what the
      // move leaves behind.
      const std::pair key{element.type, element.id};
      // emplace keeps the entry already there: of two elements with the same type and ID, the
      // first one counts.
      elements_.emplace(key, std::move(element));
    }
  }

  HRESULT GetEdgeJunctions(int64_t edgeId, int64_t* fromJunctionId,
                           int64_t* toJunctionId) override {
    // Both pointers are checked before either is written, so a failing call leaves the caller's
    // variables as they were.
    if (!fromJunctionId || !toJunctionId) return E_POINTER;
    const CannedElement* edge = Find(qeltETEdge, edgeId);
    if (!edge) return E_INVALIDARG;
    *fromJunctionId = edge->fromJunction;
    *toJunctionId = edge->toJunction;
    return S_OK;
  }

  // Knows two properties, the positions at which an edge begins and ends. For a junction both are
  // Null with success; any other property number is E_INVALIDARG, even if the element exists.
  HRESULT GetElementProperty(qeltElementType type, int64_t elementId, int32_t property,
                             VARIANT* value) override {
    RETURN_IF_FAILED(ClearOut(value));
    const CannedElement* element = Find(type, elementId);
    if (!element) return E_INVALIDARG;
    const bool hasPositions = element->type == qeltETEdge;
    if (property == kElementPropertyPositionFrom)
      return Answer(value, hasPositions ? Variant(element->positionFrom) : Variant::Null());
    if (property == kElementPropertyPositionTo)
      return Answer(value, hasPositions ? Variant(element->positionTo) : Variant::Null());
    return E_INVALIDARG;
  }

  HRESULT GetNetworkAttributeValue(qeltElementType type, int64_t elementId, TextView attributeName,
                                   VARIANT* value) override {
    RETURN_IF_FAILED(ClearOut(value));
    const CannedElement* element = Find(type, elementId);
    if (!element) return E_INVALIDARG;
    const auto found = element->attributes.find(String(attributeName));
    // An attribute missing from the element is no error: the caller gets Null and can tell it from
    // an unknown element by the result code.
    return Answer(value, found == element->attributes.end() ? Variant::Null() : found->second);
  }

  HRESULT get_Network(IUnknown** network) override { return Answer(network, network_); }

  HRESULT LookupElement(qeltElementType type, int64_t elementId, int32_t* networkSourceId,
                        GUID* globalId, int64_t* objectId) override {
    if (!networkSourceId || !globalId || !objectId) return E_POINTER;
    const CannedElement* element = Find(type, elementId);
    if (!element) return E_INVALIDARG;
    *networkSourceId = element->sourceId;
    *globalId = element->globalId;
    *objectId = element->objectId;
    return S_OK;
  }

  /// Every element is at hand already.
  HRESULT PrepareElements(qeltElementType, std::span<const int64_t>) override { return S_OK; }

  HRESULT GetAssetCodes(qeltElementType type, int64_t elementId, int32_t* assetGroupCode,
                        int32_t* assetTypeCode) override {
    if (!assetGroupCode || !assetTypeCode) return E_POINTER;
    const CannedElement* element = Find(type, elementId);
    if (!element) return E_INVALIDARG;
    *assetGroupCode = element->assetGroupCode;
    *assetTypeCode = element->assetTypeCode;
    return S_OK;
  }

  // The call carries no element type, so the ID is sought among the junctions alone; the ID of an
  // edge is E_INVALIDARG unless a junction has the same number.
  HRESULT GetTerminalID(int64_t junctionId, int32_t* terminalId) override {
    if (!terminalId) return E_POINTER;
    const CannedElement* element = Find(qeltETJunction, junctionId);
    if (!element) return E_INVALIDARG;
    *terminalId = element->terminalId;
    return S_OK;
  }

  // Decided by the network's definition, not by the elements: an attribute can be assigned to a
  // source even though no element here carries a value for it.
  HRESULT IsNetworkAttributeAssigned(TextView attributeName, int32_t networkSourceId,
                                     VARIANT_BOOL* assigned) override {
    RETURN_IF_FAILED(ClearOut(assigned));
    const BaseNetworkDefinition* definition = Definition();
    // The network offers neither a utility nor a trace network definition, or its getter failed.
    if (!definition) return E_UNEXPECTED;
    BString sourceName;
    // Assignments refer to their source by name, so the ID has to be turned into a name before the
    // comparison, which ignores case.
    RETURN_IF_FAILED(UtilityNetworkUtil::GetNetworkSourceNameFromID(
        IBaseNetworkPtr(network_), networkSourceId, false, &sourceName));
    const String name(attributeName);
    for (const auto& assignment :
         definition->get_NetworkAttribute(name.c_str()).get_Assignments()) {
      if (EqualsNoCase(assignment.get_NetworkSourceName(), sourceName))
        return Answer(assigned, true);
    }
    // No matching assignment is a success, with the answer as ClearOut left it.
    return S_OK;
  }

 private:
  // The standard library has no hash for a pair. The ID's hash times 3 plus the type keeps a
  // junction and an edge with the same ID apart: where std::hash gives 7 for the ID 7, the sum is
  // 21 plus the type's number. Equal hashes would cost time, not correctness, as the map still
  // compares the whole key.
  struct KeyHash {
    size_t operator()(const std::pair<qeltElementType, int64_t>& key) const {
      return std::hash<int64_t>()(key.second) * 3 + static_cast<size_t>(key.first);
    }
  };

  // Null if there is no such element. The pointer leads into the map and stays valid as long as
  // this object, because nothing is added or removed after the constructor.
  const CannedElement* Find(qeltElementType type, int64_t id) const {
    const auto found = elements_.find({type, id});
    return found == elements_.end() ? nullptr : &found->second;
  }

  // Tries the network as a utility network, then as a trace network. Once it answers to the first
  // interface the second is not tried, so a failing getter there gives null. The pointer is
  // borrowed and not released here.
  const BaseNetworkDefinition* Definition() const {
    if (const INetworkTerminalLookupPtr utility(network_); utility) {
      const UtilityNetworkDefinition* definition = nullptr;
      return SUCCEEDED(utility->get_UtilityNetworkDefinition(&definition)) ? definition : nullptr;
    }
    if (const ITraceNetworkDefinitionViewPtr trace(network_); trace) {
      const TraceNetworkDefinition* definition = nullptr;
      return SUCCEEDED(trace->get_TraceNetworkDefinition(&definition)) ? definition : nullptr;
    }
    return nullptr;
  }

  IUnknownPtr network_;
  // Keyed by type and ID together, because an ID alone is ambiguous: a junction 5 and an edge 5
  // can both be present.
  std::unordered_map<std::pair<qeltElementType, int64_t>, CannedElement, KeyHash> elements_;
};

// For null the count stays 0, so the result is an empty list and not a null one.
ILongArrayPtr ToLongArray(ILongLongArray* ids) {
  ILongArrayPtr list;
  CreateObject(kLongArrayClass, &list);
  int32_t count = 0;
  if (ids) ids->get_Count(&count);
  for (int32_t i = 0; i < count; ++i) {
    int64_t id = -1;
    ids->get_Element(i, &id);
    list->Add(static_cast<int32_t>(id));
  }
  return list;
}

// Keeps the order of the IDs and any duplicates.
ILongLongArrayPtr ToIdArray(const std::vector<int64_t>& ids) {
  ILongLongArrayPtr list;
  CreateObject(kLongLongArrayClass, &list);
  for (const int64_t id : ids) list->Add(id);
  return list;
}

// The trace is already over when this object is made: no method runs one, and calls may come in
// any order and be repeated. The result types, configuration and query are shared with the caller,
// while the results are the tracer's own.
class CannedTracer final : public Implements<ITracer, IUNTraceResults, ITraceResults2> {
 public:
  CannedTracer(IUtilityNetworkQuery* query, IArray* resultTypes, ITraceConfiguration* configuration,
               CannedTraceResults results)
      : query_(query),
        resultTypes_(resultTypes),
        configuration_(configuration),
        results_(std::move(results)) {}

  HRESULT get_ResultTypes(IArray** resultTypes) override {
    return Answer(resultTypes, resultTypes_);
  }
  HRESULT get_TraceConfiguration(ITraceConfiguration** configuration) override {
    return Answer(configuration, configuration_);
  }

  // The short form of the feature elements: asset codes are requested, but geometry, names,
  // attributes and fields are not, whatever the result types say.
  HRESULT QueryElements(ElementColumns* columns) override {
    if (!columns) return E_POINTER;
    *columns = {};
    // Both reads go into locals, so if the one for the edges fails, the caller's columns are still
    // the empty ones set above and not junctions without edges.
    FeatureElementColumns junctions, edges;
    RETURN_IF_FAILED(ReadFeatures(qeltETJunction, results_.junctions, true, false, false, nullptr,
                                  nullptr, junctions));
    // The assignment after this matches columns by position, six for junctions and then seven for
    // edges, so it has to change together with the order of the members of ElementColumns.
    // Junctions contribute terminals and edges contribute positions.
    RETURN_IF_FAILED(
        ReadFeatures(qeltETEdge, results_.edges, true, false, false, nullptr, nullptr, edges));
    *columns = {junctions.sourceIds,   junctions.globalIds,       junctions.objectIds,
                junctions.terminalIds, junctions.assetGroupCodes, junctions.assetTypeCodes,
                edges.sourceIds,       edges.globalIds,           edges.objectIds,
                edges.assetGroupCodes, edges.assetTypeCodes,      edges.positionsFrom,
                edges.positionsTo};
    return S_OK;
  }

  HRESULT QueryConnectivity(VARIANT_BOOL withTerminals, ConnectivityColumns* columns) override {
    if (!columns) return E_POINTER;
    *columns = results_.connectivity;
    // Drops the terminals of both ends from the caller's copy; the stored columns keep them for a
    // later call that asks for them.
    if (!withTerminals) columns->from.terminalIds = columns->to.terminalIds = nullptr;
    return S_OK;
  }

  HRESULT QueryAggregatedGeometry(IGeometry** point, IGeometry** line,
                                  IGeometry** polygon) override {
    RETURN_IF_FAILED(ClearOut(point, line, polygon));
    Answer(point, results_.aggregatedPoint);
    Answer(line, results_.aggregatedLine);
    return Answer(polygon, results_.aggregatedPolygon);
  }

  /// E_INVALIDARG for a function that is not one of the configuration's.
  HRESULT GetFunctionResult(IUnknown* function, VARIANT* result) override {
    RETURN_IF_FAILED(ClearOut(result));
    IArrayPtr functions;
    if (configuration_) RETURN_IF_FAILED(configuration_->get_Functions(&functions));
    // Functions are matched by object identity, pointer against pointer. Another object with the
    // same type and attribute is not found, so callers have to pass the one from the
    // configuration.
    const IUnknownPtr sought(function);
    const int32_t count = CountOf(functions);
    for (int32_t i = 0; i < count; ++i) {
      IUnknownPtr element;
      RETURN_IF_FAILED(functions->get_Element(i, &element));
      if (element.Get() != sought.Get()) continue;
      // Results belong to functions by index. With three functions and two results, the third
      // function is known but has no result: S_OK, with the value still cleared.
      if (static_cast<size_t>(i) >= results_.functionResults.size()) return S_OK;
      return Answer(result, results_.functionResults[i]);
    }
    return E_INVALIDARG;
  }

  HRESULT get_Warnings(IStringArray** warnings) override {
    return Answer(warnings, MakeStringArray(results_.warnings));
  }

  HRESULT QueryControllers(VARIANT_BOOL includeGeometry, ControllerColumns* columns) override {
    if (!columns) return E_POINTER;
    *columns = results_.controllers;
    // As with the terminals of the connectivity, the caller's copy alone loses its geometries.
    if (!includeGeometry) columns->geometries = nullptr;
    return S_OK;
  }

  HRESULT QueryAssociations(AssociationColumns* columns) override {
    if (!columns) return E_POINTER;
    *columns = results_.associations;
    return S_OK;
  }

  HRESULT get_KFeaturesForKNNFound(VARIANT_BOOL* found) override {
    return Answer(found, results_.kFeaturesForKNNFound);
  }
  HRESULT get_StartingPointsIgnored(VARIANT_BOOL* ignored) override {
    return Answer(ignored, results_.startingPointsIgnored);
  }

  // The full form of the feature elements, with as much detail as the result type for features
  // asks for. Unlike QueryElements it writes straight into the caller's columns, junctions first.
  HRESULT QueryFeatureElements(FeatureElementColumns* junctions,
                               FeatureElementColumns* edges) override {
    if (!junctions || !edges) return E_POINTER;
    UtilityNetworkUtil::TraceResultTypeTable table;
    // Without result types the table stays empty, and the features are read with the defaults
    // below.
    if (resultTypes_)
      RETURN_IF_FAILED(UtilityNetworkUtil::ExtractTraceResultTypesInfo(resultTypes_, table));
    const auto features = table.find(qeltUNTRTFeatures);
    // These defaults also hold if features are not among the requested types: the elements are
    // still listed, just without geometry, names, attributes and extra fields.
    bool geometry = false, names = false;
    // Borrowed from the table entry, so the table has to live until both reads are done.
    IStringArray* attributes = nullptr;
    IArray* fields = nullptr;
    if (features != table.end()) {
      geometry = features->second.includeGeometry != 0;
      names = features->second.includeNames != 0;
      attributes = features->second.networkAttributeNames;
      fields = features->second.resultFields;
    }
    RETURN_IF_FAILED(ReadFeatures(qeltETJunction, results_.junctions, true, geometry, names,
                                  attributes, fields, *junctions));
    return ReadFeatures(qeltETEdge, results_.edges, true, geometry, names, attributes, fields,
                        *edges);
  }

 private:
  // Expands a list of element IDs into columns. It hands the shared helper the addresses of the
  // columns to fill, with null for those that don't apply, and the helper gets the element data
  // from the query. The three flags come in the order assets, geometry, names, and nothing in
  // their types guards against a swap.
  HRESULT ReadFeatures(qeltElementType type, const std::vector<int64_t>& ids, bool assets,
                       bool geometry, bool names, IStringArray* attributes, IArray* fields,
                       FeatureElementColumns& columns) {
    // Clears whatever the caller's columns held, so a column that is not requested below ends up
    // empty rather than stale.
    columns = {};
    // The helper delivers object IDs in a 64-bit array, a different type from the column's, so
    // they take a detour through this local.
    ILongLongArrayPtr objectIds;
    UtilityNetworkUtil::FeatureAttributeOutputs out;
    out.sourceIds = &columns.sourceIds;
    out.sourceNames = &columns.sourceNames;
    out.globalIds = &columns.globalIds;
    out.objectIds = &objectIds;
    // Terminals exist on junctions and positions along a line on edges, so each kind leaves out
    // the other's columns.
    out.terminalIds = type == qeltETJunction ? &columns.terminalIds : nullptr;
    out.terminalNames = type == qeltETJunction ? &columns.terminalNames : nullptr;
    out.assetGroupCodes = &columns.assetGroupCodes;
    out.assetGroupNames = &columns.assetGroupNames;
    out.assetTypeCodes = &columns.assetTypeCodes;
    out.assetTypeNames = &columns.assetTypeNames;
    out.positionsFrom = type == qeltETEdge ? &columns.positionsFrom : nullptr;
    out.positionsTo = type == qeltETEdge ? &columns.positionsTo : nullptr;
    // Both this pointer and the geometry flag in the call below follow the same argument; they
    // have to agree.
    out.geometries = geometry ? &columns.geometries : nullptr;
    out.attributeNames = &columns.attributeNames;
    out.attributeValues = &columns.attributeValues;
    out.attributeDescriptions = &columns.attributeDescriptions;
    out.fieldNames = &columns.fieldNames;
    out.fieldValues = &columns.fieldValues;
    out.fieldDescriptions = &columns.fieldDescriptions;
    // Asset groups and types belong to utility networks. For a trace network the flag passed on is
    // 0, even though the callers here ask for assets.
    const bool utility = IUtilityNetworkCorePtr(Network()) != nullptr;
    RETURN_IF_FAILED(UtilityNetworkUtil::GetAttributesForFeatures(
        query_, type, ToIdArray(ids), assets && utility ? 1 : 0, geometry ? 1 : 0, names ? 1 : 0,
        attributes, fields, out));
    // Reached after a successful read only; on failure the object ID column stays empty.
    columns.objectIds = ToLongArray(objectIds);
    return S_OK;
  }

  // The tracer has no network of its own and asks the query for it. The result is null if the
  // query doesn't offer the interface for elements, and the network then doesn't count as a
  // utility network.
  IUnknownPtr Network() const {
    IUnknownPtr network;
    if (const IUtilityNetworkQueryElementsPtr elements(query_); elements)
      elements->get_Network(&network);
    return network;
  }

  IUtilityNetworkQueryPtr query_;
  IArrayPtr resultTypes_;
  ITraceConfigurationPtr configuration_;
  CannedTraceResults results_;
};

// One requested kind of result. It serves the tracer, which reads it through the result type
// table, and can also be written out as JSON for a request.
class ResultTypeItem final : public Implements<ITraceResultTypeItem, IJSONObjectSerialize> {
 public:
  ResultTypeItem(qeltUtilityNetworkTraceResultType type, bool includeGeometry, bool includeNames,
                 IStringArray* networkAttributeNames, IArray* resultFields)
      : type_(type),
        includeGeometry_(includeGeometry),
        includeNames_(includeNames),
        networkAttributeNames_(networkAttributeNames),
        resultFields_(resultFields) {}

  HRESULT get_ResultType(qeltUtilityNetworkTraceResultType* type) override {
    return Answer(type, type_);
  }
  HRESULT get_IncludeGeometry(VARIANT_BOOL* include) override {
    return Answer(include, includeGeometry_);
  }
  // This flag, the text and the number have no member behind them: they answer with constants and
  // are left out of the JSON.
  HRESULT get_ThirdFlag(VARIANT_BOOL* flag) override { return Answer(flag, false); }
  HRESULT get_NetworkAttributeNames(IStringArray** names) override {
    return Answer(names, networkAttributeNames_);
  }
  HRESULT get_Text(BSTR* text) override { return Answer(text, TextView()); }
  HRESULT get_ResultFields(IArray** fields) override { return Answer(fields, resultFields_); }
  HRESULT get_Number(int32_t* number) override { return Answer(number, 0); }
  HRESULT get_IncludeNames(VARIANT_BOOL* include) override {
    return Answer(include, includeNames_);
  }

  // Writes the members in a fixed order and stops at the first failure, so the target may then
  // hold part of them.
  HRESULT SerializeJSONObject(IPropertySet*, IJSONObjectEx* target) override {
    if (!target) return E_POINTER;
    RETURN_IF_FAILED(
        target->AddString(u"type", UtilityNetworkUtil::TraceResultTypeToString(type_, false)));
    RETURN_IF_FAILED(target->AddBoolean(u"includeGeometry", ToVariantBool(includeGeometry_)));
    RETURN_IF_FAILED(target->AddBoolean(u"includeNames", ToVariantBool(includeNames_)));
    IJSONArrayPtr names;
    // Created ahead of the loop, so an empty list of names still appears in the JSON as an empty
    // array; the result fields below work the same way.
    RETURN_IF_FAILED(target->CreateMemberArray(u"networkAttributeNames", &names));
    for (int32_t i = 0, count = CountOf(networkAttributeNames_); i < count; ++i) {
      BString name;
      RETURN_IF_FAILED(networkAttributeNames_->get_Element(i, &name));
      RETURN_IF_FAILED(names->AddString(name));
    }
    IJSONArrayPtr fields;
    RETURN_IF_FAILED(target->CreateMemberArray(u"resultFields", &fields));
    for (int32_t i = 0, count = CountOf(resultFields_); i < count; ++i) {
      IUnknownPtr element;
      RETURN_IF_FAILED(resultFields_->get_Element(i, &element));
      const ITraceResultFieldPtr field(element);
      // An entry of another kind is passed over. The test comes before CreateMemberObject, so that
      // no empty object is left in the array for it.
      if (!field) continue;
      IJSONObjectPtr object;
      RETURN_IF_FAILED(fields->CreateMemberObject(&object));
      int32_t sourceId = -1;
      BString fieldName;
      RETURN_IF_FAILED(field->get_NetworkSourceID(&sourceId));
      RETURN_IF_FAILED(field->get_FieldName(&fieldName));
      RETURN_IF_FAILED(object->AddInteger(u"networkSourceId", sourceId));
      RETURN_IF_FAILED(object->AddString(u"fieldName", fieldName));
    }
    return S_OK;
  }
  /// Requests are made here, not read.
  HRESULT DeserializeJSONObject(IPropertySet*, IJSONObjectEx*) override { return E_NOTIMPL; }

 private:
  qeltUtilityNetworkTraceResultType type_;
  bool includeGeometry_;
  bool includeNames_;
  IStringArrayPtr networkAttributeNames_;
  IArrayPtr resultFields_;
};

// Names a field by its network source and its name, since the same field name can occur in several
// sources. The name is kept as a String, so the caller's text need not outlive the call.
class ResultField final : public Implements<ITraceResultField> {
 public:
  ResultField(int32_t sourceId, TextView name) : sourceId_(sourceId), name_(name) {}
  HRESULT get_NetworkSourceID(int32_t* id) override { return Answer(id, sourceId_); }
  HRESULT get_FieldName(BSTR* name) override { return Answer(name, TextView(name_)); }

 private:
  int32_t sourceId_;
  String name_;
};

// Describes a function without computing anything; its result comes from the tracer's list. As the
// tracer compares pointers, this very object has to be in the configuration and be passed again to
// ask for the result.
class TraceFunction final : public Implements<ITraceFunctionWithConditions> {
 public:
  TraceFunction(qeltTraceFunctionType type, TextView attribute, TextView summary,
                IArray* conditions)
      : type_(type), attribute_(attribute), summary_(summary), conditions_(conditions) {}
  HRESULT get_FunctionType(qeltTraceFunctionType* type) override { return Answer(type, type_); }
  HRESULT get_NetworkAttributeName(BSTR* name) override {
    return Answer(name, TextView(attribute_));
  }
  HRESULT get_Conditions(IArray** conditions) override { return Answer(conditions, conditions_); }
  HRESULT get_SummaryAttributeName(BSTR* name) override { return Answer(name, TextView(summary_)); }

 private:
  qeltTraceFunctionType type_;
  String attribute_;
  String summary_;
  // Shared with the caller, not copied, so conditions added to the array later are seen here as
  // well.
  IArrayPtr conditions_;
};

}  // namespace

// The elements are taken by value and moved on, so a caller that is done with its vector can move
// it in and avoid the copy.
IUtilityNetworkQueryPtr MakeCannedQuery(IUnknown* network, std::vector<CannedElement> elements) {
  return IUtilityNetworkQueryPtr(MakeObject<CannedQuery>(network, std::move(elements)));
}

// The result types and the configuration may be null: the tracer tests both before use. The query
// is what supplies the feature columns, so it should know the IDs listed in the results.
ITracerPtr MakeCannedTracer(IUtilityNetworkQuery* query, IArray* resultTypes,
                            ITraceConfiguration* configuration, CannedTraceResults results) {
  return ITracerPtr(
      MakeObject<CannedTracer>(query, resultTypes, configuration, std::move(results)));
}

// The two flags stand side by side, geometry before names; swapped, they would still compile.
ITraceResultTypeItemPtr MakeResultTypeItem(qeltUtilityNetworkTraceResultType type,
                                           bool includeGeometry, bool includeNames,
                                           IStringArray* networkAttributeNames,
                                           IArray* resultFields) {
  return ITraceResultTypeItemPtr(MakeObject<ResultTypeItem>(type, includeGeometry, includeNames,
                                                            networkAttributeNames, resultFields));
}

// Objects made here can go into the resultFields array of MakeResultTypeItem, whose JSON takes up
// entries with this interface.
ITraceResultFieldPtr MakeResultField(int32_t networkSourceId, TextView fieldName) {
  return ITraceResultFieldPtr(MakeObject<ResultField>(networkSourceId, fieldName));
}

// The network attribute comes before the summary attribute. Both are plain text, so the compiler
// would not notice them swapped.
ITraceFunctionWithConditionsPtr MakeTraceFunction(qeltTraceFunctionType type,
                                                  TextView networkAttributeName,
                                                  TextView summaryAttributeName,
                                                  IArray* conditions) {
  return ITraceFunctionWithConditionsPtr(
      MakeObject<TraceFunction>(type, networkAttributeName, summaryAttributeName, conditions));
}

}  // namespace morvath::network
