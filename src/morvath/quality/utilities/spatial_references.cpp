/*
 * Carries spatial references between the object model and the geometry kernel, with well-known
 * text as the form that both read. A text is exported from or imported into an object-model
 * reference; the way into the kernel exports it again and parses it there. ConvertSpatialReference
 * only chooses a tolerance and leaves the work to MakeKernelSpatialReference, which turns kernel
 * exceptions into error codes.
 */
#include "morvath/quality/utilities/spatial_references.h"

#include "morvath/model/class_ids/geometry.h"
#include "morvath/model/geometry/precision.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/platform/framework/text/case_folding.h"
#include "morvath/platform/framework/text/string.h"

namespace morvath::VettorUtilities {

HRESULT GetWKTFromSpatialReference(ISpatialReference* reference, BSTR* text) {
  if (!reference) return E_INVALIDARG;
  if (!text) return E_POINTER;
  *text = nullptr;
  const IWellKnownTextPtr known(reference);
  if (!known) return E_INVALIDARG;
  BString exported;
  int32_t written = 0;
  // An export that succeeds but writes nothing counts as a failure, so S_OK comes with a text.
  // Detach then passes the string's ownership to the caller.
  if (FAILED(known->ExportToText(&exported, &written)) || exported.empty()) {
    return kErrorNoSpatialReference;
  }
  *text = exported.Detach();
  return S_OK;
}

HRESULT CreateSpatialReferenceFromWKT(TextView text, ISpatialReference** reference) {
  if (text.empty()) return E_INVALIDARG;
  if (!reference) return E_POINTER;
  *reference = nullptr;
  // A text shorter than six letters is compared as it stands and matches neither keyword. With
  // projcs["A", ...] the view is projcs, which picks the projected class.
  const TextView start = text.substr(0, 6);
  const GUID* kind = EqualsNoCase(start, u"GEOGCS")   ? &kGeographicCoordinateSystemClass
                     : EqualsNoCase(start, u"PROJCS") ? &kProjectedCoordinateSystemClass
                                                      : nullptr;
  if (!kind) return kErrorNoSpatialReference;
  // The new object stays in the smart pointer until the end, so each early return releases it and
  // leaves the caller's pointer null.
  ISpatialReferencePtr made;
  if (FAILED(CreateObject(*kind, &made)) || !made) return kErrorNoSpatialReference;
  const IWellKnownTextPtr known(made);
  if (!known) return E_POINTER;
  // A text that the reference refuses leaves it undefined; that is a failure, not a reference.
  int32_t read = 0;
  if (FAILED(known->ImportFromText(text, &read))) return kErrorNoSpatialReference;
  const ISpatialReferenceResolutionPtr resolution(made);
  if (!resolution) return kErrorNoSpatialReference;
  resolution->SetDefaultXYResolution();
  resolution->SetDefaultZResolution();
  resolution->SetDefaultMResolution();
  const ISpatialReferenceToleranceInfoPtr tolerance(made);
  if (!tolerance) return kErrorNoSpatialReference;
  tolerance->SetDefaultXYTolerance();
  tolerance->SetDefaultZTolerance();
  *reference = made.Detach();
  return S_OK;
}

HRESULT MakeKernelSpatialReference(ISpatialReference* reference, double xyTolerance,
                                   Frondel::Smart_ptr<Frondel::Spatial_reference>& converted) {
  const IWellKnownTextPtr known(reference);
  if (!known) return E_INVALIDARG;
  BString text;
  int32_t written = 0;
  if (FAILED(known->ExportToText(&text, &written))) return kErrorNoSpatialReference;
  try {
    auto made = Frondel::Spatial_reference::create(ToUtf8(text.View()));
    // Zero, a negative number and NaN all fail this test and keep the kernel's default.
    if (xyTolerance > 0) {
      Frondel::Spatial_reference_precision_descriptor precision;
      made->query_precision_descriptor(precision);
      precision.set_tolerance(Frondel::Semantics::position, xyTolerance);
      made = Frondel::Spatial_reference::create_with_new_precision(*made, precision);
    }
    converted = std::move(made);
    return S_OK;
  } catch (const std::exception&) {
    return kErrorNoSpatialReference;
  }
}

HRESULT ConvertSpatialReference(double tolerance, ISpatialReference* reference,
                                Frondel::Smart_ptr<Frondel::Spatial_reference>& converted) {
  const ISpatialReferenceToleranceInfoPtr tolerances(reference);
  if (!IWellKnownTextPtr(reference) || !tolerances) return E_INVALIDARG;
  // The argument only says whether the reference's own tolerance is kept.
  double xyTolerance = 0.0;
  tolerances->get_XYTolerance(&xyTolerance);
  // With an argument of 5 and a reference whose own tolerance is 0.001, the kernel gets 0.001; an
  // own tolerance of 0 gives the kernel's default.
  return MakeKernelSpatialReference(reference, tolerance > 0 ? xyTolerance : 0.0, converted);
}

}  // namespace morvath::VettorUtilities
