#pragma once

#include <cstdint>

#include "morvath/platform/com/bstring.h"
#include "morvath/platform/com/variant.h"
#include "morvath/platform/framework/text/string.h"

// The keys by which rows are related, as SQL.

namespace morvath {

struct ICursor;
struct IFIDSet;
struct IRelationshipClass;
struct IRow;
struct ISet;

namespace KivCoreUtil {

/// The value of a key field of a row. `fieldIndex` is the field's place among the fields of the
/// row's class now. A row that holds no value for the field (it was fetched with some fields, or
/// before the field was added) has the value stored for its object id read back, so that it relates
/// what it relates in storage; a row without an object id answers its own value.
HRESULT ReadKeyValue(IRow* row, int32_t fieldIndex, Variant& key);

/// A field's value as text; a date as the literal of the row's database. S_FALSE for a null, and
/// E_FAIL for a value that was never set. `fieldIndex` is the field's place among the fields of the
/// row's class now, wherever a row made for the fields as they were holds it.
HRESULT ExtractKeyValue(IRow* row, int32_t fieldIndex, bool quoteText, String& text);
HRESULT ExtractKeyValue(IRow* row, int32_t fieldIndex, String& text);
/// A value already read from `row`, written as ExtractKeyValue writes it; a value that does not
/// convert to text fails.
HRESULT WriteKeyValue(IRow* row, const VARIANT& value, bool quoteText, String& text);

/// " = " and the key. It answers as ExtractKeyValue does, and is empty unless that is S_OK.
HRESULT ExtractKeyQuery(IRow* row, int32_t fieldIndex, String& condition);

// "IN ( 'a', 'b' )", however many keys there are; S_FALSE for none. Keys that are null or were
// never set, and members that are no rows, are left out. After a failure the list is empty.
HRESULT ExtractKeyQuery(ISet* rows, int32_t fieldIndex, String& list);
HRESULT ExtractKeyQuery(ICursor* rows, int32_t fieldIndex, String& list);
HRESULT ExtractKeyQuery(IFIDSet* ids, String& list);

/// Whether a primary key of the relationship class is the object id of its class.
HRESULT GetIsOidBasedRelationship(IRelationshipClass* relationshipClass, VARIANT_BOOL* isOidBased);

}  // namespace KivCoreUtil
}  // namespace morvath
