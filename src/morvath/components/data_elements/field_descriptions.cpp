/*
 * Holds descriptions of fields, of subtypes with their settings for single fields, and of groups
 * of fields, each as a value object over a state struct. Most methods move one property in or out.
 * Two places do more: the field description keeps its default value in one variant whose type
 * decides which getter answers it, and the subtype finds the settings of a field by walking its
 * list of entries, adding an entry when a domain is set for a field that has none.
 */
#include "morvath/model/data_elements/field_descriptions.h"
#include "morvath/components/values/value_object.h"
#include "morvath/core/names/name_comparison.h"
#include "morvath/core/values/getters.h"
#include "morvath/core/values/lists.h"
#include "morvath/model/class_ids/data_elements.h"

namespace morvath {
namespace {

struct FieldInfoState {
  String name;
  qeltFieldType fieldType = qeltFieldTypeString;
  String aliasName;
  String modelName;
  String domainName;
  bool isNullable = true;
  bool domainFixed = false;
  bool required = false;
  bool editable = true;
  bool highPrecision = false;
  Variant defaultValue;  ///< Its type tells in which form it was given.

  // The variant is one entry like the others, so the form of the default value is kept through its
  // type and needs no flag of its own. A second field for the form would have to be kept in step
  // by each setter.
  static constexpr auto Members() {
    using S = FieldInfoState;
    return std::tuple{Member{u"Name", &S::name},
                      Member{u"FieldType", &S::fieldType},
                      Member{u"AliasName", &S::aliasName},
                      Member{u"ModelName", &S::modelName},
                      Member{u"DomainName", &S::domainName},
                      Member{u"IsNullable", &S::isNullable},
                      Member{u"DomainFixed", &S::domainFixed},
                      Member{u"Required", &S::required},
                      Member{u"Editable", &S::editable},
                      Member{u"HighPrecision", &S::highPrecision},
                      Member{u"DefaultValue", &S::defaultValue}};
  }
};

// The setters for the default value all write the same variant, so the last one called wins and
// replaces the earlier form. After put_DefaultValueNumeric(2.5) the type is VT_R8: the numeric
// getter gives 2.5 and the 64-bit getter 0. After put_DefaultValueInt64(7) the type is VT_I8: the
// 64-bit getter gives 7, the numeric getter 0, and get_IsDefaultValueNumeric answers false.
class GPFieldInfoEx final : public ValueObject<GPFieldInfoEx, FieldInfoState, IGPFieldInfoEx> {
 public:
  static constexpr GUID kClassId = kGPFieldInfoExClass;
  static constexpr TextView kTypeName = u"GPFieldInfoEx";

  HRESULT get_Name(BSTR* name) override { return Answer(name, state_.name); }
  HRESULT put_Name(TextView name) override { return Keep(state_.name, name); }
  HRESULT get_FieldType(qeltFieldType* type) override { return Answer(type, state_.fieldType); }
  HRESULT put_FieldType(qeltFieldType type) override { return Keep(state_.fieldType, type); }
  HRESULT get_AliasName(BSTR* name) override { return Answer(name, state_.aliasName); }
  HRESULT put_AliasName(TextView name) override { return Keep(state_.aliasName, name); }
  HRESULT get_ModelName(BSTR* name) override { return Answer(name, state_.modelName); }
  HRESULT put_ModelName(TextView name) override { return Keep(state_.modelName, name); }
  HRESULT get_DomainName(BSTR* name) override { return Answer(name, state_.domainName); }
  HRESULT put_DomainName(TextView name) override { return Keep(state_.domainName, name); }
  HRESULT get_IsNullable(VARIANT_BOOL* nullable) override {
    return Answer(nullable, state_.isNullable);
  }
  HRESULT put_IsNullable(VARIANT_BOOL nullable) override {
    return Keep(state_.isNullable, nullable);
  }
  HRESULT get_DomainFixed(VARIANT_BOOL* fixed) override {
    return Answer(fixed, state_.domainFixed);
  }
  HRESULT put_DomainFixed(VARIANT_BOOL fixed) override { return Keep(state_.domainFixed, fixed); }
  HRESULT get_Required(VARIANT_BOOL* required) override {
    return Answer(required, state_.required);
  }
  HRESULT put_Required(VARIANT_BOOL required) override { return Keep(state_.required, required); }
  HRESULT get_Editable(VARIANT_BOOL* editable) override {
    return Answer(editable, state_.editable);
  }
  HRESULT put_Editable(VARIANT_BOOL editable) override { return Keep(state_.editable, editable); }
  HRESULT get_HighPrecision(VARIANT_BOOL* highPrecision) override {
    return Answer(highPrecision, state_.highPrecision);
  }
  HRESULT put_HighPrecision(VARIANT_BOOL highPrecision) override {
    return Keep(state_.highPrecision, highPrecision);
  }

