/*
 * Turns the parallel column lists of a trace result into JSON arrays with one object per index,
 * and also writes a network's source names and the requested result types. The column serializers
 * take their count from one list, check the others against it before reading, and then read them
 * all by the same index. For connectivity and elements, one function queries the columns and
 * passes them to its Ex function, which checks and writes them. Names come from the network or its
 * data element, except for associations, whose columns bring their own. The JSON is built in a
 * local object and handed out as the last step, so a failure midway gives the caller no partial
 * list.
 */
#include "morvath/networks/traceresults/result_lists_json.h"

#include "morvath/core/values/for_each.h"
#include "morvath/core/values/getters.h"
#include "morvath/model/data_elements/data_element.h"
#include "morvath/model/errors/networks.h"
#include "morvath/model/json/json_serialize.h"
#include "morvath/model/networks/network_definition_elements.h"
#include "morvath/model/networks/network_elements.h"
#include "morvath/model/networks/utility_network.h"
#include "morvath/model/workspace/dataset.h"
#include "morvath/networks/traceresults/json_keys.h"
#include "morvath/networks/traceresults/json_making.h"
#include "morvath/networks/traceresults/trace_geometry.h"
#include "morvath/networks/util/definition_lookups.h"
#include "morvath/networks/util/enumeration_words.h"
#include "morvath/networks/util/unqualified_name.h"
#include "morvath/platform/framework/text/case_folding.h"
#include "morvath/platform/framework/text/format.h"

