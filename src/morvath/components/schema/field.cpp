/*
 * Implements the parts of a field that need more than storing a value: defaults that follow from
 * the type, checks of values and states, and the two process-wide counters by which caches notice
 * edits. State is kept as given, so an alias, model name or length that was left out stays
 * recognisable; the defaults are filled in on reading and on comparing. Setters that touch type,
 * length, nullability or editability raise one counter, and renaming a field that is in a lookup
 * table raises the other.
 */
#include "morvath/components/schema/field.h"

#include <utility>

#include "morvath/components/schema/value_key.h"
#include "morvath/core/fields/field_types.h"
#include "morvath/model/errors/fields.h"
#include "morvath/model/geometry/geometry.h"
#include "morvath/platform/com/guid_text.h"
#include "morvath/platform/com/stream.h"

namespace morvath {
namespace {

std::atomic<uint64_t> renameCount = 0;
std::atomic<uint64_t> describingEditCount = 0;

constexpr int32_t kMillisecondPrecision = 1;

// VT_NULL from VarTypeOf marks a type that a field cannot have.
bool IsKnown(qeltFieldType type) { return VarTypeOf(type) != VT_NULL; }

// A length that was given wins over the type's default. An Integer field with length 0 reports 4,
// and a String field with length 0 reports 0, which Accepts treats as no limit.
int32_t LengthOf(const FieldState& field) {
  if (field.length > 0) return field.length;
  switch (field.type) {
    case qeltFieldTypeSmallInteger:
      return 2;
    case qeltFieldTypeInteger:
    case qeltFieldTypeSingle:
    case qeltFieldTypeOID:
      return 4;
    case qeltFieldTypeDouble:
    case qeltFieldTypeBigInteger:
    case qeltFieldTypeDate:
    case qeltFieldTypeDateOnly:
    case qeltFieldTypeTimeOnly:
      return 8;
    case qeltFieldTypeTimestampOffset:
      return 10;
    case qeltFieldTypeGUID:
    case qeltFieldTypeGlobalID:
      return kGuidTextLength;
    default:
      return 0;
  }
}

/// The state with what follows from its name and type spelled out.
FieldState Explicit(FieldState field) {
  if (field.alias.empty()) field.alias = field.name;
  if (field.modelName.empty()) field.modelName = field.name;
  field.length = LengthOf(field);
  return field;
}

const ValueClassRegistration<Field> kRegistered;

}  // namespace

const String& Field::NameForLookup() {
  inLookupTable_ = true;
  return state_.name;
}

uint64_t Field::RenameCount() { return renameCount; }

uint64_t Field::DescribingEditCount() { return describingEditCount; }

// Must run while `state_` still has the old name. A change of case alone does not count, so lookup
// tables have to ignore case. The exchange clears the mark, so further renames are not counted
// until a table asks for the name again.
void Field::AboutToBeNamed(TextView name) {
  if (!EqualsNoCase(name, state_.name) && inLookupTable_.exchange(false)) ++renameCount;
}

HRESULT Field::put_Name(TextView name) {
  AboutToBeNamed(name);
  return Keep(state_.name, name);
}

HRESULT Field::put_Type(qeltFieldType type) {
  // Counted even if the type is then refused; that costs a cache a needless refresh but leaves
  // nothing stale.
  ++describingEditCount;
  return IsKnown(type) ? Keep(state_.type, type) : kErrorFieldInvalidType;
}

HRESULT Field::get_VarType(VARTYPE* varType) {
  // An object id field with a length of 8 holds 64-bit ids, which the type alone does not tell.
  const bool wideId = state_.type == qeltFieldTypeOID && state_.length == sizeof(int64_t);
  return Answer(varType, wideId ? VT_I8 : VarTypeOf(state_.type));
}

HRESULT Field::get_Length(int32_t* length) { return Answer(length, LengthOf(state_)); }

HRESULT Field::put_Length(int32_t length) {
  ++describingEditCount;
  return length < 0 ? E_INVALIDARG : Keep(state_.length, length);
}

HRESULT Field::get_HighPrecision(VARIANT_BOOL* high) {
  return Answer(high,
                state_.type == qeltFieldTypeDate && state_.precision == kMillisecondPrecision);
}

// The flag has no member of its own: it is kept as precision 1 on a date field, so put_Precision
// changes it too. On other types, switching it off is accepted and does nothing.
HRESULT Field::put_HighPrecision(VARIANT_BOOL high) {
  if (state_.type != qeltFieldTypeDate) return high ? kErrorFieldInvalidType : S_OK;
  return Keep(state_.precision, high ? kMillisecondPrecision : 0);
}

HRESULT Field::put_IsNullable(VARIANT_BOOL flag) {
  ++describingEditCount;
  return Keep(state_.nullable, flag);
}

HRESULT Field::put_Editable(VARIANT_BOOL flag) {
  ++describingEditCount;
  return Keep(state_.editable, flag);
}

HRESULT Field::put_DefaultValue(const VARIANT& value) {
  // Empty is stored as Null, so the two do not make fields differ.
  return Keep(state_.defaultValue, IsNullOrEmpty(value) ? Variant::Null() : Variant(value));
}

HRESULT Field::get_IsAliasNameSet(VARIANT_BOOL* set) { return Answer(set, !state_.alias.empty()); }

HRESULT Field::get_IsModelNameSet(VARIANT_BOOL* set) {
  return Answer(set, !state_.modelName.empty());
}

HRESULT Field::get_IsDefaultValueSet(VARIANT_BOOL* set) {
  return Answer(set, !state_.defaultValue.IsNullOrEmpty());
}

HRESULT Field::CheckValue(const VARIANT& value, VARIANT_BOOL* valid) {
  return Answer(valid, Accepts(value));
}

// Null, empty and a null object pointer depend on nullability alone. Text must fit the length:
// with length 5, six characters are refused. Types without a case of their own accept whatever
// KeyOf can convert. The field's domain is not consulted.
bool Field::Accepts(const VARIANT& value) const {
  if (IsNullOrEmpty(value) || (value.vt == VT_UNKNOWN && !value.punkVal)) return state_.nullable;
  const bool isBytes = value.vt == (VT_ARRAY | VT_UI1);
  switch (state_.type) {
    case qeltFieldTypeString: {
      const std::optional<String> text = ToText(value);
      return text && (state_.length == 0 || text->GetLength() <= state_.length);
    }
    case qeltFieldTypeGeometry:
      return ObjectOf<IGeometry>(value) != nullptr;
    case qeltFieldTypeBlob:
    case qeltFieldTypeRaster:
      return isBytes || value.vt == VT_UNKNOWN;
    case qeltFieldTypeXML:
      return isBytes || value.vt == VT_BSTR;
    default:
      return KeyOf(value, state_.type).has_value();
  }
}

HRESULT Field::CopyTo(IField* target) {
  if (!target) return E_POINTER;
  const IClonePtr copy(target);
  return copy ? copy->Assign(this) : E_NOINTERFACE;
}

HRESULT Field::TakeState(FieldState state) {
  if (!IsKnown(state.type) || state.length < 0) return kErrorFieldInvalid;
  // Comes before the move below, which takes the name out of `state` and replaces the old one.
  AboutToBeNamed(state.name);
  ++describingEditCount;
  return ValueObject::TakeState(std::move(state));
}

bool Field::HasState(const FieldState& other) const {
  return SameMembers(Explicit(state_), Explicit(other));
}

}  // namespace morvath
