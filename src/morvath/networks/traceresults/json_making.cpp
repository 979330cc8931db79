/*
 * Makes the JSON objects, arrays and geometry converters of the writers and reads their column
 * lists leniently. Objects come either by class id on each call, or from the factories that
 * JsonFactories holds, which suits writers that make many. Obtain must succeed before the Make
 * methods are used. Both ways of making a converter share GiveCurveOption, so curves are set up
 * alike.
 */
#include "morvath/networks/traceresults/json_making.h"

#include "morvath/model/class_ids/collections.h"
#include "morvath/model/class_ids/serialization.h"
#include "morvath/model/values/collections.h"

namespace morvath::UtilityNetworkUtil::traceresults {
namespace {

constexpr char16_t kWriteCurves[] = u"writeCurves";

// A null factory, as before Obtain has run, ends in E_FAIL instead of a call through null.
HRESULT Make(IClassFactory* factory, const GUID& iid, void** object) {
  return factory ? factory->CreateInstance(nullptr, iid, object) : E_FAIL;
}

HRESULT GiveCurveOption(IJSONConverterGeometry* converter, IPropertySet* options) {
  // The option goes into the set before the converter receives the set, so it is there even if the
  // converter reads it at once.
  RETURN_IF_FAILED(options->SetProperty(kWriteCurves, Variant(true)));
  const IJSONConverterOptionsPtr taker(converter);
  if (!taker) return E_NOINTERFACE;
  return taker->InitSerializer(nullptr, options);
}

}  // namespace

HRESULT NewObject(IJSONObject** object) { return CreateObject(kJSONObjectClass, object); }

HRESULT NewArray(IJSONArray** array) { return CreateObject(kJSONArrayClass, array); }

HRESULT NewConverter(bool writeCurves, IJSONConverterGeometry** converter) {
  IJSONConverterGeometryPtr made;
  RETURN_IF_FAILED(CreateObject(kJSONConverterGeometryClass, &made));
  // Without curves InitSerializer isn't called at all, and the converter keeps its defaults.
  if (writeCurves) {
    IPropertySetPtr options;
    RETURN_IF_FAILED(CreateObject(kPropertySetClass, &options));
    RETURN_IF_FAILED(GiveCurveOption(made, options));
  }
  *converter = made.Detach();
  return S_OK;
}

HRESULT JsonFactories::Obtain() {
  // The chain stops at the first failure, so a failed Obtain may leave some factories held and
  // others not.
  if (FAILED(CoGetClassObject(kJSONObjectClass, &objects_)) ||
      FAILED(CoGetClassObject(kJSONArrayClass, &arrays_)) ||
      FAILED(CoGetClassObject(kPropertySetClass, &propertySets_)) ||
      FAILED(CoGetClassObject(kJSONConverterGeometryClass, &converters_))) {
    return E_FAIL;
  }
  return S_OK;
}

HRESULT JsonFactories::MakeObject(IJSONObject** object) const {
  // Whatever code the factory fails with, the caller sees E_FAIL; NewObject passes on the code of
  // CreateObject.
  return SUCCEEDED(Make(objects_, IJSONObject::kId, reinterpret_cast<void**>(object))) ? S_OK
                                                                                       : E_FAIL;
}

HRESULT JsonFactories::MakeArray(IJSONArray** array) const {
  return SUCCEEDED(Make(arrays_, IJSONArray::kId, reinterpret_cast<void**>(array))) ? S_OK : E_FAIL;
}

HRESULT JsonFactories::MakeConverter(bool writeCurves, IJSONConverterGeometry** converter) const {
  IJSONConverterGeometryPtr made;
  if (FAILED(Make(converters_, IJSONConverterGeometry::kId, reinterpret_cast<void**>(&made))))
    return E_FAIL;
  if (writeCurves) {
    IPropertySetPtr options;
    if (FAILED(Make(propertySets_, IPropertySet::kId, reinterpret_cast<void**>(&options))))
      return E_FAIL;
    // Unlike the creation failures above, a failure here keeps its own code.
    RETURN_IF_FAILED(GiveCurveOption(made, options));
  }
  *converter = made.Detach();
  return S_OK;
}

HRESULT GeometryObject(IJSONConverterGeometry* converter, IGeometry* geometry,
                       bool skipSpatialReference, IJSONObject* target) {
  // The target stays as it was passed in, and the converter isn't touched.
  if (!geometry) return S_OK;
  return converter->QueryJSONGeometry(geometry, skipSpatialReference ? VARIANT_TRUE : VARIANT_FALSE,
                                      target);
}

int32_t At(ILongArray* list, int32_t index, int32_t fallback) {
  int32_t value = fallback;
  // The fallback is set again because a failing call may already have written to `value`. A stored
  // -1 and a missing element look the same under the default fallback.
  if (list && FAILED(list->get_Element(index, &value))) value = fallback;
  return value;
}

int64_t At(ILongLongArray* list, int32_t index, int64_t fallback) {
  int64_t value = fallback;
  if (list && FAILED(list->get_Element(index, &value))) value = fallback;
  return value;
}

double At(IDoubleArray* list, int32_t index, double fallback) {
  double value = fallback;
  if (list && FAILED(list->get_Element(index, &value))) value = fallback;
  return value;
}

BString At(IStringArray* list, int32_t index) {
  BString value;
  if (list && FAILED(list->get_Element(index, &value))) value = BString();
  return value;
}

}  // namespace morvath::UtilityNetworkUtil::traceresults