namespace morvath::UtilityNetworkUtil {
namespace {

using namespace traceresults;

/// The source type of the network's association source, which the mapping leaves out.
constexpr int32_t kAssociationSourceType = 8;

/// A required list must hold an entry for each of `count` elements.
template <class List>
bool Covers(List* list, int32_t count) {
  // A null list fails even for a count of 0, whereas an empty one then passes. Extra entries are
  // allowed: for 3 elements, a list of 4 passes and one of 2 fails.
  return list && Count(list) >= count;
}

/// An optional list that has elements must hold an entry for each of `count` elements.
template <class List>
bool CoversIfGiven(List* list, int32_t count) {
  // Zero entries mean that the column was not supplied, which is allowed; a partly filled column
  // is not. For 5 elements, 0, 5 or 6 entries pass and 3 fail.
  const int32_t listed = Count(list);
  return listed == 0 || listed >= count;
}

// The data element is reached through the network's dataset interface, so an object without that
// interface gives E_NOINTERFACE.
HRESULT CatalogDefinition(IUnknown* network, IDataElement** element) {
  const IDatasetImplPtr dataset(network);
  if (!dataset) return E_NOINTERFACE;
  return dataset->get_CatalogDefinition(element);
}

/// The names of a controller's source, asset group and asset type from the data element.
HRESULT ControllerAssetNames(IDEUtilityNetwork* element, int32_t sourceId, int32_t groupCode,
                             int32_t typeCode, BString& groupName, BString& typeName) {
  // Three lookups narrow one another: the source by its ID across all domain networks, the asset
  // group by its code within that source, and the asset type by its code within that group. A type
  // code is therefore matched only inside its own group, and the same code in another group does
  // not count.
  if (!element) return E_POINTER;
  IUtilityNetworkSourcePtr source;
  // Stays -1 until a source with the wanted ID is met, which is how the code after the loops tells
  // an unknown source from a known one.
  int32_t sourceType = -1;
  RETURN_IF_FAILED(ForEachElement<IDomainNetwork>(
      ObjectOf(element, &IDEUtilityNetwork::get_DomainNetworks).Get(),
      [&](IDomainNetwork* domainNetwork) -> HRESULT {
        IArrayPtr sources;
        RETURN_IF_FAILED(domainNetwork->get_Sources(&sources));
        return ForEachElement<INetworkSource>(sources, [&](INetworkSource* candidate) -> HRESULT {
          int32_t id = -1;
          RETURN_IF_FAILED(candidate->get_ID(&id));
          if (id != sourceId) return S_OK;
          // The source type is recorded apart from the cast below. A matching source that is not a
          // utility network source leaves `source` null but is still known to exist, so it ends as
          // a missing asset group and not as a missing source.
          RETURN_IF_FAILED(candidate->get_SourceType(&sourceType));
          source = IUtilityNetworkSourcePtr(candidate);
          return kStopLoop;
        });
      }));
  if (sourceType == -1) return kErrorNetworkSourceNotFound;
  // Sources of these types get an error of their own before the group search, so that they are not
  // reported as having an unknown group code.
  if (sourceType == 1 || sourceType == 7 || sourceType == 8) return kErrorNoAssetGroups;
  IAssetGroupPtr group;
  if (source) {
    ForEachElement<IAssetGroup>(ObjectOf(source, &IUtilityNetworkSource::get_AssetGroups).Get(),
                                [&](IAssetGroup* candidate) {
                                  if (ValueOf(candidate, &IAssetGroup::get_Code, -1) != groupCode)
                                    return S_OK;
                                  group = candidate;
                                  return kStopLoop;
                                });
  }
  if (!group) return kErrorAssetGroupNotFound;
  // The group's name is written before the type search, so `groupName` is already filled when the
  // type is not found. The caller uses neither name unless the whole lookup succeeds.
  RETURN_IF_FAILED(group->get_Name(&groupName));
  IAssetTypePtr type;
  ForEachElement<IAssetType>(ObjectOf(group, &IAssetGroup::get_AssetTypes).Get(),
                             [&](IAssetType* candidate) {
                               if (ValueOf(candidate, &IAssetType::get_Code, -1) != typeCode)
                                 return S_OK;
                               type = candidate;
                               return kStopLoop;
                             });
  if (!type) return kErrorAssetTypeNotFound;
  return type->get_Name(&typeName);
}

// Projection acts on the geometry object itself, so the same pointer carries the result. An entry
// without a geometry is no error and leaves `geometry` null; without an output reference the
// coordinates stay as they are.
HRESULT ReadGeometry(IArray* geometries, int32_t index, ISpatialReference* outputReference,
                     IGeometryPtr& geometry) {
  geometry = ObjectAt<IGeometry>(geometries, index);
  if (geometry && outputReference) RETURN_IF_FAILED(geometry->Project(outputReference));
  return S_OK;
}

// The geometry is written into an object of its own first and added under `key` only once that has
// succeeded, so `target` never receives a half-written member.
HRESULT AddGeometryMember(IJSONConverterGeometry* converter, IJSONObject* target,
                          const char16_t* key, IGeometry* geometry) {
  IJSONObjectPtr object;
  RETURN_IF_FAILED(NewObject(&object));
  RETURN_IF_FAILED(GeometryObject(converter, geometry, true, object));
  target->AddJSONObject(key, object);
  return S_OK;
}

HRESULT SourceName(IBaseNetwork* network, int32_t sourceId, BString& name) {
  return GetNetworkSourceNameFromID(network, sourceId, true, &name);
}

HRESULT TerminalName(IUtilityNetworkCore* network, int32_t terminalId, BString& name) {
  return GetTerminalNameFromID(network, terminalId, &name);
}

/// A connectivity tuple whose via edge is a point inside one junction is shown as a line of no
/// length at the from junction.
bool IsViaInsideJunction(const BString& fromId, const BString& toId, double from, double to,
                         IGeometry* via, IGeometry* fromGeometry) {
  // Both ends must be the same feature, ignoring the case of the ID, with `from` at least 0 and
  // `to` at most 1, and the via geometry must be missing or a point. For example, equal IDs with
  // positions 0 and 1 and a point as via give true; with a polyline as via the result is false,
  // and the edge keeps its own line.
  if (!EqualsNoCase(fromId, toId) || from < 0 || to > 1 || !fromGeometry) return false;
  return !via || ValueOf(via, &IGeometry::get_GeometryType, qeltGeometryNull) == qeltGeometryPoint;
}

}  // namespace

HRESULT SerializeSubnetworkControllersJSON(IUNTraceResults* results, IUtilityNetworkCore* network,
                                           int16_t includeGeometry, int16_t includeNames,
                                           ISpatialReference* outputReference,
                                           IJSONArray** result) {
  if (!results) return E_INVALIDARG;
  if (!result) return E_POINTER;
  *result = nullptr;
  ControllerColumns columns;
  // The flag is a plain integer here, so any nonzero value is turned into VARIANT_TRUE for the
  // query.
  RETURN_IF_FAILED(
      results->QueryControllers(includeGeometry ? VARIANT_TRUE : VARIANT_FALSE, &columns));
  IJSONArrayPtr made;
  RETURN_IF_FAILED(NewArray(&made));
  IJSONConverterGeometryPtr converter;
  RETURN_IF_FAILED(NewConverter(false, &converter));
  // The network is required even when no names are wanted, because its data element is fetched in
  // either case.
  if (!network) return E_INVALIDARG;
  IDataElementPtr element;
  RETURN_IF_FAILED(CatalogDefinition(network, &element));
  // This may be null when the data element is of another kind. That matters only once names are
  // wanted for a controller, where it gives E_POINTER.
  const IDEUtilityNetworkPtr utility(element);

  // The source IDs set the number of controllers. Only the geometry list may be empty; the others
  // must reach at least as far as the source IDs, since the loop reads them all at the same index.
  const int32_t count = Count(columns.sourceIds.Get());
  if (!Covers(columns.globalIds.Get(), count) || !Covers(columns.objectIds.Get(), count) ||
      !Covers(columns.terminalIds.Get(), count) || !Covers(columns.assetGroupCodes.Get(), count) ||
      !Covers(columns.assetTypeCodes.Get(), count) ||
      !CoversIfGiven(columns.geometries.Get(), count)) {
    return E_INVALIDARG;
  }
  for (int32_t i = 0; i < count; ++i) {
    const int32_t sourceId = At(columns.sourceIds, i);
    const int32_t terminalId = At(columns.terminalIds, i);
    const int32_t groupCode = At(columns.assetGroupCodes, i);
    const int32_t typeCode = At(columns.assetTypeCodes, i);
    IGeometryPtr geometry;
    RETURN_IF_FAILED(ReadGeometry(columns.geometries, i, outputReference, geometry));
    IJSONObjectPtr controller;
    RETURN_IF_FAILED(NewObject(&controller));
    controller->AddInteger(c_networkSourceId, sourceId);
    controller->AddString(c_globalId, At(columns.globalIds, i));
    controller->AddInteger(c_objectId, At(columns.objectIds, i));
    controller->AddInteger(c_terminalId, terminalId);
    controller->AddInteger(c_assetGroupCode, groupCode);
    controller->AddInteger(c_assetTypeCode, typeCode);
    // The request flag alone decides whether the member is written, not whether this controller
    // has a geometry.
    if (includeGeometry) {
      RETURN_IF_FAILED(AddGeometryMember(converter, controller, c_geometry, geometry));
    }
    if (includeNames) {
      // All lookups must succeed before the first name is added. One that fails ends the whole
      // call with `*result` still null, rather than leaving a controller without its names.
      BString sourceName, groupName, typeName, terminalName;
      RETURN_IF_FAILED(SourceName(IBaseNetworkPtr(network), sourceId, sourceName));
      if (!utility) return E_POINTER;
      RETURN_IF_FAILED(
          ControllerAssetNames(utility, sourceId, groupCode, typeCode, groupName, typeName));
      RETURN_IF_FAILED(TerminalName(network, terminalId, terminalName));
      controller->AddString(c_networkSourceName, sourceName);
      controller->AddString(c_assetGroupName, groupName);
      controller->AddString(c_assetTypeName, typeName);
      controller->AddString(c_terminalName, terminalName);
    }
    made->AddJSONObject(controller);
  }
  // QueryInterface gives the caller a reference of its own, so the array outlives the local
  // pointer that is released on return.
  return made->QueryInterface(IJSONArray::kId, reinterpret_cast<void**>(result));
}

HRESULT SerializeConnectivityJSON(IUNTraceResults* results, IUtilityNetworkCore* network,
                                  int16_t /*includeGeometry*/, int16_t includeNames,
                                  ISpatialReference* outputReference, IJSONArray** result) {
  if (!results) return E_INVALIDARG;
  if (!result) return E_POINTER;
  ConnectivityColumns columns;
  // Geometries are requested regardless of the caller's flag because SerializeConnectivityJSONEx
  // refuses columns whose geometry lists are null.
  RETURN_IF_FAILED(results->QueryConnectivity(VARIANT_TRUE, &columns));
  return SerializeConnectivityJSONEx(columns, IBaseNetworkPtr(network), includeNames,
                                     outputReference, result);
}

HRESULT SerializeConnectivityJSONEx(const ConnectivityColumns& columns, IBaseNetwork* network,
                                    int16_t includeNames, ISpatialReference* outputReference,
                                    IJSONArray** result) {
  const ConnectivityEndColumns &via = columns.via, &from = columns.from, &to = columns.to;
  // These lists must exist even when there is nothing to write, so an empty result has to bring
  // empty lists. The terminal lists are not tested here because they may be null.
  for (const ConnectivityEndColumns* end : {&via, &from, &to}) {
    if (!end->sourceIds || !end->globalIds || !end->objectIds || !end->geometries)
      return E_INVALIDARG;
  }
  if (!via.positionsFrom || !via.positionsTo) return E_INVALIDARG;
  if (!result) return E_POINTER;
  *result = nullptr;
  IJSONConverterGeometryPtr converter;
  RETURN_IF_FAILED(NewConverter(true, &converter));
  IJSONArrayPtr made;
  RETURN_IF_FAILED(NewArray(&made));

  // The via source IDs set the number of tuples, and the from and to lists are measured against
  // that count too, since tuple i takes its via, from and to parts from index i.
  const int32_t count = Count(via.sourceIds.Get());
  // A terminal list is either empty or long enough for all tuples, so these counts decide once for
  // the whole array whether the members appear. With 4 tuples, 4 from terminals and no to
  // terminals, all four tuples get a from terminal and none gets a to terminal.
  const int32_t fromTerminals = Count(from.terminalIds.Get());
  const int32_t toTerminals = Count(to.terminalIds.Get());
  for (const ConnectivityEndColumns* end : {&via, &from, &to}) {
    if (!Covers(end->sourceIds.Get(), count) || !Covers(end->globalIds.Get(), count) ||
        !Covers(end->objectIds.Get(), count) || !Covers(end->geometries.Get(), count) ||
        !CoversIfGiven(end->terminalIds.Get(), count)) {
      return E_INVALIDARG;
    }
  }
  if (!Covers(via.positionsFrom.Get(), count) || !Covers(via.positionsTo.Get(), count))
    return E_INVALIDARG;
  const IUtilityNetworkCorePtr utility(network);
  // Asking for names with a network that is null or not a utility network is no error; the names
  // are simply left out.
  const bool withNames = includeNames && utility;

  for (int32_t i = 0; i < count; ++i) {
    // The fallback of -1 lies outside the range 0 to 1, so it cannot be taken for a place on the
    // edge. As a from position it also keeps IsViaInsideJunction from applying.
    const double positionFrom = At(via.positionsFrom, i, -1.0);
    const double positionTo = At(via.positionsTo, i, -1.0);
    IGeometryPtr viaGeometry, fromGeometry, toGeometry;
    // All three geometries are projected before the via line is worked out, so a line made from
    // the from junction's point starts from coordinates that are already in the output reference.
    RETURN_IF_FAILED(ReadGeometry(via.geometries, i, outputReference, viaGeometry));
    RETURN_IF_FAILED(ReadGeometry(from.geometries, i, outputReference, fromGeometry));
    RETURN_IF_FAILED(ReadGeometry(to.geometries, i, outputReference, toGeometry));
    const BString fromId = At(from.globalIds, i), toId = At(to.globalIds, i);
    // The -1 is only a filler for a missing terminal list. It is neither written nor looked up,
    // since the terminal members and names below depend on the same counts.
    const int32_t fromTerminal = fromTerminals > 0 ? At(from.terminalIds, i) : -1;
    const int32_t toTerminal = toTerminals > 0 ? At(to.terminalIds, i) : -1;

    IJSONObjectPtr tuple;
    RETURN_IF_FAILED(NewObject(&tuple));
    tuple->AddInteger(c_viaNetworkSourceId, At(via.sourceIds, i));
    tuple->AddString(c_viaGlobalId, At(via.globalIds, i));
    tuple->AddInteger(c_viaObjectId, At(via.objectIds, i));
    tuple->AddDouble(c_viaPositionFrom, positionFrom);
    tuple->AddDouble(c_viaPositionTo, positionTo);
    // The edge's own geometry is shown unless the via lies inside a junction. In that case
    // `shownVia` is cleared first and then receives the line made from the from junction's point,
    // while `viaGeometry` keeps its object.
    IGeometryPtr shownVia = viaGeometry;
    if (IsViaInsideJunction(fromId, toId, positionFrom, positionTo, viaGeometry, fromGeometry)) {
      shownVia = nullptr;
      RETURN_IF_FAILED(CreatePolylineFromPointGeometry(fromGeometry, &shownVia, outputReference));
    }
    RETURN_IF_FAILED(AddGeometryMember(converter, tuple, c_viaGeometry, shownVia));
    tuple->AddInteger(c_fromNetworkSourceId, At(from.sourceIds, i));
    tuple->AddString(c_fromGlobalId, fromId);
    tuple->AddInteger(c_fromObjectId, At(from.objectIds, i));
    if (fromTerminals > 0) tuple->AddInteger(c_fromTerminalId, fromTerminal);
    RETURN_IF_FAILED(AddGeometryMember(converter, tuple, c_fromGeometry, fromGeometry));
    tuple->AddInteger(c_toNetworkSourceId, At(to.sourceIds, i));
    tuple->AddString(c_toGlobalId, toId);
    tuple->AddInteger(c_toObjectId, At(to.objectIds, i));
    if (toTerminals > 0) tuple->AddInteger(c_toTerminalId, toTerminal);
    RETURN_IF_FAILED(AddGeometryMember(converter, tuple, c_toGeometry, toGeometry));

    // A name lookup that fails ends the call, and the tuples made so far are released together
    // with `made`. A tuple joins the array only after its last member is written.
    if (withNames) {
      BString name;
      RETURN_IF_FAILED(SourceName(network, At(via.sourceIds, i), name));
      tuple->AddString(c_viaNetworkSourceName, name);
      RETURN_IF_FAILED(SourceName(network, At(from.sourceIds, i), name));
      tuple->AddString(c_fromNetworkSourceName, name);
      if (fromTerminals > 0) {
        BString terminal;
        RETURN_IF_FAILED(TerminalName(utility, fromTerminal, terminal));
        tuple->AddString(c_fromTerminalName, terminal);
      }
      RETURN_IF_FAILED(SourceName(network, At(to.sourceIds, i), name));
      tuple->AddString(c_toNetworkSourceName, name);
      if (toTerminals > 0) {
        BString terminal;
        RETURN_IF_FAILED(TerminalName(utility, toTerminal, terminal));
        tuple->AddString(c_toTerminalName, terminal);
      }
    }
    made->AddJSONObject(tuple);
  }
  return made->QueryInterface(IJSONArray::kId, reinterpret_cast<void**>(result));
}

HRESULT SerializeAssociationsJSON(IUNTraceResults* results, int16_t includeNames,
                                  IJSONArray** result) {
  if (!results) return E_INVALIDARG;
  if (!result) return E_POINTER;
  *result = nullptr;
  IJSONArrayPtr made;
  RETURN_IF_FAILED(NewArray(&made));
  AssociationColumns lists;
  RETURN_IF_FAILED(results->QueryAssociations(&lists));
  const int32_t count = Count(lists.associationTypes.Get());
  // The lists must match exactly here, unlike the other serializers, which accept longer ones.
  // With 3 association types, a list of 4 global IDs is refused just as one of 2 is.
  const bool countsFit =
      Count(lists.fromSourceIds.Get()) == count && Count(lists.fromGlobalIds.Get()) == count &&
      Count(lists.fromTerminalIds.Get()) == count && Count(lists.toSourceIds.Get()) == count &&
      Count(lists.toGlobalIds.Get()) == count && Count(lists.toTerminalIds.Get()) == count;
  // The name lists are measured only when names are wanted, so a result without them can still be
  // written. They come with the columns, which is why this function needs no network.
  const bool namesFit = !includeNames || (Count(lists.fromSourceNames.Get()) == count &&
                                          Count(lists.fromTerminalNames.Get()) == count &&
                                          Count(lists.toSourceNames.Get()) == count &&
                                          Count(lists.toTerminalNames.Get()) == count);
  if (!countsFit || !namesFit) return E_UNEXPECTED;
  for (int32_t i = 0; i < count; ++i) {
    BString word;
    AssociationTypeToJSON(
        static_cast<qeltUtilityNetworkAssociationType>(At(lists.associationTypes, i)), &word);
    IJSONObjectPtr association;
    RETURN_IF_FAILED(NewObject(&association));
    association->AddString(c_associationType, word);
    association->AddInteger(c_fromNetworkSourceId, At(lists.fromSourceIds, i));
    association->AddString(c_fromGlobalId, At(lists.fromGlobalIds, i));
    association->AddInteger(c_fromTerminalId, At(lists.fromTerminalIds, i));
    association->AddInteger(c_toNetworkSourceId, At(lists.toSourceIds, i));
    association->AddString(c_toGlobalId, At(lists.toGlobalIds, i));
    association->AddInteger(c_toTerminalId, At(lists.toTerminalIds, i));
    if (includeNames) {
      association->AddString(c_fromNetworkSourceName, At(lists.fromSourceNames, i));
      association->AddString(c_fromTerminalName, At(lists.fromTerminalNames, i));
      association->AddString(c_toNetworkSourceName, At(lists.toSourceNames, i));
      association->AddString(c_toTerminalName, At(lists.toTerminalNames, i));
    }
    made->AddJSONObject(association);
  }
  return made->QueryInterface(IJSONArray::kId, reinterpret_cast<void**>(result));
}

HRESULT SerializeElementsJSON(IUNTraceResults* results, IJSONArray** result) {
  if (!results) return E_INVALIDARG;
  if (!result) return E_POINTER;
  ElementColumns columns;
  RETURN_IF_FAILED(results->QueryElements(&columns));
  // The array is received in a local pointer, so `result` is written only after the columns have
  // been serialized successfully.
  IJSONArrayPtr written;
  RETURN_IF_FAILED(SerializeElementsJSONEx(columns, &written));
  return written->QueryInterface(IJSONArray::kId, reinterpret_cast<void**>(result));
}

HRESULT SerializeElementsJSONEx(const ElementColumns& c, IJSONArray** result) {
  // Both kinds need their base lists even when the trace reached only one of them: a result of
  // junctions alone must bring empty edge lists, not null ones.
  if (!c.junctionSourceIds || !c.junctionGlobalIds || !c.junctionObjectIds || !c.edgeSourceIds ||
      !c.edgeGlobalIds || !c.edgeObjectIds || !c.edgePositionsFrom || !c.edgePositionsTo) {
    return E_INVALIDARG;
  }
  IJSONArrayPtr made;
  RETURN_IF_FAILED(NewArray(&made));
  // Junctions and edges are counted apart, each by their own source IDs, and an optional list is
  // judged per kind. With 3 junctions that have group codes and 2 edges that have none, the group
  // code appears on the junctions only.
  const int32_t junctions = Count(c.junctionSourceIds.Get());
  const int32_t terminals = Count(c.junctionTerminalIds.Get());
  const int32_t junctionGroups = Count(c.junctionAssetGroupCodes.Get());
  const int32_t junctionTypes = Count(c.junctionAssetTypeCodes.Get());
  const int32_t edges = Count(c.edgeSourceIds.Get());
  const int32_t edgeGroups = Count(c.edgeAssetGroupCodes.Get());
  const int32_t edgeTypes = Count(c.edgeAssetTypeCodes.Get());
  // Lists read in step with the source IDs must reach as far, or the IDs would be other elements'.
  const bool fits = Covers(c.junctionGlobalIds.Get(), junctions) &&
                    Covers(c.junctionObjectIds.Get(), junctions) &&
                    CoversIfGiven(c.junctionTerminalIds.Get(), junctions) &&
                    CoversIfGiven(c.junctionAssetGroupCodes.Get(), junctions) &&
                    CoversIfGiven(c.junctionAssetTypeCodes.Get(), junctions) &&
                    Covers(c.edgeGlobalIds.Get(), edges) && Covers(c.edgeObjectIds.Get(), edges) &&
                    CoversIfGiven(c.edgeAssetGroupCodes.Get(), edges) &&
                    CoversIfGiven(c.edgeAssetTypeCodes.Get(), edges) &&
                    Covers(c.edgePositionsFrom.Get(), edges) &&
                    Covers(c.edgePositionsTo.Get(), edges);
  if (!fits) return E_INVALIDARG;
  for (int32_t i = 0; i < junctions; ++i) {
    IJSONObjectPtr element;
    RETURN_IF_FAILED(NewObject(&element));
    element->AddInteger(c_networkSourceId, At(c.junctionSourceIds, i));
    element->AddString(c_globalId, At(c.junctionGlobalIds, i));
    element->AddInteger(c_objectId, At(c.junctionObjectIds, i));
    if (terminals > 0) element->AddInteger(c_terminalId, At(c.junctionTerminalIds, i));
    if (junctionGroups > 0) element->AddInteger(c_assetGroupCode, At(c.junctionAssetGroupCodes, i));
    if (junctionTypes > 0) element->AddInteger(c_assetTypeCode, At(c.junctionAssetTypeCodes, i));
    made->AddJSONObject(element);
  }
  // Edges go into the same array as the junctions. No member names the kind, but the two positions
  // are written for edges alone and the terminal ID for junctions alone.
  for (int32_t i = 0; i < edges; ++i) {
    IJSONObjectPtr element;
    RETURN_IF_FAILED(NewObject(&element));
    element->AddInteger(c_networkSourceId, At(c.edgeSourceIds, i));
    element->AddString(c_globalId, At(c.edgeGlobalIds, i));
    element->AddInteger(c_objectId, At(c.edgeObjectIds, i));
    if (edgeGroups > 0) element->AddInteger(c_assetGroupCode, At(c.edgeAssetGroupCodes, i));
    if (edgeTypes > 0) element->AddInteger(c_assetTypeCode, At(c.edgeAssetTypeCodes, i));
    element->AddDouble(c_positionFrom, At(c.edgePositionsFrom, i, -1.0));
    element->AddDouble(c_positionTo, At(c.edgePositionsTo, i, -1.0));
    made->AddJSONObject(element);
  }
  if (!result) return E_POINTER;
  return made->QueryInterface(IJSONArray::kId, reinterpret_cast<void**>(result));
}

HRESULT SerializeSourceIDSourceNameMapping(IBaseNetwork* network, IJSONObject** result) {
  if (!network) return E_INVALIDARG;
  if (!result) return E_POINTER;
  *result = nullptr;
  IJSONObjectPtr made;
  RETURN_IF_FAILED(NewObject(&made));
  IDataElementPtr element;
  RETURN_IF_FAILED(CatalogDefinition(network, &element));
  const IDEBaseNetworkPtr base(element);
  // A data element of another kind has no source list to read, so the call fails instead of
  // returning an empty mapping.
  if (!base) return E_NOINTERFACE;
  IArrayPtr sources;
  RETURN_IF_FAILED(base->get_Sources(&sources));
  RETURN_IF_FAILED(ForEachElement<INetworkSource>(sources, [&](INetworkSource* source) -> HRESULT {
    int32_t type = -1, id = -1;
    RETURN_IF_FAILED(source->get_SourceType(&type));
    // The type is tested first, so neither the ID nor the name of a source that is left out is
    // read.
    if (type == kAssociationSourceType) return S_OK;
    RETURN_IF_FAILED(source->get_ID(&id));
    BString name;
    RETURN_IF_FAILED(source->get_Name(&name));
    // JSON member names are text, so the ID is written in decimal: the source with ID 4 is found
    // under "4".
    made->AddString(Format(u"%d", id), UnqualifiedName(name));
    return S_OK;
  }));
  return made->QueryInterface(IJSONObject::kId, reinterpret_cast<void**>(result));
}

HRESULT SerializeResultTypes(IArray* resultTypes, IJSONArray** result) {
  if (!resultTypes) return E_INVALIDARG;
  if (!result) return E_POINTER;
  *result = nullptr;
  IJSONArrayPtr made;
  RETURN_IF_FAILED(NewArray(&made));
  const int32_t count = Count(resultTypes);
  for (int32_t i = 0; i < count; ++i) {
    // The object is made before the element is looked at, so the output keeps the positions of the
    // request. If the second of three elements cannot serialize itself, the array still has three
    // objects and the second stays empty.
    IJSONObjectPtr slot;
    made->CreateMemberObject(&slot);
    const IJSONObjectSerializePtr item = ObjectAt<IJSONObjectSerialize>(resultTypes, i);
    const IJSONObjectExPtr target(slot);
    if (item && target) item->SerializeJSONObject(nullptr, target);
  }
  return made->QueryInterface(IJSONArray::kId, reinterpret_cast<void**>(result));
}

}  // namespace morvath::UtilityNetworkUtil
