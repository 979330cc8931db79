#pragma once

// What a network module hands out of a trace: the query over its elements, the tracer with the
// request it ran, and the results as parallel column lists, entry i of each for element i.

#include <cstdint>
#include <span>

#include "morvath/model/enums/trace_types.h"
#include "morvath/model/values/collections.h"
#include "morvath/model/values/value_arrays.h"
#include "morvath/platform/com/interface.h"

namespace morvath {

struct IGeometry;
struct ITable;
struct ITraceConfiguration;

/// The element property that holds an edge element's start position, a fraction of its feature's
/// line, and the one that holds its end position.
inline constexpr int32_t kElementPropertyPositionFrom = 9;
inline constexpr int32_t kElementPropertyPositionTo = 10;

/// The classes of an open network's sources.
struct INetworkCoreImpl : IUnknown {
  static constexpr GUID kId = "{0E4F2C6B-5B9D-4C51-9F0A-6D1C8B27E3A4}"_guid;

  /// The table or feature class of the source with that ID; a failure for an ID of no source.
  virtual HRESULT GetSourceClass(int32_t networkSourceId, ITable** table) = 0;
};
using INetworkCoreImplPtr = ComPtr<INetworkCoreImpl>;

/// The elements of a network's graph, named by element type and element ID.
struct IUtilityNetworkQuery : IUnknown {
  static constexpr GUID kId = "{5B8E1D3A-2C47-4F6E-B9A0-7E3D54C1A982}"_guid;

  /// The junction elements at the two ends of an edge element.
  virtual HRESULT GetEdgeJunctions(int64_t edgeId, int64_t* fromJunctionId,
                                   int64_t* toJunctionId) = 0;
  /// A property by number (`kElementPropertyPositionFrom` ...); VT_NULL when the element has none.
  virtual HRESULT GetElementProperty(qeltElementType type, int64_t elementId, int32_t property,
                                     VARIANT* value) = 0;
  virtual HRESULT GetNetworkAttributeValue(qeltElementType type, int64_t elementId,
                                           TextView attributeName, VARIANT* value) = 0;
};
using IUtilityNetworkQueryPtr = ComPtr<IUtilityNetworkQuery>;

/// The features behind the elements of a query.
struct IUtilityNetworkQueryElements : IUnknown {
  static constexpr GUID kId = "{4F0DC5AF-D2D1-4A3F-83F6-5743F5A5ABC3}"_guid;

  /// The network that the query runs on.
  virtual HRESULT get_Network(IUnknown** network) = 0;
  /// A failure for an element that the network does not have.
  virtual HRESULT LookupElement(qeltElementType type, int64_t elementId, int32_t* networkSourceId,
                                GUID* globalId, int64_t* objectId) = 0;
};
using IUtilityNetworkQueryElementsPtr = ComPtr<IUtilityNetworkQueryElements>;

/// Tells a query which elements are about to be looked up one by one, ascending and each once.
struct IUtilityNetworkQueryBulk : IUnknown {
  static constexpr GUID kId = "{A3C92E71-06B4-4D8F-8E25-F19B7C40D6E3}"_guid;

  virtual HRESULT PrepareElements(qeltElementType type, std::span<const int64_t> elementIds) = 0;
};
using IUtilityNetworkQueryBulkPtr = ComPtr<IUtilityNetworkQueryBulk>;

/// The asset group, asset type and terminal of an element.
struct IUtilityNetworkQueryAssets : IUnknown {
  static constexpr GUID kId = "{C8B8BCD5-0F60-4A6C-A374-E62CEEA3A686}"_guid;

