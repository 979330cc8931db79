// Whether the members of a feature dataset share its spatial reference.

#include "morvath/core/names/server_names.h"
#include "morvath/core/values/cloning.h"
#include "morvath/core/values/getters.h"
#include "morvath/datasets/feature_dataset/dataset_members.h"
#include "morvath/datasets/feature_dataset/fdb_dataset.h"
#include "morvath/model/classes/feature_class.h"
#include "morvath/model/schema/field.h"
#include "morvath/model/schema/fields.h"
#include "morvath/model/schema/geometry_def.h"
#include "morvath/model/values/clone.h"
#include "morvath/platform/com/bstring.h"

namespace morvath {

// Tests the feature classes of the dataset against its spatial reference and gathers the names of
// those that differ. ValidateSpatialReference opens the members by position and asks
// HasEqualSpatialReference about each feature class it gets. That test takes the reference from
// the class's shape field, evens out the M and Z grids that the class has no use for, and leaves
// the rest to IClone::IsEqual. A class whose shape field or reference cannot be read counts as
// different.
bool FdbDataset::HasEqualSpatialReference(IFeatureClass& featureClass,
                                          ISpatialReference* datasetReference) {
  const IFieldsPtr fields = ObjectOf(&featureClass, &IFeatureClass::get_Fields);
  int32_t index = -1;
  if (!fields ||
      FAILED(
          fields->FindField(TextOf(&featureClass, &IFeatureClass::get_ShapeFieldName), &index)) ||
      index < 0) {
    return false;
  }
  IFieldPtr shape;
  if (FAILED(fields->get_Field(index, &shape))) return false;
  const IGeometryDefPtr geometry = ObjectOf(shape, &IField::get_GeometryDef);
  ISpatialReferencePtr own;
  // Works on a clone, since the M and Z origins may be overwritten below and the field's own
  // reference must keep its values.
  if (FAILED(CloneObject(ObjectOf(geometry, &IGeometryDef::get_SpatialReference), &own)) || !own) {
    return false;
  }
  // A grid that the class does not use is no difference.
  double origin = 0, units = 1;
  if (!FlagOf(geometry, &IGeometryDef::get_HasM) &&
      FlagOf(datasetReference, &ISpatialReference::HasMPrecision) &&
      SUCCEEDED(datasetReference->GetMFalseOriginAndUnits(&origin, &units))) {
    own->SetMFalseOriginAndUnits(origin, units);
  }
  if (!FlagOf(geometry, &IGeometryDef::get_HasZ) &&
      FlagOf(datasetReference, &ISpatialReference::HasZPrecision) &&
      SUCCEEDED(datasetReference->GetZFalseOriginAndUnits(&origin, &units))) {
    own->SetZFalseOriginAndUnits(origin, units);
  }
  VARIANT_BOOL equal = VARIANT_FALSE;
  const IClonePtr comparable(datasetReference);
  return comparable && SUCCEEDED(comparable->IsEqual(IClonePtr(own), &equal)) && equal;
}

HRESULT FdbDataset::ValidateSpatialReference(BSTR* classNames, int32_t* count) {
  RETURN_IF_FAILED(ClearOut(classNames, count));
  ISpatialReferencePtr reference;
  get_SpatialReference(&reference);
  String differing;
  int32_t found = 0;
  for (size_t index = 0; index < members_->classes.size(); ++index) {
    IObjectClassPtr member;
    // A member that does not open, or is retired, is passed over: it is neither counted nor named.
    if (FAILED(OpenClassAt(index, &member)) || !member || IsRetired(member)) continue;
    const IFeatureClassPtr featureClass(member);
    if (!featureClass || HasEqualSpatialReference(*featureClass, reference)) continue;
    // With two differing classes a and b the text is "a, b" and the count 2; testing the old value
    // of found keeps the comma off the first name.
    if (found++ > 0) differing += u", ";
    differing +=
        KivCoreUtil::GetUnQualifiedNameForServer(TextOf(IDatasetPtr(member), &IDataset::get_Name));
  }
  *count = found;
  return Answer(classNames, differing);
}

}  // namespace morvath
