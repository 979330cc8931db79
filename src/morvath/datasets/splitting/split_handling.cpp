/*
 * Carries the split of a line feature over to the dataset that controls its class. Both sides
 * first ask GetLineClass for the class and take a null class with S_OK as nothing to do. The
 * location-referencing side finds a handler through the feature dataset, opens it once and keeps
 * it in handler_ for later splits, until Close ends what this object opened. The parcel side keeps
 * no state: it takes two pieces from the set and evens out two fields between them.
 */
#include "morvath/datasets/splitting/split_handling.h"

#include "morvath/core/values/getters.h"
#include "morvath/core/workspaces/workspace_kinds.h"
#include "morvath/model/classes/class_internals.h"
#include "morvath/model/classes/feature_class.h"
#include "morvath/model/classes/feature_class_internals.h"
#include "morvath/model/datasets/feature_dataset.h"
#include "morvath/model/naming/class_names.h"
#include "morvath/model/naming/name.h"
#include "morvath/model/rows/feature.h"
#include "morvath/model/values/collections.h"
#include "morvath/model/workspace/dataset.h"
#include "morvath/model/workspace/workspace.h"
#include "morvath/platform/com/error_info.h"
#include "morvath/platform/com/variant.h"

namespace morvath {

namespace {

/// The feature's class; null unless it is one of the library's own line classes.
HRESULT GetLineClass(IFeature& feature, IFeatureClass** lines) {
  // S_OK alone does not mean that a class was found: for a point class, say, the caller's pointer
  // stays null, so callers have to allow for that.
  ITablePtr table;
  RETURN_IF_FAILED(feature.get_Table(&table));
  const IFeatureClassPtr featureClass(table);
  if (!featureClass) return E_UNEXPECTED;
  auto shapeType = qeltGeometryNull;
  RETURN_IF_FAILED(featureClass->get_ShapeType(&shapeType));
  if (shapeType != qeltGeometryPolyline || !Supports<IFeatureClassImpl3>(table)) return S_OK;

  IWorkspacePtr workspace;
  if (const IDatasetPtr dataset{table}) RETURN_IF_FAILED(dataset->get_Workspace(&workspace));
  return KivCoreUtil::IsFeatureServiceWorkspace(workspace) ? S_OK : Answer(lines, featureClass);
}

/// Null when no location-referencing dataset manages the class.
HRESULT FindHandler(IFeatureClass* lines, ILocationReferencingSplitHandlerPtr& handler) {
  const IFeatureDatasetExtensionContainerPtr extensions(
      ObjectOf(lines, &IFeatureClass::get_FeatureDataset));
  if (!extensions) return S_OK;
  IFeatureDatasetExtensionPtr extension;
  // The result is not checked, so a failed lookup that leaves the pointer null ends in S_OK like a
  // missing extension. The thread's COM error object is then cleared, so that it is not taken for
  // the cause of a later failure.
  extensions->FindExtension(qeltDTLocationReferencing, &extension);
  SetErrorInfo(0, nullptr);  // Most feature datasets have none.
  const IFeatureDatasetExtensionImplPtr locationReferencing(extension);
  if (!locationReferencing) return S_OK;

  const IFeatureClassNamePtr className(ObjectOf(IDatasetPtr(lines), &IDataset::get_FullName));
  IDatasetPtr item;
  RETURN_IF_FAILED(locationReferencing->FindDatasetOfClass(qeltDTFeatureClass, className, &item));
  handler = ILocationReferencingSplitHandlerPtr(item);
  return S_OK;
}

/// The set's next member as a feature. The set's own failure is returned as it stands.
HRESULT NextFeature(ISet& features, IFeature** feature) {
  IUnknownPtr member;
  RETURN_IF_FAILED(features.Next(&member));
  return member ? Answer(feature, member) : E_UNEXPECTED;
}

HRESULT StoreValue(IFeature& feature, int32_t index, const VARIANT& value) {
  RETURN_IF_FAILED(feature.put_Value(index, value));
  return feature.Store();
}

/// The first feature's value holds, unless it is null. S_FALSE when there is no such field.
HRESULT ShareField(IFeatureClass& lines, TextView name, IFeature& first, IFeature& second) {
  int32_t index = -1;
  RETURN_IF_FAILED(lines.FindField(name, &index));
  // S_FALSE passes RETURN_IF_FAILED, so the caller decides whether a missing field matters.
  if (index < 0) return S_FALSE;

  Variant firstValue, secondValue;
  RETURN_IF_FAILED(first.get_Value(index, &firstValue));
  RETURN_IF_FAILED(second.get_Value(index, &secondValue));
  // With 5 and 7 the second becomes 5; with null and 7 the first becomes 7; with two nulls nothing
  // is stored.
  if (!firstValue.IsNull()) {
    RETURN_IF_FAILED(StoreValue(second, index, firstValue));
  } else if (!secondValue.IsNull()) {
    RETURN_IF_FAILED(StoreValue(first, index, secondValue));
  }
  return S_OK;
}

}  // namespace

HRESULT LocationReferencingDatasetUtil::Init(IFeature* feature) {
  if (!feature) return E_POINTER;
  Close();
  // Set before the steps that can fail: after a failed Init, later splits find handler_ null and
  // answer S_OK instead of trying again.
  initialized_ = true;

  IFeatureClassPtr lines;
  RETURN_IF_FAILED(GetLineClass(*feature, &lines));
  ILocationReferencingSplitHandlerPtr handler;
  RETURN_IF_FAILED(FindHandler(lines, handler));
  if (!handler) return S_OK;

  VARIANT_BOOL isOpen = VARIANT_FALSE;
  RETURN_IF_FAILED(handler->get_IsSplitHandlingOpen(&isOpen));
  if (isOpen) return S_OK;
  RETURN_IF_FAILED(handler->OpenSplitHandling());
  // Assigned after the open has succeeded, because Close ends the handling of whatever handler_
  // holds.
  handler_ = handler;
  return S_OK;
}

HRESULT LocationReferencingDatasetUtil::SplitForLocationReferencingDataset(IGeometry* splitter,
                                                                           IFeature* feature,
                                                                           ISet* newFeatures) {
  if (!splitter || !feature || !newFeatures) return E_POINTER;
  int32_t count = 0;
  RETURN_IF_FAILED(newFeatures->get_Count(&count));
  if (count < 1) return S_OK;

  // The handler found for the first feature serves later ones without another look at their class,
  // so one object fits the splits of one class unless Init is called again.
  if (!initialized_) RETURN_IF_FAILED(Init(feature));
  return handler_ ? handler_->HandleSplit(splitter, feature, newFeatures) : S_OK;
}

void LocationReferencingDatasetUtil::Close() {
  if (FlagOf(handler_, &ILocationReferencingSplitHandler::get_IsSplitHandlingOpen))
    handler_->CloseSplitHandling();
  handler_ = nullptr;
}

HRESULT ParcelDatasetUtil::SplitForParcelDataset(ISet* features) {
  if (!features) return E_POINTER;
  int32_t count = 0;
  RETURN_IF_FAILED(features->get_Count(&count));
  if (count < 2) return E_INVALIDARG;

  IFeaturePtr first, second;
  // Next goes on from the set's current position, so the set is rewound first. Pieces after the
  // second are left alone.
  RETURN_IF_FAILED(features->Reset());
  RETURN_IF_FAILED(NextFeature(*features, &first));
  RETURN_IF_FAILED(NextFeature(*features, &second));

  IFeatureClassPtr lines;
  RETURN_IF_FAILED(GetLineClass(*first, &lines));
  auto controller = qeltDTNone;
  if (const ITableImplPtr table{lines})
    RETURN_IF_FAILED(table->get_ControllerDatasetType(&controller));
  // Without a class the controller is still qeltDTNone and the method ends here, which is why
  // lines can be dereferenced below.
  if (controller != qeltDTParcelDataset) return S_OK;

  RETURN_IF_FAILED(ShareField(*lines, u"ParcelID", *first, *second));
  const HRESULT result = ShareField(*lines, u"CreatedByRecord", *first, *second);
  // A missing ParcelID is passed over above, as S_FALSE is a success code, but a parcel class has
  // to have CreatedByRecord.
  return result == S_FALSE ? E_UNEXPECTED : result;
}

}  // namespace morvath
