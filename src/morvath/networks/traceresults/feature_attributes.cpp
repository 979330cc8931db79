/*
 * Turns trace elements into parallel lists of feature data in two passes. The first runs when
 * shapes or field values are wanted: it maps elements to source and object IDs, searches each
 * source's table once and keeps what it read in maps keyed by that pair. The second walks the
 * elements in request order, looks up codes, positions, names and attribute values, takes shapes
 * and fields from the maps, and appends to the lists. Because entry i belongs to element i, a
 * missing value is appended as -1, null or an empty array instead of being left out. The lists go
 * to the caller after the last element has succeeded.
 */
#include "morvath/networks/traceresults/feature_attributes.h"

#include <map>
#include <memory>
#include <unordered_set>
#include <vector>

#include "morvath/core/cursors/for_each_row.h"
#include "morvath/model/class_ids/collections.h"
#include "morvath/model/class_ids/rows.h"
#include "morvath/model/classes/feature_class.h"
#include "morvath/model/classes/table.h"
#include "morvath/model/networks/trace_results.h"
#include "morvath/model/networks/utility_network.h"
#include "morvath/model/queries/query_filter.h"
#include "morvath/model/rows/feature.h"
#include "morvath/model/values/id_sets.h"
#include "morvath/model/workspace/dataset.h"
#include "morvath/model/workspace/workspace.h"
#include "morvath/networks/definitions/trace_network_definition.h"
#include "morvath/networks/definitions/utility_network_definition.h"
#include "morvath/networks/traceresults/json_making.h"
#include "morvath/networks/traceresults/result_fields.h"
#include "morvath/networks/util/definition_lookups.h"
#include "morvath/networks/util/domain_descriptions.h"
#include "morvath/platform/com/guid_text.h"
#include "morvath/platform/framework/text/case_folding.h"

namespace morvath::UtilityNetworkUtil {
namespace {

using traceresults::Count;
using Feature = std::pair<int32_t, int64_t>;

/// The network and its views that a call reads.
struct NetworkViews {
  // `elements` and `assets` are asked of the query object, the others come from the network it
  // belongs to. `assets`, `utility` and `trace` may be null, depending on what the objects
  // support; a missing `elements` or `workspace` source ends the call early.
  IUnknownPtr network;
  IWorkspacePtr workspace;
  IUtilityNetworkCorePtr utility;
  ITraceNetworkCorePtr trace;
  IUtilityNetworkQueryElementsPtr elements;
  IUtilityNetworkQueryAssetsPtr assets;
};

/// The lists of one call, made at its start and handed out at its end.
struct Lists {
  ILongArrayPtr sourceIds, terminalIds, assetGroupCodes, assetTypeCodes;
  IStringArrayPtr sourceNames, globalIds, terminalNames, assetGroupNames, assetTypeNames;
  ILongLongArrayPtr objectIds;
  IDoubleArrayPtr positionsFrom, positionsTo;
  IArrayPtr geometries, attributeNames, attributeValues, attributeDescriptions, fieldNames,
      fieldValues, fieldDescriptions;

