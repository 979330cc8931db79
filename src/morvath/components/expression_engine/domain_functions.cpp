// The subtype and domain functions of scripts, which read a feature's class.

#include <array>

#include "duktape.h"
#include "morvath/components/expression_engine/host_functions.h"
#include "morvath/model/classes/subtypes.h"
#include "morvath/model/classes/table.h"
#include "morvath/model/rows/row.h"
#include "morvath/model/schema/domain.h"
#include "morvath/model/schema/field.h"
#include "morvath/model/schema/fields.h"
#include "morvath/model/values/collections.h"

namespace morvath {
namespace {

/// The row of the feature at argument 0, with its class's subtypes (null when it has none).
struct FeatureOfClass {
  IRowPtr row;
  ISubtypesPtr subtypes;
  int32_t subtypeIndex = -1;
};

FeatureOfClass FeatureAt(duk_context* context, const char* function) {
  HostKind kind = HostKind::kNone;
  const auto* value = ImplementationOf<ProfileValue>(RunOf(context).values.HostObjectAt(0, kind));
  FeatureOfClass feature;
  if (value &&
      (value->Kind() == ProfileKind::kFeature || value->Kind() == ProfileKind::kOriginalFeature)) {
    feature.row = IRowPtr(value->Object());
  }
  if (!feature.row) (void)duk_error(context, DUK_ERR_TYPE_ERROR, "%s needs a feature", function);
  ITablePtr table;
  VARIANT_BOOL has = VARIANT_FALSE;
  if (SUCCEEDED(feature.row->get_Table(&table)) && (feature.subtypes = ISubtypesPtr(table)) &&
      SUCCEEDED(feature.subtypes->get_HasSubtype(&has)) && has != VARIANT_FALSE) {
    feature.subtypes->get_SubtypeFieldIndex(&feature.subtypeIndex);
  }
  return feature;
}

/// The subtype code of the feature; nothing for a class without subtypes.
std::optional<int32_t> SubtypeOf(const FeatureOfClass& feature) {
  if (feature.subtypeIndex < 0) return std::nullopt;
  Variant code;
  if (FAILED(feature.row->get_Value(feature.subtypeIndex, &code)) || code.IsNullOrEmpty()) {
    return std::nullopt;
  }
  return code.AsInt32();
}

/// The domain of a field for the feature's subtype, or the field's own; null when there is none.
IDomainPtr DomainOf(duk_context* context, const FeatureOfClass& feature, const String& name) {
  IFieldsPtr fields;
  int32_t index = -1;
  IFieldPtr field;
  if (FAILED(feature.row->get_Fields(&fields)) || FAILED(fields->FindField(name, &index)) ||
      index < 0 || FAILED(fields->get_Field(index, &field))) {
    (void)duk_error(context, DUK_ERR_RANGE_ERROR, "no field %s", ToUtf8(name).c_str());
  }
  IDomainPtr domain;
  if (const auto code = SubtypeOf(feature)) {
    BString fieldName;
    field->get_Name(&fieldName);
    feature.subtypes->get_Domain(*code, fieldName.View(), &domain);
  }
  if (!domain) field->get_Domain(&domain);
  return domain;
}

/// Calls `visit(code, name)` for each code of a coded-value domain until it answers true.
template <class Visit>
void ForEachCode(ICodedValueDomain& codes, Visit visit) {
  int32_t count = 0;
  codes.get_CodeCount(&count);
  for (int32_t i = 0; i < count; ++i) {
    Variant code;
    BString name;
    if (FAILED(codes.get_Value(i, &code)) || FAILED(codes.get_Name(i, &name))) continue;
    if (visit(code, name.View())) return;
  }
}

/// SubtypeCode(feature): its subtype code, or null.
duk_ret_t SubtypeCode(duk_context* context) {
  const auto code = SubtypeOf(FeatureAt(context, "SubtypeCode"));
  code ? duk_push_int(context, *code) : duk_push_null(context);
  return 1;
}

/// SubtypeName(feature): the name of its subtype, or null.
duk_ret_t SubtypeName(duk_context* context) {
  const FeatureOfClass feature = FeatureAt(context, "SubtypeName");
  const auto code = SubtypeOf(feature);
  BString name;
  if (!code || FAILED(feature.subtypes->get_SubtypeName(*code, &name))) {
    duk_push_null(context);
  } else {
    PushText(context, name.View());
  }
  return 1;
}

/// Subtypes(feature): {subtypeField, subtypes: [{code, name}]}, or null for a class without.
duk_ret_t Subtypes(duk_context* context) {
  const FeatureOfClass feature = FeatureAt(context, "Subtypes");
  if (feature.subtypeIndex < 0) {
    duk_push_null(context);
    return 1;
  }
  BString field;
  IEnumSubtypePtr subtypes;
  HRESULT result = feature.subtypes->get_SubtypeFieldName(&field);
  if (SUCCEEDED(result)) result = feature.subtypes->get_Subtypes(&subtypes);
  if (FAILED(result)) RaiseFailure(context, "Subtypes", result);
  duk_push_object(context);
  PushText(context, field.View());
  duk_put_prop_string(context, -2, "subtypeField");
  duk_push_array(context);
  duk_uarridx_t at = 0;
  subtypes->Reset();
  for (;;) {
    int32_t code = 0;
    BString name;
    if (subtypes->Next(&code, &name) != S_OK) break;
    duk_push_object(context);
    duk_push_int(context, code);
    duk_put_prop_string(context, -2, "code");
    PushText(context, name.View());
    duk_put_prop_string(context, -2, "name");
    duk_put_prop_index(context, -2, at++);
  }
  duk_put_prop_string(context, -2, "subtypes");
  return 1;
}

/// Domain(feature, field): {type, name, codedValues: [{code, name}]} or {type, name, min, max};
/// null for a field without a domain.
duk_ret_t Domain(duk_context* context) {
  const FeatureOfClass feature = FeatureAt(context, "Domain");
  const IDomainPtr domain = DomainOf(context, feature, TextAt(context, 1));
  if (!domain) {
    duk_push_null(context);
    return 1;
  }
  BString name;
  domain->get_Name(&name);
  duk_push_object(context);
  PushText(context, name.View());
  duk_put_prop_string(context, -2, "name");
  ScriptValues& values = RunOf(context).values;
  if (const ICodedValueDomainPtr codes(domain); codes) {
    duk_push_string(context, "codedValue");
    duk_put_prop_string(context, -2, "type");
    duk_push_array(context);
    duk_uarridx_t at = 0;
    ForEachCode(*codes, [&](const Variant& code, TextView codeName) {
      duk_push_object(context);
      values.Push(code);
      duk_put_prop_string(context, -2, "code");
      PushText(context, codeName);
      duk_put_prop_string(context, -2, "name");
      duk_put_prop_index(context, -2, at++);
      return false;
    });
    duk_put_prop_string(context, -2, "codedValues");
  } else if (const IRangeDomainPtr range(domain); range) {
    Variant low;
    Variant high;
    range->get_MinValue(&low);
    range->get_MaxValue(&high);
    duk_push_string(context, "range");
    duk_put_prop_string(context, -2, "type");
    values.Push(low);
    duk_put_prop_string(context, -2, "min");
    values.Push(high);
    duk_put_prop_string(context, -2, "max");
  }
  return 1;
}

/// DomainName(feature, field[, code]): the name of the code, by default the field's value; the
/// value itself when the field has no coded-value domain or the domain lacks the code.
duk_ret_t DomainName(duk_context* context) {
  const FeatureOfClass feature = FeatureAt(context, "DomainName");
  const String field = TextAt(context, 1);
  Variant sought;
  String problem;
  if (duk_is_undefined(context, 2)) {
    duk_get_prop_string(context, 0, ToUtf8(field).c_str());
    duk_replace(context, 2);
  }
  if (FAILED(RunOf(context).values.Read(2, sought, problem))) {
    return duk_error(context, DUK_ERR_TYPE_ERROR, "DomainName needs a code");
  }
  const ICodedValueDomainPtr codes(DomainOf(context, feature, field));
  bool found = false;
  if (codes) {
    ForEachCode(*codes, [&](const Variant& code, TextView name) {
      Variant same = code;
      if (same.vt != sought.vt && FAILED(same.TryChangeType(sought.vt))) return false;
      if (!(same == sought)) return false;
      PushText(context, name);
      return found = true;
    });
  }
  if (!found) duk_dup(context, 2);
  return 1;
}

/// DomainCode(feature, field, name): the code of the name in the field's coded-value domain, or
/// null.
duk_ret_t DomainCode(duk_context* context) {
  const FeatureOfClass feature = FeatureAt(context, "DomainCode");
  const ICodedValueDomainPtr codes(DomainOf(context, feature, TextAt(context, 1)));
  const String sought = TextAt(context, 2);
  bool found = false;
  if (codes) {
    ForEachCode(*codes, [&](const Variant& code, TextView name) {
      if (name != TextView(sought)) return false;
      RunOf(context).values.Push(code);
      return found = true;
    });
  }
  if (!found) duk_push_null(context);
  return 1;
}

constexpr std::array kDomainFunctions = {
    HostFunction{u"SubtypeCode", &SubtypeCode, 1}, HostFunction{u"SubtypeName", &SubtypeName, 1},
    HostFunction{u"Subtypes", &Subtypes, 1},       HostFunction{u"Domain", &Domain, 2},
    HostFunction{u"DomainName", &DomainName, 3},   HostFunction{u"DomainCode", &DomainCode, 3},
};

}  // namespace

std::span<const HostFunction> DomainFunctions() { return kDomainFunctions; }

}  // namespace morvath
