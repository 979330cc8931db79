/*
 * Compares the datums under spatial references, and reads geographic transformations from JSON. A
 * transformation fits a pair of references when its own two ends match theirs by CompareDatums, in
 * either order. The parsing functions share the two Read helpers, which turn a failed read into a
 * null pointer. That is how a missing or unreadable transformation ends as success with a null
 * result.
 */
#include "morvath/core/geometry/geodesy.h"

#include "morvath/core/values/getters.h"
#include "morvath/model/class_ids/geometry.h"
#include "morvath/model/class_ids/serialization.h"
#include "morvath/model/geometry/spatial_reference.h"
#include "morvath/model/geometry/transformation.h"
#include "morvath/model/json/json_geometry_converter.h"
#include "morvath/model/json/json_object.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/platform/com/variant.h"

namespace morvath::KIVGeodesyUtil {
namespace {

// A geographic system is its own answer, and a projected one is asked for the system that it is
// built on. A reference that is neither leaves nothing to ask.
IGeographicCoordinateSystemPtr GeographicSystemOf(ISpatialReference* reference) {
  if (IGeographicCoordinateSystemPtr own{reference}) return own;
  return ObjectOf(IProjectedCoordinateSystemPtr(reference),
                  &IProjectedCoordinateSystem::get_GeographicCoordinateSystem);
}

IGeoTransformationPtr Read(IJSONConverterGeometry& converter, IJSONObject* object) {
  IGeoTransformationPtr transformation;
  const bool isRead = object && SUCCEEDED(converter.ToGeoTransformation(object, &transformation));
  return isRead ? transformation : nullptr;
}

// Wraps the id in a JSON object, so that 1234 becomes {"wkid": 1234}, and lets the converter read
// it like a described transformation. Both forms thus share one path.
IGeoTransformationPtr Read(IJSONConverterGeometry& converter, int32_t id) {
  const auto object = CreateObject<IJSONObject>(kJSONObjectClass);
  if (!object || FAILED(object->AddInteger(u"wkid", id))) return nullptr;
  return Read(converter, object.Get());
}

}  // namespace

bool CompareDatums(ISpatialReference* a, ISpatialReference* b, bool flagged) {
  const IGeographicCoordinateSystemPtr first = GeographicSystemOf(a);
  const IGeographicCoordinateSystemPtr second = GeographicSystemOf(b);
  // Identity is tested first because it also settles the case where neither reference has a
  // geographic system. If just the first lacks one, the missing compare interface gives false
  // below.
  if (IsSameObject(first, second)) return true;

  const ICoordinateSystemComparePtr compare(first);
  if (!compare) return false;
  VARIANT_BOOL same = VARIANT_FALSE;
  const HRESULT result = flagged ? compare->IsSameCoordinateSystemEx(second, VARIANT_TRUE, &same)
                                 : compare->IsSameCoordinateSystem(second, &same);
  return SUCCEEDED(result) && same;
}

bool ValidateGeotransform(ISpatialReference* from, ISpatialReference* to,
                          IGeoTransformation* transformation, qeltTransformDirection* direction) {
  ISpatialReferencePtr source, target;
  if (!transformation || FAILED(transformation->GetSpatialReferences(&source, &target))) {
    return false;
  }
  // Both ends must match: the transformation's source with the start, and its target with the end.
  const auto leads = [&](ISpatialReference* start, ISpatialReference* end) {
    return CompareDatums(source, start, false) && CompareDatums(target, end, false);
  };
  // Take a transformation from A to B. From A to B it matches at once and is forward; from B to A
  // the first test fails, the swapped one succeeds, and it is reverse. When both orders match,
  // forward wins. Without a match `direction` is not written.
  const bool isForward = leads(from, to);
  if (!isForward && !leads(to, from)) return false;
  Answer(direction, isForward ? qeltTransformForward : qeltTransformReverse);
  return true;
}

HRESULT ConvertWKIdToGeoTransformation(int32_t id, IJSONConverterGeometry* converter,
                                       IGeoTransformation** transformation) {
  if (!converter) return E_INVALIDARG;
  RETURN_IF_FAILED(ClearOut(transformation));
  return Answer(transformation, Read(*converter, id));
}

HRESULT ParseGeoTransformation(IJSONObject* object, IJSONConverterGeometry* converter,
                               TextView member, IGeoTransformation** transformation) {
  if (!object || !converter) return E_INVALIDARG;
  RETURN_IF_FAILED(ClearOut(transformation));
  // The id is tried first, then the object. The results are compared with S_OK itself, so a
  // different success code does not count as a value found.
  if (int32_t id = 0; object->TryGetInteger(member, &id) == S_OK) {
    return ConvertWKIdToGeoTransformation(id, converter, transformation);
  }
  IJSONObjectPtr description;
  if (object->TryGetObject(member, &description) != S_OK) return S_OK;
  return Answer(transformation, Read(*converter, description.Get()));
}

HRESULT ParseGeoTransformations(IJSONObject* object, IJSONConverterGeometry* converter,
                                TextView member, IArrayOfGeoTransformation** transformations) {
  if (!object || !converter) return E_INVALIDARG;
  RETURN_IF_FAILED(ClearOut(transformations));
  IArrayOfGeoTransformationPtr found;
  RETURN_IF_FAILED(CreateObject(kGeoTransformationArrayClass, &found));
  IJSONArrayPtr elements;
  if (object->TryGetArray(member, &elements) != S_OK) return S_OK;

  for (int32_t i = 0, count = ValueOf(elements, &IJSONArray::get_Count); i < count; ++i) {
    Variant element;
    // An element that can't be fetched or read is skipped, so one bad entry does not cost the
    // others. Those that remain keep their order in the array.
    if (FAILED(elements->get_Value(i, &element))) continue;
    const IGeoTransformationPtr transformation =
        element.vt == VT_I4 ? Read(*converter, element.lVal)
                            : Read(*converter, ObjectOf<IJSONObject>(element).Get());
    if (transformation) RETURN_IF_FAILED(found->Add(transformation));
  }
  // The array was created before the elements were known. If nothing was added it is dropped, and
  // the caller sees null instead of an empty array.
  const bool foundAny = ValueOf(found, &IArrayOfGeoTransformation::get_Count) > 0;
  return foundAny ? Answer(transformations, found) : S_OK;
}

}  // namespace morvath::KIVGeodesyUtil
