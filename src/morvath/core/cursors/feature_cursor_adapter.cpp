/*
 * Answers the feature calls of a cursor through its row calls, so both interfaces advance the same
 * cursor and a derived class writes each operation once.
 */
#include "morvath/core/cursors/feature_cursor_adapter.h"

#include "morvath/model/rows/feature.h"
#include "morvath/model/schema/fields.h"

namespace morvath {

HRESULT FeatureCursorAdapter::FindField(TextView name, int32_t* index) {
  RETURN_IF_FAILED(Answer(index, -1));
  IFieldsPtr fields;
  RETURN_IF_FAILED(get_Fields(&fields));
  return fields ? fields->FindField(name, index) : E_UNEXPECTED;
}

HRESULT FeatureCursorAdapter::NextFeature(IFeature** feature) {
  RETURN_IF_FAILED(ClearOut(feature));
  IRowPtr row;
  const HRESULT result = NextRow(&row);
  RETURN_IF_FAILED(result);
  RETURN_IF_FAILED(Answer(feature, row));
  // Hands on the row call's own success code, so that an S_FALSE isn't flattened to S_OK.
  return result;
}

HRESULT FeatureCursorAdapter::UpdateFeature(IFeature* feature) { return UpdateRow(feature); }

HRESULT FeatureCursorAdapter::DeleteFeature() { return DeleteRow(); }

HRESULT FeatureCursorAdapter::InsertFeature(IFeatureBuffer* buffer, VARIANT* id) {
  return InsertRow(buffer, id);
}

HRESULT FeatureCursorAdapter::InternalQueryInterface(const GUID& iid, void** object) {
  // Must come before the base's lookup, which knows `IFeatureCursor` as implemented and would
  // grant it.
  if (iid == IFeatureCursor::kId && !HasFeatures()) return NoInterface(object);
  return Implements::InternalQueryInterface(iid, object);
}

}  // namespace morvath
