// Writing keys into the workspace's keyset table, and the field and key lookups that the
// related-object operations share.

#include <limits>

#include "morvath/core/fields/field_access.h"
#include "morvath/core/queries/filter_makers.h"
#include "morvath/datasets/relationships/fdb_relationship_class.h"
#include "morvath/model/classes/object_class.h"
#include "morvath/model/errors/fields.h"
#include "morvath/model/rows/cursor.h"
#include "morvath/model/rows/row.h"
#include "morvath/model/rows/selection_set.h"
#include "morvath/model/schema/field.h"
#include "morvath/model/schema/fields.h"
#include "morvath/model/values/collections.h"
#include "morvath/model/values/id_sets.h"
#include "morvath/model/values/value_arrays.h"
#include "morvath/platform/com/bstring.h"
#include "morvath/sql/workspace/key_values.h"

namespace morvath {
namespace {

/// The column of each kind of key.
const char16_t* ValueColumnOf(KeysetType type) {
  switch (type) {
    case qeltFieldTypeInteger:
      return c_keysetInegerKey;
    case qeltFieldTypeDouble:
      return c_keysetDoubleKey;
    case qeltFieldTypeString:
      return c_keysetStringKey;
    case qeltFieldTypeDate:
      return c_keysetDateKey;
    default:
      return nullptr;
  }
}

bool IsNumericKeyset(KeysetType type) {
  return type == qeltFieldTypeInteger || type == qeltFieldTypeDouble;
}

/// An integer key as the keyset column takes it: 32 bits when it fits, else 64, so that no key is
/// cut short.
HRESULT ToIntegerKey(const VARIANT& key, Variant& converted) {
  std::optional<int64_t> value;
  switch (key.vt) {
    case VT_I2:
      value = key.iVal;
      break;
    case VT_I4:
      value = key.lVal;
      break;
    case VT_I8:
      value = key.llVal;
      break;
    default:
      value = ToInt64(key);
  }
  if (!value) return E_FAIL;
  const bool fits = *value >= std::numeric_limits<int32_t>::min() &&
                    *value <= std::numeric_limits<int32_t>::max();
  converted = fits ? Variant(static_cast<int32_t>(*value)) : Variant(*value);
  return S_OK;
}

/// Converts a key to the value type of the keyset column. Conversions do not depend on the
/// process's locale: key texts are written in the invariant one.
HRESULT ConvertKey(const VARIANT& key, KeysetType type, Variant& converted) {
  switch (type) {
    case qeltFieldTypeInteger:
      return ToIntegerKey(key, converted);
    case qeltFieldTypeDouble:
      if (key.vt == VT_R8) {
        converted = Variant(key);
      } else if (const auto value = ToDouble(key)) {
        converted = Variant(*value);
      } else {
        return E_FAIL;
      }
      return S_OK;
    case qeltFieldTypeString:
      if (key.vt == VT_BSTR) {
        converted = Variant(key);
      } else if (const auto value = ToText(key)) {
        converted = Variant(*value);
      } else {
        return E_FAIL;
      }
      return S_OK;
    case qeltFieldTypeDate:
      if (key.vt == VT_DATE) {
        converted = Variant(key);
      } else if (const auto value = ToDate(key)) {
        converted = Variant();
        converted.vt = VT_DATE;
        converted.date = *value;
      } else {
        return E_FAIL;
      }
      return S_OK;
    default:
      return kErrorFieldInvalidType;
  }
}

HRESULT MapKeysetType(qeltFieldType fieldType, KeysetType* keysetType) {
  if (!keysetType) return E_POINTER;
  switch (fieldType) {
    case qeltFieldTypeSmallInteger:
    case qeltFieldTypeInteger:
    case qeltFieldTypeOID:
    case qeltFieldTypeBigInteger:
      *keysetType = qeltFieldTypeInteger;
      break;
    case qeltFieldTypeSingle:
    case qeltFieldTypeDouble:
      *keysetType = qeltFieldTypeDouble;
      break;
    case qeltFieldTypeString:
    case qeltFieldTypeGUID:
    case qeltFieldTypeGlobalID:
      *keysetType = qeltFieldTypeString;
      break;
    case qeltFieldTypeDate:
      *keysetType = qeltFieldTypeDate;
      break;
    default:
      break;  // no keyset column holds such keys
  }
  return S_OK;
}

HRESULT ComputeColumns(qeltFieldType keyType, qeltFieldType otherKeyType, ITable* keysetTable,
                       int32_t* keysetIdIndex, int32_t* valueIndex, KeysetType* valueType,
                       BSTR* valueColumn) {
  if (!keysetTable) return E_POINTER;
  RETURN_IF_FAILED(ClearOut(valueColumn));
  if (!keysetIdIndex || !valueIndex || !valueType) return E_POINTER;
  RETURN_IF_FAILED(keysetTable->FindField(c_keysetID, keysetIdIndex));

  KeysetType mine = qeltFieldTypeUnknown;
  KeysetType other = qeltFieldTypeUnknown;
  MapKeysetType(keyType, &mine);
  MapKeysetType(otherKeyType, &other);
  if (mine == other) {
    *valueType = mine;
  } else {
    // Keys of two kinds meet where both can be compared.
    *valueType =
        IsNumericKeyset(mine) && IsNumericKeyset(other) ? qeltFieldTypeDouble : qeltFieldTypeString;
  }
  const char16_t* column = ValueColumnOf(*valueType);
  if (!column) return E_FAIL;
  RETURN_IF_FAILED(keysetTable->FindField(column, valueIndex));
  if (*keysetIdIndex < 0 || *valueIndex < 0) return E_FAIL;
  return Answer(valueColumn, TextView(column));
}

HRESULT PopulateRow(IRowBuffer* buffer, ICursor* insertCursor, const Variant& keysetId,
                    int32_t keysetIdIndex, const VARIANT& key, int32_t valueIndex,
                    KeysetType valueType) {
  if (key.vt == VT_EMPTY || key.vt == VT_NULL) return S_FALSE;
  if (!buffer || !insertCursor) return E_POINTER;
  RETURN_IF_FAILED(buffer->put_Value(keysetIdIndex, keysetId));
  Variant converted;
  const HRESULT conversion = ConvertKey(key, valueType, converted);
  if (conversion == kErrorFieldInvalidType) return conversion;
  if (FAILED(conversion)) return E_FAIL;
  RETURN_IF_FAILED(buffer->put_Value(valueIndex, converted));
  Variant rowId;
  return insertCursor->InsertRow(buffer, &rowId);
}

/// What a group of keys is written with.
struct KeysetWriter {
  IRowBufferPtr buffer;
  ICursorPtr cursor;
  Variant keysetId;
  int32_t keysetIdIndex = -1;
  int32_t valueIndex = -1;
  KeysetType valueType = qeltFieldTypeUnknown;

