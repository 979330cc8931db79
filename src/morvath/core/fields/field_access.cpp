#include "morvath/core/fields/field_access.h"

#include <utility>

namespace morvath {

qeltFieldType TypeOf(IField* field) {
  return ValueOf(field, &IField::get_Type, qeltFieldTypeUnknown);
}

int32_t FieldCountOf(IFields* fields) { return ValueOf(fields, &IFields::get_FieldCount); }

IFieldPtr FieldAt(IFields* fields, int32_t index) {
  IFieldPtr field;
  return fields && index >= 0 && SUCCEEDED(fields->get_Field(index, &field)) ? field : nullptr;
}

std::vector<IFieldPtr> FieldList(IFields* fields) {
  std::vector<IFieldPtr> list;
  const int32_t count = FieldCountOf(fields);
  for (int32_t i = 0; i < count; ++i) {
    if (IFieldPtr field = FieldAt(fields, i)) list.push_back(std::move(field));
  }
  return list;
}

IFieldPtr FieldNamed(IFields* fields, TextView name) {
  return FieldAt(fields, IndexOfField(fields, name));
}

int32_t IndexOfField(IFields* fields, TextView name) {
  int32_t index = -1;
  return fields && SUCCEEDED(fields->FindField(name, &index)) ? index : -1;
}

int32_t IndexOfFirstField(IFields* fields, qeltFieldType type) {
  for (int32_t i = 0, count = FieldCountOf(fields); i < count; ++i) {
    if (TypeOf(FieldAt(fields, i)) == type) return i;
  }
  return -1;
}

bool HaveSameFieldNames(IFields* a, IFields* b) {
  if (a == b) return true;
  const int32_t count = FieldCountOf(a);
  if (count != FieldCountOf(b)) return false;
  for (int32_t index = 0; index < count; ++index) {
    if (NameOf(FieldAt(a, index)) != NameOf(FieldAt(b, index))) return false;
  }
  return true;
}

}  // namespace morvath
