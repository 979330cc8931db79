/*
 * Looks up fields without making callers handle an HRESULT: a failed lookup becomes an unknown
 * type, a null field or the index -1. `PlaceInRow` instead returns the index it was given when it
 * can't compare the row's fields with the table's.
 */
#include "morvath/core/fields/field_access.h"

#include <utility>

#include "morvath/model/classes/table.h"
#include "morvath/model/rows/row.h"
#include "morvath/model/rows/row_internals.h"
#include "morvath/platform/framework/text/case_folding.h"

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
    // A field that can't be read is left out, so the places after it no longer match the indexes
    // in `fields`.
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

// Translates an index in the table's present fields to one in the fields that the row was made
// with.
int32_t PlaceInRow(IRow* row, int32_t index) {
  if (!row || index < 0) return index;
  const IRowBufferStatePtr state(row);
  IFieldsPtr own;
  if (!state || FAILED(state->get_RowFields(&own)) || !own) return index;
  ITablePtr table;
  IFieldsPtr now;
  // When both are the same object, the indexes agree and no names need comparing.
  if (FAILED(row->get_Table(&table)) || !table || FAILED(table->get_Fields(&now)) || !now ||
      now.Get() == own.Get()) {
    return index;
  }
  const IFieldPtr field = FieldAt(now, index);
  if (!field) return index;
  // A row of some of the fields holds it where the class does, and so does a row of the fields as
  // they were before a change further on.
  const String name = NameOf(field);
  // With A, B, C in the table and A, C in the row, index 2 means C. The row has no field at 2, so
  // the search by name gives 1. A field that the row lacks gives -1.
  return EqualsNoCase(NameOf(FieldAt(own, index)), name) ? index : IndexOfField(own, name);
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
    // Order counts, so A, B and B, A differ; the types of the fields are not compared.
    if (NameOf(FieldAt(a, index)) != NameOf(FieldAt(b, index))) return false;
  }
  return true;
}

}  // namespace morvath
