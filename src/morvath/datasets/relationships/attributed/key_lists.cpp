/*
 * Turns objects into key texts, follows those texts through an intermediate table and turns the
 * keys found there back into objects. The texts from GetObjectsKeys fit the sourceKeys of
 * GetRelatedKeys, whose targetKeys in turn fit PrimaryKeysToObjectSet; the calls share no state
 * beyond the lists and maps the caller passes along. Both lookups cut a long key list into short
 * where clauses, so one call may run several searches. S_FALSE marks a value without a key text
 * and is no failure, so the walks pass over such rows. Lists and maps fill as rows are read, and
 * keep what they got before a failure.
 */
#include "morvath/datasets/relationships/attributed/key_lists.h"

#include <algorithm>

#include "morvath/core/cursors/for_each_row.h"
#include "morvath/core/queries/filter_makers.h"
#include "morvath/core/queries/query_names.h"
#include "morvath/core/values/for_each.h"
#include "morvath/core/values/lists.h"
#include "morvath/core/values/variant_text.h"
#include "morvath/model/classes/object_class.h"
#include "morvath/model/classes/table.h"
#include "morvath/model/schema/fields.h"
#include "morvath/platform/com/out_params.h"
#include "morvath/platform/com/variant.h"
#include "morvath/platform/framework/locale/locale_id.h"
#include "morvath/platform/framework/text/format.h"
#include "morvath/sql/workspace/key_values.h"

