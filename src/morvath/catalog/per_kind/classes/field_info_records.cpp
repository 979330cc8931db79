/*
 * Keeps a row for a field whose properties differ from what its name alone implies, and checks
 * such rows against live fields. FieldInfo takes a snapshot of the field, which is then tested for
 * being plain, turned into row values or compared with a stored row. WriteFieldInfoRecord replaces
 * a row by preparing the new values, deleting the old row through VerifyExistingField, and
 * inserting last. Default values are split over a text column and a number column, and the
 * writing, reading and comparing code must agree on that split.
 */
#include "morvath/catalog/per_kind/classes/field_info_records.h"

#include "morvath/catalog/per_kind/system_table.h"
#include "morvath/core/errors/chain_error.h"
#include "morvath/core/values/getters.h"
#include "morvath/core/workspaces/classes_by_id.h"
#include "morvath/model/classes/class_schema_edit.h"
#include "morvath/model/classes/object_class.h"
#include "morvath/model/classes/subtypes.h"
#include "morvath/model/errors/fields.h"
#include "morvath/model/errors/general.h"
#include "morvath/model/schema/domain.h"
#include "morvath/model/schema/field.h"
#include "morvath/model/schema/model_info.h"
#include "morvath/model/workspace/workspace_domains.h"

namespace morvath::KivCoreUtil {
namespace {

/// What a row keeps of a field.
struct FieldInfo {
  // The field must not be null; the public functions check that before they build a FieldInfo.
  explicit FieldInfo(IField* field)
      : name(NameOf(field)),
        alias(TextOf(field, &IField::get_AliasName)),
        domain(ObjectOf(field, &IField::get_Domain)),
        required(FlagOf(field, &IField::get_Required)),
        domainFixed(FlagOf(field, &IField::get_DomainFixed)),
        editable(FlagOf(field, &IField::get_Editable)) {
    const IModelInfoPtr model(field);
    // A field without model information uses its own name as model name, which IsPlain then counts
    // as nothing special.
    modelName = model ? TextOf(model, &IModelInfo::get_ModelName) : name;
    // A default that is empty or can't be read becomes Null, so later code has one form of "no
    // default" to test for.
    if (FAILED(field->get_DefaultValue(&defaultValue)) || defaultValue.IsEmpty()) {
      defaultValue = Variant::Null();
    }
  }

  // Describes the field that a missing row stands for. The alias is compared with case and the
  // model name without, so a field OWNER with the alias "Owner" needs a row, while one with the
  // model name "Owner" does not.
  bool IsPlain() const {
    return alias == name && EqualsNoCase(modelName, name) && !domain && defaultValue.IsNull() &&
           !domainFixed && !required && editable;
  }