  HRESULT get_HasDefaultValue(VARIANT_BOOL* hasDefault) override {
    // A new description has an empty variant and so answers false here until a default is set.
    return Answer(hasDefault, !Default().IsNullOrEmpty());
  }
  HRESULT get_IsDefaultValueNumeric(VARIANT_BOOL* numeric) override {
    return Answer(numeric, Default().vt == VT_R8);
  }
  HRESULT get_DefaultValueNumeric(double* value) override {
    // The type is tested before the union member is read, since reading dblVal of another type
    // would give meaningless bits. A 0 can be a stored zero or mean another form;
    // get_IsDefaultValueNumeric tells them apart.
    return Answer(value, Default().vt == VT_R8 ? Default().dblVal : 0);
  }
  HRESULT put_DefaultValueNumeric(double value) override { return Keep(Default(), value); }
  HRESULT get_DefaultValueString(BSTR* value) override { return Answer(value, TextOf(Default())); }
  HRESULT put_DefaultValueString(TextView value) override { return Keep(Default(), value); }
  HRESULT get_DefaultValueInt64(int64_t* value) override {
    // Integers are not converted from the floating-point form: a default stored as 3.0 is VT_R8
    // and answers 0 here.
    return Answer(value, Default().vt == VT_I8 ? Default().llVal : 0);
  }
  HRESULT put_DefaultValueInt64(int64_t value) override { return Keep(Default(), value); }
  HRESULT get_DefaultValueXML(VARIANT* value) override {
    // Only an array is answered through this property; a default in any other form gives an empty
    // variant and not an error.
    return Answer(value, ArrayOf(Default()) ? Default() : Variant());
  }
  // The variant is not tested for an array at this point, although the getter answers arrays only.
  HRESULT put_DefaultValueXML(const VARIANT& value) override { return Keep(Default(), value); }
  HRESULT get_DefaultValueTimestamp(IUnknown** timestamp) override {
    return Answer(timestamp, ObjectOf(Default()));
  }
  HRESULT putref_DefaultValueTimestamp(IUnknown* timestamp) override {
    return Keep(Default(), timestamp);
  }

 private:
  // Returns a reference, so the setters write through it into the state.
  Variant& Default() { return state_.defaultValue; }
};

struct SubtypeFieldState {
  String fieldName;
  // Starts as VT_NULL, whereas the default value in FieldInfoState starts as VT_EMPTY. Code that
  // tests for a missing default has to allow for both types.
  Variant defaultValue = Variant::Null();
  String domainName;

  static constexpr auto Members() {
    using S = SubtypeFieldState;
    return std::tuple{Member{u"FieldName", &S::fieldName},
                      Member{u"DefaultValue", &S::defaultValue},
                      Member{u"DomainName", &S::domainName}};
  }
};

class GPSubtypeFieldInfo final
    : public ValueObject<GPSubtypeFieldInfo, SubtypeFieldState, IGPSubtypeFieldInfo> {
 public:
  static constexpr GUID kClassId = kGPSubtypeFieldInfoClass;
  // Shorter than the C++ class name, as is the type name of GPSubtype, so neither can be derived
  // from the class.
  static constexpr TextView kTypeName = u"SubtypeFieldInfo";

  HRESULT get_FieldName(BSTR* name) override { return Answer(name, state_.fieldName); }
  HRESULT put_FieldName(TextView name) override { return Keep(state_.fieldName, name); }
  HRESULT get_DefaultValue(VARIANT* value) override { return Answer(value, state_.defaultValue); }
  HRESULT put_DefaultValue(const VARIANT& value) override {
    return Keep(state_.defaultValue, value);
  }
  HRESULT get_DomainName(BSTR* name) override { return Answer(name, state_.domainName); }
  HRESULT put_DomainName(TextView name) override { return Keep(state_.domainName, name); }
};

struct SubtypeState {
  int32_t subtypeCode = 0;
  String subtypeName;
  IArrayPtr fieldInfos = MakeArray();

  static constexpr auto Members() {
    using S = SubtypeState;
    return std::tuple{Member{u"SubtypeCode", &S::subtypeCode},
                      Member{u"SubtypeName", &S::subtypeName},
                      Member{u"FieldInfos", &S::fieldInfos}};
  }
};

// Domain names are kept in the entries of `fieldInfos`, not in the subtype itself, so the two
// methods that take a field name both go through EntryFor. The entry class has to be defined
// before this one, which creates objects of it.
class GPSubtype final : public ValueObject<GPSubtype, SubtypeState, IGPSubtype> {
 public:
  static constexpr GUID kClassId = kGPSubtypeClass;
  static constexpr TextView kTypeName = u"Subtype";