  HRESULT Open(ITable* keysetTable, int32_t id) {
    if (!keysetTable) return E_POINTER;
    RETURN_IF_FAILED(keysetTable->CreateRowBuffer(&buffer));
    RETURN_IF_FAILED(keysetTable->Insert(VARIANT_TRUE, &cursor));
    keysetId = Variant(id);
    return S_OK;
  }

  HRESULT Columns(qeltFieldType keyType, qeltFieldType otherKeyType, ITable* keysetTable,
                  BSTR* valueColumn) {
    return ComputeColumns(keyType, otherKeyType, keysetTable, &keysetIdIndex, &valueIndex,
                          &valueType, valueColumn);
  }

  HRESULT Write(const VARIANT& key) {
    return PopulateRow(buffer, cursor, keysetId, keysetIdIndex, key, valueIndex, valueType);
  }
};

}  // namespace

// ---- Columns ------------------------------------------------------------------------------------

HRESULT FdbRelationshipClass::MapFieldTypeForKeyset(qeltFieldType fieldType,
                                                    KeysetType* keysetType) {
  return MapKeysetType(fieldType, keysetType);
}

HRESULT FdbRelationshipClass::ComputeKeyColumnInfo(qeltFieldType keyType,
                                                   qeltFieldType otherKeyType, ITable* keysetTable,
                                                   int32_t* keysetIdIndex, int32_t* valueIndex,
                                                   KeysetType* valueType, BSTR* valueColumn) {
  return ComputeColumns(keyType, otherKeyType, keysetTable, keysetIdIndex, valueIndex, valueType,
                        valueColumn);
}

HRESULT FdbRelationshipClass::PopulateKeysetTableRow(IRowBuffer* buffer, ICursor* insertCursor,
                                                     const Variant& keysetId, int32_t keysetIdIndex,
                                                     const VARIANT& key, int32_t valueIndex,
                                                     KeysetType valueType) {
  return PopulateRow(buffer, insertCursor, keysetId, keysetIdIndex, key, valueIndex, valueType);
}

HRESULT FdbRelationshipClass::InsertKeysInKeysetTable(ITable* keysetTable, int32_t keysetId,
                                                      IUnknown* keys, int32_t keyFieldIndex,
                                                      qeltFieldType keyType,
                                                      qeltFieldType otherKeyType,
                                                      BSTR* valueColumn) {
  RETURN_IF_FAILED(ClearOut(valueColumn));
  KeysetWriter writer;
  RETURN_IF_FAILED(writer.Open(keysetTable, keysetId));

  const ISetPtr set(keys);
  const ICursorPtr rows = set ? nullptr : ICursorPtr(keys);
  const IFIDSetPtr ids = set || rows ? nullptr : IFIDSetPtr(keys);
  const IStringArrayPtr texts = set || rows || ids ? nullptr : IStringArrayPtr(keys);
  const IVariantArrayPtr values = set || rows || ids || texts ? nullptr : IVariantArrayPtr(keys);
  if (!set && !rows && !ids && !texts && !values) return E_INVALIDARG;

  int64_t count = 0;
  IRowPtr firstRow;
  if (set) {
    RETURN_IF_FAILED(set->Reset());
    int32_t members = 0;
    RETURN_IF_FAILED(set->get_Count(&members));
    count = members;
  } else if (rows) {
    RETURN_IF_FAILED(rows->NextRow(&firstRow));
  } else if (ids) {
    RETURN_IF_FAILED(ids->Reset());
    RETURN_IF_FAILED(ids->Count(&count));
  } else {
    int32_t elements = 0;
    RETURN_IF_FAILED(texts ? texts->get_Count(&elements) : values->get_Count(&elements));
    count = elements;
  }
  RETURN_IF_FAILED(
      writer.Columns(ids ? qeltFieldTypeOID : keyType, otherKeyType, keysetTable, valueColumn));
  if (count < 1 && !firstRow) return S_FALSE;

  const auto writeValueOf = [&](IRow* row) -> HRESULT {
    Variant key;
    RETURN_IF_FAILED(KivCoreUtil::ReadKeyValue(row, keyFieldIndex, key));
    return writer.Write(key);
  };
  if (set) {
    for (int64_t i = 0; i < count; ++i) {
      IUnknownPtr member;
      RETURN_IF_FAILED(set->Next(&member));
      const IObjectPtr object(member);
      if (object) RETURN_IF_FAILED(writeValueOf(object));
    }
  } else if (rows) {
    for (IRowPtr row = firstRow; row;) {
      RETURN_IF_FAILED(writeValueOf(row));
      row = nullptr;
      RETURN_IF_FAILED(rows->NextRow(&row));
    }
  } else if (ids) {
    for (int64_t i = 0; i < count; ++i) {
      int64_t id = -1;
      const HRESULT next = ids->Next(&id);
      RETURN_IF_FAILED(next);
      if (next != S_OK) break;
      RETURN_IF_FAILED(writer.buffer->put_Value(writer.keysetIdIndex, writer.keysetId));
      RETURN_IF_FAILED(writer.buffer->put_Value(writer.valueIndex, Variant(id)));
      Variant rowId;
      RETURN_IF_FAILED(writer.cursor->InsertRow(writer.buffer, &rowId));
    }
  } else {
    for (int32_t i = 0; i < count; ++i) {
      Variant key;
      if (texts) {
        BString text;
        RETURN_IF_FAILED(texts->get_Element(i, &text));
        key = Variant(std::move(text));
      } else {
        RETURN_IF_FAILED(values->get_Element(i, &key));
      }
      RETURN_IF_FAILED(writer.Write(key));
    }
  }
  return writer.cursor->Flush();
}

HRESULT FdbRelationshipClass::InsertKeysFromStringArray(ITable* keysetTable, int32_t keysetId,
                                                        qeltFieldType keyType,
                                                        const StringArray& keys,
                                                        BSTR* valueColumn) {
  RETURN_IF_FAILED(ClearOut(valueColumn));
  if (keys.empty()) return S_FALSE;
  KeysetWriter writer;
  RETURN_IF_FAILED(writer.Columns(keyType, keyType, keysetTable, valueColumn));
  RETURN_IF_FAILED(writer.Open(keysetTable, keysetId));
  for (const String& key : keys) RETURN_IF_FAILED(writer.Write(Variant(key)));
  return writer.cursor->Flush();
}

HRESULT FdbRelationshipClass::InsertKeysFromMap(ITable* keysetTable, int32_t keysetId,
                                                const StringHash<Variant>& keys,
                                                qeltFieldType keyType, qeltFieldType otherKeyType,
                                                BSTR* valueColumn) {
  RETURN_IF_FAILED(ClearOut(valueColumn));
  KeysetWriter writer;
  RETURN_IF_FAILED(writer.Open(keysetTable, keysetId));
  RETURN_IF_FAILED(writer.Columns(keyType, otherKeyType, keysetTable, valueColumn));
  if (keys.empty()) return S_FALSE;
  for (const auto& [text, key] : keys) RETURN_IF_FAILED(writer.Write(key));
  return writer.cursor->Flush();
}

HRESULT FdbRelationshipClass::InsertKeysFromDynamicStringHash(
    ITable* keysetTable, int32_t keysetId, const StringHash<const Variant*>& keys,
    qeltFieldType keyType, qeltFieldType otherKeyType, BSTR* valueColumn) {
  RETURN_IF_FAILED(ClearOut(valueColumn));
  KeysetWriter writer;
  RETURN_IF_FAILED(writer.Open(keysetTable, keysetId));
  RETURN_IF_FAILED(writer.Columns(keyType, otherKeyType, keysetTable, valueColumn));
  bool written = false;
  for (const auto& [text, key] : keys) {
    if (!key) continue;
    RETURN_IF_FAILED(writer.Write(*key));
    written = true;
  }
  return written ? writer.cursor->Flush() : S_FALSE;
}

// ---- Fields and keys ----------------------------------------------------------------------------

HRESULT FdbRelationshipClass::GetFieldInfo(ITable* table, TextView fieldName, int32_t* index,
                                           qeltFieldType* type) {
  if (!table || !index || !type) return E_POINTER;
  IFieldsPtr fields;
  RETURN_IF_FAILED(table->get_Fields(&fields));
  if (!fields) return E_FAIL;
  RETURN_IF_FAILED(fields->FindField(fieldName, index));
  if (*index < 0) return E_FAIL;
  IFieldPtr field;
  RETURN_IF_FAILED(fields->get_Field(*index, &field));
  if (!field) return E_FAIL;
  return field->get_Type(type);
}

HRESULT FdbRelationshipClass::GetOriginPKeyFieldInfo(qeltFieldType* type) {
  if (!type) return E_POINTER;
  IObjectClassPtr origin;
  RETURN_IF_FAILED(get_OriginClass(&origin));
  const ITablePtr table(origin);
  if (!table) return E_NOINTERFACE;
  IFieldsPtr fields;
  RETURN_IF_FAILED(table->get_Fields(&fields));
  if (!fields || originPrimaryKeyIndex_ < 0) return E_FAIL;
  IFieldPtr field;
  RETURN_IF_FAILED(fields->get_Field(originPrimaryKeyIndex_, &field));
  if (!field) return E_FAIL;
  return field->get_Type(type);
}

HRESULT FdbRelationshipClass::GetKeysForObjectIDs(IFIDSet* ids, ITable* table, TextView subFields,
                                                  ICursor** cursor) {
  if (!ids || !table) return E_INVALIDARG;
  RETURN_IF_FAILED(ClearOut(cursor));
  ISelectionSetPtr selection;
  RETURN_IF_FAILED(table->Select(nullptr, qeltSelectionTypeIDSet, qeltSelectionOptionEmpty, nullptr,
                                 &selection));
  RETURN_IF_FAILED(ids->Reset());
  int64_t count = 0;
  RETURN_IF_FAILED(ids->Count(&count));
  if (count < 0) return E_FAIL;
  std::vector<int64_t> list;
  list.reserve(static_cast<size_t>(count));
  for (int64_t i = 0; i < count; ++i) {
    int64_t id = -1;
    const HRESULT next = ids->Next(&id);
    RETURN_IF_FAILED(next);
    if (next != S_OK) break;
    list.push_back(id);
  }
  RETURN_IF_FAILED(selection->AddList(std::ssize(list), list.data()));
  const IQueryFilterPtr filter = MakeQueryFilter({}, subFields);
  if (!filter) return REGDB_E_CLASSNOTREG;
  return selection->Search(filter, VARIANT_TRUE, cursor);
}

}  // namespace morvath
