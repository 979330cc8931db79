/*
 * Declares a field as a value object: a plain FieldState plus the accessors that read and write
 * it. Most accessors pass straight through, while alias and model name fall back to the name when
 * they are empty. A collection takes names through NameForLookup, which marks the field so that a
 * later rename raises RenameCount; readers that cache a field's description compare
 * DescribingEditCount instead. Both counters cover the whole process, so an edit to one field also
 * outdates what was cached about others.
 */
#pragma once

#include <atomic>
#include <cstdint>

#include "morvath/components/values/value_object.h"
#include "morvath/model/class_ids/schema.h"
#include "morvath/model/schema/domain.h"
#include "morvath/model/schema/field.h"
#include "morvath/model/schema/geometry_def.h"
#include "morvath/model/schema/model_info.h"

namespace morvath {

// A default state is a nullable, editable text field without a length limit.
struct FieldState {
  String name;
  String alias;      ///< empty when not given
  String modelName;  ///< empty when not given
  qeltFieldType type = qeltFieldTypeString;
  // 0 means not given. Readers get the type's default instead, so use get_Length rather than this
  // member to learn the size; a negative length is refused by put_Length and TakeState.
  int32_t length = 0;
  // On a date field, 1 here also means high precision.
  int32_t precision = 0;
  int32_t scale = 0;
  int32_t storageType = 0;
  bool nullable = true;
  bool editable = true;
  bool required = false;
  bool domainFixed = false;
  // Starts as Null, the form to which put_DefaultValue also brings an empty value.
  Variant defaultValue = Variant::Null();
  IDomainPtr domain;
  IGeometryDefPtr geometryDef;
  IRasterDefPtr rasterDef;

  static constexpr auto Members() {
    using S = FieldState;
    // The comparison sees these members after the alias, model name and length have been filled
    // in, so leaving one out equals spelling out its default. The storage type takes no part in
    // it.
    return std::tuple{Member{u"Name", &S::name},
                      Member{u"AliasName", &S::alias},
                      Member{u"ModelName", &S::modelName},
                      Member{u"Type", &S::type},
                      Member{u"Length", &S::length},
                      Member{u"Precision", &S::precision},
                      Member{u"Scale", &S::scale},
                      Member{u"StorageType", &S::storageType, kUncompared},
                      Member{u"IsNullable", &S::nullable},
                      Member{u"Editable", &S::editable},
                      Member{u"Required", &S::required},
                      Member{u"DomainFixed", &S::domainFixed},
                      Member{u"DefaultValue", &S::defaultValue},
                      Member{u"Domain", &S::domain, kShared},
                      Member{u"GeometryDef", &S::geometryDef},
                      Member{u"RasterDef", &S::rasterDef}};
  }
};

class Field final : public ValueObject<Field, FieldState, IFieldImpl, IModelInfo> {
 public:
  static constexpr GUID kClassId = kFieldClass;
  static constexpr TextView kTypeName = u"Field";

  /// The name, for a collection's lookup table. A table is good while `RenameCount` stays the same.
  const String& NameForLookup();
  /// How often a field that is in some lookup table has been renamed, in the whole process.
  static uint64_t RenameCount();
  /// How often any field has been given a type, length, nullability or editability, or a whole
  /// new state, in the whole process: what a row learns of its fields stands while this stays.
  static uint64_t DescribingEditCount();

  HRESULT get_Name(BSTR* name) override { return Answer(name, state_.name); }
  HRESULT put_Name(TextView name) override;
  // Without an alias the answer follows the name: rename "POP" to "POP2" and the alias reads
  // "POP2" as well. An alias that was set stays, even one equal to the old name. Setting an empty
  // alias brings the fallback back.
  HRESULT get_AliasName(BSTR* alias) override { return Answer(alias, OrName(state_.alias)); }
  HRESULT put_AliasName(TextView alias) override { return Keep(state_.alias, alias); }
  HRESULT get_ModelName(BSTR* name) override { return Answer(name, OrName(state_.modelName)); }
  HRESULT put_ModelName(TextView name) override { return Keep(state_.modelName, name); }

