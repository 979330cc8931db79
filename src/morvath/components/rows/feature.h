/*
 * Puts shape handling on top of the plain row code: values, ids and storing are forwarded to
 * PlainRow, so that the row and feature interfaces share one set of values. Shapes are read,
 * replaced, held and projected through the members declared after those. Edits of whole sets go by
 * MoveSet, RotateSet and TransformSet, while the OnRelated methods receive the same three kinds of
 * change from a relationship class. OnValueSet ties the two halves together, since PlainRow calls
 * it after a value is set.
 */
#pragma once

#include "morvath/components/rows/row.h"
#include "morvath/model/geometry/geometry.h"
#include "morvath/model/rows/feature.h"
#include "morvath/model/rows/shape_hold.h"

namespace morvath {

struct ITableWrite2;
struct ITransform2D;

/// A row of a feature class. As a part in a composite relationship it follows its whole when that
/// is moved, rotated or transformed.
class FeatureRow : public Implements<ObjectRow, IFeature, IFeatureBuffer, IFeatureBufferInit,
                                     IFeatureMeasureFields, IFeatureBufferInternal, IFeatureChanges,
                                     IFeatureProject, IFeatureSetEdit, IFeatureSetTransform,
                                     IRelatedObjectTransformSink, IFeatureShapeHold> {
 public:
  HRESULT GetCLSID(GUID* classId) override;

  // IFeature and IFeatureBuffer repeat the operations of a row.
  HRESULT get_Value(int32_t index, VARIANT* value) override {
    // The call is qualified because a bare `get_Value` would name this override and recurse
    // without end. The same holds for the forwards below.
    return PlainRow::get_Value(index, value);
  }
  HRESULT put_Value(int32_t index, const VARIANT& value) override {
    // A value that is set with success reaches OnValueSet by way of PlainRow::AfterSet, so the
    // area and length upkeep also runs for values put through the feature interfaces.
    return PlainRow::put_Value(index, value);
  }
  HRESULT get_Fields(IFields** fields) override { return PlainRow::get_Fields(fields); }
  HRESULT get_HasOID(VARIANT_BOOL* hasOid) override { return PlainRow::get_HasOID(hasOid); }
  // A row with no fetched id answers -1 and not an error, so callers have to look at the value.
  HRESULT get_OID(int64_t* oid) override { return PlainRow::get_OID(oid); }
  HRESULT get_Table(ITable** table) override { return PlainRow::get_Table(table); }
  HRESULT get_Class(IObjectClass** objectClass) override {
    return PlainRow::get_Class(objectClass);
  }
  HRESULT Store() override { return PlainRow::Store(); }
  HRESULT Delete() override { return PlainRow::Delete(); }

  HRESULT get_Shape(IGeometry** shape) override;
  HRESULT get_ShapeCopy(IGeometry** shape) override;
  HRESULT putref_Shape(IGeometry* shape) override;
  HRESULT putref_InternalShape(IGeometry* shape) override;
  HRESULT HoldShape(HeldShape* held) override;
  HRESULT PutBackShape(const HeldShape& held) override;
  HRESULT get_Extent(IEnvelope** extent) override;
  HRESULT get_FeatureType(qeltFeatureType* type) override;
  HRESULT get_ShapeChanged(VARIANT_BOOL* changed) override;
  HRESULT get_OriginalShape(IGeometry** shape) override;
  HRESULT Project(ISpatialReference* spatialReference) override;
  HRESULT put_ShapeFieldIndex(int32_t index) override;
  HRESULT SetMeasureFieldIndexes(int32_t areaIndex, int32_t lengthIndex) override;

  HRESULT MoveSet(ISet* features, ILine* moveVector) override;
  HRESULT RotateSet(ISet* features, IPoint* origin, double angle) override;
  HRESULT TransformSet(ISet* features, ITransformation* transformation) override;

  HRESULT OnRelatedMoved(IRelationshipClass* relationshipClass, IObject* moved,
                         ILine* moveVector) override;
  HRESULT OnRelatedSetMoved(IRelationshipClass* relationshipClass, ISet* related, ISet* moved,
                            ILine* moveVector) override;
  HRESULT OnRelatedRotated(IRelationshipClass* relationshipClass, IObject* rotated, IPoint* origin,
                           double angle) override;
  HRESULT OnRelatedSetRotated(IRelationshipClass* relationshipClass, ISet* related, ISet* rotated,
                              IPoint* origin, double angle) override;
  HRESULT OnRelatedTransformed(IRelationshipClass* relationshipClass, IObject* transformed,
                               ITransformation* transformation) override;
  HRESULT OnRelatedSetTransformed(IRelationshipClass* relationshipClass, ISet* related,
                                  ISet* transformed, ITransformation* transformation) override;

 protected:
  /// Keeps the area and length fields in step with the shape.
  HRESULT OnValueSet(int32_t index) override;

 private:
  // `Writer` appears in no parameter and so cannot be deduced: a caller names it, and the other
  // two follow from the arguments. Being static, it works on the rows in `features` and not on
  // this one.
  template <class Writer, class Change, class Write>
  static HRESULT EditShapes(ISet* features, Change change, Write write);

  bool IsPartIn(IRelationshipClass* relationshipClass) const;
  ISetPtr SetOfSelf();

  // All three start at -1, which is no field's index, whereas 0 would name the first field.
  // PlainRow::Init takes the object-id index only, so these arrive by put_ShapeFieldIndex and
  // SetMeasureFieldIndexes.
  int32_t shapeIndex_ = -1;
  int32_t areaIndex_ = -1;
  int32_t lengthIndex_ = -1;
};

}  // namespace morvath
