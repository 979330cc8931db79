/*
 * Carries a field's properties into a record and back. FieldInfoFromField fills a fresh record
 * through RecordProperties and RecordDefault, then compares it with a blank one to decide whether
 * there is anything to report. AugmentField goes the other way and takes the default from
 * RecordedDefault, which chooses a getter by the record's flags and the type of the field being
 * edited. Both directions have to agree on which slot of the record holds which kind of default,
 * so a new kind needs a branch in RecordDefault and one in RecordedDefault.
 */
#include "morvath/catalog/elements/field_infos.h"

#include <algorithm>

#include "morvath/core/fields/field_access.h"
#include "morvath/core/values/cloning.h"
#include "morvath/core/values/getters.h"
#include "morvath/model/class_ids/data_elements.h"
#include "morvath/model/schema/domain.h"
#include "morvath/model/schema/model_info.h"
#include "morvath/model/values/timestamp_offset.h"
#include "morvath/model/workspace/workspace_domains.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/platform/com/variant.h"
#include "morvath/platform/framework/text/case_folding.h"

namespace morvath::KivCoreUtil {
namespace {

using Info = IGPFieldInfoEx;

/// The precision that marks a date field which keeps milliseconds.
constexpr int32_t kHighPrecision = 1;

/// The types that storage cannot tell from the column alone.
constexpr qeltFieldType kAlwaysRecorded[] = {qeltFieldTypeRaster,     qeltFieldTypeGlobalID,
                                             qeltFieldTypeBigInteger, qeltFieldTypeDateOnly,
                                             qeltFieldTypeTimeOnly,   qeltFieldTypeTimestampOffset};

// The variant's own type picks the slot; a variant of a type not listed here leaves the record
// without a default.
void RecordDefault(Info& info, const Variant& value) {
  // Tested ahead of the numeric branch because a double holds whole numbers exactly only up to
  // 2^53: 9007199254740993 would come back as 9007199254740992.
  if (value.vt == VT_I8) {
    info.put_DefaultValueInt64(value.llVal);
  } else if (value.IsNumeric() || value.vt == VT_DATE) {
    // A date is a double that counts days, so it shares the numeric slot: 1.5 is noon on 31
    // December 1899. NumericDefault makes it a date again when the field's type is a date or time.
    info.put_DefaultValueNumeric(value.AsDouble());
  } else if (value.vt == VT_BSTR) {
    info.put_DefaultValueString(TextOf(value));
  } else if (value.vt == (VT_ARRAY | VT_UI1)) {
    info.put_DefaultValueXML(value);
  } else if (value.vt == VT_UNKNOWN) {
    info.putref_DefaultValueTimestamp(value.punkVal);
  }
}

void RecordProperties(Info& info, IField* field) {
  const IFieldImplPtr given(field);
  // Alias and model name are copied only when the field says that they were set. Otherwise the
  // record keeps its initial state, and FieldInfoFromField can still find that there is nothing to
  // report.
  if (FlagOf(given, &IFieldImpl::get_IsAliasNameSet)) {
    info.put_AliasName(TextOf(field, &IField::get_AliasName));
  }
  if (FlagOf(given, &IFieldImpl::get_IsModelNameSet)) {
    info.put_ModelName(TextOf(IModelInfoPtr(field), &IModelInfo::get_ModelName));
  }
  info.put_DomainName(NameOf(ObjectOf(field, &IField::get_Domain)));
  if (Variant value; FlagOf(given, &IFieldImpl::get_IsDefaultValueSet) &&
                     SUCCEEDED(field->get_DefaultValue(&value))) {
    RecordDefault(info, value);
  }
  info.put_IsNullable(ValueOf(field, &IField::get_IsNullable));
  info.put_DomainFixed(ValueOf(field, &IField::get_DomainFixed));
  info.put_Required(ValueOf(field, &IField::get_Required));
  info.put_Editable(ValueOf(field, &IField::get_Editable));
  // Precision 1 has this meaning on a date field only; an integer field of precision 1 records
  // false.
  info.put_HighPrecision(ToVariantBool(TypeOf(field) == qeltFieldTypeDate &&
                                       ValueOf(field, &IField::get_Precision) == kHighPrecision));
}

/// A number that the type cannot hold stays a double.
Variant NumericDefault(double number, qeltFieldType type) {
  // Starts as a double, and a failed ChangeType leaves it so. For a small integer field 12.0
  // becomes a VT_I2 of 12, while 70000.0 is beyond 32767 and is kept as it is.
  Variant value(number);
  switch (type) {
    case qeltFieldTypeSmallInteger:
      value.ChangeType(VT_I2);
      return value;
    case qeltFieldTypeInteger:
      value.ChangeType(VT_I4);
      return value;
    case qeltFieldTypeBigInteger:
      value.ChangeType(VT_I8);
      return value;
    case qeltFieldTypeSingle:
      value.ChangeType(VT_R4);
      return value;
    case qeltFieldTypeDate:
    case qeltFieldTypeDateOnly:
    case qeltFieldTypeTimeOnly:
      return Variant::Date(number);
    default:
      return value;
  }
}

/// VT_EMPTY when the record has no default that a field of this type takes.
Variant RecordedDefault(Info* info, qeltFieldType type) {
  if (!FlagOf(info, &Info::get_HasDefaultValue)) return {};
  // Asked before the field's type is looked at, so a numeric default goes to NumericDefault even
  // for a text field, where it stays a double.
  if (FlagOf(info, &Info::get_IsDefaultValueNumeric)) {
    return NumericDefault(ValueOf(info, &Info::get_DefaultValueNumeric), type);
  }
  Variant value;
  if (type == qeltFieldTypeString) {
    BString text;
    info->get_DefaultValueString(&text);
    value = std::move(text);
  } else if (type == qeltFieldTypeXML) {
    info->get_DefaultValueXML(&value);
  } else if (type == qeltFieldTypeBigInteger) {
    // The slot that RecordDefault fills for VT_I8. A 64-bit field whose record is flagged as
    // numeric has already been answered above.
    value = ValueOf(info, &Info::get_DefaultValueInt64);
  } else if (type == qeltFieldTypeTimestampOffset) {
    const ITimestampOffsetPtr timestamp(ObjectOf(info, &Info::get_DefaultValueTimestamp));
    // Without a timestamp the variant stays VT_EMPTY, and AugmentField leaves the field's default
    // alone.
    if (timestamp) value = timestamp;
  }
  return value;
}

}  // namespace

HRESULT FieldInfoFromField(IField* field, TextView globalIdFieldName, IGPFieldInfoEx** info) {
  RETURN_IF_FAILED(ClearOut(info));
  if (!field) return E_POINTER;
  IGPFieldInfoExPtr record;
  RETURN_IF_FAILED(CreateObject(kGPFieldInfoExClass, &record));
  RecordProperties(*record, field);
  // This comparison has to come before the name and type are put: the blank record has neither, so
  // a named field would differ from it even with nothing else to say.
  const bool saysNothing = AreEqualObjects(record, CreateObject<Info>(kGPFieldInfoExClass));
  // A text field that matches the blank record gives S_OK and a null `info`; a date-only field
  // with the same properties still gets its record.
  if (saysNothing && std::ranges::count(kAlwaysRecorded, TypeOf(field)) == 0) return S_OK;

  const String name = NameOf(field);
  const bool isGlobalId = !globalIdFieldName.empty() && EqualsNoCase(name, globalIdFieldName);
  record->put_Name(name);
  record->put_FieldType(isGlobalId ? qeltFieldTypeGlobalID : TypeOf(field));
  return Answer(info, record);
}

HRESULT AugmentField(IFieldEdit* field, IGPFieldInfoEx* info, IWorkspaceDomains* domains) {
  if (!field || !info) return E_POINTER;
  field->put_AliasName(TextOf(info, &Info::get_AliasName));
  if (const IModelInfoPtr model{field}) model->put_ModelName(TextOf(info, &Info::get_ModelName));

  if (const String name = TextOf(info, &Info::get_DomainName); domains && !name.empty()) {
    IDomainPtr domain;
    RETURN_IF_FAILED(domains->get_DomainByName(name, &domain));
    field->putref_Domain(domain);
  }
  // The type comes from the field being edited and not from the record, so the field must have its
  // type before this call.
  if (const Variant value = RecordedDefault(info, TypeOf(field)); !value.IsEmpty()) {
    field->put_DefaultValue(value);
  }

  const bool required = FlagOf(info, &Info::get_Required);
  // A GlobalID field that the record doesn't mark as required is made required and read-only all
  // the same: Required false with Editable true is applied as Required true with Editable false.
  // When the record does say required, its Editable is taken as it stands.
  const bool laxGlobalId =
      !required && ValueOf(info, &Info::get_FieldType) == qeltFieldTypeGlobalID;
  field->put_IsNullable(ValueOf(info, &Info::get_IsNullable));
  field->put_DomainFixed(ValueOf(info, &Info::get_DomainFixed));
  field->put_Required(ToVariantBool(required || laxGlobalId));
  field->put_Editable(ToVariantBool(FlagOf(info, &Info::get_Editable) && !laxGlobalId));
  // Written only when the flag is set; otherwise the field keeps the precision it has.
  if (FlagOf(info, &Info::get_HighPrecision)) field->put_Precision(kHighPrecision);
  return S_OK;
}

}  // namespace morvath::KivCoreUtil
