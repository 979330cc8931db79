/*
 * Implements a row that carries a geometry: it hands out, replaces, projects and reverts the
 * shape, and moves, rotates or transforms whole sets of such rows. The shape is one value among
 * the row's fields, found by an index where -1 means no shape field, and setting it refreshes the
 * area and length fields. Set edits run through EditShapes, which groups features by table,
 * changes copies of their shapes, gives these to the features and then has the table write them. A
 * failure on the way puts the held values back. Messages from related objects end in the same set
 * edits, provided this row is a part in a composite relationship.
 */
#include "morvath/components/rows/feature.h"

#include <utility>
#include <vector>

#include "morvath/core/errors/chain_error.h"
#include "morvath/core/rows/waiting_rows.h"
#include "morvath/core/values/cloning.h"
#include "morvath/core/values/for_each.h"
#include "morvath/core/values/getters.h"
#include "morvath/core/values/lists.h"
#include "morvath/model/class_ids/geometry.h"
#include "morvath/model/class_ids/rows.h"
#include "morvath/model/classes/feature_class.h"
#include "morvath/model/editing/table_write.h"
#include "morvath/model/errors/fields.h"
#include "morvath/model/errors/general.h"
#include "morvath/model/geometry/curve.h"
#include "morvath/model/geometry/envelope.h"
#include "morvath/model/geometry/geometry_operators.h"
#include "morvath/model/geometry/transformation.h"
#include "morvath/model/relationships/relationship_class.h"
#include "morvath/platform/com/class_registry.h"

