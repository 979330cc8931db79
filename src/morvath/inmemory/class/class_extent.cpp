// The shape answers of an in-memory feature class: its fields of shape and measures, its extent
// while it is being updated and found anew, its spatial reference relabelled and its precision,
// and a change of its feature type.

#include "morvath/core/cursors/for_each_row.h"
#include "morvath/core/fields/field_access.h"
#include "morvath/core/geometry/reference_precision.h"
#include "morvath/core/values/getters.h"
#include "morvath/core/values/uids.h"
#include "morvath/inmemory/class/in_memory_class.h"
#include "morvath/model/class_ids/geometry.h"
#include "morvath/model/geometry/envelope.h"
#include "morvath/model/geometry/geometry.h"
#include "morvath/model/geometry/geometry_environment.h"
#include "morvath/model/geometry/precision.h"
#include "morvath/model/geometry/spatial_reference.h"
#include "morvath/model/schema/geometry_def.h"
#include "morvath/model/values/clone.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/platform/com/variant.h"

namespace morvath {
namespace {

/// S_FALSE for a field that the class does not have.
HRESULT IndexAnswer(int32_t* out, int32_t index) {
  RETURN_IF_FAILED(Answer(out, index));
  // The index is handed out even when it is -1, so a class without an area field answers -1
  // together with S_FALSE. Callers that test only for failure must still check the index.
  return index == -1 ? S_FALSE : S_OK;
}

}  // namespace

HRESULT InMemoryClassBase::get_ShapeFieldIndex(int32_t* index) {
  return Answer(index, fields_.Indexes().shape);
}
HRESULT InMemoryClassBase::get_AreaFieldIndex(int32_t* index) {
  return IndexAnswer(index, fields_.Indexes().area);
}
HRESULT InMemoryClassBase::get_LengthFieldIndex(int32_t* index) {
  return IndexAnswer(index, fields_.Indexes().length);
}
HRESULT InMemoryClassBase::get_HasZs(VARIANT_BOOL* hasZs) { return Answer(hasZs, shape_.ZAware()); }
HRESULT InMemoryClassBase::get_HasMs(VARIANT_BOOL* hasMs) { return Answer(hasMs, shape_.MAware()); }

HRESULT InMemoryClassBase::get_AreaField(IField** field) {
  RETURN_IF_FAILED(ClearOut(field));
  return fields_.Indexes().area == -1 ? S_FALSE
                                      : fields_.List()->get_Field(fields_.Indexes().area, field);
}
HRESULT InMemoryClassBase::get_LengthField(IField** field) {
  RETURN_IF_FAILED(ClearOut(field));
  return fields_.Indexes().length == -1
             ? S_FALSE
             : fields_.List()->get_Field(fields_.Indexes().length, field);
}

HRESULT InMemoryClassBase::ExpandExtent(IEnvelope* envelope) { return extent_.Expand(envelope); }

// A null id is refused before anything changes. FreeExtension also forgets the extension's class
// id and properties, so get_EXTCLSID answers null afterwards until a new one is put.
HRESULT InMemoryClassBase::ChangeFeatureType(IUID* instanceClassId, qeltFeatureType type) {
  if (!instanceClassId) return E_POINTER;
  // The behaviour of the class changes with it: the extension goes.
  FreeExtension();
  identity_.rowClassId = GuidOf(instanceClassId);
  identity_.featureType = type;
  return S_OK;
}

// The reference is held in several places that have to agree: the shape information, the packing
// of coordinates, the geometry definition of the shape field and the extent. A new holder of the
// reference needs its step here too.
HRESULT InMemoryClassBase::AlterSpatialReferenceVars(ISpatialReference* reference) {
  RETURN_IF_FAILED(shape_.Relabel(reference));
  packing_.SetSpatialReference(reference);
  if (HasShape()) {
    IGeometryDefPtr definition;
    RETURN_IF_FAILED(
        FieldAt(fields_.List(), fields_.Indexes().shape)->get_GeometryDef(&definition));
    if (const IGeometryDefEditPtr edit(definition); edit) {
      RETURN_IF_FAILED(edit->putref_SpatialReference(reference));
    }
  }
  // The stored coordinates keep their values under the new reference, and so does the extent
  // that holds them: it is relabelled, not projected.
  RETURN_IF_FAILED(extent_.Relabel(reference));
  return S_OK;
}

HRESULT InMemoryClassBase::ChangeSpatialReference(ISpatialReference* spatialReference) {
  return spatialReference ? E_NOTIMPL : E_POINTER;
}
HRESULT InMemoryClassBase::ChangePrecision(ISpatialReference* spatialReference, VARIANT_BOOL) {
  return spatialReference ? E_NOTIMPL : E_POINTER;
}
HRESULT InMemoryClassBase::GetProjectionHintInfo(ISpatialReference* source,
                                                 ISpatialReference* target,
                                                 qeltTransformDirection* direction,
                                                 ITransformation** transformation, int32_t* hint) {
  RETURN_IF_FAILED(ClearOut(direction, transformation, hint));
  return source && target ? E_NOTIMPL : E_POINTER;
}
HRESULT InMemoryClassBase::GetFeature(const GUID&, IFeature** feature) {
  return NotImplemented(feature);
}

// ---- IGeoDatasetSchemaEdit

HRESULT InMemoryClassBase::get_CanAlterSpatialReference(VARIANT_BOOL* canAlter) {
  return Answer(canAlter, true);
}

// Takes over the new reference's precision and then leaves the replacement itself to
// AlterSpatialReferenceVars. A reference equal to the current one changes nothing; if the
// comparison fails, the two are taken to differ.
HRESULT InMemoryClassBase::AlterSpatialReference(ISpatialReference* reference) {
  if (!reference) return E_POINTER;
  if (const IClonePtr current(shape_.Reference()); current) {
    VARIANT_BOOL equal = VARIANT_FALSE;
    if (SUCCEEDED(current->IsEqual(IClonePtr(reference), &equal)) && equal) return S_OK;
  }
  // The stored coordinates keep their grid: the current reference takes the new one's precision
  // before it is replaced.
  if (shape_.Reference()) {
    // A query that fails counts as no precision, so that part of the current reference is left
    // alone.
    const auto has = [&](auto precision) {
      VARIANT_BOOL holds = VARIANT_FALSE;
      return SUCCEEDED((reference->*precision)(&holds)) && holds;
    };
    double falseX = 0, falseY = 0, falseM = 0, falseZ = 0, units = 0;
    // Each of the three parts is copied only if the new reference has it. With an XY origin of
    // -400, -400 and 1000 units but no M or Z precision, the current reference takes those three
    // numbers and keeps its own M and Z settings. The variable for the units is shared, but each
    // block reads it afresh before using it.
    if (has(&ISpatialReference::HasXYPrecision)) {
      RETURN_IF_FAILED(reference->GetFalseOriginAndUnits(&falseX, &falseY, &units));
      RETURN_IF_FAILED(shape_.Reference()->SetFalseOriginAndUnits(falseX, falseY, units));
    }
    if (has(&ISpatialReference::HasMPrecision)) {
      RETURN_IF_FAILED(reference->GetMFalseOriginAndUnits(&falseM, &units));
      RETURN_IF_FAILED(shape_.Reference()->SetMFalseOriginAndUnits(falseM, units));
    }
    if (has(&ISpatialReference::HasZPrecision)) {
      RETURN_IF_FAILED(reference->GetZFalseOriginAndUnits(&falseZ, &units));
      RETURN_IF_FAILED(shape_.Reference()->SetZFalseOriginAndUnits(falseZ, units));
    }
  }
  // Has to come last: the steps above write to the reference that this call replaces.
  RETURN_IF_FAILED(AlterSpatialReferenceVars(reference));
  return S_OK;
}

// ---- ITableUpdate: rows are written as they come, so updating only defers the extent.

HRESULT InMemoryClassBase::StartUpdating() {
  // Updating and editing exclude each other: this refuses during an edit session, and StartEditing
  // refuses while updating_ is set.
  if (IsEditing()) return E_FAIL;
  updating_ = true;
  return S_OK;
}

HRESULT InMemoryClassBase::IsBeingUpdated(VARIANT_BOOL* updating) {
  return Answer(updating, updating_);
}

HRESULT InMemoryClassBase::StopUpdating() {
  // A store without a swap file has nothing to flush.
  if (SwapFile* swap = store_.Swap()) swap->Flush();
  UpdateExtent();  // the extent only grew while updating; what it answers changes nothing
  updating_ = false;
  return S_OK;
}

// ---- IFeatureClassManage, RecordStoreHost

HRESULT InMemoryClassBase::ExpandExtent(IGeometry* shape) { return extent_.Expand(shape); }

// Works out the extent from the rows, which is the way it can shrink after deletions or discarded
// edits. The result is gathered in an envelope of its own and replaces the old extent only at the
// end, so a failure while reading leaves the old one in place. A class without an extent has
// nothing to do.
HRESULT InMemoryClassBase::UpdateExtent() {
  if (!extent_.Exists()) return S_OK;
  IEnvelopePtr grown = CreateObject<IEnvelope>(kEnvelopeClass);
  if (!grown) return E_OUTOFMEMORY;
  RETURN_IF_FAILED(grown->SetEmpty());
  // The envelope gets the class's reference before the first union, so the bounds are gathered in
  // the coordinates of the class.
  RETURN_IF_FAILED(grown->putref_SpatialReference(shape_.Reference()));
  ICursorPtr cursor;
  RETURN_IF_FAILED(SearchBasic(nullptr, VARIANT_TRUE, &cursor));
  RETURN_IF_FAILED(ForEachRow(cursor, [&](IRow* row) -> HRESULT {
    Variant shape;
    RETURN_IF_FAILED(row->get_Value(fields_.Indexes().shape, &shape));
    const IGeometryPtr geometry = shape.vt == VT_UNKNOWN ? IGeometryPtr(shape.punkVal) : nullptr;
    // Rows with no shape or an empty one add nothing and don't stop the scan. If no row has a
    // shape, the extent becomes empty.
    if (!geometry || FlagOf(geometry, &IGeometry::get_IsEmpty)) return S_OK;
    IEnvelopePtr bounds;
    RETURN_IF_FAILED(geometry->get_Envelope(&bounds));
    // For example, bounds from 0, 0 to 2, 2 joined with bounds from 5, 1 to 6, 3 give 0, 0 to 6,
    // 3.
    return grown->Union(bounds);
  }));
  return extent_.Replace(grown);
}

// ---- the precision of spatial references

bool InMemoryClassBase::IsLowPrecisionSR(ISpatialReference* reference) {
  // In doubt the answer is low: a reference without precision control, or one whose query fails,
  // counts as low precision. MakeHighPrecisionSR relies on this and converts such a reference
  // instead of handing it back.
  const IPrecisionControlPtr control(reference);
  VARIANT_BOOL high = VARIANT_FALSE;
  return !control || FAILED(control->get_IsHighPrecision(&high)) || high == VARIANT_FALSE;
}

HRESULT InMemoryClassBase::MakeLowPrecisionSR(ISpatialReference* reference,
                                              ISpatialReference** low) {
  if (!reference || !low) return E_INVALIDARG;
  RETURN_IF_FAILED(ClearOut(low));
  double xMin = 0, xMax = 0, yMin = 0, yMax = 0;
  // GetDomain gives both x values before the y values, while PutCoords below takes the lower
  // corner and then the upper one. A domain of x 0 to 100 and y 10 to 50 is therefore passed on as
  // 0, 10, 100, 50.
  RETURN_IF_FAILED(reference->GetDomain(&xMin, &xMax, &yMin, &yMax));
  const IEnvelopePtr domain = CreateObject<IEnvelope>(kEnvelopeClass);
  if (!domain) return E_OUTOFMEMORY;
  RETURN_IF_FAILED(domain->putref_SpatialReference(reference));
  RETURN_IF_FAILED(domain->PutCoords(xMin, yMin, xMax, yMax));
  return KivCoreUtil::ConstructLowPrecisionSpatialReference(reference, domain, low);
}

// S_FALSE means that the reference already had high precision and `high` is that same object, not
// a new one; changing it would change the caller's own reference.
HRESULT InMemoryClassBase::MakeHighPrecisionSR(ISpatialReference* reference,
                                               ISpatialReference** high) {
  if (!reference || !high) return E_INVALIDARG;
  RETURN_IF_FAILED(ClearOut(high));
  if (!IsLowPrecisionSR(reference)) {
    RETURN_IF_FAILED(Answer(high, reference));
    return S_FALSE;
  }
  ISpatialReferenceFactoryPtr factory;
  RETURN_IF_FAILED(CreateObject(kSpatialReferenceEnvironmentClass, &factory));
  // -1 halves each grid until it reaches the default resolution.
  return factory->ConstructHighPrecisionSpatialReference(reference, -1, -1, -1, high);
}

}  // namespace morvath
