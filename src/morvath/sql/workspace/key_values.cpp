/*
 * Reads key values from rows and writes them as SQL: a single literal, an equality or an IN list.
 * ReadKeyValue takes the value from the row, or from a search by object id when the row doesn't
 * hold the field; KeyWriter turns it into text, and KeyList joins the texts over a set, a cursor
 * or an id set. S_FALSE is an answer of its own here, so callers must tell it from S_OK and not
 * only test for failure. GetIsOidBasedRelationship stands apart and compares field names only.
 */
#include "morvath/sql/workspace/key_values.h"

#include <optional>

#include "morvath/core/cursors/cursor_util.h"
#include "morvath/core/cursors/for_each_row.h"
#include "morvath/core/fields/field_access.h"
#include "morvath/core/queries/filter_makers.h"
#include "morvath/core/queries/query_names.h"
#include "morvath/core/queries/sql_literals.h"
#include "morvath/core/values/for_each.h"
#include "morvath/core/values/getters.h"
#include "morvath/model/classes/object_class.h"
#include "morvath/model/classes/table.h"
#include "morvath/model/relationships/relationship_class.h"
#include "morvath/model/rows/cursor.h"
#include "morvath/model/rows/row.h"
#include "morvath/model/rows/row_internals.h"
#include "morvath/model/schema/fields.h"
#include "morvath/model/values/id_sets.h"
#include "morvath/platform/com/out_params.h"
#include "morvath/platform/framework/text/format.h"
#include "morvath/platform/framework/text/number_text.h"
#include "morvath/sql/dialect/date_literals.h"

namespace morvath::KivCoreUtil {
namespace {

/// Whether `row` holds a value at `place` of its own fields: a row fetched with some fields holds
/// none for the others.
bool HoldsValueAt(IRow* row, int32_t place) {
  if (place < 0) return false;
  const IRowBufferStatePtr state(row);
  IFieldsPtr own;
  // A row that can't describe its own fields, or whose fields are no subset, is taken to hold them
  // all.
  if (!state || FAILED(state->get_RowFields(&own)) || !own) return true;
  const IFieldsSubsetPtr subset(own);
  const int32_t* map = nullptr;
  if (!subset || FAILED(subset->get_FieldMap(&map)) || !map) return true;
  // A negative map entry marks a field the row doesn't hold: with the map {0, -1, 2}, place 1
  // answers false. The range test must come first, as it guards the index.
  return place < FieldCountOf(own) && map[place] >= 0;
}

/// The value stored for the field `fieldIndex` of the row's class in the row of the same object
/// id; null when storage holds no such row. S_FALSE, with nothing read, for a row that can't be
/// found again by its id.
HRESULT StoredValueOf(IRow* row, int32_t fieldIndex, Variant& value) {
  ITablePtr table;
  IFieldsPtr fields;
  VARIANT_BOOL hasId = VARIANT_FALSE;
  if (FAILED(row->get_Table(&table)) || !table || FAILED(table->get_Fields(&fields)) || !fields ||
      FAILED(row->get_HasOID(&hasId)) || !hasId) {
    return S_FALSE;
  }
  // The name is what carries over to the row found below, where the field may stand at another
  // place than fieldIndex.
  const String name = NameOf(FieldAt(fields, fieldIndex));
  if (name.empty()) return S_FALSE;
  int64_t id = 0;
  RETURN_IF_FAILED(row->get_OID(&id));
  String clause;
  RETURN_IF_FAILED(CursorUtil::CreateIDWhereClause(table, 1, &id, VARIANT_FALSE, clause));
  const IQueryFilterPtr filter =
      MakeQueryFilter(clause, FdaCoreUtil::QueryFieldNameOf(table.Get(), name));
  if (!filter) return E_OUTOFMEMORY;
  ICursorPtr rows;
  RETURN_IF_FAILED(table->Search(filter, VARIANT_TRUE, &rows));
  IRowPtr stored;
  const HRESULT next = rows->NextRow(&stored);
  RETURN_IF_FAILED(next);
  // Finding no row is no failure. The null with S_OK keeps ReadKeyValue from falling back to the
  // row's own value, as it would after S_FALSE.
  value = Variant::Null();
  if (next != S_OK || !stored) return S_OK;
  IFieldsPtr found;
  RETURN_IF_FAILED(stored->get_Fields(&found));
  const int32_t place = IndexOfField(found, name);
  return place < 0 ? E_FAIL : stored->get_Value(place, &value);
}

/// Writes keys, and asks each table only once how it wants its dates.
class KeyWriter {
 public:
  // Only strings heed quoteText; a date is written as a literal and a number bare in either case.
  // The default branch converts `key` in place, so the caller must pass a value it can spare.
  HRESULT Write(IRow* row, Variant& key, bool quoteText, String& text) {
    switch (key.vt) {
      case VT_EMPTY:
        return E_FAIL;
      case VT_NULL:
        return S_FALSE;
      case VT_BSTR:
        text = quoteText ? StringLiteral(TextOf(key)) : String(TextOf(key));
        return S_OK;
      case VT_DATE:
        return DatesOf(row).FormatDate(key.date, text) ? S_OK : E_FAIL;
      case VT_R8:  // With every digit, or the key would not find its own row.
        text = NumberToText(key.dblVal);
        return S_OK;
      default:
        RETURN_IF_FAILED(key.TryChangeType(VT_BSTR));
        text = TextOf(key);
        return S_OK;
    }
  }

 private:
  const WorkspaceDateFormatHelper& DatesOf(IRow* row) {
    const ITablePtr table = ObjectOf(row, &IRow::get_Table);
    // Only the last table is remembered, which suits runs of rows from one table. Holding table_
    // as a reference keeps that table alive, so its address can't pass to another table and match
    // by mistake.
    if (!dates_ || table.Get() != table_.Get()) dates_.emplace(table.Get());
    table_ = table;
    return *dates_;
  }