  virtual HRESULT GetAssetCodes(qeltElementType type, int64_t elementId, int32_t* assetGroupCode,
                                int32_t* assetTypeCode) = 0;
  virtual HRESULT GetTerminalID(int64_t junctionId, int32_t* terminalId) = 0;
  /// Whether the attribute has a value on the features of the source.
  virtual HRESULT IsNetworkAttributeAssigned(TextView attributeName, int32_t networkSourceId,
                                             VARIANT_BOOL* assigned) = 0;
};
using IUtilityNetworkQueryAssetsPtr = ComPtr<IUtilityNetworkQueryAssets>;

/// The feature-element lists of one element kind. A list that the results do not have is null.
/// Terminal lists belong to junctions and positions to edges. The geometry list holds an
/// `IGeometry` or nothing for each element; the six attribute and field lists hold, for each
/// element, a list of its own (names and descriptions `IStringArray`, values `IVariantArray`).
struct FeatureElementColumns {
  ILongArrayPtr sourceIds;
  IStringArrayPtr sourceNames;
  IStringArrayPtr globalIds;
  ILongArrayPtr objectIds;
  ILongArrayPtr terminalIds;
  IStringArrayPtr terminalNames;
  ILongArrayPtr assetGroupCodes;
  IStringArrayPtr assetGroupNames;
  ILongArrayPtr assetTypeCodes;
  IStringArrayPtr assetTypeNames;
  IDoubleArrayPtr positionsFrom;
  IDoubleArrayPtr positionsTo;
  IArrayPtr geometries;
  IArrayPtr attributeNames;
  IArrayPtr attributeValues;
  IArrayPtr attributeDescriptions;
  IArrayPtr fieldNames;
  IArrayPtr fieldValues;
  IArrayPtr fieldDescriptions;
};

/// The plain element lists of a trace: base lists and optional codes for junctions and edges.
struct ElementColumns {
  ILongArrayPtr junctionSourceIds;
  IStringArrayPtr junctionGlobalIds;
  ILongArrayPtr junctionObjectIds;
  ILongArrayPtr junctionTerminalIds;
  ILongArrayPtr junctionAssetGroupCodes;
  ILongArrayPtr junctionAssetTypeCodes;
  ILongArrayPtr edgeSourceIds;
  IStringArrayPtr edgeGlobalIds;
  ILongArrayPtr edgeObjectIds;
  ILongArrayPtr edgeAssetGroupCodes;
  ILongArrayPtr edgeAssetTypeCodes;
  IDoubleArrayPtr edgePositionsFrom;
  IDoubleArrayPtr edgePositionsTo;
};

/// One end of the connectivity tuples: the via edge, or the from or to junction.
struct ConnectivityEndColumns {
  ILongArrayPtr sourceIds;
  IStringArrayPtr globalIds;
  ILongArrayPtr objectIds;
  ILongArrayPtr terminalIds;      ///< from and to only, and optional
  IDoubleArrayPtr positionsFrom;  ///< via only
  IDoubleArrayPtr positionsTo;    ///< via only
  IArrayPtr geometries;
};

struct ConnectivityColumns {
  ConnectivityEndColumns via;
  ConnectivityEndColumns from;
  ConnectivityEndColumns to;
};

struct ControllerColumns {
  ILongArrayPtr sourceIds;
  IStringArrayPtr globalIds;
  ILongArrayPtr objectIds;
  ILongArrayPtr terminalIds;
  ILongArrayPtr assetGroupCodes;
  ILongArrayPtr assetTypeCodes;
  IArrayPtr geometries;
};

struct AssociationColumns {
  ILongArrayPtr associationTypes;
  ILongArrayPtr fromSourceIds;
  IStringArrayPtr fromSourceNames;
  IStringArrayPtr fromGlobalIds;
  ILongArrayPtr fromTerminalIds;
  IStringArrayPtr fromTerminalNames;
  ILongArrayPtr toSourceIds;
  IStringArrayPtr toSourceNames;
  IStringArrayPtr toGlobalIds;
  ILongArrayPtr toTerminalIds;
  IStringArrayPtr toTerminalNames;
};

/// What every trace answers, over a utility network and over a trace network.
struct ITraceResults : IUnknown {
  static constexpr GUID kId = "{29C70874-C8C3-4964-B681-C14A167641EE}"_guid;

  virtual HRESULT QueryElements(ElementColumns* columns) = 0;
  /// Without `withTerminals` the from and to terminal lists stay null.
  virtual HRESULT QueryConnectivity(VARIANT_BOOL withTerminals, ConnectivityColumns* columns) = 0;
  /// Each out geometry is null when the trace has none of that dimension.
  virtual HRESULT QueryAggregatedGeometry(IGeometry** point, IGeometry** line,
                                          IGeometry** polygon) = 0;
  /// The value that a function of the trace configuration summed up.
  virtual HRESULT GetFunctionResult(IUnknown* function, VARIANT* result) = 0;
  virtual HRESULT get_Warnings(IStringArray** warnings) = 0;
};
using ITraceResultsPtr = ComPtr<ITraceResults>;

/// The results of a trace over a utility network.
struct IUNTraceResults : Extends<ITraceResults> {
  static constexpr GUID kId = "{8D1F6B27-3E90-4A5C-B7D4-2C61E98F05A3}"_guid;