namespace morvath {
namespace {

// Checks the position as well as the HRESULT: a cursor that reports success but no position ends
// in E_FAIL, so callers can use the index without testing it again.
HRESULT CursorFieldIndex(ICursor* cursor, TextView field, int32_t& index) {
  index = -1;
  RETURN_IF_FAILED(cursor->FindField(field, &index));
  return index < 0 ? E_FAIL : S_OK;
}

/// Calls `search(clause)` for each list of at most kKeysPerList keys of the table's field.
template <class Search>
HRESULT ForEachKeyList(IUnknown* table, TextView field, const KeyTexts& keys, Search search) {
  const String spelt = FdaCoreUtil::QueryFieldNameOf(table, field);
  // With 250 keys, `first` takes 0, 100 and 200, and the counts are 100, 100 and 50. No keys means
  // no search and S_OK, so no clause is built from zero keys. A success code other than S_OK from
  // `search` does not stop the walk.
  for (size_t first = 0; first < keys.size(); first += kKeysPerList) {
    const size_t count = std::min(kKeysPerList, keys.size() - first);
    RETURN_IF_FAILED(search(KeyListClause(spelt, keys.data() + first, count)));
  }
  return S_OK;
}

}  // namespace

// One set is emptied and refilled for the whole walk, so a visit that needs the members later must
// copy them out rather than keep the chunk. A set that counts 250 members is handed out as 100,
// 100 and 50.
HRESULT ForEachChunk(ISet* objects, const std::function<HRESULT(ISet* chunk)>& visit) {
  const ISetPtr chunk = MakeSet();
  if (!chunk) return E_FAIL;
  RETURN_IF_FAILED(objects->Reset());
  int32_t left = 0;
  RETURN_IF_FAILED(objects->get_Count(&left));
  while (left > 0) {
    RETURN_IF_FAILED(chunk->RemoveAll());
    RETURN_IF_FAILED(chunk->Reset());
    // `left` falls with each Next, whether or not it gave a member, so the walk ends after the
    // counted number of calls even when nulls turn up.
    for (int32_t i = 0; i < kObjectsPerChunk && left > 0; ++i, --left) {
      IUnknownPtr member;
      const HRESULT next = objects->Next(&member);
      RETURN_IF_FAILED(next);
      if (next == S_OK && member) RETURN_IF_FAILED(chunk->Add(member));
    }
    if (CountOf(chunk) == 0) continue;
    if (const HRESULT visited = visit(chunk); visited != S_OK) return visited;
  }
  return S_OK;
}

HRESULT DistinctKeyTexts::AddKeyOf(IRow* row, int32_t index) {
  String key;
  const HRESULT extracted = KivCoreUtil::ExtractKeyValue(row, index, false, key);
  RETURN_IF_FAILED(extracted);
  // emplace copies the text into seen_ and tells by `second` whether it is new. The move into
  // keys_ must come after that, since it may leave `key` empty.
  if (extracted == S_OK && seen_.emplace(key, true).second) keys_.push_back(std::move(key));
  return S_OK;
}

HRESULT DistinctKeyValues(ICursor* rows, TextView field, StringHash<Variant>& values) {
  if (!rows) return E_POINTER;
  int32_t index = -1;
  RETURN_IF_FAILED(CursorFieldIndex(rows, field, index));
  return ForEachRow(rows, [&](IRow* row) -> HRESULT {
    Variant value;
    RETURN_IF_FAILED(row->get_Value(index, &value));
    if (value.IsNullOrEmpty()) return S_OK;
    Variant text;
    if (value.vt == VT_BSTR) {
      text = value;
    } else {
      RETURN_IF_FAILED(KivCoreUtil::ChangeVariantType(&text, value, kLocaleEnglishUs, 0, VT_BSTR));
    }
    // The first value met for a text stays. The map holds it in its own type beside the text, so a
    // caller can convert the value itself instead of parsing the text.
    values.try_emplace(String(TextOf(text)), std::move(value));
    return S_OK;
  });
}

// Keys 5, 7 and 9 on a field F give "F in (5,7,9)", and 5 alone gives "F = 5". The texts are
// joined as they come, and `count` must be at least 1.
String KeyListClause(TextView field, const String* keys, size_t count) {
  if (count == 1) return Format(u"%s = %s", field, keys[0]);
  String list;
  list.reserve(16 * count);
  for (size_t i = 0; i < count; ++i) list.append(i ? u"," : u"").append(keys[i]);
  return Format(u"%s in (%s)", field, list);
}

namespace {

// Leaves `text` alone for a null, so KeyTextAt and KeyTextOf clear it before they call. Even a
// failing WriteKeyValue becomes S_FALSE here: a value that can't be written drops one row instead
// of ending the walk.
HRESULT KeyTextOfValue(IRow* row, const Variant& value, String& text) {
  if (value.IsNullOrEmpty()) return S_FALSE;
  // The writer takes the value as the row's: it must know the row's database for a date.
  if (KivCoreUtil::WriteKeyValue(row, value, true, text) == S_OK) return S_OK;
  text.clear();  // a value that has no text as a key relates nothing
  return S_FALSE;
}

}  // namespace

HRESULT KeyTextAt(IRowBuffer* row, int32_t index, String& text) {
  text.clear();
  Variant value;
  RETURN_IF_FAILED(row->get_Value(index, &value));
  // The null test comes before the cast, so a buffer that is no IRow gives E_NOINTERFACE only when
  // it holds a value.
  if (value.IsNullOrEmpty()) return S_FALSE;
  const IRowPtr asRow{row};
  if (!asRow) return E_NOINTERFACE;
  return KeyTextOfValue(asRow, value, text);
}

HRESULT KeyTextOf(IRow* object, int32_t fieldIndex, String& text) {
  text.clear();
  Variant value;
  RETURN_IF_FAILED(KivCoreUtil::ReadKeyValue(object, fieldIndex, value));
  return KeyTextOfValue(object, value, text);
}

HRESULT GetObjectsKeys(ISet* objects, TextView keyField, KeyTexts& keys, KeyObjectMap* byKey) {
  if (!objects) return E_POINTER;
  RETURN_IF_FAILED(objects->Reset());
  IUnknownPtr first;
  RETURN_IF_FAILED(objects->Next(&first));
  const IObjectPtr firstObject{first};
  if (!firstObject) return E_INVALIDARG;
  ITablePtr table;
  RETURN_IF_FAILED(firstObject->get_Table(&table));
  int32_t index = -1;
  if (table) RETURN_IF_FAILED(table->FindField(keyField, &index));
  // A class without a table, or a table without the field, adds no keys and still answers S_OK.
  if (index < 0) return S_OK;

  // Each object holds the key where its own fields have it, or not at all when it was fetched with
  // some fields: the key is read as the relationship reads it.
  return ForEachMember<IObject>(objects, [&](IObject* object) -> HRESULT {
    String key;
    RETURN_IF_FAILED(KeyTextOf(object, index, key));
    if (key.empty()) return S_OK;
    // Must come before the move below, which takes the text out of `key`.
    if (byKey) byKey->Insert(key, IObjectPtr(object));
    keys.push_back(std::move(key));
    return S_OK;
  });
}

HRESULT GetRelatedKeys(ITable* intermediate, TextView sourceForeignKey, TextView targetForeignKey,
                       const KeyTexts& sourceKeys, KeyTexts& targetKeys, KeyPairs* pairs) {
  if (!intermediate) return E_POINTER;
  if (sourceKeys.empty()) return S_OK;

  // Across all lists: the IN form must answer each related object once, as the join does.
  qeltSystem::DynamicStringHash<bool> found(sourceKeys.size() * 10);
  const String targetField = FdaCoreUtil::QueryFieldNameOf(intermediate, targetForeignKey);
  const String subFields =
      pairs ? Format(u"%s,%s", targetField,
                     FdaCoreUtil::QueryFieldNameOf(intermediate, sourceForeignKey))
            : targetField;
  return ForEachKeyList(intermediate, sourceForeignKey, sourceKeys,
                        [&](const String& clause) -> HRESULT {
                          const IQueryFilterPtr filter = MakeQueryFilter(clause, subFields);
                          if (!filter) return E_FAIL;
                          ICursorPtr rows;
                          RETURN_IF_FAILED(intermediate->Search(filter, VARIANT_TRUE, &rows));
                          // Looked up anew for each list, because each search has its own cursor.
                          // Without `pairs` the source field is not fetched, and sourceIndex stays
                          // -1 and unread.
                          int32_t targetIndex = -1;
                          int32_t sourceIndex = -1;
                          RETURN_IF_FAILED(CursorFieldIndex(rows, targetForeignKey, targetIndex));
                          if (pairs)
                            RETURN_IF_FAILED(CursorFieldIndex(rows, sourceForeignKey, sourceIndex));

                          return ForEachRow(rows, [&](IRow* row) -> HRESULT {
                            String target;
                            RETURN_IF_FAILED(KeyTextAt(row, targetIndex, target));
                            if (target.empty()) return S_OK;
                            // Pairs are recorded before the check for repeats: rows (A, X) and (B,
                            // X) give two pairs but one target key X. `target` is copied here
                            // because it is still needed below.
                            if (pairs) {
                              String source;
                              RETURN_IF_FAILED(KeyTextAt(row, sourceIndex, source));
                              if (!source.empty()) {
                                pairs->sources.push_back(std::move(source));
                                pairs->targets.push_back(target);
                              }
                            }
                            // `found` starts empty in each call, so keys that were in targetKeys
                            // beforehand are not compared.
                            if (!found.Find(target)) {
                              found.Insert(target);
                              targetKeys.push_back(std::move(target));
                            }
                            return S_OK;
                          });
                        });
}

HRESULT PrimaryKeysToObjectSet(IObjectClass* objectClass, TextView primaryKey, const KeyTexts& keys,
                               ISet** objects, KeyObjectMap* byKey) {
  RETURN_IF_FAILED(ClearOut(objects));
  const ITablePtr table{objectClass};
  if (!table) return E_POINTER;
  const ISetPtr result = MakeSet();
  if (!result) return E_FAIL;

  // The set reaches `objects` only at the end, so a failing search leaves the caller the cleared
  // pointer, though byKey keeps its entries so far.
  RETURN_IF_FAILED(ForEachKeyList(table, primaryKey, keys, [&](const String& clause) -> HRESULT {
    const IQueryFilterPtr filter = MakeQueryFilter(clause);
    if (!filter) return E_FAIL;
    ICursorPtr rows;
    RETURN_IF_FAILED(table->Search(filter, VARIANT_FALSE, &rows));
    int32_t keyIndex = -1;
    if (byKey) RETURN_IF_FAILED(CursorFieldIndex(rows, primaryKey, keyIndex));
    return ForEachRow(rows, [&](IRow* row) -> HRESULT {
      RETURN_IF_FAILED(result->Add(row));
      if (!byKey) return S_OK;
      String key;
      RETURN_IF_FAILED(KeyTextAt(row, keyIndex, key));
      if (!key.empty()) byKey->Insert(key, IObjectPtr(row));
      return S_OK;
    });
  }));
  RETURN_IF_FAILED(result->Reset());
  return Answer(objects, result);
}

}  // namespace morvath
