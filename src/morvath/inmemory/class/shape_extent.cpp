/*
 * Keeps one running envelope, made by `Create`, which the other operations grow, empty, replace,
 * relabel or copy. Until it is made they return S_OK and change nothing, so a caller can treat a
 * table and a feature class alike.
 */
#include "morvath/inmemory/class/shape_extent.h"

#include "morvath/core/values/cloning.h"
#include "morvath/core/values/getters.h"
#include "morvath/model/class_ids/geometry.h"
#include "morvath/platform/com/automation.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/platform/com/out_params.h"

namespace morvath {

HRESULT ShapeExtent::Create(ISpatialReference* reference, bool zAware, bool mAware) {
  extent_ = CreateObject<IEnvelope>(kEnvelopeClass);
  if (!extent_) return E_OUTOFMEMORY;
  RETURN_IF_FAILED(extent_->SetEmpty());
  RETURN_IF_FAILED(extent_->putref_SpatialReference(reference));
  // Awareness is set through optional interfaces; an envelope without one of them is left as it
  // was made.
  if (const IZAwarePtr z(extent_); z) RETURN_IF_FAILED(z->put_ZAware(ToVariantBool(zAware)));
  if (const IMAwarePtr m(extent_); m) RETURN_IF_FAILED(m->put_MAware(ToVariantBool(mAware)));
  return S_OK;
}

HRESULT ShapeExtent::Expand(IGeometry* shape) {
  if (!shape || !extent_ || FlagOf(shape, &IGeometry::get_IsEmpty)) return S_OK;
  // The scratch envelope is made for the first shape that isn't empty and then reused, so that a
  // long run of writes doesn't create an object for each row.
  if (!shapeBounds_) shapeBounds_ = CreateObject<IEnvelope>(kEnvelopeClass);
  if (!shapeBounds_) return E_OUTOFMEMORY;
  RETURN_IF_FAILED(shape->QueryEnvelope(shapeBounds_));
  return extent_->Union(shapeBounds_);
}

HRESULT ShapeExtent::Expand(IEnvelope* envelope) {
  if (!envelope || !extent_ || FlagOf(envelope, &IGeometry::get_IsEmpty)) return S_OK;
  return extent_->Union(envelope);
}

HRESULT ShapeExtent::SetEmpty() { return extent_ ? extent_->SetEmpty() : S_OK; }

HRESULT ShapeExtent::Replace(IEnvelope* envelope) {
  if (!extent_) return S_OK;
  // `Union` can only grow an extent, so the old one has to go first: 0..10 replaced by 2..3 would
  // otherwise stay 0..10.
  RETURN_IF_FAILED(extent_->SetEmpty());
  return FlagOf(envelope, &IGeometry::get_IsEmpty) ? S_OK : extent_->Union(envelope);
}

HRESULT ShapeExtent::Relabel(ISpatialReference* reference) {
  return extent_ ? extent_->putref_SpatialReference(reference) : S_OK;
}

HRESULT ShapeExtent::Copy(IEnvelope** extent) const {
  RETURN_IF_FAILED(ClearOut(extent));
  if (!extent_) return S_OK;
  return CloneObject(extent_, extent);
}

}  // namespace morvath
