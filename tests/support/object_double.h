/*
 * Answers E_NOTIMPL, a failure code, from each method here and leaves the out parameters
 * untouched, so a caller must check the result before it reads them. Store and Delete fail too
 * unless a derived double overrides them.
 */
#pragma once

#include "morvath/model/rows/row.h"
#include "morvath/platform/com/implements.h"

namespace morvath {

/// An object that can do nothing: a test overrides what it needs.
class ObjectDouble : public Implements<IObject> {
 public:
  HRESULT get_Value(int32_t, VARIANT*) override { return E_NOTIMPL; }
  HRESULT put_Value(int32_t, const VARIANT&) override { return E_NOTIMPL; }
  HRESULT get_Fields(IFields**) override { return E_NOTIMPL; }
  HRESULT get_HasOID(VARIANT_BOOL*) override { return E_NOTIMPL; }
  HRESULT get_OID(int64_t*) override { return E_NOTIMPL; }
  HRESULT get_Table(ITable**) override { return E_NOTIMPL; }
  HRESULT Store() override { return E_NOTIMPL; }
  HRESULT Delete() override { return E_NOTIMPL; }
  HRESULT get_Class(IObjectClass**) override { return E_NOTIMPL; }
};

}  // namespace morvath
