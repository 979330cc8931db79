#pragma once

#include "morvath/core/fields/field_makers.h"
#include "morvath/core/geometry/geometry_makers.h"
#include "morvath/model/datasets/feature_dataset.h"
#include "morvath/model/datasets/feature_dataset_extensions.h"
#include "morvath/model/errors/datasets.h"
#include "support/stub_class.h"

namespace morvath {

/// A feature dataset that is also its only extension, and that extension's only dataset, which
/// holds every class.
class ControllingDataset
    : public Implements<IFeatureDataset, IFeatureDatasetExtensionContainer,
                        IFeatureDatasetExtension, IFeatureDatasetExtensionImpl> {
 public:
  HRESULT FindExtension(qeltDatasetType type, IFeatureDatasetExtension** extension) override {
    return type == servedType ? Answer(extension, this) : kErrorDatasetExtensionNotFound;
  }
  HRESULT FindDatasetOfClass(qeltDatasetType, IFeatureClassName*, IDataset** dataset) override {
    return FAILED(lookupResult) ? lookupResult : Answer(dataset, this);
  }

  HRESULT get_Name(BSTR*) override { return E_NOTIMPL; }
  HRESULT get_FullName(IName**) override { return E_NOTIMPL; }
  HRESULT get_BrowseName(BSTR*) override { return E_NOTIMPL; }
  HRESULT put_BrowseName(TextView) override { return E_NOTIMPL; }
  HRESULT get_Type(qeltDatasetType*) override { return E_NOTIMPL; }
  HRESULT get_Category(BSTR*) override { return E_NOTIMPL; }
  HRESULT get_Subsets(IEnumDataset**) override { return E_NOTIMPL; }
  HRESULT get_Workspace(IWorkspace**) override { return E_NOTIMPL; }
  HRESULT get_PropertySet(IPropertySet**) override { return E_NOTIMPL; }
  HRESULT CanCopy(VARIANT_BOOL*) override { return E_NOTIMPL; }
  HRESULT Copy(TextView, IWorkspace*, IDataset**) override { return E_NOTIMPL; }
  HRESULT CanDelete(VARIANT_BOOL*) override { return E_NOTIMPL; }
  HRESULT Delete() override { return E_NOTIMPL; }
  HRESULT CanRename(VARIANT_BOOL*) override { return E_NOTIMPL; }
  HRESULT Rename(TextView) override { return E_NOTIMPL; }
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

  qeltDatasetType servedType = qeltDTNone;
  HRESULT lookupResult = S_OK;
};

/// A line class in whichever feature dataset the test gives it.
class ControlledLines : public StubClass {
 public:
  ControlledLines()
      : StubClass(
            MakeFields({MakeOIDField(u"ID"), MakeGeometryField(u"Shape", qeltGeometryPolyline,
                                                               MakeUnknownSpatialReference())})) {}

  HRESULT get_ShapeType(qeltGeometryType* type) override {
    return Answer(type, qeltGeometryPolyline);
  }
  HRESULT get_FeatureDataset(IFeatureDataset** answer) override {
    return Answer(answer, featureDataset);
  }
  HRESULT get_FullName(IName** name) override { return ClearOut(name); }

  IFeatureDatasetPtr featureDataset;
};

}  // namespace morvath
