// A row's subtype and its default values.

#include "morvath/components/rows/row.h"
#include "morvath/core/errors/chain_error.h"
#include "morvath/core/fields/basic_values.h"
#include "morvath/core/fields/field_access.h"
#include "morvath/model/classes/subtypes.h"
#include "morvath/model/errors/object_classes.h"

namespace morvath {
namespace {

// An index of -1 means that there is no subtype field: `get_SubtypeCode` then answers S_FALSE, and
// `put_SubtypeCode` refuses.
int32_t SubtypeFieldIndex(ISubtypes* subtypes) {
  return ValueOf(subtypes, &ISubtypes::get_SubtypeFieldIndex, -1);
}

// Ids, global ids and shapes are left as they are when defaults are filled in.
bool TakesDefault(IField* field) {
  const qeltFieldType type = TypeOf(field);
  return type != qeltFieldTypeOID && type != qeltFieldTypeGlobalID && type != qeltFieldTypeGeometry;
}

}  // namespace

HRESULT PlainRow::get_SubtypeCode(int32_t* code) {
  RETURN_IF_FAILED(ClearOut(code));
  const ISubtypesPtr subtypes(table_);
  const int32_t index = SubtypeFieldIndex(subtypes);
  if (index == -1) return S_FALSE;

  Variant value;
  RETURN_IF_FAILED(get_Value(index, &value));
  // In a new buffer, a field that can't be null holds a zero that nobody chose.
  const bool isUnset =
      ValueOf(Self(), &IRow::get_OID) == -1 && !values_.IsChanged(index) && value.AsInt32() == 0;
  // A new row with an unmarked 0 gets the default code, while a 0 put in by a caller is marked as
  // changed and is answered as 0.
  if (value.IsNullOrEmpty() || isUnset) return subtypes->get_DefaultSubtypeCode(code);
  return Answer(code, value.AsInt32());
}

HRESULT PlainRow::put_SubtypeCode(int32_t code) {
  const ISubtypesPtr subtypes(table_);
  const int32_t index = SubtypeFieldIndex(subtypes);
  if (index == -1) return FdaCoreUtil::ChainError(kErrorNoSubtypeField, IRowSubtypes::kId);

  BString name;
  // The name itself is not used: the lookup is there to fail for a code that the table doesn't
  // know, before the value is touched.
  RETURN_IF_FAILED(subtypes->get_SubtypeName(code, &name));
  return put_Value(index, Variant(code));
}

HRESULT PlainRow::InitDefaultValues() {
  int32_t code = 0;
  const HRESULT coded = get_SubtypeCode(&code);
  // A class may have a subtype field before it has a default subtype.
  if (FAILED(coded) && coded != kErrorSubtypeValueInvalid) return coded;
  // Without a usable code `subtypes` stays null, so no field is taken for the subtype field and
  // the defaults come from the fields alone.
  const ISubtypesPtr subtypes(coded == S_OK ? table_.Get() : nullptr);
  const int32_t subtypeIndex = SubtypeFieldIndex(subtypes);

  return ForEachField(values_.Fields(), [&](int32_t index, IField* field) {
    if (!values_.IsFetched(index) || !TakesDefault(field)) return S_OK;
    // Set without the default mark, so that `ApplyDefault` would not take the code for a leftover
    // default.
    if (index == subtypeIndex) return SetValue(index, code);

    Variant value;
    if (subtypes) RETURN_IF_FAILED(subtypes->get_DefaultValue(code, NameOf(field), &value));
    // The subtype's default goes first; the field's own fills in when there is none.
    if (value.IsNullOrEmpty()) RETURN_IF_FAILED(field->get_DefaultValue(&value));
    return ApplyDefault(index, field, std::move(value));
  });
}

// A default that isn't null replaces whatever the field holds. A missing one clears the field only
// if its present value is itself marked as a default, so a value that a caller chose stays.
HRESULT PlainRow::ApplyDefault(int32_t index, IField* field, Variant value) {
  if (!value.IsNullOrEmpty()) return SetValue(index, std::move(value), true);
  if (!values_.HoldsDefault(index)) return S_OK;

  // The value is the default of the subtype that the row had before.
  if (!FlagOf(field, &IField::get_IsNullable)) {
    uint32_t length = 0;
    KivCoreUtil::AssignDefaultValueBasic(TypeOf(field), value, length, false);
  }
  return SetValue(index, std::move(value));
}

}  // namespace morvath