  String name;
  String alias;
  String modelName;
  IDomainPtr domain;
  Variant defaultValue;
  bool required;
  bool domainFixed;
  bool editable;
};

String IsField(SystemTable& table, int32_t classId, TextView fieldName, NameMatch match) {
  const String nameColumn = table.Column(c_fnFieldInfoFieldName);
  return SqlAnd({SqlEquals(table.Column(c_fnFieldInfoClassID), classId),
                 match == NameMatch::kFolded ? table.EqualsFolded(nameColumn, fieldName)
                                             : SqlEquals(nameColumn, fieldName)});
}

/// S_FALSE when there is no row.
HRESULT ReadRow(IWorkspace* workspace, int32_t classId, TextView fieldName, NameMatch match,
                SystemRow& row) {
  SystemTable table(workspace, c_tnFieldInfo);
  return table.SelectFirst(
      {table.Columns({c_fnFieldInfoClassID, c_fnFieldInfoFieldName, c_fnFieldInfoAliasName,
                      c_fnFieldInfoModelName, c_fnFieldInfoDefaultDomainName,
                      c_fnFieldInfoDefaultValueString, c_fnFieldInfoDefaultValueNumber,
                      c_fnFieldInfoIsRequired, c_fnFieldInfoIsSubtypeFixed,
                      c_fnFieldInfoIsEditable}),
       IsField(table, classId, fieldName, match)},
      row);
}

/// Null unless the workspace has a domain of that name.
Variant StoredDomainName(IWorkspace* workspace, IDomain* domain) {
  // A domain that the workspace does not list is stored as null, so that the row does not name a
  // domain that can't be looked up. PropertiesMatch allows for this by accepting a row without a
  // domain name.
  const IWorkspaceDomainsPtr domains(workspace);
  if (!domain || !domains) return Variant::Null();

  const String name = NameOf(domain);
  IDomainPtr stored;
  const bool known = domains->get_DomainByName(name, &stored) == S_OK && stored;
  return known ? Variant(name) : Variant::Null();
}

HRESULT MakeRowValues(IWorkspace* workspace, int32_t classId, TextView name, const FieldInfo& field,
                      ColumnValues& values) {
  Variant text, number;
  // The column that is not used becomes null: a default of 5 gives a null text and the number 5.0,
  // and a default of "A" gives the text "A" and a null number. A default that fits neither column
  // fails here, before any row is touched.
  RETURN_IF_FAILED(ConvertToHomogeneousVariants(field.defaultValue, VARIANT_TRUE, &text, &number));
  values = {{c_fnFieldInfoClassID, classId},
            {c_fnFieldInfoFieldName, name},
            {c_fnFieldInfoAliasName, field.alias},
            {c_fnFieldInfoModelName, field.modelName},
            {c_fnFieldInfoDefaultDomainName, StoredDomainName(workspace, field.domain)},
            {c_fnFieldInfoDefaultValueString, text},
            {c_fnFieldInfoDefaultValueNumber, number},
            {c_fnFieldInfoIsRequired, int32_t{field.required}},
            {c_fnFieldInfoIsSubtypeFixed, int32_t{field.domainFixed}},
            {c_fnFieldInfoIsEditable, int32_t{field.editable}}};
  return S_OK;
}

bool StoredFlag(const SystemRow& row, TextView column, bool whenNull) {
  // `whenNull` turns into 0 or 1 and stands in for a null column. Callers pass true for the
  // editable flag and false for the others, the same values that a plain field has.
  return row.Value(column).AsInt32(whenNull) != 0;
}

bool PropertiesMatch(const FieldInfo& field, const SystemRow& row) {
  const Variant& domainName = row.Value(c_fnFieldInfoDefaultDomainName);
  // Domains are compared when both sides have one. A domain on one side alone is no mismatch,
  // since StoredDomainName may have left the name out.
  if (field.domain && domainName.vt == VT_BSTR && NameOf(field.domain) != domainName.AsString()) {
    return false;
  }
  return EqualsNoCase(field.alias, row.Text(c_fnFieldInfoAliasName)) &&
         EqualsNoCase(field.modelName, row.Text(c_fnFieldInfoModelName)) &&
         field.required == StoredFlag(row, c_fnFieldInfoIsRequired, false) &&
         field.domainFixed == StoredFlag(row, c_fnFieldInfoIsSubtypeFixed, false) &&
         field.editable == StoredFlag(row, c_fnFieldInfoIsEditable, true);
}

// The default of the subtype field follows the default subtype, and so may differ from the row's.

bool TextDefaultMatches(const Variant& value, const Variant& stored, bool isSubtypeField) {
  // Without a stored text, only a null default matches, except for the subtype field, where any
  // default does.
  if (stored.vt != VT_BSTR) return isSubtypeField || value.IsNull();
  return value.vt == VT_BSTR && (isSubtypeField || value.AsString() == stored.AsString());
}

bool NumberDefaultMatches(const Variant& value, const Variant& stored, bool isSubtypeField) {
  // Applies to the subtype field as well: a field without a default does not match a row that
  // stores a number.
  if (value.IsNull()) return IsNullOrEmpty(stored);
  if (isSubtypeField) return true;
  // Exact comparison works because the stored number came from the same conversion to double. A
  // value that does not convert yields no number and so never equals the stored one.
  return !IsNullOrEmpty(stored) && ToDouble(value) == stored.AsDouble();
}

}  // namespace

HRESULT FieldInfoRecordNecessary(IWorkspace*, int32_t classId, IField* field,
                                 VARIANT_BOOL* necessary) {
  RETURN_IF_FAILED(ClearOut(necessary));
  // A class that has no id yet needs no row. This comes before the null check, so a null field is
  // accepted along with -1.
  if (classId == -1) return S_OK;
  if (!field) return E_POINTER;
  return Answer(necessary, !FieldInfo(field).IsPlain());
}

HRESULT FieldInfoRecordExists(IWorkspace* workspace, int32_t classId, TextView fieldName,
                              VARIANT_BOOL* exists, VARIANT* defaultDomain, VARIANT* defaultValue) {
  if (!exists) return E_POINTER;

  SystemRow row;
  const HRESULT found = ReadRow(workspace, classId, fieldName, NameMatch::kFolded, row);
  RETURN_IF_FAILED(found);

  Variant domain = Variant::Null(), value = Variant::Null();
  if (found == S_OK) {
    // The text column wins when it is not empty; otherwise the number column is returned. A row
    // with the text "A" gives "A", and a row with no text and the number 5 gives 5.
    const bool isText = !row.Text(c_fnFieldInfoDefaultValueString).empty();
    domain = row.Value(c_fnFieldInfoDefaultDomainName);
    value = row.Value(isText ? TextView(c_fnFieldInfoDefaultValueString)
                             : TextView(c_fnFieldInfoDefaultValueNumber));
  }
  // Both values are optional for the caller. When no row exists they are set to Null and `exists`
  // to false, and the call still succeeds.
  if (defaultDomain) RETURN_IF_FAILED(Answer(defaultDomain, domain));
  if (defaultValue) RETURN_IF_FAILED(Answer(defaultValue, value));
  return Answer(exists, found == S_OK);
}

HRESULT WriteFieldInfoRecord(IWorkspace* workspace, IObjectClass* objectClass, int32_t classId,
                             IField* oldField, IField* newField, bool onlyIfNecessary) {
  if (!newField) return E_POINTER;

  // When a field is replaced, the old field's name finds the row and also goes into the new one; a
  // different name in `newField` is not stored here.
  const String name = NameOf(oldField ? oldField : newField);
  VARIANT_BOOL exists = VARIANT_FALSE;
  RETURN_IF_FAILED(FieldInfoRecordExists(workspace, classId, name, &exists, nullptr, nullptr));
  // Without an old field this is an addition, and an existing row must not be overwritten by it.
  if (exists && !oldField) return E_FAIL;

  VARIANT_BOOL necessary = VARIANT_TRUE;
  if (onlyIfNecessary) {
    RETURN_IF_FAILED(FieldInfoRecordNecessary(workspace, classId, newField, &necessary));
  }
  // A default value that a row can't hold must be refused while the old row is still there.
  ColumnValues values;
  if (necessary) {
    RETURN_IF_FAILED(MakeRowValues(workspace, classId, name, FieldInfo(newField), values));
  }
  // The old row goes only if it still agrees with `oldField`; otherwise the call ends here with
  // the row in place. If the new field is plain and `onlyIfNecessary` is set, the row is deleted
  // and none follows it.
  if (exists) RETURN_IF_FAILED(DeleteFieldInfo(workspace, objectClass, classId, oldField));
  return necessary ? SystemTable(workspace, c_tnFieldInfo).Insert(values) : S_OK;
}

HRESULT DeleteFieldInfo(IWorkspace* workspace, IObjectClass* objectClass, int32_t classId,
                        IField* field) {
  const HRESULT matches = VerifyExistingField(workspace, objectClass, classId, field);
  RETURN_IF_FAILED(matches);
  // A row that differs from the field becomes kErrorFieldInvalid, while failures, a missing row
  // among them, were returned above unchanged.
  if (matches != S_OK) return FdaCoreUtil::ChainError(kErrorFieldInvalid, IClassSchemaEdit::kId);
  return DeleteFieldInfo(workspace, classId, NameOf(field));
}

// Compares nothing but class and name, and removes every row whose name differs from `fieldName`
// in case alone.
HRESULT DeleteFieldInfo(IWorkspace* workspace, int32_t classId, TextView fieldName) {
  SystemTable table(workspace, c_tnFieldInfo);
  return table.Delete(IsField(table, classId, fieldName, NameMatch::kFolded));
}

HRESULT VerifyExistingField(IWorkspace* workspace, IObjectClass* objectClass, int32_t classId,
                            IField* field) {
  if (!field) return E_POINTER;

  const FieldInfo info(field);
  SystemRow row;
  // The exact spelling is tried first because a search without regard to case takes the first row
  // it meets. With rows for both "Name" and "NAME", that could be the other field's.
  HRESULT found = ReadRow(workspace, classId, info.name, NameMatch::kExact, row);
  if (found == S_FALSE) found = ReadRow(workspace, classId, info.name, NameMatch::kFolded, row);
  // A missing row is E_FAIL, which keeps S_FALSE free to mean a row that differs from the field.
  if (found != S_OK) return FAILED(found) ? found : E_FAIL;
  if (!PropertiesMatch(info, row)) return S_FALSE;

  IObjectClassPtr owner(objectClass);
  // The class is needed just to learn its subtype field, so it is opened by id only when the
  // caller gave none and the cheaper comparison has passed.
  if (!owner) RETURN_IF_FAILED(GetClassFromID(workspace, classId, &owner));
  const bool isSubtypeField =
      EqualsNoCase(info.name, TextOf(ISubtypesPtr(owner), &ISubtypes::get_SubtypeFieldName));

  qeltFieldType type{};
  RETURN_IF_FAILED(field->get_Type(&type));
  // A text is stored as text whatever the field's type: the default of a GUID field, for instance.
  const Variant& value = info.defaultValue;
  // The type is tested too because a text field without a default holds Null, and must still be
  // compared with the text column.
  const bool matches =
      type == qeltFieldTypeString || value.vt == VT_BSTR
          ? TextDefaultMatches(value, row.Value(c_fnFieldInfoDefaultValueString), isSubtypeField)
          : NumberDefaultMatches(value, row.Value(c_fnFieldInfoDefaultValueNumber), isSubtypeField);
  return matches ? S_OK : S_FALSE;
}

HRESULT ConvertToHomogeneousVariants(const VARIANT& value, VARIANT_BOOL nullable, VARIANT* text,
                                     VARIANT* number) {
  // Both are cleared first, since a refusal further down can return before `number` is set.
  RETURN_IF_FAILED(ClearOut(text, number));
  if (value.vt == VT_BSTR) {
    RETURN_IF_FAILED(Answer(text, value));
    // With `nullable` false the unused column gets a neutral value in place of null: 0.0 for the
    // number here, an empty text below.
    return Answer(number, nullable ? Variant::Null() : Variant(0.0));
  }

  RETURN_IF_FAILED(Answer(text, nullable ? Variant::Null() : Variant(u"")));
  // A null value gives a null number even when `nullable` is false. VT_EMPTY falls to the default
  // case and is refused, which is why FieldInfo turns an empty default into Null beforehand.
  switch (value.vt) {
    case VT_NULL:
      return Answer(number, Variant::Null());
    case VT_I2:
    case VT_I4:
    case VT_I8:
    case VT_R4:
    case VT_R8:
    case VT_DATE:
      return Answer(number, Variant(ToDouble(value).value_or(0.0)));
    case VT_ARRAY | VT_UI1:
      return kErrorNotSupported;
    default:
      return E_INVALIDARG;
  }
}

}  // namespace morvath::KivCoreUtil
