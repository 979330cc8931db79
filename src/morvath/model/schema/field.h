#pragma once

#include "morvath/model/enums/field_types.h"
#include "morvath/platform/com/interface.h"

namespace morvath {

struct IDomain;
struct IGeometryDef;
struct IRasterDef;

/// The definition of a column. A new field is a nullable, editable text field without a name.
struct IField : IUnknown {
  static constexpr GUID kId = "{FCB01CB3-9F0B-11D0-BEC7-00805F7C4268}"_guid;

  virtual HRESULT get_Name(BSTR* name) = 0;
  /// The name, unless an alias was given.
  virtual HRESULT get_AliasName(BSTR* alias) = 0;
  virtual HRESULT get_Type(qeltFieldType* type) = 0;
  /// The VARIANT type that carries the field's values.
  virtual HRESULT get_VarType(VARTYPE* varType) = 0;
  /// Characters for text. A fixed-size type gives its size in bytes unless a length was set, so an
  /// object-id field gives 4, or 8 when set so for 64-bit ids.
  virtual HRESULT get_Length(int32_t* length) = 0;
  /// Digits for numbers; 1 marks a date field that keeps milliseconds.
  virtual HRESULT get_Precision(int32_t* precision) = 0;
  virtual HRESULT get_Scale(int32_t* scale) = 0;
  virtual HRESULT get_IsNullable(VARIANT_BOOL* nullable) = 0;
  virtual HRESULT get_Editable(VARIANT_BOOL* editable) = 0;
  /// A required field cannot be deleted.
  virtual HRESULT get_Required(VARIANT_BOOL* required) = 0;
  /// Subtypes cannot give a field with a fixed domain another one.
  virtual HRESULT get_DomainFixed(VARIANT_BOOL* fixed) = 0;
  /// VT_NULL when there is none.
  virtual HRESULT get_DefaultValue(VARIANT* value) = 0;
  /// Null when there is none, like the two definitions below.
  virtual HRESULT get_Domain(IDomain** domain) = 0;
  virtual HRESULT get_GeometryDef(IGeometryDef** definition) = 0;
  virtual HRESULT get_RasterDef(IRasterDef** definition) = 0;
  /// Tells whether the value suits the field's type, length and nullability. The domain is not
  /// asked.
  virtual HRESULT CheckValue(const VARIANT& value, VARIANT_BOOL* valid) = 0;
};
using IFieldPtr = ComPtr<IField>;

struct IFieldEdit : Extends<IField> {
  static constexpr GUID kId = "{300AA631-B207-11D0-BECA-00805F7C4268}"_guid;

  virtual HRESULT put_Name(TextView name) = 0;
  /// An empty alias takes the alias away.
  virtual HRESULT put_AliasName(TextView alias) = 0;
  virtual HRESULT put_Type(qeltFieldType type) = 0;
  virtual HRESULT put_Length(int32_t length) = 0;
  virtual HRESULT put_Precision(int32_t precision) = 0;
  virtual HRESULT put_Scale(int32_t scale) = 0;
  virtual HRESULT put_IsNullable(VARIANT_BOOL nullable) = 0;
  virtual HRESULT put_Editable(VARIANT_BOOL editable) = 0;
  virtual HRESULT put_Required(VARIANT_BOOL required) = 0;
  virtual HRESULT put_DomainFixed(VARIANT_BOOL fixed) = 0;
  /// VT_NULL or VT_EMPTY takes the default away.
  virtual HRESULT put_DefaultValue(const VARIANT& value) = 0;
  virtual HRESULT putref_Domain(IDomain* domain) = 0;
  virtual HRESULT putref_GeometryDef(IGeometryDef* definition) = 0;
  virtual HRESULT putref_RasterDef(IRasterDef* definition) = 0;
};
using IFieldEditPtr = ComPtr<IFieldEdit>;

/// What the library and the storage modules need of a field beyond its public definition.
struct IFieldImpl : Extends<IFieldEdit> {
  static constexpr GUID kId = "{76ACAEA7-2B36-11D4-A10D-00C04F6BDF0E}"_guid;

  /// Copies the whole definition into another field object.
  virtual HRESULT CopyTo(IField* target) = 0;
  /// Whether the property was given, as opposed to following from the name or being absent.
  virtual HRESULT get_IsAliasNameSet(VARIANT_BOOL* set) = 0;
  virtual HRESULT get_IsModelNameSet(VARIANT_BOOL* set) = 0;
  virtual HRESULT get_IsDefaultValueSet(VARIANT_BOOL* set) = 0;
  /// Whether a date field keeps milliseconds: another view of a precision of 1.
  virtual HRESULT get_HighPrecision(VARIANT_BOOL* highPrecision) = 0;
  virtual HRESULT put_HighPrecision(VARIANT_BOOL highPrecision) = 0;
  /// The storage module's own code for the column's type; 0 when it has not said.
  virtual HRESULT get_StorageType(int32_t* type) = 0;
  virtual HRESULT put_StorageType(int32_t type) = 0;
};
using IFieldImplPtr = ComPtr<IFieldImpl>;

}  // namespace morvath
