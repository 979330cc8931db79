/*
 * Gives access to a stored attribute domain through COM interfaces that read and fill its
 * properties. The second interface builds on the first, adding the id, owner, field type and
 * policies to the name and type. Limits and codes stand on two interfaces that don't derive from
 * the domain ones, so a caller changes from one side to the other with QueryInterface.
 */
#pragma once

#include "morvath/model/enums/domain_types.h"
#include "morvath/model/enums/field_types.h"
#include "morvath/platform/com/interface.h"

namespace morvath {

/// A domain as the item catalog stores it.
struct IGPDomain : IUnknown {
  static constexpr GUID kId = "{8D9BBDC7-76A6-4EB3-90E4-91CB5C2B69D8}"_guid;

  virtual HRESULT get_Name(BSTR* name) = 0;
  virtual HRESULT put_Name(TextView name) = 0;
  // Has no setter beside it, unlike the name, so a caller can't turn one kind of domain into
  // another here.
  virtual HRESULT get_Type(qeltDomainType* type) = 0;
};
using IGPDomainPtr = ComPtr<IGPDomain>;

struct IGPDomain2 : Extends<IGPDomain> {
  static constexpr GUID kId = "{19CB323F-75BF-4666-90C2-FF4736B0B159}"_guid;

  virtual HRESULT get_DomainID(int32_t* id) = 0;
  virtual HRESULT put_DomainID(int32_t id) = 0;
  virtual HRESULT get_Description(BSTR* text) = 0;
  virtual HRESULT put_Description(TextView text) = 0;
  virtual HRESULT get_Owner(BSTR* owner) = 0;
  virtual HRESULT put_Owner(TextView owner) = 0;
  virtual HRESULT get_FieldType(qeltFieldType* type) = 0;
  virtual HRESULT put_FieldType(qeltFieldType type) = 0;
  virtual HRESULT get_MergePolicy(qeltMergePolicyType* policy) = 0;
  virtual HRESULT put_MergePolicy(qeltMergePolicyType policy) = 0;
  virtual HRESULT get_SplitPolicy(qeltSplitPolicyType* policy) = 0;
  virtual HRESULT put_SplitPolicy(qeltSplitPolicyType policy) = 0;
};
using IGPDomain2Ptr = ComPtr<IGPDomain2>;

struct IGPRangeDomain : IUnknown {
  static constexpr GUID kId = "{E5FD9A61-A3A4-46A5-A72D-DB8F585201A6}"_guid;

  // A VARIANT carries its own type tag, so one pair of limits can hold integers, doubles or dates;
  // test the tag before using the value.
  virtual HRESULT get_MinValue(VARIANT* value) = 0;
  virtual HRESULT put_MinValue(const VARIANT& value) = 0;
  virtual HRESULT get_MaxValue(VARIANT* value) = 0;
  virtual HRESULT put_MaxValue(const VARIANT& value) = 0;
};
using IGPRangeDomainPtr = ComPtr<IGPRangeDomain>;

struct IGPCodedValueDomain : IUnknown {
  static constexpr GUID kId = "{4BC49489-93A3-4945-9C24-E3E1BCA04664}"_guid;

  virtual HRESULT get_CodeCount(int32_t* count) = 0;
  virtual HRESULT get_Value(int32_t index, VARIANT* value) = 0;
  // The same index in `get_Value` gives the value this name belongs to, as `AddCode` takes the two
  // as a pair.
  virtual HRESULT get_CodeName(int32_t index, BSTR* name) = 0;
  /// Appends; codes keep their order.
  virtual HRESULT AddCode(const VARIANT& value, TextView name) = 0;
};
using IGPCodedValueDomainPtr = ComPtr<IGPCodedValueDomain>;

}  // namespace morvath