  HRESULT get_SubtypeCode(int32_t* code) override { return Answer(code, state_.subtypeCode); }
  HRESULT put_SubtypeCode(int32_t code) override { return Keep(state_.subtypeCode, code); }
  HRESULT get_SubtypeName(BSTR* name) override { return Answer(name, state_.subtypeName); }
  HRESULT put_SubtypeName(TextView name) override { return Keep(state_.subtypeName, name); }
  HRESULT get_FieldInfos(IArray** infos) override { return Answer(infos, state_.fieldInfos); }
  HRESULT putref_FieldInfos(IArray* infos) override { return Keep(state_.fieldInfos, infos); }

  HRESULT get_DomainName(TextView fieldName, BSTR* domainName) override {
    return Answer(domainName, TextOf(EntryFor(fieldName), &IGPSubtypeFieldInfo::get_DomainName));
  }

  // Changes the entry of the field or makes one. On an empty list, setting "Roads" for "TYPE" adds
  // an entry; setting "Paths" for "TYPE" afterwards finds that entry and replaces its domain, so
  // the list still has one element.
  HRESULT put_DomainName(TextView fieldName, TextView domainName) override {
    IGPSubtypeFieldInfoPtr entry = EntryFor(fieldName);
    if (!entry) {
      entry = MakeObject<GPSubtypeFieldInfo>();
      // The name must be on the entry for later lookups to find it; without it the next call for
      // the same field would add another entry.
      entry->put_FieldName(fieldName);
      // The list can be null, so one is made on demand. The second test covers a failed creation,
      // which would otherwise lead to a call through a null pointer.
      if (!state_.fieldInfos) state_.fieldInfos = MakeArray();
      if (!state_.fieldInfos) return E_OUTOFMEMORY;
      // A failure here returns before the domain name is set. On success the name is set
      // afterwards through `entry`, which relies on the array holding this same object.
      RETURN_IF_FAILED(state_.fieldInfos->Add(entry));
    }
    return entry->put_DomainName(domainName);
  }

 private:
  // Gives null when no entry matches, and callers use that to tell a field without settings. The
  // smart pointer takes its own reference, so the result stays valid after the walk.
  IGPSubtypeFieldInfoPtr EntryFor(TextView fieldName) const {
    IGPSubtypeFieldInfoPtr found;
    ForEachElement<IGPSubtypeFieldInfo>(state_.fieldInfos, [&](IGPSubtypeFieldInfo* entry) {
      const String name = TextOf(entry, &IGPSubtypeFieldInfo::get_FieldName);
      if (KivCoreUtil::CompareFoldCase2(name, fieldName) == 0) found = entry;
      // Ends the walk at the first match, so if two entries carry the same field name, the earlier
      // one is read and changed.
      return found ? kStopLoop : S_OK;
    });
    return found;
  }
};

struct FieldGroupState {
  String name;
  // Each new group gets its own list, and editing is restrictive unless the caller turns it off.
  IStringArrayPtr fieldNames = MakeStringArray();
  bool isEditingRestrictive = true;

  static constexpr auto Members() {
    using S = FieldGroupState;
    return std::tuple{Member{u"Name", &S::name}, Member{u"FieldNames", &S::fieldNames},
                      Member{u"IsEditingRestrictive", &S::isEditingRestrictive}};
  }
};

class GPFieldGroup final : public ValueObject<GPFieldGroup, FieldGroupState, IGPFieldGroup> {
 public:
  static constexpr GUID kClassId = kGPFieldGroupClass;
  static constexpr TextView kTypeName = u"GPFieldGroup";

  HRESULT get_Name(BSTR* name) override { return Answer(name, state_.name); }
  HRESULT put_Name(TextView name) override { return Keep(state_.name, name); }
  HRESULT get_FieldNames(IStringArray** names) override { return Answer(names, state_.fieldNames); }
  HRESULT putref_FieldNames(IStringArray* names) override { return Keep(state_.fieldNames, names); }
  HRESULT get_IsEditingRestrictive(VARIANT_BOOL* restrictive) override {
    return Answer(restrictive, state_.isEditingRestrictive);
  }
  HRESULT put_IsEditingRestrictive(VARIANT_BOOL restrictive) override {
    return Keep(state_.isEditingRestrictive, restrictive);
  }
};

// One object for each class above; a new class in this namespace needs its own line here.
// GPSubtype creates its entries directly with MakeObject and does not depend on the order of these
// lines.
const ValueClassRegistration<GPFieldInfoEx> kFieldInfoExRegistered;
const ValueClassRegistration<GPSubtypeFieldInfo> kSubtypeFieldInfoRegistered;
const ValueClassRegistration<GPSubtype> kSubtypeRegistered;
const ValueClassRegistration<GPFieldGroup> kFieldGroupRegistered;

}  // namespace
}  // namespace morvath