  /// Without `includeGeometry` the geometry list is null.
  virtual HRESULT QueryControllers(VARIANT_BOOL includeGeometry, ControllerColumns* columns) = 0;
  virtual HRESULT QueryAssociations(AssociationColumns* columns) = 0;
  /// Whether the nearest-neighbour search found as many features as it was asked for.
  virtual HRESULT get_KFeaturesForKNNFound(VARIANT_BOOL* found) = 0;
  virtual HRESULT get_StartingPointsIgnored(VARIANT_BOOL* ignored) = 0;
};
using IUNTraceResultsPtr = ComPtr<IUNTraceResults>;

/// The feature elements of a trace, in one call for both kinds.
struct ITraceResults2 : IUnknown {
  static constexpr GUID kId = "{E2A6C4D9-7F13-4B82-A5E0-96D3B1F8C47A}"_guid;

  virtual HRESULT QueryFeatureElements(FeatureElementColumns* junctions,
                                       FeatureElementColumns* edges) = 0;
};
using ITraceResults2Ptr = ComPtr<ITraceResults2>;

/// A trace that was run: its request and its configuration. It answers its results too.
struct ITracer : IUnknown {
  static constexpr GUID kId = "{7B40E9C2-1D85-4F37-9A6B-C3E2F5081D94}"_guid;

  /// The request's result-type items (`ITraceResultTypeItem`); null when it names none.
  virtual HRESULT get_ResultTypes(IArray** resultTypes) = 0;
  virtual HRESULT get_TraceConfiguration(ITraceConfiguration** configuration) = 0;
};
using ITracerPtr = ComPtr<ITracer>;

/// One kind of result that a trace request asks for, with its options.
struct ITraceResultTypeItem : IUnknown {
  static constexpr GUID kId = "{666A7884-B7E4-4B82-ABE6-BE36E7A5DE51}"_guid;

  virtual HRESULT get_ResultType(qeltUtilityNetworkTraceResultType* type) = 0;
  virtual HRESULT get_IncludeGeometry(VARIANT_BOOL* include) = 0;
  /// Carried along with the request; nothing here reads it.
  virtual HRESULT get_ThirdFlag(VARIANT_BOOL* flag) = 0;
  virtual HRESULT get_NetworkAttributeNames(IStringArray** names) = 0;
  /// Carried along with the request; nothing here reads it.
  virtual HRESULT get_Text(BSTR* text) = 0;
  /// Of `ITraceResultField`.
  virtual HRESULT get_ResultFields(IArray** fields) = 0;
  /// Carried along with the request; nothing here reads it.
  virtual HRESULT get_Number(int32_t* number) = 0;
  /// Source, terminal and asset names and the descriptions of coded values.
  virtual HRESULT get_IncludeNames(VARIANT_BOOL* include) = 0;
};
using ITraceResultTypeItemPtr = ComPtr<ITraceResultTypeItem>;

/// A field whose values a trace request wants for the features of one network source.
struct ITraceResultField : IUnknown {
  static constexpr GUID kId = "{A1E88259-1969-4CA4-B20A-27814FBC7F95}"_guid;

  virtual HRESULT get_NetworkSourceID(int32_t* id) = 0;
  virtual HRESULT get_FieldName(BSTR* name) = 0;
};
using ITraceResultFieldPtr = ComPtr<ITraceResultField>;

/// A function of the trace configuration that a tracer ran, with the conditions it summed under.
struct ITraceFunctionWithConditions : IUnknown {
  static constexpr GUID kId = "{E59E9894-39BF-4DD1-ABA2-AFC596BB5F9A}"_guid;

  virtual HRESULT get_FunctionType(qeltTraceFunctionType* type) = 0;
  virtual HRESULT get_NetworkAttributeName(BSTR* name) = 0;
  /// Objects that write themselves (`IJSONObjectSerialize`).
  virtual HRESULT get_Conditions(IArray** conditions) = 0;
  virtual HRESULT get_SummaryAttributeName(BSTR* name) = 0;
};
using ITraceFunctionWithConditionsPtr = ComPtr<ITraceFunctionWithConditions>;

}  // namespace morvath
