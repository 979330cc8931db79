/*
 * Layers E_NOTIMPL answers for the feature operations over a table double, whose row operations
 * stay as Base has them. Some feature operations share a name with a table operation and differ in
 * parameters, so those names are brought back from Base as well.
 */
#pragma once

// The operations that a feature class adds to a table, refused, for a table double that answers
// as a feature class but is asked only for what its test gives it.

#include "morvath/model/classes/feature_class.h"

namespace morvath {

// Base must derive from the feature class interface for the overrides to compile. Answers go in a
// class derived from this one, since the refusals here override those of Base.
template <class Base>
class RefusesFeatureClass : public Base {
 public:
  using Base::Base;

  HRESULT get_ObjectClassID(int32_t*) override { return E_NOTIMPL; }
  HRESULT get_RelationshipClasses(qeltRelRole, IEnumRelationshipClass**) override {
    return E_NOTIMPL;
  }
  HRESULT get_AliasName(BSTR*) override { return E_NOTIMPL; }
  HRESULT get_ShapeType(qeltGeometryType*) override { return E_NOTIMPL; }
  HRESULT get_FeatureType(qeltFeatureType*) override { return E_NOTIMPL; }
  HRESULT get_ShapeFieldName(BSTR*) override { return E_NOTIMPL; }
  HRESULT get_AreaField(IField**) override { return E_NOTIMPL; }
  HRESULT get_LengthField(IField**) override { return E_NOTIMPL; }
  HRESULT get_FeatureDataset(IFeatureDataset**) override { return E_NOTIMPL; }
  HRESULT get_FeatureClassID(int32_t*) override { return E_NOTIMPL; }
  HRESULT CreateFeature(IFeature**) override { return E_NOTIMPL; }
  HRESULT GetFeature(int64_t, IFeature**) override { return E_NOTIMPL; }
  HRESULT GetFeatures(const VARIANT&, VARIANT_BOOL, IFeatureCursor**) override { return E_NOTIMPL; }
  HRESULT CreateFeatureBuffer(IFeatureBuffer**) override { return E_NOTIMPL; }
  HRESULT FeatureCount(IQueryFilter*, int64_t*) override { return E_NOTIMPL; }
  // Declaring Search here hides each Search of Base, including the table's, which hands out an
  // ICursor. The using declaration after it makes them callable on the double again; Update,
  // Insert and Select need the same.
  HRESULT Search(IQueryFilter*, VARIANT_BOOL, IFeatureCursor**) override { return E_NOTIMPL; }
  using Base::Search;
  HRESULT Update(IQueryFilter*, VARIANT_BOOL, IFeatureCursor**) override { return E_NOTIMPL; }
  using Base::Update;
  HRESULT Insert(VARIANT_BOOL, IFeatureCursor**) override { return E_NOTIMPL; }
  using Base::Insert;
  HRESULT Select(IQueryFilter*, qeltSelectionType, qeltSelectionOption, IWorkspace*,
                 ISelectionSet**) override {
    return E_NOTIMPL;
  }
  using Base::Select;
};

}  // namespace morvath
