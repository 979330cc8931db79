#pragma once

// Between the values of fields and their stored forms.

#include <string>

#include "morvath/platform/com/variant.h"
#include "morvath/platform/sqlite/statement.h"
#include "morvath/storage/sqlite/schema/column.h"

namespace morvath::sqlite {

/// Gives `value`, which must own nothing, the type that the column's values have. A stored value
/// that does not fit that type, as plain SQL can write one, is an error.
HRESULT ReadValue(const Column& column, StoredValue stored, VARIANT& value);

/// The same for a value that may hold what was read for the column before, which it replaces. Its
/// text's block takes the new text when it has room.
HRESULT RereadValue(const Column& column, StoredValue stored, VARIANT& value);

/// Reads a value again into what was read for its column before, the short way: it gives what
/// `RereadValue` gives for a null or a value in the storage class that the column's type is stored
/// in, and answers false, with `value` untouched, for any other, which must take the general way.
using QuickRead = bool (*)(StoredValue stored, VARIANT& value);

/// The short way for the values of a column, chosen once for all of them; null for a type that has
/// none.
QuickRead QuickReadOf(const Column& column);

/// Binds a value of any type that converts to the column's. Text and bytes are put in `buffer`,
/// which must stay as it is until the statement has run.
HRESULT BindValue(const Column& column, const VARIANT& value, Statement& statement, int parameter,
                  std::string& buffer);

/// The type in which a value of an expression comes back.
qeltFieldType NaturalTypeOf(StoredValue stored);

}  // namespace morvath::sqlite
