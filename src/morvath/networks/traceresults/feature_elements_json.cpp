/*
 * Writes trace elements as a JSON array, junctions first and then edges, from parallel columns
 * where index i describes one element. The columns come from the trace results or straight from
 * the caller, and both ways meet in one writer that checks their counts before indexing into them.
 * The options and the JSON factories are settled once and passed down to the helpers, which add
 * geometry, names, attributes and fields to an element. Optional data that is absent generally
 * means a missing key, while lists of unequal length are an error. The finished array is handed
 * out at the end, so a failure yields no partial result.
 */
#include "morvath/networks/traceresults/feature_elements_json.h"

#include "morvath/model/geometry/spatial_reference.h"
#include "morvath/networks/traceresults/json_keys.h"
#include "morvath/networks/traceresults/json_making.h"
#include "morvath/networks/traceresults/trace_geometry.h"

namespace morvath::UtilityNetworkUtil {
namespace {

using namespace traceresults;

// These three lists identify an element and are read without a further test by the element
// writers, so they must be present even when there are no elements.
bool HasBaseLists(const FeatureElementColumns& columns) {
  return columns.sourceIds && columns.globalIds && columns.objectIds;
}

/// Every optional list given with elements has the count of the global IDs, and so do the two
/// required ID lists.
bool CountsFit(const FeatureElementColumns& columns, bool isEdge, int32_t* count) {
  *count = Count(columns.globalIds.Get());
  // The global IDs set the expected count. With 3 global IDs and 2 object IDs the answer is false,
  // and the caller gives up with E_INVALIDARG before an element of this kind is written.
  const int32_t n = *count;
  if (Count(columns.sourceIds.Get()) != n || Count(columns.objectIds.Get()) != n) return false;
  const bool fits =
      FitsCount(columns.sourceNames.Get(), n) && FitsCount(columns.assetGroupCodes.Get(), n) &&
      FitsCount(columns.assetGroupNames.Get(), n) && FitsCount(columns.assetTypeCodes.Get(), n) &&
      FitsCount(columns.assetTypeNames.Get(), n) && FitsCount(columns.geometries.Get(), n) &&
      FitsCount(columns.attributeNames.Get(), n) && FitsCount(columns.attributeValues.Get(), n) &&
      FitsCount(columns.attributeDescriptions.Get(), n) && FitsCount(columns.fieldNames.Get(), n) &&
      FitsCount(columns.fieldValues.Get(), n) && FitsCount(columns.fieldDescriptions.Get(), n);
  if (!fits) return false;
  // Positions are checked for edges and terminals for junctions. The lists that belong to the
  // other kind are not looked at, since its writer does not read them here.
  if (isEdge) {
    return FitsCount(columns.positionsFrom.Get(), n) && FitsCount(columns.positionsTo.Get(), n);
  }
  return FitsCount(columns.terminalIds.Get(), n) && FitsCount(columns.terminalNames.Get(), n);
}

/// What one writer call settles once for all its elements.
struct ElementWriting {
  bool includeGeometry;
  bool includeNames;
  // The two `with` flags follow the names and fields requested, not the columns present, so
  // columns filled without a matching request are not written.
  bool withAttributes;
  bool withFields;
  ISpatialReference* outputReference;
  // Held by reference: the factories must be declared before this object and outlive it.
  const JsonFactories& factories;
};

HRESULT AddGeometry(const ElementWriting& writing, IGeometry* geometry, bool writeCurves,
                    IJSONObject* element) {
  IJSONConverterGeometryPtr converter;
  RETURN_IF_FAILED(writing.factories.MakeConverter(writeCurves, &converter));
  IJSONObjectPtr object;
  RETURN_IF_FAILED(writing.factories.MakeObject(&object));
  RETURN_IF_FAILED(GeometryObject(converter, geometry, true, object));
  element->AddJSONObject(c_geometry, object);
  return S_OK;
}

// Projects the geometry object in place. Without an output reference it stays in the one it
// already has.
HRESULT Project(const ElementWriting& writing, IGeometry* geometry) {
  return writing.outputReference ? geometry->Project(writing.outputReference) : S_OK;
}

HRESULT AddJunctionGeometry(const ElementWriting& writing, const FeatureElementColumns& columns,
                            int32_t index, IJSONObject* element) {
  const IGeometryPtr geometry = ObjectAt<IGeometry>(columns.geometries, index);
  if (!geometry) return S_OK;
  RETURN_IF_FAILED(Project(writing, geometry));
  qeltGeometryType type = qeltGeometryNull;
  RETURN_IF_FAILED(geometry->get_GeometryType(&type));
  // Curves are requested from the converter for polygons alone; edges, by contrast, are written
  // with curves whatever their type.
  return AddGeometry(writing, geometry, type == qeltGeometryPolygon, element);
}

/// An edge whose shape is a point is written as a line of no length there, when its positions
/// lie on the edge.
HRESULT AddEdgeGeometry(const ElementWriting& writing, const FeatureElementColumns& columns,
                        int32_t index, double from, double to, IJSONObject* element) {
  const IGeometryPtr geometry = ObjectAt<IGeometry>(columns.geometries, index);
  if (!geometry) return S_OK;
  RETURN_IF_FAILED(Project(writing, geometry));
  qeltGeometryType type = qeltGeometryNull;
  RETURN_IF_FAILED(geometry->get_GeometryType(&type));
  IGeometryPtr written = geometry;
  // A point shape with positions 0.2 and 0.6 becomes a line. Missing positions arrive as -1, fail
  // `from >= 0`, and the point is written as a point.
  if (type == qeltGeometryPoint && from >= 0 && to <= 1) {
    written = nullptr;
    RETURN_IF_FAILED(CreatePolylineFromPointGeometry(geometry, &written, writing.outputReference));
  }
  return AddGeometry(writing, written, true, element);
}

HRESULT AddAttributes(const ElementWriting& writing, const FeatureElementColumns& columns,
                      int32_t index, IJSONObject* element) {
  if (!writing.withAttributes || !columns.attributeValues) return S_OK;
  const IVariantArrayPtr values = ObjectAt<IVariantArray>(columns.attributeValues, index);
  const IStringArrayPtr names = ObjectAt<IStringArray>(columns.attributeNames, index);
  IStringArrayPtr descriptions;
  if (writing.includeNames) {
    descriptions = ObjectAt<IStringArray>(columns.attributeDescriptions, index);
  }
  // An element without its value or name list simply gets no attributes, but two lists of
  // different length cannot be paired and fail the call.
  if (!values || !names) return S_OK;
  const int32_t count = Count(values.Get());
  if (Count(names.Get()) != count) return E_INVALIDARG;
  // Descriptions may be fewer than the values: with 3 values and 2 descriptions, the third value
  // gets an empty description.
  const int32_t described = Count(descriptions.Get());

  IJSONArrayPtr valueArray, descriptionArray;
  RETURN_IF_FAILED(writing.factories.MakeArray(&valueArray));
  RETURN_IF_FAILED(writing.factories.MakeArray(&descriptionArray));
  for (int32_t j = 0; j < count; ++j) {
    const BString name = At(names, j);
    Variant value;
    RETURN_IF_FAILED(values->get_Element(j, &value));
    const BString description = j < described ? At(descriptions, j) : BString();
    IJSONObjectPtr valueObject, descriptionObject;
    RETURN_IF_FAILED(writing.factories.MakeObject(&valueObject));
    RETURN_IF_FAILED(writing.factories.MakeObject(&descriptionObject));
    // Null and empty differ here. A null value is written as JSON null under the attribute's name,
    // while an empty one, as left for an attribute not assigned to the source, is dropped below.
    if (value.vt == VT_NULL) {
      valueObject->AddNull(name);
      if (writing.includeNames) descriptionObject->AddNull(name);
    } else {
      valueObject->Add(name, value);
      if (writing.includeNames) descriptionObject->AddString(name, description);
    }
    if (value.vt != VT_EMPTY) {
      valueArray->AddJSONObject(valueObject);
      // Blank descriptions are left out, so this array can be shorter than the value array.
      // Readers must match the two by attribute name, not by index.
      if (writing.includeNames && !description.IsEmpty())
        descriptionArray->AddJSONObject(descriptionObject);
    }
  }
  // Without a single value neither key is written. With values and names wanted, the description
  // array is added even if it is empty.
  if (Count(valueArray.Get()) > 0) {
    element->AddJSONArray(c_networkAttributeValues, valueArray);
    if (writing.includeNames)
      element->AddJSONArray(c_networkAttributeDescriptions, descriptionArray);
  }
  return S_OK;
}

/// What `SerializeFieldsJSON` writes, with the factories of a whole writer.
HRESULT WriteFields(const JsonFactories& factories, int16_t includeDescriptions,
                    IStringArray* names, IVariantArray* values, IStringArray* descriptions,
                    IJSONArray** result) {
  // The description list is required only when descriptions are asked for; without that option it
  // may be null.
  if (!names || !values || (includeDescriptions && !descriptions)) return E_INVALIDARG;
  if (!result) return E_POINTER;
  const int32_t count = Count(values);
  if (Count(names) != count) return E_UNEXPECTED;
  if (includeDescriptions && Count(descriptions) != count) return E_INVALIDARG;
  IJSONArrayPtr made;
  RETURN_IF_FAILED(factories.MakeArray(&made));
  for (int32_t i = 0; i < count; ++i) {
    Variant value;
    RETURN_IF_FAILED(values->get_Element(i, &value));
    // Unlike network attributes, null fields are left out entirely. Values 5, null, 7 give two
    // objects, and if there are nothing but nulls the result is an empty array.
    if (value.vt == VT_NULL) continue;
    const BString name = At(names, i);
    const BString description = descriptions ? At(descriptions, i) : BString();
    IJSONObjectPtr field;
    RETURN_IF_FAILED(factories.MakeObject(&field));
    field->AddString(c_fieldName, name);
    field->Add(c_value, value);
    if (includeDescriptions && !description.IsEmpty()) field->AddString(c_description, description);
    made->AddJSONObject(field);
  }
  return made->QueryInterface(IJSONArray::kId, reinterpret_cast<void**>(result));
}

HRESULT AddFields(const ElementWriting& writing, const FeatureElementColumns& columns,
                  int32_t index, IJSONObject* element) {
  if (!writing.withFields || !columns.fieldValues) return S_OK;
  const IVariantArrayPtr values = ObjectAt<IVariantArray>(columns.fieldValues, index);
  const IStringArrayPtr names = ObjectAt<IStringArray>(columns.fieldNames, index);
  IStringArrayPtr descriptions;
  if (writing.includeNames) descriptions = ObjectAt<IStringArray>(columns.fieldDescriptions, index);
  // This covers both a missing name list and an element without fields, and it must come before
  // `WriteFields`, which refuses null lists. The key is then left out, whereas an element whose
  // fields are all null gets an empty array.
  if (Count(names.Get()) < 1) return S_OK;
  IJSONArrayPtr fields;
  RETURN_IF_FAILED(WriteFields(writing.factories, writing.includeNames ? 1 : 0, names, values,
                               descriptions, &fields));
  element->AddJSONArray(c_fieldValues, fields);
  return S_OK;
}

// A missing list leaves the key out. The result is S_OK in either case, which is why callers do
// not test it.
HRESULT AddName(IJSONObject* element, const char16_t* key, IStringArray* list, int32_t index) {
  if (list) element->AddString(key, At(list, index));
  return S_OK;
}

HRESULT WriteJunction(const ElementWriting& writing, const FeatureElementColumns& columns,
                      int32_t i, IJSONArray* result) {
  IJSONObjectPtr element;
  RETURN_IF_FAILED(writing.factories.MakeObject(&element));
  element->AddInteger(c_networkSourceId, At(columns.sourceIds, i));
  element->AddString(c_globalId, At(columns.globalIds, i));
  element->AddInteger(c_objectId, At(columns.objectIds, i));
  // From here on the presence of a list decides whether its key is written; the three IDs above
  // are unconditional.
  if (columns.terminalIds) element->AddInteger(c_terminalId, At(columns.terminalIds, i));
  if (columns.assetGroupCodes)
    element->AddInteger(c_assetGroupCode, At(columns.assetGroupCodes, i));
  if (columns.assetTypeCodes) element->AddInteger(c_assetTypeCode, At(columns.assetTypeCodes, i));
  if (writing.includeGeometry && columns.geometries)
    RETURN_IF_FAILED(AddJunctionGeometry(writing, columns, i, element));
  if (writing.includeNames) {
    AddName(element, c_networkSourceName, columns.sourceNames, i);
    AddName(element, c_assetGroupName, columns.assetGroupNames, i);
    AddName(element, c_assetTypeName, columns.assetTypeNames, i);
    AddName(element, c_terminalName, columns.terminalNames, i);
  }
  RETURN_IF_FAILED(AddAttributes(writing, columns, i, element));
  RETURN_IF_FAILED(AddFields(writing, columns, i, element));
  return result->AddJSONObject(element);
}

HRESULT WriteEdge(const ElementWriting& writing, const FeatureElementColumns& columns, int32_t i,
                  IJSONArray* result) {
  IJSONObjectPtr element;
  RETURN_IF_FAILED(writing.factories.MakeObject(&element));
  // Without a position list the value is -1.0, and it is still written under the position keys, so
  // -1 in the output means that the position is not known.
  const double from = At(columns.positionsFrom, i, -1.0);
  const double to = At(columns.positionsTo, i, -1.0);
  element->AddInteger(c_networkSourceId, At(columns.sourceIds, i));
  element->AddString(c_globalId, At(columns.globalIds, i));
  element->AddInteger(c_objectId, At(columns.objectIds, i));
  if (columns.assetGroupCodes)
    element->AddInteger(c_assetGroupCode, At(columns.assetGroupCodes, i));
  if (columns.assetTypeCodes) element->AddInteger(c_assetTypeCode, At(columns.assetTypeCodes, i));
  element->AddDouble(c_positionFrom, from);
  element->AddDouble(c_positionTo, to);
  if (writing.includeGeometry && columns.geometries)
    RETURN_IF_FAILED(AddEdgeGeometry(writing, columns, i, from, to, element));
  if (writing.includeNames) {
    AddName(element, c_networkSourceName, columns.sourceNames, i);
    AddName(element, c_assetGroupName, columns.assetGroupNames, i);
    AddName(element, c_assetTypeName, columns.assetTypeNames, i);
  }
  RETURN_IF_FAILED(AddAttributes(writing, columns, i, element));
  RETURN_IF_FAILED(AddFields(writing, columns, i, element));
  return result->AddJSONObject(element);
}

}  // namespace

HRESULT SerializeFeatureElementsJSON(ITraceResults2* results, int16_t includeGeometry,
                                     int16_t includeNames, IStringArray* networkAttributeNames,
                                     IArray* resultFields, ISpatialReference* outputReference,
                                     IJSONArray** result) {
  if (!results) return E_INVALIDARG;
  if (!result) return E_POINTER;
  FeatureElementColumns junctions, edges;
  RETURN_IF_FAILED(results->QueryFeatureElements(&junctions, &edges));
  return SerializeFeatureElementsJSONEx(includeGeometry, includeNames, networkAttributeNames,
                                        resultFields, junctions, edges, outputReference, result);
}

HRESULT SerializeFeatureElementsJSONEx(int16_t includeGeometry, int16_t includeNames,
                                       IStringArray* networkAttributeNames, IArray* resultFields,
                                       const FeatureElementColumns& junctions,
                                       const FeatureElementColumns& edges,
                                       ISpatialReference* outputReference, IJSONArray** result) {
  // Both kinds need their ID lists, so a trace without edges must pass empty lists, not null ones.
  if (!HasBaseLists(junctions) || !HasBaseLists(edges)) return E_INVALIDARG;
  if (!result) return E_POINTER;
  IJSONArrayPtr made;
  RETURN_IF_FAILED(NewArray(&made));
  // Obtained once and reused for each object, array and converter that the element writers make.
  JsonFactories factories;
  RETURN_IF_FAILED(factories.Obtain());
  const ElementWriting writing{
      includeGeometry != 0,    includeNames != 0, Count(networkAttributeNames) > 0,
      Count(resultFields) > 0, outputReference,   factories};

  int32_t count = 0;
  if (!CountsFit(junctions, false, &count)) return E_INVALIDARG;
  for (int32_t i = 0; i < count; ++i) RETURN_IF_FAILED(WriteJunction(writing, junctions, i, made));
  // `count` is reused and now holds the number of edges. A mismatch found here also discards the
  // junctions already written, because `made` has not been handed out yet.
  if (!CountsFit(edges, true, &count)) return E_INVALIDARG;
  for (int32_t i = 0; i < count; ++i) RETURN_IF_FAILED(WriteEdge(writing, edges, i, made));
  return made->QueryInterface(IJSONArray::kId, reinterpret_cast<void**>(result));
}

// For callers that need the fields of a single feature: it obtains its own factories, so a loop
// over many elements is better served by `WriteFields` with shared ones.
HRESULT SerializeFieldsJSON(int16_t includeDescriptions, IStringArray* names, IVariantArray* values,
                            IStringArray* descriptions, IJSONArray** result) {
  JsonFactories factories;
  RETURN_IF_FAILED(factories.Obtain());
  return WriteFields(factories, includeDescriptions, names, values, descriptions, result);
}

}  // namespace morvath::UtilityNetworkUtil
