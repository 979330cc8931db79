/*
 * Gives tests a line class inside a feature dataset whose extension claims the class, with no real
 * workspace behind them. Code can go from the class to its feature dataset, on to FindExtension
 * and then to FindDatasetOfClass, and it meets the same ControllingDataset object at each step.
 * Tests steer that path through the public fields, and the dataset's remaining methods here answer
 * E_NOTIMPL.
 */
#pragma once

#include "morvath/core/fields/field_makers.h"
#include "morvath/core/geometry/geometry_makers.h"
#include "morvath/model/datasets/feature_dataset.h"
#include "morvath/model/datasets/feature_dataset_extensions.h"
#include "morvath/model/errors/datasets.h"
#include "support/stub_class.h"
#include "support/stub_dataset.h"

namespace morvath {

/// A feature dataset that is also its only extension, and that extension's only dataset, which
/// holds every class.
class ControllingDataset
    : public RefusesDataset<Implements<IFeatureDataset, IFeatureDatasetExtensionContainer,
                                       IFeatureDatasetExtension, IFeatureDatasetExtensionImpl>> {
 public:
  HRESULT FindExtension(qeltDatasetType type, IFeatureDatasetExtension** extension) override {
    return type == servedType ? Answer(extension, this) : kErrorDatasetExtensionNotFound;
  }
  // Ignores the class asked about, so each one counts as belonging to this dataset. A failing
  // lookupResult is returned as it is, without touching `dataset`. A success code is not passed
  // on: the result is then that of handing out this object.
  HRESULT FindDatasetOfClass(qeltDatasetType, IFeatureClassName*, IDataset** dataset) override {
    return FAILED(lookupResult) ? lookupResult : Answer(dataset, this);
  }

  HRESULT CreateFeatureClass(TextView, IFields*, IUID*, IUID*, qeltFeatureType, TextView, TextView,
                             IFeatureClass**) override {
    return E_NOTIMPL;
  }
  HRESULT get_ExtensionCount(int32_t*) override { return E_NOTIMPL; }
  HRESULT get_Extension(int32_t, IFeatureDatasetExtension**) override { return E_NOTIMPL; }
  HRESULT Init(IFeatureDataset*) override { return E_NOTIMPL; }
  HRESULT OnClassOpened(qeltDatasetType, IFeatureClassName*) override { return E_NOTIMPL; }
  HRESULT get_ContainsClass(qeltDatasetType, IFeatureClassName*, VARIANT_BOOL*) override {
    return E_NOTIMPL;
  }
  HRESULT get_CoversDataset(qeltDatasetType, TextView, VARIANT_BOOL*) override { return E_NOTIMPL; }
  HRESULT get_NeedsDeepOpen(VARIANT_BOOL*) override { return E_NOTIMPL; }
  HRESULT get_PrivateDatasetNames(qeltDatasetType, IEnumBSTR**) override { return E_NOTIMPL; }
  HRESULT get_TakesPartInEditing(VARIANT_BOOL*) override { return E_NOTIMPL; }
  HRESULT SpatialReferenceChanged(ISpatialReference*, VARIANT_BOOL) override { return E_NOTIMPL; }
  HRESULT DatabaseStateChanged() override { return E_NOTIMPL; }
  HRESULT RefreshCache(qeltDatasetType, TextView, TextView) override { return E_NOTIMPL; }

  // The one type for which FindExtension succeeds. Any other type gets
  // kErrorDatasetExtensionNotFound, so a test has to set this before a lookup by a real type can
  // work.
  qeltDatasetType servedType = qeltDTNone;
  // Set to a failure code, it makes FindDatasetOfClass fail while FindExtension still succeeds.
  HRESULT lookupResult = S_OK;
};

/// A line class in whichever feature dataset the test gives it.
class ControlledLines : public StubClass {
 public:
  ControlledLines()
      : StubClass(
            MakeFields({MakeOIDField(u"ID"), MakeGeometryField(u"Shape", qeltGeometryPolyline,
                                                               MakeUnknownSpatialReference())})) {}

  // Has to agree with the geometry type of the Shape field that the constructor makes.
  HRESULT get_ShapeType(qeltGeometryType* type) override {
    return Answer(type, qeltGeometryPolyline);
  }
  HRESULT get_FeatureDataset(IFeatureDataset** answer) override {
    return Answer(answer, featureDataset);
  }
  // Succeeds with a null name, so callers must check the pointer as well as the result.
  HRESULT get_FullName(IName** name) override { return ClearOut(name); }

  IFeatureDatasetPtr featureDataset;
};

}  // namespace morvath
