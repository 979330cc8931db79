#include <limits>

#include "morvath/core/errors/chain_error.h"
#include "morvath/core/persistence/enum_texts.h"
#include "morvath/core/values/variant_text.h"
#include "morvath/model/class_ids/schema.h"
#include "morvath/model/errors/fields.h"
#include "morvath/model/errors/sources.h"
#include "morvath/model/json/json_object.h"
#include "morvath/model/schema/domain.h"
#include "morvath/model/schema/field.h"
#include "morvath/model/schema/fields.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/platform/framework/locale/locale_id.h"
#include "morvath/platform/framework/text/format.h"
#include "morvath/platform/framework/text/number_text.h"
#include "morvath/serialize/json/json_deserializer.h"
#include "morvath/serialize/json/json_names.h"
#include "morvath/serialize/json/query_parameters.h"

namespace morvath {

namespace {

/// The refusal of a field's "length" that is a number but not a length: negative, fractional or
/// beyond 32 bits. Taken for none, it would give a text field the length of 1024 without a word.
HRESULT RefuseLength(TextView name, TextView length) {
  return FdaCoreUtil::ChainError(
      E_INVALIDARG, kJsonFieldErrorSource,
      Format(u"The \"length\" of the field \"%s\" is out of range: %s is not a whole number from 0 "
             u"to %d.",
             name, length, std::numeric_limits<int32_t>::max()));
}

using Names = JSONVornastNames;

// Gives the variant type for a domain's values, and so also decides which field types can have a
// domain. VT_EMPTY means none: a domain on a qeltFieldTypeGUID field is refused by both builders.
// A case added here enables both kinds.
VARTYPE CodeTypeOf(qeltFieldType type) {
  switch (type) {
    case qeltFieldTypeSmallInteger:
      return VT_I2;
    case qeltFieldTypeInteger:
      return VT_I4;
    case qeltFieldTypeDouble:
      return VT_R8;
    case qeltFieldTypeString:
      return VT_BSTR;
    case qeltFieldTypeDate:
      return VT_DATE;
    case qeltFieldTypeBigInteger:
      return VT_I8;
    default:
      return VT_EMPTY;
  }
}

// Strings are excluded by name because CodeTypeOf accepts them for coded values. Element 0 is the
// minimum and element 1 the maximum, so [0, 100] gives 0 and 100. The values are stored as read,
// without the conversion that codes get.
HRESULT ToRangeDomain(IJSONObject* source, qeltFieldType type, IDomainPtr& domain) {
  if (type == qeltFieldTypeString || CodeTypeOf(type) == VT_EMPTY) return E_FAIL;
  IJSONArrayPtr range;
  if (source->TryGetArray(Names::gDomainRange, &range) != S_OK || !range) return E_FAIL;
  Variant minimum, maximum;
  if (FAILED(range->get_Value(0, &minimum)) || FAILED(range->get_Value(1, &maximum))) return E_FAIL;
  const auto created = CreateObject<IRangeDomain>(kRangeDomainClass);
  if (!created || FAILED(created->put_MinValue(minimum)) || FAILED(created->put_MaxValue(maximum)))
    return E_FAIL;
  domain = IDomainPtr(created);
  return domain && SUCCEEDED(domain->put_FieldType(type)) ? S_OK : E_FAIL;
}

// One unusable entry fails the whole domain, so no domain comes back with codes silently missing.
// An empty array isn't an error and gives a domain without codes.
HRESULT ToCodedValueDomain(IJSONObject* source, qeltFieldType type, IDomainPtr& domain) {
  const VARTYPE codeType = CodeTypeOf(type);
  if (codeType == VT_EMPTY) return E_FAIL;
  IJSONArrayPtr codes;
  if (source->TryGetArray(Names::gDomainCVs, &codes) != S_OK || !codes) return E_FAIL;
  const auto created = CreateObject<ICodedValueDomain>(kCodedValueDomainClass);
  if (!created) return E_FAIL;
  int32_t count = 0;
  RETURN_IF_FAILED(codes->get_Count(&count));
  for (int32_t i = 0; i < count; ++i) {
    IJSONObjectPtr entry;
    if (codes->TryGetObject(i, &entry) != S_OK || !entry) return E_FAIL;
    Variant code;
    BString name;
    if (entry->TryGetValue(Names::gDomainCode, &code) != S_OK ||
        entry->TryGetString(Names::gDomainName, &name) != S_OK)
      return E_FAIL;
    // Codes are brought to the field's own type: for a qeltFieldTypeSmallInteger field a JSON 5 is
    // asked for as VT_I2. A failed conversion returns its own code instead of the general E_FAIL.
    Variant converted;
    RETURN_IF_FAILED(
        KivCoreUtil::ChangeVariantType(&converted, code, LOCALE_USER_DEFAULT, 0, codeType));
    if (FAILED(created->AddCode(converted, name))) return E_FAIL;
  }
  domain = IDomainPtr(created);
  return domain && SUCCEEDED(domain->put_FieldType(type)) ? S_OK : E_FAIL;
}

}  // namespace

// The type and the name are both required before building starts. The builders don't set the name;
// it is added here for both kinds.
HRESULT JSONDeserializerKivImpl::ToDomain(IJSONObject* source, qeltFieldType type,
                                          IDomain** domain) {
  RETURN_IF_FAILED(ClearOut(domain));
  if (!source) return E_POINTER;
  BString kind, name;
  if (source->TryGetString(Names::gDomainType, &kind) != S_OK ||
      source->TryGetString(Names::gDomainName, &name) != S_OK)
    return E_FAIL;
  IDomainPtr built;
  if (TextView(kind) == TextView(Names::gDomainRange)) {
    RETURN_IF_FAILED(ToRangeDomain(source, type, built));
  } else if (TextView(kind) == TextView(Names::gDomainCV)) {
    RETURN_IF_FAILED(ToCodedValueDomain(source, type, built));
  } else {
    return E_FAIL;
  }
  if (FAILED(built->put_Name(name))) return E_FAIL;
  return Answer(domain, built);
}

// The order matters: the name comes first because a refused length quotes it, and the type comes
// before the length and the domain because both depend on it. Name and type are required, the rest
// is optional.
HRESULT JSONDeserializerKivImpl::ToField(IJSONObject* source, IField** field) {
  RETURN_IF_FAILED(ClearOut(field));
  if (!source) return E_POINTER;
  const auto created = CreateObject<IFieldEdit>(kFieldClass);
  if (!created) return E_OUTOFMEMORY;

  BString name;
  if (source->TryGetString(Names::gFieldName, &name) != S_OK || TextView(name).empty())
    return FdaCoreUtil::ChainError(kErrorFieldInvalidName, kJsonFieldErrorSource);
  RETURN_IF_FAILED(created->put_Name(name));
  BString alias;
  if (source->TryGetString(Names::gFieldAlias, &alias) == S_OK && !TextView(alias).empty())
    RETURN_IF_FAILED(created->put_AliasName(alias));

  // An unknown type fails like a missing one, so that no field comes back with a wrong type.
  BString typeText;
  const qeltFieldType type = source->TryGetString(Names::gFieldType, &typeText) == S_OK
                                 ? JSONTextToFieldType(typeText.Get())
                                 : static_cast<qeltFieldType>(E_FAIL);
  if (type == static_cast<qeltFieldType>(E_FAIL))
    return FdaCoreUtil::ChainError(kErrorFieldInvalidType, kJsonFieldErrorSource);
  RETURN_IF_FAILED(created->put_Type(type));

  int32_t length = 0;
  Variant given;
  // A length of 0 is accepted and -1 is refused. A number that can't be read as an integer, such
  // as 12.5, reaches the second branch and is refused too. A length that isn't numeric counts as
  // absent, so a string field gets 1024.
  if (source->TryGetInteger(Names::gFieldLength, &length) == S_OK) {
    if (length < 0) return RefuseLength(name, NumberToText(length));
    RETURN_IF_FAILED(created->put_Length(length));
  } else if (source->TryGetValue(Names::gFieldLength, &given) == S_OK && given.IsNumeric()) {
    return RefuseLength(name, given.AsString());
  } else if (type == qeltFieldTypeString) {
    RETURN_IF_FAILED(created->put_Length(1024));
  }
  // An absent flag makes no call, so the new field keeps its own setting.
  VARIANT_BOOL flag = VARIANT_FALSE;
  if (source->TryGetBoolean(Names::gFieldEditable, &flag) == S_OK)
    RETURN_IF_FAILED(created->put_Editable(flag));
  if (source->TryGetBoolean(Names::gFieldNullable, &flag) == S_OK)
    RETURN_IF_FAILED(created->put_IsNullable(flag));

  IJSONObjectPtr domainObject;
  if (source->TryGetObject(Names::gDomain, &domainObject) == S_OK && domainObject) {
    IDomainPtr domain;
    // A domain that can't be read is dropped without an error, and the field is still returned.
    if (SUCCEEDED(ToDomain(domainObject, type, &domain)) && domain) created->putref_Domain(domain);
  }
  return Answer(field, IFieldPtr(created));
}

HRESULT JSONDeserializerKivImpl::ToFields(IJSONArray* source, IFields** fields) {
  RETURN_IF_FAILED(ClearOut(fields));
  if (!source) return E_POINTER;
  const auto created = CreateObject<IFieldsEdit>(kFieldsClass);
  if (!created) return E_OUTOFMEMORY;
  int32_t count = 0;
  RETURN_IF_FAILED(source->get_Count(&count));
  for (int32_t i = 0; i < count; ++i) {
    IJSONObjectPtr element;
    // A null or non-object element ends the read with E_POINTER rather than being skipped, so the
    // collection never has fewer fields than the array without notice.
    if (source->TryGetObject(i, &element) != S_OK || !element) return E_POINTER;
    IFieldPtr field;
    RETURN_IF_FAILED(ToField(element, &field));
    RETURN_IF_FAILED(created->AddField(field));
  }
  return Answer(fields, IFieldsPtr(created));
}

}  // namespace morvath
