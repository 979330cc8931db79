#pragma once

// What the trace-result writers share: JSON objects and converters made by class id or by a
// factory obtained once per call, and the reading of column lists at an index.

#include <cstdint>

#include "morvath/model/geometry/geometry.h"
#include "morvath/model/json/json_geometry_converter.h"
#include "morvath/model/json/json_object.h"
#include "morvath/model/values/collections.h"
#include "morvath/model/values/property_set.h"
#include "morvath/model/values/value_arrays.h"
#include "morvath/platform/com/bstring.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/platform/com/variant.h"

namespace morvath::UtilityNetworkUtil::traceresults {

HRESULT NewObject(IJSONObject** object);
HRESULT NewArray(IJSONArray** array);
/// A converter that writes curves as curves when `writeCurves`.
HRESULT NewConverter(bool writeCurves, IJSONConverterGeometry** converter);

/// The factories of JSON objects and arrays, property sets and geometry converters, obtained once
/// for a whole writer. E_FAIL when one can't be obtained.
class JsonFactories {
 public:
  HRESULT Obtain();
  HRESULT MakeObject(IJSONObject** object) const;
  HRESULT MakeArray(IJSONArray** array) const;
  /// A converter whose options set "writeCurves" when `writeCurves`.
  HRESULT MakeConverter(bool writeCurves, IJSONConverterGeometry** converter) const;

 private:
  IClassFactoryPtr objects_;
  IClassFactoryPtr arrays_;
  IClassFactoryPtr propertySets_;
  IClassFactoryPtr converters_;
};

/// Writes the geometry into a new object; an absent geometry gives an empty object. A failing
/// conversion is returned.
HRESULT GeometryObject(IJSONConverterGeometry* converter, IGeometry* geometry,
                       bool skipSpatialReference, IJSONObject* target);

// Element i of a list, or the fallback when the list is null or yields nothing there.
int32_t At(ILongArray* list, int32_t index, int32_t fallback = -1);
int64_t At(ILongLongArray* list, int32_t index, int64_t fallback = -1);
double At(IDoubleArray* list, int32_t index, double fallback = -1);
BString At(IStringArray* list, int32_t index);
/// Element i of an array of objects, asked for `Interface`; null when there is none.
template <class Interface>
ComPtr<Interface> ObjectAt(IArray* list, int32_t index) {
  IUnknownPtr element;
  if (!list || FAILED(list->get_Element(index, &element))) return nullptr;
  return ComPtr<Interface>(element);
}

/// The count of a list, 0 for null.
template <class List>
int32_t Count(List* list) {
  int32_t count = 0;
  return list && SUCCEEDED(list->get_Count(&count)) ? count : 0;
}

/// Whether an optional list passes the count check: absent, empty, or of the count.
template <class List>
bool FitsCount(List* list, int32_t count) {
  const int32_t listed = Count(list);
  return !list || listed == 0 || listed == count;
}

}  // namespace morvath::UtilityNetworkUtil::traceresults
