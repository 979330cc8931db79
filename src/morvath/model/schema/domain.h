#pragma once

#include "morvath/model/enums/domain_types.h"
#include "morvath/model/enums/field_types.h"
#include "morvath/platform/com/interface.h"

namespace morvath {

struct IWorkspace;

/// A named set of the values that a field may hold, shared across a workspace.
struct IDomain : IUnknown {
  static constexpr GUID kId = "{56A5E6D4-01C6-11D4-A057-00C04F6BDD84}"_guid;

  virtual HRESULT get_Type(qeltDomainType* type) = 0;
  /// 0 until the domain is stored.
  virtual HRESULT get_DomainID(int32_t* id) = 0;
  virtual HRESULT put_DomainID(int32_t id) = 0;
  virtual HRESULT get_Name(BSTR* name) = 0;
  virtual HRESULT put_Name(TextView name) = 0;
  virtual HRESULT get_Description(BSTR* description) = 0;
  virtual HRESULT put_Description(TextView description) = 0;
  virtual HRESULT get_Owner(BSTR* owner) = 0;
  virtual HRESULT put_Owner(TextView owner) = 0;
  virtual HRESULT get_FieldType(qeltFieldType* type) = 0;
  virtual HRESULT put_FieldType(qeltFieldType type) = 0;
  virtual HRESULT get_MergePolicy(qeltMergePolicyType* policy) = 0;
  virtual HRESULT put_MergePolicy(qeltMergePolicyType policy) = 0;
  virtual HRESULT get_SplitPolicy(qeltSplitPolicyType* policy) = 0;
  virtual HRESULT put_SplitPolicy(qeltSplitPolicyType policy) = 0;
  /// Null is a member of every domain; a value that the field type cannot hold is a member of none.
  virtual HRESULT MemberOf(const VARIANT& value, VARIANT_BOOL* member) = 0;
};
using IDomainPtr = ComPtr<IDomain>;

/// Both bounds belong to the range. One that was never set is VT_EMPTY and does not limit it.
struct IRangeDomain : IUnknown {
  static constexpr GUID kId = "{FCB6BF32-475D-11D2-9932-0000F80372B4}"_guid;

  virtual HRESULT get_MinValue(VARIANT* value) = 0;
  virtual HRESULT put_MinValue(const VARIANT& value) = 0;
  virtual HRESULT get_MaxValue(VARIANT* value) = 0;
  virtual HRESULT put_MaxValue(const VARIANT& value) = 0;
};
using IRangeDomainPtr = ComPtr<IRangeDomain>;

/// Codes with their names, in the order they were added.
struct ICodedValueDomain : IUnknown {
  static constexpr GUID kId = "{FCB6BF33-475D-11D2-9932-0000F80372B4}"_guid;

  virtual HRESULT get_CodeCount(int32_t* count) = 0;
  virtual HRESULT get_Name(int32_t index, BSTR* name) = 0;
  virtual HRESULT get_Value(int32_t index, VARIANT* value) = 0;
  /// E_INVALIDARG for a null value and for a code that is already there.
  virtual HRESULT AddCode(const VARIANT& value, TextView name) = 0;
  /// S_FALSE when there is no such code.
  virtual HRESULT DeleteCode(const VARIANT& value) = 0;
};
using ICodedValueDomainPtr = ComPtr<ICodedValueDomain>;

/// Ties a domain to the workspace that stores it. A clone starts unbound.
struct IDomainBinding : IUnknown {
  static constexpr GUID kId = "{3F16827A-04F1-11D4-A059-00C04F6BDD84}"_guid;

  /// Null when unbound. The domain holds the workspace by a WeakPtr.
  virtual HRESULT get_Workspace(IWorkspace** workspace) = 0;
  virtual HRESULT putref_Workspace(IWorkspace* workspace) = 0;
  /// Copies this definition into the workspace's own object for the domain, which keeps its id.
  virtual HRESULT CopyTo(IDomain* target) = 0;
};
using IDomainBindingPtr = ComPtr<IDomainBinding>;

struct IEnumDomain : IUnknown {
  static constexpr GUID kId = "{EDA64519-E253-4C0A-AB62-81F45825FE1C}"_guid;

  /// S_FALSE and null after the last domain.
  virtual HRESULT Next(IDomain** domain) = 0;
  virtual HRESULT Reset() = 0;
};
using IEnumDomainPtr = ComPtr<IEnumDomain>;

}  // namespace morvath