  ITablePtr table_;
  std::optional<WorkspaceDateFormatHelper> dates_;
};

class KeyList {
 public:
  // `key` must already be a finished literal, since it is joined as it stands: 'a' and then 'b'
  // give 'a', 'b'.
  void Add(TextView key) { keys_.append(keys_.empty() ? u"" : u", ").append(key); }

  HRESULT AddKeyOf(IRow* row, int32_t fieldIndex) {
    Variant key;
    RETURN_IF_FAILED(ReadKeyValue(row, fieldIndex, key));
    // Write would answer E_FAIL for a value never set, which would end the walk, and S_FALSE for a
    // null, which would add an empty entry to the list.
    if (key.IsNullOrEmpty()) return S_OK;
    String text;
    RETURN_IF_FAILED(writer_.Write(row, key, true, text));
    Add(text);
    return S_OK;
  }

  /// `reading` is how the walk over the keys ended.
  HRESULT Finish(HRESULT reading, String& list) const {
    list.clear();
    RETURN_IF_FAILED(reading);
    // With no keys the text still has its brackets but nothing between them, so callers must check
    // for S_OK before they use it in a clause.
    list = Format(u"IN ( %s )", keys_);
    return keys_.empty() ? S_FALSE : S_OK;
  }

 private:
  KeyWriter writer_;
  String keys_;
};

// The test for an empty key matters when the class has no object id field: two empty names would
// otherwise count as equal.
bool IsObjectIdOf(IObjectClass* objectClass, TextView key) {
  return !key.empty() && EqualsNoCase(key, TextOf(objectClass, &IClass::get_OIDFieldName));
}

}  // namespace

HRESULT ReadKeyValue(IRow* row, int32_t fieldIndex, Variant& key) {
  key.Clear();
  if (!row) return E_POINTER;
  const int32_t place = PlaceInRow(row, fieldIndex);
  if (!HoldsValueAt(row, place)) {
    const HRESULT stored = StoredValueOf(row, fieldIndex, key);
    // Only S_FALSE leads on to the row's own value. Any other answer is final, including a failure
    // or a null for a row that storage no longer has.
    if (stored != S_FALSE) return stored;
  }
  return row->get_Value(place, &key);
}

HRESULT ExtractKeyValue(IRow* row, int32_t fieldIndex, bool quoteText, String& text) {
  text.clear();
  if (!row) return E_POINTER;
  Variant key;
  RETURN_IF_FAILED(ReadKeyValue(row, fieldIndex, key));
  return KeyWriter().Write(row, key, quoteText, text);
}

HRESULT ExtractKeyValue(IRow* row, int32_t fieldIndex, String& text) {
  return ExtractKeyValue(row, fieldIndex, false, text);
}

HRESULT WriteKeyValue(IRow* row, const VARIANT& value, bool quoteText, String& text) {
  text.clear();
  if (!row) return E_POINTER;
  // A copy, because Write may convert the value in place.
  Variant key(value);
  return KeyWriter().Write(row, key, quoteText, text);
}

HRESULT ExtractKeyQuery(IRow* row, int32_t fieldIndex, String& condition) {
  String key;
  const HRESULT result = ExtractKeyValue(row, fieldIndex, true, key);
  condition = result == S_OK ? Format(u" = %s", key) : String();
  return result;
}

HRESULT ExtractKeyQuery(ISet* rows, int32_t fieldIndex, String& list) {
  KeyList keys;
  const auto add = [&](IRow* row) { return keys.AddKeyOf(row, fieldIndex); };
  // A null set goes through Finish as well, so that the list is cleared before the error is
  // returned.
  return keys.Finish(rows ? ForEachMember<IRow>(rows, add) : E_POINTER, list);
}

HRESULT ExtractKeyQuery(ICursor* rows, int32_t fieldIndex, String& list) {
  KeyList keys;
  const auto add = [&](IRow* row) { return keys.AddKeyOf(row, fieldIndex); };
  return keys.Finish(ForEachRow(rows, add), list);
}

HRESULT ExtractKeyQuery(IFIDSet* ids, String& list) {
  KeyList keys;
  // Ids are plain integers and need neither a KeyWriter nor quotes.
  const auto add = [&](int64_t id) { keys.Add(NumberToText(id)); };
  return keys.Finish(ids ? ForEach(ids, add) : E_POINTER, list);
}

HRESULT GetIsOidBasedRelationship(IRelationshipClass* relationshipClass, VARIANT_BOOL* isOidBased) {
  RETURN_IF_FAILED(ClearOut(isOidBased));
  if (!relationshipClass) return E_INVALIDARG;

  ComPtr<IObjectClass> side;
  RETURN_IF_FAILED(relationshipClass->get_OriginClass(&side));
  // One side is enough: when the origin key is the object id, the destination isn't looked at.
  if (IsObjectIdOf(side, TextOf(relationshipClass, &IRelationshipClass::get_OriginPrimaryKey))) {
    return Answer(isOidBased, true);
  }
  // The destination's primary key counts only for an attributed relationship class. For others the
  // answer stays the false that ClearOut has set.
  if (!FlagOf(relationshipClass, &IRelationshipClass::get_IsAttributed)) return S_OK;
  RETURN_IF_FAILED(relationshipClass->get_DestinationClass(&side));
  const String key = TextOf(relationshipClass, &IRelationshipClass::get_DestinationPrimaryKey);
  return Answer(isOidBased, IsObjectIdOf(side, key));
}

}  // namespace morvath::KivCoreUtil
