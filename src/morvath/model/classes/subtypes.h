#pragma once

#include <cstdint>

#include "morvath/platform/com/interface.h"

namespace morvath {

struct IArray;
struct IDomain;

struct IEnumSubtype : IUnknown {
  static constexpr GUID kId = "{BAA2FFCC-D49B-44A9-A818-8ECEE84C80B6}"_guid;

  /// S_FALSE after the last subtype.
  virtual HRESULT Next(int32_t* code, BSTR* name) = 0;
  virtual HRESULT Reset() = 0;
};
using IEnumSubtypePtr = ComPtr<IEnumSubtype>;

struct IEnumSubtypeEdit : IUnknown {
  static constexpr GUID kId = "{3C444563-9D8F-441B-BD5C-3F75E1FF3DEF}"_guid;

  virtual HRESULT Add(int32_t code, TextView name) = 0;
};
using IEnumSubtypeEditPtr = ComPtr<IEnumSubtypeEdit>;

/// The kinds of rows of a class, told apart by an integer field, each with its own defaults and
/// domains. A class without a subtype field answers S_FALSE, as if it had the one subtype 0.
struct ISubtypes : IUnknown {
  static constexpr GUID kId = "{AEF78514-848F-11D2-AABA-00C04FA37B82}"_guid;

  virtual HRESULT get_HasSubtype(VARIANT_BOOL* hasSubtype) = 0;
  virtual HRESULT get_DefaultSubtypeCode(int32_t* code) = 0;
  virtual HRESULT put_DefaultSubtypeCode(int32_t code) = 0;
  /// VT_NULL and S_FALSE when there is none.
  virtual HRESULT get_DefaultValue(int32_t code, TextView fieldName, VARIANT* value) = 0;
  virtual HRESULT put_DefaultValue(int32_t code, TextView fieldName, const VARIANT& value) = 0;
  /// Null and S_FALSE when there is none.
  virtual HRESULT get_Domain(int32_t code, TextView fieldName, IDomain** domain) = 0;
  virtual HRESULT putref_Domain(int32_t code, TextView fieldName, IDomain* domain) = 0;
  virtual HRESULT get_SubtypeFieldName(BSTR* name) = 0;
  /// An empty name deletes every subtype.
  virtual HRESULT put_SubtypeFieldName(TextView name) = 0;
  virtual HRESULT get_SubtypeFieldIndex(int32_t* index) = 0;
  virtual HRESULT get_SubtypeName(int32_t code, BSTR* name) = 0;
  virtual HRESULT get_Subtypes(IEnumSubtype** subtypes) = 0;
  virtual HRESULT AddSubtype(int32_t code, TextView name) = 0;
  virtual HRESULT DeleteSubtype(int32_t code) = 0;
};
using ISubtypesPtr = ComPtr<ISubtypes>;

/// `checkCodes` asks that a domain's codes be checked against the length of a text field.
struct ISubtypesImpl : IUnknown {
  static constexpr GUID kId = "{6575E6E1-E59F-49D1-BDE0-398D91E68559}"_guid;

  virtual HRESULT SetDomain(int32_t code, TextView fieldName, IDomain* domain) = 0;
  virtual HRESULT get_SubtypeCount(int32_t* count) = 0;
  virtual HRESULT GetSubtypeInfo(int32_t* highestCode, VARIANT_BOOL* hasZero) = 0;
  virtual HRESULT AddSubtype2(int32_t code, TextView name, VARIANT_BOOL checkCodes) = 0;
  virtual HRESULT putref_Domain2(int32_t code, TextView fieldName, IDomain* domain,
                                 VARIANT_BOOL checkCodes) = 0;
  virtual HRESULT SetDomain2(int32_t code, TextView fieldName, IDomain* domain,
                             VARIANT_BOOL checkCodes) = 0;
  /// Replaces the subtype descriptions of the class's catalog definition.
  virtual HRESULT SetSubtypes(IArray* descriptions) = 0;
  virtual HRESULT IsValidSubtype(int32_t code, VARIANT_BOOL* valid) = 0;
};
using ISubtypesImplPtr = ComPtr<ISubtypesImpl>;

}  // namespace morvath