  // Creates the full set of lists, including those the caller did not ask for, so the element loop
  // can append without testing each output pointer.
  HRESULT Make() {
    // `std::addressof` gives a pointer to the smart pointer itself, which the loop needs; `&*list`
    // then passes that smart pointer as the output of `CreateObject`.
    for (ILongArrayPtr* list : {std::addressof(sourceIds), std::addressof(terminalIds),
                                std::addressof(assetGroupCodes), std::addressof(assetTypeCodes)})
      RETURN_IF_FAILED(CreateObject(kLongArrayClass, &*list));
    for (IStringArrayPtr* list :
         {std::addressof(sourceNames), std::addressof(globalIds), std::addressof(terminalNames),
          std::addressof(assetGroupNames), std::addressof(assetTypeNames)})
      RETURN_IF_FAILED(CreateObject(kStringArrayClass, &*list));
    RETURN_IF_FAILED(CreateObject(kLongLongArrayClass, &objectIds));
    RETURN_IF_FAILED(CreateObject(kDoubleArrayClass, &positionsFrom));
    RETURN_IF_FAILED(CreateObject(kDoubleArrayClass, &positionsTo));
    for (IArrayPtr* list : {std::addressof(geometries), std::addressof(attributeNames),
                            std::addressof(attributeValues), std::addressof(attributeDescriptions),
                            std::addressof(fieldNames), std::addressof(fieldValues),
                            std::addressof(fieldDescriptions)})
      RETURN_IF_FAILED(CreateObject(kArrayClass, &*list));
    return S_OK;
  }
};

// A null `out` means the list is not wanted and counts as success. Otherwise QueryInterface adds
// the reference that the caller must release.
template <class List>
HRESULT HandOut(List* list, List** out) {
  return out ? list->QueryInterface(List::kId, reinterpret_cast<void**>(out)) : S_OK;
}

// A list whose option is off leaves the caller's pointer untouched, so callers should set their
// pointers to null first. Geometry, attribute and field lists are different: they are handed out
// even if their option was off, and then have a count of 0 instead of the element count.
HRESULT HandOutAll(Lists& lists, const FeatureAttributeOutputs& out, bool terminalsAndAssets,
                   bool names) {
  RETURN_IF_FAILED(HandOut(lists.sourceIds.Get(), out.sourceIds));
  if (names) RETURN_IF_FAILED(HandOut(lists.sourceNames.Get(), out.sourceNames));
  RETURN_IF_FAILED(HandOut(lists.objectIds.Get(), out.objectIds));
  if (terminalsAndAssets) {
    RETURN_IF_FAILED(HandOut(lists.terminalIds.Get(), out.terminalIds));
    RETURN_IF_FAILED(HandOut(lists.assetGroupCodes.Get(), out.assetGroupCodes));
    RETURN_IF_FAILED(HandOut(lists.assetTypeCodes.Get(), out.assetTypeCodes));
    if (names) {
      RETURN_IF_FAILED(HandOut(lists.terminalNames.Get(), out.terminalNames));
      RETURN_IF_FAILED(HandOut(lists.assetGroupNames.Get(), out.assetGroupNames));
      RETURN_IF_FAILED(HandOut(lists.assetTypeNames.Get(), out.assetTypeNames));
    }
  }
  RETURN_IF_FAILED(HandOut(lists.positionsFrom.Get(), out.positionsFrom));
  RETURN_IF_FAILED(HandOut(lists.positionsTo.Get(), out.positionsTo));
  RETURN_IF_FAILED(HandOut(lists.geometries.Get(), out.geometries));
  RETURN_IF_FAILED(HandOut(lists.attributeNames.Get(), out.attributeNames));
  RETURN_IF_FAILED(HandOut(lists.attributeValues.Get(), out.attributeValues));
  if (names)
    RETURN_IF_FAILED(HandOut(lists.attributeDescriptions.Get(), out.attributeDescriptions));
  RETURN_IF_FAILED(HandOut(lists.fieldNames.Get(), out.fieldNames));
  RETURN_IF_FAILED(HandOut(lists.fieldValues.Get(), out.fieldValues));
  if (names) RETURN_IF_FAILED(HandOut(lists.fieldDescriptions.Get(), out.fieldDescriptions));
  return HandOut(lists.globalIds.Get(), out.globalIds);
}

HRESULT Lookup(const NetworkViews& views, qeltElementType type, int64_t elementId,
               int32_t* sourceId, GUID* globalId, int64_t* objectId) {
  return views.elements->LookupElement(type, elementId, sourceId, globalId, objectId);
}

// Goes from the edge to its two junction element IDs and from those to their features. Both
// lookups also yield a global ID, which is not needed here and is overwritten.
HRESULT EndJunctionFeatures(IUtilityNetworkQuery* query, const NetworkViews& views, int64_t edgeId,
                            Feature& from, Feature& to) {
  int64_t fromId = -1, toId = -1;
  RETURN_IF_FAILED(query->GetEdgeJunctions(edgeId, &fromId, &toId));
  GUID globalId{};
  RETURN_IF_FAILED(Lookup(views, qeltETJunction, fromId, &from.first, &globalId, &from.second));
  return Lookup(views, qeltETJunction, toId, &to.first, &globalId, &to.second);
}

/// Pass 1: the rows of the features wanted, with one search per source.
HRESULT ReadRows(IUtilityNetworkQuery* query, const NetworkViews& views, qeltElementType type,
                 const std::vector<int64_t>& ids, bool includeGeometry, IArray* resultFields,
                 std::map<Feature, IGeometryPtr>& shapes, ResultFieldValues& values) {
  // Grouping by source is what keeps it to one search per table. An edge on object 10 of source 5
  // that runs between objects 7 and 8 of source 4 gives {4: [7, 8], 5: [10]}, so two searches.
  std::map<int32_t, std::vector<int64_t>> bySource;
  for (const int64_t id : ids) {
    Feature feature;
    GUID globalId{};
    RETURN_IF_FAILED(Lookup(views, type, id, &feature.first, &globalId, &feature.second));
    bySource[feature.first].push_back(feature.second);
    // Junction elements are complete at this point. For an edge the end junctions are read too,
    // because cutting a partial edge needs their shapes, and whether it is partial is not known
    // until its positions are read in the second pass.
    if (type != qeltETEdge) continue;
    Feature from, to;
    RETURN_IF_FAILED(EndJunctionFeatures(query, views, id, from, to));
    bySource[from.first].push_back(from.second);
    bySource[to.first].push_back(to.second);
  }
  IFIDSetPtr idSet;
  RETURN_IF_FAILED(CreateObject(kFIDSetClass, &idSet));
  IQueryFilterPtr filter;
  RETURN_IF_FAILED(CreateObject(kQueryFilterClass, &filter));
  const IQueryFilterIDSetPtr filterIds(filter);
  const INetworkCoreImplPtr core(views.network);
  if (!filterIds || !core) return E_NOINTERFACE;

  for (const auto& [sourceId, objectIds] : bySource) {
    ITablePtr table;
    RETURN_IF_FAILED(core->GetSourceClass(sourceId, &table));
    // A source without a class has no rows to read. Its features are then absent from the maps,
    // which the second pass treats as no shape and no field values.
    if (!table) continue;
    const IFeatureClassPtr featureClass(table);
    bool hasFields = false;
    BString subFields;
    // The result is kept in a variable because S_FALSE is a success code that `RETURN_IF_FAILED`
    // lets through. It needs its own test, which skips the source without a search.
    const HRESULT listed = GetSubFields(table, featureClass, sourceId, resultFields,
                                        includeGeometry ? 1 : 0, hasFields, &subFields);
    RETURN_IF_FAILED(listed);
    if (listed == S_FALSE) continue;
    RETURN_IF_FAILED(filter->put_SubFields(subFields));
    // The ID set and the filter are reused for the next source, so the set must be emptied first;
    // otherwise object IDs of the previous source would select unrelated rows in this table.
    RETURN_IF_FAILED(idSet->SetEmpty());
    for (const int64_t objectId : objectIds) RETURN_IF_FAILED(idSet->Add(objectId));
    RETURN_IF_FAILED(filterIds->putref_FIDSet(idSet));
    ICursorPtr cursor;
    RETURN_IF_FAILED(table->Search(filter, VARIANT_TRUE, &cursor));
    // A failing fetch is reported: a partial read would hand out features without their values.
    RETURN_IF_FAILED(ForEachRow(cursor, [&](IRow* row) -> HRESULT {
      int64_t objectId = -1;
      RETURN_IF_FAILED(row->get_OID(&objectId));
      if (featureClass && includeGeometry) {
        IGeometryPtr shape;
        // The shape stays in the map after the cursor has moved on, so a copy is requested instead
        // of the row's own geometry. A feature listed twice just overwrites its entry under the
        // same key.
        RETURN_IF_FAILED(IFeaturePtr(row)->get_ShapeCopy(&shape));
        shapes[{sourceId, objectId}] = shape;
      }
      if (hasFields)
        CollectResultTypeFieldValues(sourceId, objectId, table, row, resultFields, values);
      return S_OK;
    }));
  }
  return S_OK;
}

// Null means either that no row was read for the feature or that its row had no shape; callers
// treat both alike. The pointer is borrowed from the map and is valid while the map keeps the
// entry.
IUnknown* Cached(const std::map<Feature, IGeometryPtr>& shapes, const Feature& feature) {
  const auto found = shapes.find(feature);
  return found == shapes.end() ? nullptr : found->second.Get();
}

/// The description of a network attribute's value, from its own domain or from the domain of the
/// field that gives it in the element's source.
BString AttributeDescription(const NetworkViews& views, TextView attributeName,
                             const Variant& value, int32_t sourceId, int32_t groupCode,
                             DomainCache& domains, HRESULT& failure) {
  // The definition comes from the utility network interfaces or, failing those, from the trace
  // network ones. If neither yields one, the description stays empty and `failure` is not set, so
  // a missing definition does not stop the call.
  const BaseNetworkDefinition* definition = nullptr;
  if (const INetworkTerminalLookupPtr lookup(views.network); views.utility && lookup) {
    const UtilityNetworkDefinition* utility = nullptr;
    if (SUCCEEDED(lookup->get_UtilityNetworkDefinition(&utility))) definition = utility;
  } else if (const ITraceNetworkDefinitionViewPtr view(views.network); views.trace && view) {
    const TraceNetworkDefinition* trace = nullptr;
    if (SUCCEEDED(view->get_TraceNetworkDefinition(&trace))) definition = trace;
  }
  BString description;
  if (!definition) return description;
  const String name(attributeName);
  const auto& attribute = definition->get_NetworkAttribute(name.c_str());
  // An unknown attribute is recognised by the address of the shared null object. `attribute` must
  // therefore stay a reference: a copy would have another address and would pass as a real
  // attribute.
  if (&attribute == &c_NULL_NETWORK_ATTRIBUTE) return description;
  // The attribute's own domain takes precedence. When it has one, the assigned field's domain is
  // not consulted, even if no description was found for the value.
  if (!attribute.get_DomainName().empty()) {
    GetCodedValueDomainDescription(views.workspace, attribute.get_DomainName(), value,
                                   &description);
    return description;
  }
  BString sourceName;
  // The return value is taken by the description, so an error travels through `failure`, which the
  // caller has to test. This source name lookup is the one step that sets it.
  failure =
      GetNetworkSourceNameFromID(IBaseNetworkPtr(views.network), sourceId, false, &sourceName);
  if (FAILED(failure)) return description;
  // The first assignment for the element's source decides, with source names compared without
  // regard to case. Without a matching assignment the description stays empty.
  for (const auto& assignment : attribute.get_Assignments()) {
    if (!EqualsNoCase(assignment.get_NetworkSourceName(), sourceName)) continue;
    GetDomainDescription(value, views.workspace, sourceName, groupCode,
                         assignment.get_NetworkFieldEvaluator().get_FieldName(), domains,
                         &description);
    break;
  }
  return description;
}

}  // namespace

HRESULT GetAttributesForFeatures(IUtilityNetworkQuery* query, qeltElementType type,
                                 ILongLongArray* elementIds, int16_t includeTerminalsAndAssets,
                                 int16_t includeGeometry, int16_t includeNames,
                                 IStringArray* networkAttributeNames, IArray* resultFields,
                                 const FeatureAttributeOutputs& outputs) {
  if (!elementIds || !query) return E_INVALIDARG;
  if (!outputs.sourceIds || !outputs.globalIds || !outputs.objectIds) return E_POINTER;
  NetworkViews views;
  views.elements = IUtilityNetworkQueryElementsPtr(query);
  views.assets = IUtilityNetworkQueryAssetsPtr(query);
  if (!views.elements) return E_NOINTERFACE;
  RETURN_IF_FAILED(views.elements->get_Network(&views.network));
  if (!views.network) return E_UNEXPECTED;
  const IDatasetPtr dataset(views.network);
  if (!dataset) return E_NOINTERFACE;
  RETURN_IF_FAILED(dataset->get_Workspace(&views.workspace));
  views.utility = IUtilityNetworkCorePtr(views.network);
  views.trace = ITraceNetworkCorePtr(views.network);
  const IBaseNetworkPtr base(views.network);

  Lists lists;
  RETURN_IF_FAILED(lists.Make());
  // The IDs are copied out once because both passes walk them.
  const int32_t count = Count(elementIds);
  std::vector<int64_t> ids(static_cast<size_t>(count));
  for (int32_t i = 0; i < count; ++i) RETURN_IF_FAILED(elementIds->get_Element(i, &ids[i]));
  const bool terminalsAndAssets = includeTerminalsAndAssets != 0;
  const bool names = includeNames != 0;
  const bool geometry = includeGeometry != 0;
  const int32_t attributeCount = Count(networkAttributeNames);
  const int32_t fieldCount = Count(resultFields);

  std::map<Feature, IGeometryPtr> shapes;
  ResultFieldValues fieldValues;
  // A call that wants neither shapes nor result fields skips the first pass, so no table is
  // searched.
  if (geometry || fieldCount > 0) {
    RETURN_IF_FAILED(
        ReadRows(query, views, type, ids, geometry, resultFields, shapes, fieldValues));
  }

  // One cache serves the attribute and field descriptions of the whole call, so it is declared
  // outside the element loop.
  DomainCache domains;
  for (const int64_t id : ids) {
    int32_t sourceId = -1;
    GUID globalId{};
    int64_t objectId = -1;
    RETURN_IF_FAILED(Lookup(views, type, id, &sourceId, &globalId, &objectId));
    // The braced text of a GUID has 38 characters: 32 hexadecimal digits, 4 hyphens and 2 braces.
    // The 39th place holds the terminating zero.
    char16_t guidText[39] = {};
    QELT_StringFromGUID2(globalId, guidText, 39);

    // These defaults are appended when nothing is read, which keeps the lists the same length.
    // Edges, for example, get -1 as their terminal ID.
    int32_t terminalId = -1, groupCode = -1, typeCode = -1;
    if (terminalsAndAssets && views.assets) {
      if (type == qeltETJunction && outputs.terminalIds)
        RETURN_IF_FAILED(views.assets->GetTerminalID(id, &terminalId));
      int32_t group = -1, assetType = -1;
      // One call returns both codes, so it is made if either list is wanted.
      if (outputs.assetGroupCodes || outputs.assetTypeCodes)
        RETURN_IF_FAILED(views.assets->GetAssetCodes(type, id, &group, &assetType));
      if (outputs.assetGroupCodes) groupCode = group;
      if (outputs.assetTypeCodes) typeCode = assetType;
    } else if (terminalsAndAssets) {
      // A query without the assets interface can still serve calls that ask for no terminals,
      // asset codes or network attributes; for this request it is an error.
      return E_NOINTERFACE;
    }

    double from = -1, to = -1;
    // Both position lists must be requested for either position to be read; otherwise both stay at
    // -1.
    if (type == qeltETEdge && outputs.positionsFrom && outputs.positionsTo) {
      for (auto [property, position] : {std::pair{kElementPropertyPositionFrom, &from},
                                        std::pair{kElementPropertyPositionTo, &to}}) {
        Variant value;
        RETURN_IF_FAILED(query->GetElementProperty(type, id, property, &value));
        // Null and empty values are sorted out before the conversion, so that neither can pass as
        // a number such as 0. An edge without a readable position fails the call.
        const auto read =
            value.vt == VT_NULL || value.vt == VT_EMPTY ? std::nullopt : ToDouble(value);
        if (!read) return E_UNEXPECTED;
        *position = *read;
      }
    }
    lists.sourceIds->Add(sourceId);
    lists.globalIds->Add(TextView(guidText));
    lists.objectIds->Add(objectId);
    lists.terminalIds->Add(terminalId);
    lists.assetGroupCodes->Add(groupCode);
    lists.assetTypeCodes->Add(typeCode);
    lists.positionsFrom->Add(from);
    lists.positionsTo->Add(to);

    if (geometry) {
      const Feature feature{sourceId, objectId};
      if (type == qeltETJunction) {
        lists.geometries->Add(Cached(shapes, feature));
      } else if (type == qeltETEdge) {
        // An edge with both positions at an end, such as 0 to 1 or 1 to 0, uses the feature's
        // shape as it is. One from 0.25 to 1 is cut. Positions that were not read are -1 and so
        // take the cutting path too.
        const bool whole = (from == 0 || from == 1) && (to == 0 || to == 1);
        if (whole) {
          lists.geometries->Add(Cached(shapes, feature));
        } else {
          Feature fromJunction, toJunction;
          RETURN_IF_FAILED(EndJunctionFeatures(query, views, id, fromJunction, toJunction));
          const IGeometryPtr edge(Cached(shapes, feature));
          const IGeometryPtr start(Cached(shapes, fromJunction));
          const IGeometryPtr end(Cached(shapes, toJunction));
          IGeometryPtr part;
          // If the edge or either junction has no shape, `part` stays null. The null is still
          // appended, so later geometries keep their index.
          if (edge && start && end) GetEdgePartBetweenJunctions(edge, start, end, &part);
          lists.geometries->Add(part);
        }
      }
    }

    if (names) {
      BString sourceName;
      RETURN_IF_FAILED(GetNetworkSourceNameFromID(base, sourceId, true, &sourceName));
      lists.sourceNames->Add(sourceName);
      if (terminalsAndAssets) {
        BString groupName, typeName, terminalName;
        RETURN_IF_FAILED(GetAssetGroupAndTypeNameFromID(views.utility, sourceId, groupCode,
                                                        typeCode, &groupName, &typeName));
        RETURN_IF_FAILED(GetTerminalNameFromID(views.utility, terminalId, &terminalName));
        lists.assetGroupNames->Add(groupName);
        lists.assetTypeNames->Add(typeName);
        // Edges have no terminal, so their terminal name list stays empty instead of being filled
        // with blank entries.
        if (type == qeltETJunction) lists.terminalNames->Add(terminalName);
      }
    }

    if (attributeCount > 0) {
      IVariantArrayPtr values;
      IStringArrayPtr attributeNames, descriptions;
      RETURN_IF_FAILED(CreateObject(kVariantArrayClass, &values));
      RETURN_IF_FAILED(CreateObject(kStringArrayClass, &attributeNames));
      RETURN_IF_FAILED(CreateObject(kStringArrayClass, &descriptions));
      // Repeated names in the request are dropped: "A", "B", "A" gives two values. The set is made
      // anew for each element, so each one gets the same names in the same order.
      std::unordered_set<String> seen;
      for (int32_t j = 0; j < attributeCount; ++j) {
        const BString name = traceresults::At(networkAttributeNames, j);
        if (!seen.insert(String(name.View())).second) continue;
        if (!views.assets) return E_NOINTERFACE;
        VARIANT_BOOL assigned = VARIANT_FALSE;
        RETURN_IF_FAILED(views.assets->IsNetworkAttributeAssigned(name, sourceId, &assigned));
        // An attribute not assigned to this source keeps the default Variant. It is appended
        // anyway, so that values, names and descriptions match by index.
        Variant value;
        if (assigned) RETURN_IF_FAILED(query->GetNetworkAttributeValue(type, id, name, &value));
        values->Add(value);
        attributeNames->Add(name);
        if (names) {
          HRESULT failure = S_OK;
          const BString description =
              AttributeDescription(views, name, value, sourceId, groupCode, domains, failure);
          RETURN_IF_FAILED(failure);
          descriptions->Add(description);
        }
      }
      if (outputs.attributeValues) lists.attributeValues->Add(values);
      if (names && outputs.attributeDescriptions) lists.attributeDescriptions->Add(descriptions);
      if (outputs.attributeNames) lists.attributeNames->Add(attributeNames);
    }

    if (fieldCount > 0 && outputs.fieldValues) {
      IVariantArrayPtr values;
      IStringArrayPtr fieldNames, descriptions;
      RETURN_IF_FAILED(CreateObject(kVariantArrayClass, &values));
      RETURN_IF_FAILED(CreateObject(kStringArrayClass, &fieldNames));
      RETURN_IF_FAILED(CreateObject(kStringArrayClass, &descriptions));
      // A feature with no collected fields still gets its empty arrays appended below; skipping it
      // would shift the field lists against the elements.
      const auto entry = fieldValues.find({sourceId, objectId});
      if (entry != fieldValues.end()) {
        for (const ResultTypeFieldInfo& field : entry->second) {
          values->Add(field.value);
          fieldNames->Add(field.name);
          if (!names) continue;
          BString description;
          // A null value has no domain description, but an empty one is appended in its place to
          // stay level with the values.
          if (field.value.vt != VT_NULL) {
            BString sourceName;
            RETURN_IF_FAILED(GetNetworkSourceNameFromID(base, sourceId, false, &sourceName));
            GetDomainDescription(field.value, views.workspace, sourceName, groupCode, field.name,
                                 domains, &description);
          }
          descriptions->Add(description);
        }
      }
      lists.fieldValues->Add(values);
      lists.fieldNames->Add(fieldNames);
      if (names) lists.fieldDescriptions->Add(descriptions);
    }
  }
  return HandOutAll(lists, outputs, terminalsAndAssets, names);
}

}  // namespace morvath::UtilityNetworkUtil
