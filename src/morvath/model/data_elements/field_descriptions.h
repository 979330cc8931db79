#pragma once

#include "morvath/model/enums/field_types.h"
#include "morvath/platform/com/interface.h"

namespace morvath {

struct IArray;
struct IStringArray;

/// What an info record keeps of one field.
struct IGPFieldInfoEx : IUnknown {
  static constexpr GUID kId = "{91A1D610-715F-4E5F-A2B4-41889B632951}"_guid;

  virtual HRESULT get_Name(BSTR* name) = 0;
  virtual HRESULT put_Name(TextView name) = 0;
  virtual HRESULT get_FieldType(qeltFieldType* type) = 0;
  virtual HRESULT put_FieldType(qeltFieldType type) = 0;
  virtual HRESULT get_AliasName(BSTR* name) = 0;
  virtual HRESULT put_AliasName(TextView name) = 0;
  virtual HRESULT get_ModelName(BSTR* name) = 0;
  virtual HRESULT put_ModelName(TextView name) = 0;
  virtual HRESULT get_DomainName(BSTR* name) = 0;
  virtual HRESULT put_DomainName(TextView name) = 0;
  /// True at first.
  virtual HRESULT get_IsNullable(VARIANT_BOOL* nullable) = 0;
  virtual HRESULT put_IsNullable(VARIANT_BOOL nullable) = 0;
  virtual HRESULT get_DomainFixed(VARIANT_BOOL* fixed) = 0;
  virtual HRESULT put_DomainFixed(VARIANT_BOOL fixed) = 0;
  virtual HRESULT get_Required(VARIANT_BOOL* required) = 0;
  virtual HRESULT put_Required(VARIANT_BOOL required) = 0;
  /// True at first.
  virtual HRESULT get_Editable(VARIANT_BOOL* editable) = 0;
  virtual HRESULT put_Editable(VARIANT_BOOL editable) = 0;
  virtual HRESULT get_HighPrecision(VARIANT_BOOL* highPrecision) = 0;
  virtual HRESULT put_HighPrecision(VARIANT_BOOL highPrecision) = 0;
  /// A field has one default at most: setting it in any form replaces it, and it reads as zero,
  /// empty or null in the other forms.
  virtual HRESULT get_HasDefaultValue(VARIANT_BOOL* hasDefault) = 0;
  /// Whether it was set with `put_DefaultValueNumeric`.
  virtual HRESULT get_IsDefaultValueNumeric(VARIANT_BOOL* numeric) = 0;
  virtual HRESULT get_DefaultValueNumeric(double* value) = 0;
  virtual HRESULT put_DefaultValueNumeric(double value) = 0;
  virtual HRESULT get_DefaultValueString(BSTR* value) = 0;
  virtual HRESULT put_DefaultValueString(TextView value) = 0;
  virtual HRESULT get_DefaultValueInt64(int64_t* value) = 0;
  virtual HRESULT put_DefaultValueInt64(int64_t value) = 0;
  virtual HRESULT get_DefaultValueXML(VARIANT* value) = 0;
  virtual HRESULT put_DefaultValueXML(const VARIANT& value) = 0;
  virtual HRESULT get_DefaultValueTimestamp(IUnknown** timestamp) = 0;
  virtual HRESULT putref_DefaultValueTimestamp(IUnknown* timestamp) = 0;
};
using IGPFieldInfoExPtr = ComPtr<IGPFieldInfoEx>;

/// What a subtype says about one field.
struct IGPSubtypeFieldInfo : IUnknown {
  static constexpr GUID kId = "{59EC9568-95CB-4E25-8078-4660F75366D8}"_guid;

  virtual HRESULT get_FieldName(BSTR* name) = 0;
  virtual HRESULT put_FieldName(TextView name) = 0;
  /// VT_NULL at first.
  virtual HRESULT get_DefaultValue(VARIANT* value) = 0;
  virtual HRESULT put_DefaultValue(const VARIANT& value) = 0;
  virtual HRESULT get_DomainName(BSTR* name) = 0;
  virtual HRESULT put_DomainName(TextView name) = 0;
};
using IGPSubtypeFieldInfoPtr = ComPtr<IGPSubtypeFieldInfo>;

struct IGPSubtype : IUnknown {
  static constexpr GUID kId = "{60CC7230-E78D-4E22-B3C2-069E8FE8AC42}"_guid;
  static constexpr GUID kAlsoId = "{47BCF0F3-E7AA-487F-8EC4-8CFFFC0F55A4}"_guid;

  virtual HRESULT get_SubtypeCode(int32_t* code) = 0;
  virtual HRESULT put_SubtypeCode(int32_t code) = 0;
  virtual HRESULT get_SubtypeName(BSTR* name) = 0;
  virtual HRESULT put_SubtypeName(TextView name) = 0;
  /// Of `IGPSubtypeFieldInfo`.
  virtual HRESULT get_FieldInfos(IArray** infos) = 0;
  virtual HRESULT putref_FieldInfos(IArray* infos) = 0;
  /// The field is found without regard to case; an empty name when the subtype gives it no domain.
  virtual HRESULT get_DomainName(TextView fieldName, BSTR* domainName) = 0;
  /// Adds an entry for the field when there is none.
  virtual HRESULT put_DomainName(TextView fieldName, TextView domainName) = 0;
};
using IGPSubtypePtr = ComPtr<IGPSubtype>;

/// A field group as a table element stores it.
struct IGPFieldGroup : IUnknown {
  static constexpr GUID kId = "{DC6412C9-AE28-4C8F-8CDF-509FF5B3F1E4}"_guid;
  static constexpr GUID kAlsoId = "{5DAD368F-E628-4385-AD11-7FDB54CBE83F}"_guid;

  virtual HRESULT get_Name(BSTR* name) = 0;
  virtual HRESULT put_Name(TextView name) = 0;
  virtual HRESULT get_FieldNames(IStringArray** names) = 0;
  virtual HRESULT putref_FieldNames(IStringArray* names) = 0;
  /// True at first.
  virtual HRESULT get_IsEditingRestrictive(VARIANT_BOOL* restrictive) = 0;
  virtual HRESULT put_IsEditingRestrictive(VARIANT_BOOL restrictive) = 0;
};
using IGPFieldGroupPtr = ComPtr<IGPFieldGroup>;

}  // namespace morvath
