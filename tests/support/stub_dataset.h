#pragma once

// The operations of IDataset, refused, for a double that answers only some of them.

#include "morvath/model/workspace/dataset.h"

namespace morvath {

template <class Base>
class RefusesDataset : public Base {
 public:
  using Base::Base;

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

}  // namespace morvath
