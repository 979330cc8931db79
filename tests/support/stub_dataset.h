/*
 * Two class templates that lay `E_NOTIMPL` answers over the base they are given, so that a test
 * double overrides just the operations it cares about. They can be used singly or one on top of
 * the other, as the sets of methods don't overlap.
 */
#pragma once

// The operations of IDataset and of IDatasetImpl, refused, for a double that answers only some of
// them.

#include "morvath/model/workspace/dataset.h"

namespace morvath {

// The base is a parameter so that the refusals join the double's own line of inheritance. It must
// declare these methods as virtual with the same signatures, or `override` won't compile.
template <class Base>
class RefusesDataset : public Base {
 public:
  using Base::Base;

  // The refusals leave their out parameters untouched, so a caller has to look at the result
  // before it reads a value.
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
};

// Inherits its base's constructors too, so arguments pass through both layers when the templates
// are stacked.
template <class Base>
class RefusesDatasetImpl : public Base {
 public:
  using Base::Base;

  HRESULT DeleteMetadata() override { return E_NOTIMPL; }
  HRESULT DeleteSelf() override { return E_NOTIMPL; }
  HRESULT get_IsDeleted(VARIANT_BOOL*) override { return E_NOTIMPL; }
  HRESULT DatabaseStateChanged() override { return E_NOTIMPL; }
  HRESULT get_ID(int32_t*) override { return E_NOTIMPL; }
  HRESULT DeleteInMemoryInstance() override { return E_NOTIMPL; }
  HRESULT get_CatalogID(GUID*) override { return E_NOTIMPL; }
  HRESULT put_CatalogID(const GUID&) override { return E_NOTIMPL; }
  HRESULT get_CatalogDefinition(IDataElement**) override { return E_NOTIMPL; }
  HRESULT put_CatalogDefinition(IDataElement*) override { return E_NOTIMPL; }
  HRESULT get_HasOID64(VARIANT_BOOL*) override { return E_NOTIMPL; }
};

}  // namespace morvath
