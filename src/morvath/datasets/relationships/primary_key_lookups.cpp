// The object ids of the rows whose key field holds given key texts, and the rows of given ids.

#include <algorithm>
#include <optional>

#include "morvath/core/cursors/for_each_row.h"
#include "morvath/core/queries/filter_makers.h"
#include "morvath/core/queries/query_names.h"
#include "morvath/datasets/relationships/fdb_relationship_class.h"
#include "morvath/model/class_ids/collections.h"
#include "morvath/model/class_ids/relationships.h"
#include "morvath/model/class_ids/rows.h"
#include "morvath/model/relationships/related_queries.h"
#include "morvath/model/rows/cursor_internals.h"
#include "morvath/model/rows/row.h"
#include "morvath/model/rows/selection_set.h"
#include "morvath/model/schema/field.h"
#include "morvath/model/schema/fields.h"
#include "morvath/model/values/id_sets.h"
#include "morvath/model/workspace/dataset.h"
#include "morvath/model/workspace/sql_syntax.h"
#include "morvath/model/workspace/workspace.h"
#include "morvath/platform/com/bstring.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/platform/framework/text/case_folding.h"
#include "morvath/platform/framework/text/format.h"
#include "morvath/platform/framework/text/number_text.h"
#include "morvath/sql/workspace/key_literals.h"
#include "morvath/sql/workspace/key_values.h"