  HRESULT get_Type(qeltFieldType* type) override { return Answer(type, state_.type); }
  HRESULT put_Type(qeltFieldType type) override;
  HRESULT get_VarType(VARTYPE* varType) override;
  HRESULT get_Length(int32_t* length) override;
  HRESULT put_Length(int32_t length) override;
  HRESULT get_Precision(int32_t* precision) override { return Answer(precision, state_.precision); }
  // Raises neither counter, as do the setters for scale, alias, model name, default value, domain
  // and the definitions. A cache that relies on DescribingEditCount must therefore not hold any of
  // these.
  HRESULT put_Precision(int32_t precision) override { return Keep(state_.precision, precision); }
  HRESULT get_Scale(int32_t* scale) override { return Answer(scale, state_.scale); }
  HRESULT put_Scale(int32_t scale) override { return Keep(state_.scale, scale); }
  HRESULT get_HighPrecision(VARIANT_BOOL* high) override;
  HRESULT put_HighPrecision(VARIANT_BOOL high) override;
  HRESULT get_StorageType(int32_t* type) override { return Answer(type, state_.storageType); }
  HRESULT put_StorageType(int32_t type) override { return Keep(state_.storageType, type); }

  HRESULT get_IsNullable(VARIANT_BOOL* flag) override { return Answer(flag, state_.nullable); }
  HRESULT put_IsNullable(VARIANT_BOOL flag) override;
  HRESULT get_Editable(VARIANT_BOOL* flag) override { return Answer(flag, state_.editable); }
  HRESULT put_Editable(VARIANT_BOOL flag) override;
  HRESULT get_Required(VARIANT_BOOL* flag) override { return Answer(flag, state_.required); }
  HRESULT put_Required(VARIANT_BOOL flag) override { return Keep(state_.required, flag); }
  HRESULT get_DomainFixed(VARIANT_BOOL* flag) override { return Answer(flag, state_.domainFixed); }
  HRESULT put_DomainFixed(VARIANT_BOOL flag) override { return Keep(state_.domainFixed, flag); }

  HRESULT get_DefaultValue(VARIANT* value) override { return Answer(value, state_.defaultValue); }
  HRESULT put_DefaultValue(const VARIANT& value) override;
  HRESULT get_Domain(IDomain** domain) override { return Answer(domain, state_.domain); }
  HRESULT putref_Domain(IDomain* domain) override { return Keep(state_.domain, domain); }
  HRESULT get_GeometryDef(IGeometryDef** def) override { return Answer(def, state_.geometryDef); }
  HRESULT putref_GeometryDef(IGeometryDef* def) override { return Keep(state_.geometryDef, def); }
  HRESULT get_RasterDef(IRasterDef** def) override { return Answer(def, state_.rasterDef); }
  HRESULT putref_RasterDef(IRasterDef* def) override { return Keep(state_.rasterDef, def); }

  // Looks at the stored alias, not at what get_AliasName answers, and so tells a given alias from
  // the fallback.
  HRESULT get_IsAliasNameSet(VARIANT_BOOL* set) override;
  HRESULT get_IsModelNameSet(VARIANT_BOOL* set) override;
  HRESULT get_IsDefaultValueSet(VARIANT_BOOL* set) override;
  HRESULT CheckValue(const VARIANT& value, VARIANT_BOOL* valid) override;
  // Hands the copying to the target's IClone, which has to be there; a null target gives
  // E_POINTER.
  HRESULT CopyTo(IField* target) override;

 private:
  // Refuses an unknown type or a negative length before anything changes. An accepted state counts
  // as a describing edit even if it equals the old one.
  HRESULT TakeState(FieldState state) override;
  bool HasState(const FieldState& other) const override;

  // Returns a reference to its argument or to the name, so do not pass a temporary whose lifetime
  // ends before the result is used.
  const String& OrName(const String& text) const { return text.empty() ? state_.name : text; }
  bool Accepts(const VARIANT& value) const;
  void AboutToBeNamed(TextView name);

  // Set by NameForLookup and cleared by the rename that gets counted. Being atomic, it lets just
  // one of several simultaneous renames raise the counter.
  std::atomic<bool> inLookupTable_ = false;
};

}  // namespace morvath