namespace morvath {
namespace {

const auto kRegistered = RegisterClass<FeatureRow>(kFeatureClass);

/// The features of an edit, each with its shape as it stood before the edit.
using HeldShapes = std::vector<std::pair<IFeatureShapeHoldPtr, HeldShape>>;

/// Gives each feature a changed copy of its shape, or none of them when one change fails. What each
/// feature held before goes into `held`, so that a refused write can give it back.
template <class Change>
HRESULT ReplaceShapes(ISet* features, Change& change, HeldShapes& held) {
  // Changes are made to copies and collected first, so a feature whose change fails, or whose
  // shape is no ITransform2D, ends the edit before any feature has been touched.
  std::vector<std::pair<IFeaturePtr, IGeometryPtr>> changed;
  RETURN_IF_FAILED(ForEachMember<IFeature>(features, [&](IFeature* feature) {
    IGeometryPtr shape;
    RETURN_IF_FAILED(feature->get_ShapeCopy(&shape));
    // A feature without a shape is passed over here but stays in the set, so the later write still
    // receives it.
    if (!shape) return S_OK;
    const ITransform2DPtr transform(shape);
    if (!transform) return E_NOINTERFACE;
    changed.emplace_back(feature, shape);
    return change(*transform);
  }));
  // All shapes are held before the first is replaced. If the third of five puts then fails, `held`
  // already covers the whole group and the caller can restore the first two.
  for (const auto& [feature, shape] : changed) {
    const IFeatureShapeHoldPtr holder(feature);
    if (!holder) continue;
    HeldShape before;
    RETURN_IF_FAILED(holder->HoldShape(&before));
    held.emplace_back(holder, std::move(before));
  }
  for (const auto& [feature, shape] : changed) RETURN_IF_FAILED(feature->putref_Shape(shape));
  return S_OK;
}

}  // namespace

HRESULT FeatureRow::GetCLSID(GUID* classId) { return Answer(classId, kFeatureClass); }

HRESULT FeatureRow::put_ShapeFieldIndex(int32_t index) {
  if (!Values().HasField(index)) return E_INVALIDARG;
  shapeIndex_ = index;
  return S_OK;
}

// The indexes are taken unchecked. OnValueSet returns early when both are -1.
HRESULT FeatureRow::SetMeasureFieldIndexes(int32_t areaIndex, int32_t lengthIndex) {
  areaIndex_ = areaIndex;
  lengthIndex_ = lengthIndex;
  return S_OK;
}

// Hands out the geometry object the row itself holds, not a copy, so a caller that alters it
// alters the row's value without passing through putref_Shape. A missing shape field or an empty
// value gives S_OK with a null shape, so callers must test the pointer as well as the result.
[[gnu::hot, gnu::aligned(64)]] HRESULT FeatureRow::get_Shape(IGeometry** shape) {
  RETURN_IF_FAILED(ClearOut(shape));
  if (shapeIndex_ == -1) return S_OK;
  const VARIANT* value = nullptr;
  RETURN_IF_FAILED(Values().Peek(shapeIndex_, &value));
  // As ObjectOf answers, asked in place and straight into the out pointer, which stays null when
  // the object is no geometry: every feature that is read is asked for its shape.
  if ((value->vt == VT_UNKNOWN || value->vt == VT_DISPATCH) && value->punkVal) {
    // The result is dropped on purpose: a failed query leaves null, which is the answer wanted. A
    // successful one adds the reference that the caller must release.
    value->punkVal->QueryInterface(IGeometry::kId, reinterpret_cast<void**>(shape));
  }
  return S_OK;
}

HRESULT FeatureRow::get_ShapeCopy(IGeometry** shape) {
  RETURN_IF_FAILED(ClearOut(shape));
  IGeometryPtr own;
  RETURN_IF_FAILED(get_Shape(&own));
  return CloneObject(own, shape);
}

HRESULT FeatureRow::putref_Shape(IGeometry* shape) {
  return shapeIndex_ == -1 ? kErrorShapeFieldNotFound : put_Value(shapeIndex_, Variant(shape));
}

HRESULT FeatureRow::putref_InternalShape(IGeometry* shape) {
  return shapeIndex_ == -1 ? kErrorShapeFieldNotFound
                           : put_InternalValue(shapeIndex_, Variant(shape));
}

// Area and length are held along with the shape because OnValueSet overwrites them when the shape
// is set; restoring the shape alone would leave measures of the refused one.
HRESULT FeatureRow::HoldShape(HeldShape* held) {
  if (!held) return E_POINTER;
  RETURN_IF_FAILED(Values().Hold(shapeIndex_, &held->shape));
  RETURN_IF_FAILED(Values().Hold(areaIndex_, &held->area));
  return Values().Hold(lengthIndex_, &held->length);
}

HRESULT FeatureRow::PutBackShape(const HeldShape& held) {
  // Goes straight to the stored values rather than through put_Value, so the measures return as
  // they were held instead of being computed anew.
  for (const HeldField* field : {&held.shape, &held.area, &held.length}) Values().PutBack(*field);
  return S_OK;
}

HRESULT FeatureRow::OnValueSet(int32_t index) {
  // With the shape at 2, area at 5 and length at -1, setting field 2 recomputes field 5, while
  // setting field 5 itself returns here and keeps the value given.
  if (index != shapeIndex_ || (areaIndex_ == -1 && lengthIndex_ == -1)) return S_OK;
  IGeometryPtr shape;
  RETURN_IF_FAILED(get_Shape(&shape));
  if (Values().IsFetched(areaIndex_)) {
    RETURN_IF_FAILED(Values().Set(areaIndex_, ValueOf(IAreaPtr(shape), &IArea::get_Area)));
  }
  if (Values().IsFetched(lengthIndex_)) {
    RETURN_IF_FAILED(Values().Set(lengthIndex_, ValueOf(ICurvePtr(shape), &ICurve::get_Length)));
  }
  return S_OK;
}

HRESULT FeatureRow::get_Extent(IEnvelope** extent) {
  RETURN_IF_FAILED(ClearOut(extent));
  IGeometryPtr shape;
  RETURN_IF_FAILED(get_Shape(&shape));
  // A row without a shape answers with a newly created envelope, not null.
  return shape ? shape->get_Envelope(extent) : CreateObject(kEnvelopeClass, extent);
}

HRESULT FeatureRow::get_FeatureType(qeltFeatureType* type) {
  return Answer(type,
                ValueOf(IFeatureClassPtr(Table()), &IFeatureClass::get_FeatureType, qeltFTSimple));
}

HRESULT FeatureRow::get_ShapeChanged(VARIANT_BOOL* changed) {
  return Answer(changed, shapeIndex_ != -1 && Values().IsChanged(shapeIndex_));
}

HRESULT FeatureRow::get_OriginalShape(IGeometry** shape) {
  RETURN_IF_FAILED(ClearOut(shape));
  if (shapeIndex_ == -1) return S_OK;
  const VARIANT* value = nullptr;
  RETURN_IF_FAILED(Values().PeekOriginal(shapeIndex_, &value));
  return Answer(shape, ObjectOf<IGeometry>(*value));
}

HRESULT FeatureRow::Project(ISpatialReference* spatialReference) {
  if (!spatialReference) return E_POINTER;
  // A copy, because the geometry may be one that the caller still uses.
  IGeometryPtr shape;
  RETURN_IF_FAILED(get_ShapeCopy(&shape));
  if (!shape) return S_OK;
  RETURN_IF_FAILED(shape->Project(spatialReference));
  // Reached only once the projection has succeeded, so a failure leaves the row with the shape it
  // had.
  Values().Restate(shapeIndex_, shape);
  return S_OK;
}

template <class Writer, class Change, class Write>
HRESULT FeatureRow::EditShapes(ISet* features, Change change, Write write) {
  RowsByTable groups;
  RETURN_IF_FAILED(GroupByTable(features, groups));
  // Each table's group is edited and written by itself. If the second of three is refused, its
  // features are put back, the first group stays written and the third is not started.
  for (const auto& [table, members] : groups) {
    const ComPtr<Writer> writer(table);
    const ITableWriteImplPtr state(table);
    if (!writer) return FdaCoreUtil::ChainError(kErrorNotSupported, IFeatureSetEdit::kId);
    // A class that refuses the write leaves its features as they were: a later store of one of
    // them must not write a shape that its caller never stored. One whose last store waits to be
    // written goes back to what that store left, a shape given to it since too, as after any
    // refused write of it.
    HeldShapes held;
    // Asked before any shape is copied or replaced. A table that doesn't offer ITableWriteImpl
    // goes without this check.
    HRESULT result = state ? state->CheckEditState() : S_OK;
    if (SUCCEEDED(result)) result = ReplaceShapes(members, change, held);
    if (SUCCEEDED(result)) result = write(*writer, members);
    if (FAILED(result)) {
      // `held` is still empty if the failure came before the shapes were held, and then nothing
      // needs putting back.
      for (const auto& [holder, before] : held) holder->PutBackShape(before);
      morvath::KeepWhatWaits(members.Get());
      return result;
    }
  }
  return S_OK;
}

HRESULT FeatureRow::MoveSet(ISet* features, ILine* moveVector) {
  if (!moveVector) return E_POINTER;
  // The first function moves each copy in memory, the second passes the same vector to the table,
  // whose features already carry their moved shapes by then. Both capture by reference, which
  // holds because EditShapes calls them before it returns.
  return EditShapes<ITableWrite2>(
      features, [&](ITransform2D& shape) { return shape.MoveVector(moveVector); },
      [&](ITableWrite2& table, ISet* moved) { return table.WriteMovedRows(moved, moveVector); });
}

HRESULT FeatureRow::RotateSet(ISet* features, IPoint* origin, double angle) {
  if (!origin) return E_POINTER;
  return EditShapes<ITableWrite2>(
      features, [&](ITransform2D& shape) { return shape.Rotate(origin, angle); },
      [&](ITableWrite2& table, ISet* rotated) {
        return table.WriteRotatedRows(rotated, origin, angle);
      });
}

HRESULT FeatureRow::TransformSet(ISet* features, ITransformation* transformation) {
  if (!transformation) return E_POINTER;
  // Needs ITableWriteExImpl where moving and rotating need ITableWrite2, so a table may accept
  // those and still answer kErrorNotSupported here.
  return EditShapes<ITableWriteExImpl>(
      features,
      [&](ITransform2D& shape) { return shape.Transform(qeltTransformForward, transformation); },
      [&](ITableWriteExImpl& table, ISet* changed) {
        return table.WriteTransformedRows(changed, transformation);
      });
}

// Only the destination side of a composite relationship follows its related object. For a row of
// the origin class, or in a relationship that isn't composite, the handlers below return S_OK and
// change nothing.
bool FeatureRow::IsPartIn(IRelationshipClass* relationshipClass) const {
  return FlagOf(relationshipClass, &IRelationshipClass::get_IsComposite) &&
         IsSameObject(ObjectOf(relationshipClass, &IRelationshipClass::get_DestinationClass),
                      Table());
}

// Wraps the row in a set of one, so that a single row takes the same path of holding, writing and
// putting back as many do.
ISetPtr FeatureRow::SetOfSelf() { return MakeSet(std::vector{Self()}); }

HRESULT FeatureRow::OnRelatedMoved(IRelationshipClass* relationshipClass, IObject*,
                                   ILine* moveVector) {
  return IsPartIn(relationshipClass) ? MoveSet(SetOfSelf(), moveVector) : S_OK;
}

HRESULT FeatureRow::OnRelatedSetMoved(IRelationshipClass* relationshipClass, ISet* related, ISet*,
                                      ILine* moveVector) {
  // One row answers for the whole set: the test looks at this row's table, and then all of
  // `related` is moved, not just this row.
  return IsPartIn(relationshipClass) ? MoveSet(related, moveVector) : S_OK;
}

HRESULT FeatureRow::OnRelatedRotated(IRelationshipClass* relationshipClass, IObject*,
                                     IPoint* origin, double angle) {
  return IsPartIn(relationshipClass) ? RotateSet(SetOfSelf(), origin, angle) : S_OK;
}

HRESULT FeatureRow::OnRelatedSetRotated(IRelationshipClass* relationshipClass, ISet* related, ISet*,
                                        IPoint* origin, double angle) {
  return IsPartIn(relationshipClass) ? RotateSet(related, origin, angle) : S_OK;
}

HRESULT FeatureRow::OnRelatedTransformed(IRelationshipClass* relationshipClass, IObject*,
                                         ITransformation* transformation) {
  return IsPartIn(relationshipClass) ? TransformSet(SetOfSelf(), transformation) : S_OK;
}

HRESULT FeatureRow::OnRelatedSetTransformed(IRelationshipClass* relationshipClass, ISet* related,
                                            ISet*, ITransformation* transformation) {
  return IsPartIn(relationshipClass) ? TransformSet(related, transformation) : S_OK;
}

}  // namespace morvath