namespace morvath {
namespace {

constexpr size_t kKeysPerSearch = 100;

String OidFieldOf(ITable* table) {
  BString name;
  if (table) table->get_OIDFieldName(&name);
  return String(name);
}

/// The id and key fields, as the table's SQL spells them.
String IdAndKeyFields(ITable* table, TextView keyField, TextView between) {
  return FdaCoreUtil::QueryFieldNameOf(table, OidFieldOf(table)) + between +
         FdaCoreUtil::QueryFieldNameOf(table, keyField);
}

/// Where the keys are object ids themselves, no query is needed. Keys that are no numbers name no
/// row.
template <class Add>
void ForEachIdKey(const StringArray& keys, Add add) {
  for (const String& key : keys) {
    if (const auto id = ParseInt64(Trim(key))) add(key, *id);
  }
}

/// The key field's index and type in the table.
HRESULT KeyFieldOf(ITable* table, TextView keyField, int32_t& index, qeltFieldType& type) {
  if (!table) return E_POINTER;
  IFieldsPtr fields;
  RETURN_IF_FAILED(table->get_Fields(&fields));
  if (!fields) return E_FAIL;
  RETURN_IF_FAILED(fields->FindField(keyField, &index));
  if (index < 0) return E_FAIL;
  IFieldPtr field;
  RETURN_IF_FAILED(fields->get_Field(index, &field));
  return field ? field->get_Type(&type) : E_FAIL;
}

/// Searches the rows of the keys, at most 100 in a statement, and visits each row. Each key is
/// written as the key field's type allows; a key that it cannot hold is left out.
template <class Visit>
HRESULT SearchKeysInBatches(ITable* table, TextView keyField, qeltFieldType keyType,
                            const StringArray& keys, TextView subFields, Visit visit) {
  const IQueryFilterPtr filter = MakeQueryFilter({}, subFields);
  if (!filter) return REGDB_E_CLASSNOTREG;
  const KeyLiteralWriter writer(keyType, WorkspaceDateFormatHelper(table));
  for (size_t start = 0; start < keys.size(); start += kKeysPerSearch) {
    const size_t end = std::min(keys.size(), start + kKeysPerSearch);
    String list;
    for (size_t i = start; i < end; ++i) {
      String literal;
      if (!writer.FromText(keys[i], literal)) continue;
      if (!list.empty()) list += u", ";
      list += literal;
    }
    if (list.empty()) continue;
    RETURN_IF_FAILED(filter->put_WhereClause(
        Format(u"%s IN ( %s )", FdaCoreUtil::QueryFieldNameOf(table, keyField), list)));
    ICursorPtr cursor;
    RETURN_IF_FAILED(table->Search(filter, VARIANT_TRUE, &cursor));
    RETURN_IF_FAILED(ForEachRow(cursor, visit));
  }
  return S_OK;
}

/// The rows of the table that join with the keys, written under `keysetId` first.
HRESULT SearchKeysByJoin(ITable* keysetTable, int32_t keysetId, ITable* table, TextView keyField,
                         qeltFieldType keyType, const StringArray& keys, TextView subFields,
                         ICursor** cursor,
                         HRESULT (*insert)(ITable*, int32_t, qeltFieldType, const StringArray&,
                                           BSTR*)) {
  BString column;
  const HRESULT inserted = insert(keysetTable, keysetId, keyType, keys, &column);
  RETURN_IF_FAILED(inserted);
  if (inserted == S_FALSE) {
    const auto empty = CreateObject<IEmptyCursorInit>(kEmptyCursorClass);
    if (!empty) return REGDB_E_CLASSNOTREG;
    RETURN_IF_FAILED(empty->Init(table, subFields));
    return Answer(cursor, ICursorPtr(empty));
  }

  const IDatasetPtr dataset(table);
  if (!dataset) return E_NOINTERFACE;
  BString name;
  RETURN_IF_FAILED(dataset->get_Name(&name));
  IWorkspacePtr workspace;
  RETURN_IF_FAILED(dataset->get_Workspace(&workspace));
  const ISQLSyntaxPtr syntax(workspace);
  if (!syntax) return E_NOINTERFACE;
  BString database, owner, tableName, qualified;
  RETURN_IF_FAILED(syntax->ParseTableName(name, &database, &owner, &tableName));
  RETURN_IF_FAILED(syntax->QualifyTableName(database, owner, tableName, &qualified));

  const auto keyset = CreateObject<IKeysetReference>(kKeysetReferenceClass);
  const auto join = CreateObject<IKeysetJoin>(kKeysetJoinClass);
  if (!keyset || !join) return REGDB_E_CLASSNOTREG;
  RETURN_IF_FAILED(keyset->Init(keysetId, IKeysetProviderPtr(workspace)));
  RETURN_IF_FAILED(join->Init(keyset, column, qualified, keyField));
  const IKeysetSearchPtr search(table);
  if (!search) return E_POINTER;
  return search->SearchByKeyset(join, subFields, VARIANT_FALSE, cursor);
}

HRESULT OidOf(IRow* row, int64_t& id) { return row->get_OID(&id); }

}  // namespace

// ---- A set of ids -------------------------------------------------------------------------------

HRESULT FdbRelationshipClass::GetFIDSetFromPrimaryKeys(ITable* table, TextView keyField,
                                                       const StringArray& keys, IFIDSet** ids) {
  RETURN_IF_FAILED(ClearOut(ids));
  if (!table) return E_POINTER;
  if (EqualsNoCase(keyField, OidFieldOf(table))) {
    const auto set = CreateObject<IFIDSet>(kFIDSetClass);
    if (!set) return REGDB_E_CLASSNOTREG;
    ForEachIdKey(keys, [&](TextView, int64_t id) { set->Add(id); });
    return Answer(ids, set);
  }
  RelatedOperationInput input;
  input.keyTable = table;
  input.keyFieldName = String(keyField);
  input.keys = &keys;
  RelatedOperationOutput output;
  output.idSet = ids;
  return RelatedOperationUsingInOrJoinQuery(qeltGetFIDSetFromPrimaryKeys, input, output);
}

HRESULT FdbRelationshipClass::GetFIDSetFromPrimaryKeysUsingIn(ITable* table, TextView keyField,
                                                              const StringArray& keys,
                                                              IFIDSet** ids) {
  RETURN_IF_FAILED(ClearOut(ids));
  const auto set = CreateObject<IFIDSet>(kFIDSetClass);
  if (!set) return REGDB_E_CLASSNOTREG;
  int32_t index = -1;
  qeltFieldType type = qeltFieldTypeUnknown;
  RETURN_IF_FAILED(KeyFieldOf(table, keyField, index, type));
  const String subFields = IdAndKeyFields(table, keyField, u" , ");
  RETURN_IF_FAILED(
      SearchKeysInBatches(table, keyField, type, keys, subFields, [&](IRow* row) -> HRESULT {
        int64_t id = -1;
        RETURN_IF_FAILED(OidOf(row, id));
        return set->Add(id);
      }));
  return Answer(ids, set);
}

HRESULT FdbRelationshipClass::GetFIDSetFromPrimaryKeysUsingJoin(ITable* keysetTable,
                                                                int32_t keysetId, ITable* table,
                                                                TextView keyField,
                                                                const StringArray& keys,
                                                                IFIDSet** ids) {
  RETURN_IF_FAILED(ClearOut(ids));
  const auto set = CreateObject<IFIDSet>(kFIDSetClass);
  if (!set) return REGDB_E_CLASSNOTREG;
  int32_t index = -1;
  qeltFieldType type = qeltFieldTypeUnknown;
  RETURN_IF_FAILED(KeyFieldOf(table, keyField, index, type));
  const String oidField = OidFieldOf(table);
  ICursorPtr cursor;
  RETURN_IF_FAILED(SearchKeysByJoin(keysetTable, keysetId, table, keyField, type, keys,
                                    FdaCoreUtil::QueryFieldNameOf(table, oidField), &cursor,
                                    &InsertKeysFromStringArray));
  int32_t oidIndex = -1;
  RETURN_IF_FAILED(cursor->FindField(oidField, &oidIndex));
  if (oidIndex < 0) return E_FAIL;
  RETURN_IF_FAILED(ForEachRow(cursor, [&](IRow* row) -> HRESULT {
    Variant id;
    RETURN_IF_FAILED(row->get_Value(oidIndex, &id));
    const auto value = IsInteger(id) ? ToInt64(id) : std::nullopt;
    if (!value) return E_FAIL;
    return set->Add(*value);
  }));
  return Answer(ids, set);
}

// ---- A map from keys to ids ---------------------------------------------------------------------

HRESULT FdbRelationshipClass::GetKeyFIDMapFromPrimaryKeys(ITable* table, TextView keyField,
                                                          const StringArray& keys, KeyFIDMap& map) {
  if (!table) return E_POINTER;
  if (EqualsNoCase(keyField, OidFieldOf(table))) {
    ForEachIdKey(keys, [&](TextView key, int64_t id) { map[String(key)] = id; });
    return S_OK;
  }
  RelatedOperationInput input;
  input.keyTable = table;
  input.keyFieldName = String(keyField);
  input.keys = &keys;
  RelatedOperationOutput output;
  output.keyMap = &map;
  return RelatedOperationUsingInOrJoinQuery(qeltGetKeyFIDMapFromPrimaryKeys, input, output);
}

namespace {

/// Enters the row's key text, as ExtractKeyValue writes it unquoted, with the row's id.
HRESULT EnterKeyOf(IRow* row, int32_t keyIndex, KeyFIDMap& map) {
  int64_t id = -1;
  RETURN_IF_FAILED(OidOf(row, id));
  String text;
  const HRESULT extracted = KivCoreUtil::ExtractKeyValue(row, keyIndex, false, text);
  RETURN_IF_FAILED(extracted);
  if (extracted == S_OK) map[std::move(text)] = id;
  return S_OK;
}

}  // namespace

HRESULT FdbRelationshipClass::GetKeyFIDMapFromPrimaryKeysUsingIn(ITable* table, TextView keyField,
                                                                 const StringArray& keys,
                                                                 KeyFIDMap& map) {
  int32_t index = -1;
  qeltFieldType type = qeltFieldTypeUnknown;
  RETURN_IF_FAILED(KeyFieldOf(table, keyField, index, type));
  const String subFields = IdAndKeyFields(table, keyField, u" , ");
  return SearchKeysInBatches(table, keyField, type, keys, subFields,
                             [&](IRow* row) { return EnterKeyOf(row, index, map); });
}

HRESULT FdbRelationshipClass::GetKeyFIDMapFromPrimaryKeysUsingJoin(ITable* keysetTable,
                                                                   int32_t keysetId, ITable* table,
                                                                   TextView keyField,
                                                                   const StringArray& keys,
                                                                   KeyFIDMap& map) {
  int32_t index = -1;
  qeltFieldType type = qeltFieldTypeUnknown;
  RETURN_IF_FAILED(KeyFieldOf(table, keyField, index, type));
  const String subFields = IdAndKeyFields(table, keyField, u", ");
  ICursorPtr cursor;
  RETURN_IF_FAILED(SearchKeysByJoin(keysetTable, keysetId, table, keyField, type, keys, subFields,
                                    &cursor, &InsertKeysFromStringArray));
  int32_t keyIndex = -1;
  RETURN_IF_FAILED(cursor->FindField(keyField, &keyIndex));
  if (keyIndex < 0) return E_FAIL;
  return ForEachRow(cursor, [&](IRow* row) { return EnterKeyOf(row, keyIndex, map); });
}

// ---- Rows of ids --------------------------------------------------------------------------------

HRESULT FdbRelationshipClass::GetRows(ITable* table, const std::vector<int64_t>& ids,
                                      IQueryFilter* filter, ICursor** cursor) {
  RETURN_IF_FAILED(ClearOut(cursor));
  if (!table) return E_POINTER;
  ISelectionSetPtr selection;
  const qeltSelectionType type =
      ids.size() <= kKeysPerSearch ? qeltSelectionTypeSnapshot : qeltSelectionTypeIDSet;
  RETURN_IF_FAILED(table->Select(nullptr, type, qeltSelectionOptionEmpty, nullptr, &selection));
  if (!ids.empty()) RETURN_IF_FAILED(selection->AddList(std::ssize(ids), ids.data()));
  return selection->Search(filter, VARIANT_FALSE, cursor);
}

}  // namespace morvath
