#pragma once

// Reading fields. Null fields have none; a field's name is `NameOf(field)`.

#include <cstdint>
#include <vector>

#include "morvath/core/values/for_each.h"
#include "morvath/core/values/getters.h"
#include "morvath/model/schema/fields.h"

namespace morvath {
struct IRow;
}

namespace morvath {

/// qeltFieldTypeUnknown for null.
qeltFieldType TypeOf(IField* field);

int32_t FieldCountOf(IFields* fields);

/// Null when there is no such field.
IFieldPtr FieldAt(IFields* fields, int32_t index);
IFieldPtr FieldNamed(IFields* fields, TextView name);

/// The fields in their order, leaving out a place that holds none.
std::vector<IFieldPtr> FieldList(IFields* fields);

/// -1 when there is no such field.
int32_t IndexOfField(IFields* fields, TextView name);
int32_t IndexOfFirstField(IFields* fields, qeltFieldType type);

/// Where `row` holds the field that stands at `index` among its class's fields now. A row made for
/// the fields as they were before one was added or deleted holds its values at places of its own:
/// this is the field's place there, or -1 when the row has no field of its name. `index` for any
/// other row, and for a negative `index`.
int32_t PlaceInRow(IRow* row, int32_t index);

/// Whether the two hold fields of the same names in the same order, as the fields of a class do
/// before and after a change that adds or deletes none.
bool HaveSameFieldNames(IFields* a, IFields* b);

/// Calls `visit(index, field)` for each field, under the rules of for_each.h.
template <class Visit>
HRESULT ForEachField(IFields* fields, Visit visit) {
  int32_t count = 0;
  if (fields) RETURN_IF_FAILED(fields->get_FieldCount(&count));
  return ForEachIndex(count, [&](int32_t index) -> HRESULT {
    IFieldPtr field;
    RETURN_IF_FAILED(fields->get_Field(index, &field));
    return field ? detail::CallVisit(visit, index, field) : E_UNEXPECTED;
  });
}

}  // namespace morvath
