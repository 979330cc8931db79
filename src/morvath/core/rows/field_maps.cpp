/*
 * Builds maps between the fields of two collections and copies row values along them. A copy walks
 * the map by target index, reads the source at the index held there, and passes over entries of
 * -1. The functions in FdaCoreUtil match names without their qualification and work on buffers,
 * while those in KivCopyUtil match through FindField and work on rows. The copies also treat
 * fields that are not editable differently: CopyRowBuffer looks at the field first and picks a
 * setter, whereas CopyRow tries the write and passes over a refusal.
 */
#include "morvath/core/rows/field_maps.h"

#include <limits>
#include <numeric>

#include "morvath/core/fields/field_access.h"
#include "morvath/model/errors/fields.h"
#include "morvath/model/errors/rows.h"
#include "morvath/model/rows/row_internals.h"
#include "morvath/model/workspace/sql_syntax.h"
#include "morvath/platform/com/error_info.h"
#include "morvath/platform/com/variant.h"
#include "morvath/platform/framework/errors/conversion_log.h"

namespace morvath::FdaCoreUtil {
namespace {

// Falls back to the name as given when there is no syntax or it can't parse the name, so a null
// syntax still allows a match.
String ColumnPart(ISQLSyntax* syntax, const String& name) {
  BString database, owner, table, column;
  if (!syntax || FAILED(syntax->ParseColumnName(name, &database, &owner, &table, &column)))
    return name;
  return column;
}

// The object id and the global id have setters of their own. A global id that is not text, such as
// a null, goes through the general internal setter instead.
HRESULT PutReadOnlyValue(IRowBufferImpl* target, int32_t index, IField* field,
                         const Variant& value) {
  // The interface is asked for here rather than at the start of the copy, so a target without it
  // fails once a mapped read-only field is reached, not before.
  if (!target) return E_NOINTERFACE;
  const qeltFieldType type = TypeOf(field);
  if (type == qeltFieldTypeOID) return target->put_InternalObjectID(value.AsInt64(-1));
  if (type == qeltFieldTypeGlobalID && value.vt == VT_BSTR) {
    return target->put_InternalGlobalID(index, TextOf(value));
  }
  return target->put_InternalValue(index, value);
}

}  // namespace

HRESULT SetupIdentityFieldMap(IFields* fields, std::vector<int32_t>& map) {
  map.resize(FieldCountOf(fields));
  std::iota(map.begin(), map.end(), 0);
  return S_OK;
}

HRESULT SetupFieldMap(IFields* source, ISQLSyntax* sourceSyntax, IFields* target,
                      ISQLSyntax* targetSyntax, std::vector<int32_t>& map) {
  map.assign(FieldCountOf(target), -1);
  if (!source || !target) return E_POINTER;
  return ForEachField(target, [&](int32_t index, IField* field) {
    const String name = ColumnPart(targetSyntax, NameOf(field));
    // A field that can't be looked up counts as one without a source and does not end the setup.
    // The entry is set again because a failed call may have written to it.
    if (FAILED(source->FindFieldIgnoreQualification(sourceSyntax, name, &map[index])))
      map[index] = -1;
  });
}

HRESULT CopyRowBuffer(IRowBuffer* source, IRowBuffer* target, std::span<const int32_t> map) {
  if (!source || !target) return E_POINTER;
  IFieldsPtr fields;
  RETURN_IF_FAILED(target->get_Fields(&fields));
  const IRowBufferImplPtr unchecked(target);

  return ForEachField(fields, [&](int32_t index, IField* field) {
    // The map may be shorter than the target's fields: with 3 entries and 5 fields, fields 3 and 4
    // keep their values.
    if (index >= std::ssize(map) || map[index] == -1) return S_OK;
    Variant value;
    RETURN_IF_FAILED(source->get_Value(map[index], &value));
    // The object id goes through the internal setter even if its field says that it is editable.
    const bool isEditable =
        FlagOf(field, &IField::get_Editable) && TypeOf(field) != qeltFieldTypeOID;
    return isEditable ? target->put_Value(index, value)
                      : PutReadOnlyValue(unchecked, index, field, value);
  });
}

}  // namespace morvath::FdaCoreUtil

namespace morvath::KivCopyUtil {

HRESULT BuildFieldMappings(std::vector<int32_t>& map, ITable* target, ITable* source) {
  if (!target || !source) return E_POINTER;
  IFieldsPtr targetFields, sourceFields;
  RETURN_IF_FAILED(target->get_Fields(&targetFields));
  RETURN_IF_FAILED(source->get_Fields(&sourceFields));
  int32_t count = 0;
  RETURN_IF_FAILED(targetFields->get_FieldCount(&count));
  map.insert(map.begin(), count, -1);
  return ForEachField(targetFields, [&](int32_t index, IField* field) -> HRESULT {
    BString name;
    RETURN_IF_FAILED(field->get_Name(&name));
    return sourceFields->FindField(name, &map[index]);
  });
}

HRESULT CopyRow(IRow* target, IRow* source, const std::vector<int32_t>& map, int32_t oidIndex,
                int32_t globalIdIndex, bool internal) {
  if (!target || !source) return E_POINTER;
  // The loop below counts in int32_t, as field indexes do, so a larger map is refused before
  // anything is written.
  if (map.size() > static_cast<size_t>(std::numeric_limits<int32_t>::max())) {
    LogCountConversionError(static_cast<int64_t>(map.size()));
    return kErrorObjectIdOverflow;
  }
  const IRowBufferImplPtr setter(target);
  for (int32_t index = 0; index < std::ssize(map); ++index) {
    if (map[index] == -1) continue;
    Variant value;
    RETURN_IF_FAILED(source->get_Value(map[index], &value));
    HRESULT written = S_OK;
    // The order of the choices matters: the two id fields keep their own setters even when
    // internal is true. An index of -1 matches no field, as the loop starts at 0.
    if (index == oidIndex || index == globalIdIndex || internal) {
      if (!setter) return E_NOINTERFACE;
      written = index == oidIndex        ? setter->put_InternalObjectID(value.AsInt64(-1))
                : index == globalIdIndex ? setter->put_InternalGlobalID(index, TextOf(value))
                                         : setter->put_InternalValue(index, value);
    } else {
      written = target->put_Value(index, value);
    }
    // The refused write may have left an error object on the thread. It is cleared so that a copy
    // that goes on to succeed does not leave it for the caller to find.
    if (written == kErrorFieldNotEditable) {
      SetErrorInfo(0, nullptr);
      continue;
    }
    RETURN_IF_FAILED(written);
  }
  return S_OK;
}

}  // namespace morvath::KivCopyUtil
