/*
 * Turns an evaluated attribute rule, or an edit that a script asked for, into one log text: a
 * fixed prefix followed by a JSON object. The builders read names and ids from the rule, class and
 * row and pass them as plain texts and numbers to the two Format functions, whose object then gets
 * its prefix. Script dictionaries take a path of their own, where two functions that call each
 * other walk nested sets and arrays under a depth limit. Failures travel inside as HRESULTs and
 * become an empty text in the functions that answer a String. No state is kept between calls.
 */
#include "morvath/rules/evaluation/rule_log_messages.h"

#include <cmath>
#include <vector>

#include "morvath/core/values/getters.h"
#include "morvath/core/values/property_sets.h"
#include "morvath/model/class_ids/serialization.h"
#include "morvath/model/classes/class_internals.h"
#include "morvath/model/classes/table.h"
#include "morvath/model/data_elements/attribute_rule.h"
#include "morvath/model/geometry/geometry.h"
#include "morvath/model/json/json_geometry_converter.h"
#include "morvath/model/json/json_object.h"
#include "morvath/model/rows/row.h"
#include "morvath/model/workspace/dataset.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/platform/com/guid_text.h"
#include "morvath/platform/com/safe_array.h"
#include "morvath/platform/com/variant.h"
#include "morvath/platform/framework/locale/locale_id.h"
#include "morvath/platform/framework/text/format.h"
#include "morvath/platform/framework/text/message.h"
#include "morvath/platform/framework/time/datetime_format.h"
#include "morvath/platform/framework/time/ole_date.h"

namespace morvath::AttributeRuleUtil {
namespace {

constexpr Message kClassNameKey{3493, u"Class name"};
constexpr Message kGlobalIdKey{3494, u"GlobalID"};
constexpr Message kRuleNameKey{3492, u"Rule name"};
constexpr Message kRuleTypeKey{3440, u"Rule type"};
constexpr Message kExpressionResultKey{3491, u"Expression Result"};
constexpr Message kEvaluationTimeKey{3490, u"Tamzo Evaluation Time:"};
constexpr Message kElapsedTimeKey{3489, u"Elapsed Time"};
constexpr Message kErrorNumberKey{3431, u"Error number: "};
constexpr Message kErrorMessageKey{3432, u"Error message: "};
constexpr Message kActionKey{3483, u"Action"};
constexpr Message kRowIdentifierKey{3486, u"Row Identifer"};
/// Empty in the string table; the key under which a reset-flag message names the rule type.
constexpr Message kFlagTypeKey{3484, u""};
constexpr Message kNoValue{3488, u"No value"};

constexpr Message kExecutedPrefix{3441, u"Attribute rule executed: "};
constexpr Message kFailedPrefix{1434, u"Attribute rule execution failed:"};
constexpr Message kCompletePrefix{3481, u"Attribute rule execution complete: "};
constexpr Message kEditPrefix{3482, u"Attribute rule DML action:"};
constexpr Message kResetFlagPrefix{3485, u"Attribute rule reset flag: "};

// The rule type's value is the index into this array, so the words must stay in the order of the
// enum.
constexpr Message kRuleTypeWords[] = {
    {3422, u"Calculation"}, {3423, u"Constraint"}, {3424, u"Validation"}};

/// Dictionaries that scripts return nest a few levels; one that contains itself nests forever.
constexpr int32_t kMaxDictionaryDepth = 64;
/// Dates before this are written as the conversion to text writes them.
constexpr DATE kEarliestLocaleDate = -109205.0;
/// A date outside the years 100 to 9999, which no conversion can show.
constexpr TextView kUnshownDate = u"<?>";

// A type outside calculation to validation gives an empty word instead of a read past the array.
// An ordinary message then leaves the type out, while an error message writes it as an empty
// string.
TextView RuleTypeWord(qeltAttributeRuleType type) {
  return type >= qeltARTCalculation && type <= qeltARTValidation ? TextView(kRuleTypeWords[type])
                                                                 : TextView();
}

// Detach gives the reference to the caller, who must release it. When no object could be made the
// answer is E_OUTOFMEMORY, whatever the cause was.
HRESULT NewObject(IJSONObject** json) {
  *json = CreateObject<IJSONObject>(kJSONObjectClass).Detach();
  return *json ? S_OK : E_OUTOFMEMORY;
}

String ClassNameOf(IClass* table) { return NameOf(IDatasetPtr(table)); }

/// The row's global id in braces and upper case; empty when the class or the row has none.
String GlobalIdOf(IClass* table, IRow* row) {
  const int32_t index = ValueOf(IClassImplPtr(table), &IClassImpl::get_GlobalIDFieldIndex, -1);
  if (!row || index < 0) return {};
  Variant value;
  row->get_Value(index, &value);
  // A value that doesn't parse becomes the null GUID, so such a row is logged with a GUID of
  // zeros. The empty text, which the formatters write as a JSON null, is kept for a missing row or
  // field.
  String text = GuidToText(ParseGuid(TextOf(value)).value_or(GUID{}));
  return text.MakeUpper();
}

/// The result of a rule as the log shows it.
String ResultText(const VARIANT& result, const ResultFormatter& formatter) {
  // A dictionary skips the formatter and is written as JSON text. FormatAttributeRulesLogMessage
  // later sees the opening brace and parses that text back, so the result ends up as a nested
  // object and not as a quoted string.
  if (const auto dictionary = ObjectOf<IPropertySet>(result)) {
    IJSONObjectPtr json;
    BString text;
    if (FAILED(ConvertDictionaryToJSON(dictionary, &json)) || FAILED(json->ToJSONString(&text))) {
      return {};
    }
    return String(text.View());
  }
  // The formatter may change its argument, so it gets a copy and the caller's result stays intact.
  // A missing formatter has the same effect as a failing one: the text is empty, and the message
  // is still built but has no expression result.
  Variant copy(result);
  if (!formatter || FAILED(formatter(&copy))) return {};
  Variant text;
  if (FAILED(VariantToDisplayText(&text, copy))) return {};
  String shown(TextOf(text));
  if (shown.empty() && copy.IsNull()) return u"NULL";
  // The type is read from the copy, after the formatter has run. A formatter that clears the value
  // therefore makes it show as "No value", while an empty string stays empty and drops out of the
  // message.
  if (shown.empty() && copy.IsEmpty()) return String(TextView(kNoValue));
  return shown;
}

// Declared ahead because AddMember and AddValue call each other: a dictionary can hold arrays, and
// an array can hold dictionaries.
HRESULT AddValue(IJSONArray& array, const VARIANT& value, int32_t depth);

// Has three outcomes. S_OK lets the caller go on with the next entry, S_FALSE ends the whole
// conversion but keeps what has been written, and a failure discards it. Recursive calls therefore
// pass on anything but S_OK at once, so that S_FALSE reaches ConvertDictionaryToJSON.
HRESULT AddMember(IJSONObject& json, TextView name, const VARIANT& value, int32_t depth) {
  // Top-level members arrive with depth 1 and each set or array adds one, so a member at depth 64
  // is still written and one at 65 fails. This is what stops the recursion for a dictionary that
  // contains itself.
  if (depth > kMaxDictionaryDepth) return E_FAIL;
  if (value.vt & VT_ARRAY) {
    if (!ArrayOf(value)) return S_FALSE;  // ends the conversion
    IJSONArrayPtr array;
    // The array belongs to its parent before it is filled, so elements written before an S_FALSE
    // stay in the result.
    RETURN_IF_FAILED(json.CreateMemberArray(name, &array));
    const SafeArray locked(value);
    for (const VARIANT& element : locked.Elements<VARIANT>()) {
      const HRESULT added = AddValue(*array, element, depth + 1);
      if (added != S_OK) return added;
    }
    return S_OK;
  }
  if (value.vt == VT_UNKNOWN || value.vt == VT_DISPATCH) {
    // The property set is asked for before the geometry, so an object that offers both interfaces
    // is written as a dictionary.
    if (const auto nested = ObjectOf<IPropertySet>(value)) {
      IJSONObjectPtr member;
      RETURN_IF_FAILED(json.CreateMemberObject(name, &member));
      std::vector<NamedValue> entries;
      RETURN_IF_FAILED(ReadAll(nested, entries));
      for (const auto& [key, entry] : entries) {
        const HRESULT added = AddMember(*member, key, entry, depth + 1);
        if (added != S_OK) return added;
      }
      return S_OK;
    }
    if (const auto geometry = ObjectOf<IGeometry>(value)) {
      const auto converter = CreateObject<IJSONConverterGeometry>(kJSONConverterGeometryClass);
      if (!converter) return E_FAIL;
      IJSONObjectPtr member;
      RETURN_IF_FAILED(json.CreateMemberObject(name, &member));
      return converter->QueryJSONGeometry(geometry, VARIANT_FALSE, member);
    }
    // The member is left out, name included, and the conversion goes on with the next entry.
    return S_OK;  // no other object has a JSON form
  }
  return json.Add(name, value);
}

// Only a dictionary is opened here. Any other element, a geometry or an inner array included, is
// handed to the JSON array as it is.
HRESULT AddValue(IJSONArray& array, const VARIANT& value, int32_t depth) {
  if (depth > kMaxDictionaryDepth) return E_FAIL;
  if (const auto nested = ObjectOf<IPropertySet>(value)) {
    IJSONObjectPtr member;
    RETURN_IF_FAILED(array.CreateMemberObject(&member));
    std::vector<NamedValue> entries;
    RETURN_IF_FAILED(ReadAll(nested, entries));
    for (const auto& [key, entry] : entries) {
      const HRESULT added = AddMember(*member, key, entry, depth + 1);
      if (added != S_OK) return added;
    }
    return S_OK;
  }
  return array.Add(value);
}

// The prefix is joined on only after the object has become text, so a failure gives an empty text
// and not a lone prefix.
String Prefixed(TextView prefix, IJSONObject* json) {
  BString text;
  if (!json || FAILED(json->ToJSONString(&text))) return {};
  return String(prefix) + text.View();
}

}  // namespace

// `text` must hold an initialized VARIANT, because VariantCopy clears its destination before
// writing. A date goes one of three ways: an invalid one becomes "<?>", one later than
// kEarliestLocaleDate goes through DatetimeFormat, and the rest take the general conversion that
// also serves numbers and texts.
HRESULT VariantToDisplayText(VARIANT* text, const VARIANT& value) {
  if (!text) return E_INVALIDARG;
  // This test has to come first: a date past the year 9999 is also later than kEarliestLocaleDate
  // and would otherwise reach the locale formatting.
  if (value.vt == VT_DATE && !IsValidDate(value.date)) {
    return VariantCopy(text, Variant(TextView(kUnshownDate)));
  }
  if (value.vt == VT_DATE && value.date > kEarliestLocaleDate) {
    const String shown = DatetimeFormat::VariantDateToDisplayString(value.date);
    if (shown.empty()) return E_FAIL;
    return VariantCopy(text, Variant(TextView(shown)));
  }
  Variant converted;
  RETURN_IF_FAILED(VariantChangeTypeEx(&converted, value, LOCALE_USER_DEFAULT, 0, VT_BSTR));
  return VariantCopy(text, converted);
}

// The object is built in `made` and handed over only at the end, so after a failure `*json` is
// null and the caller has nothing to release.
HRESULT ConvertDictionaryToJSON(IPropertySet* dictionary, IJSONObject** json) {
  if (!dictionary || !json) return E_POINTER;
  *json = nullptr;
  IJSONObjectPtr made;
  RETURN_IF_FAILED(NewObject(&made));
  std::vector<NamedValue> entries;
  RETURN_IF_FAILED(ReadAll(dictionary, entries));
  for (const auto& [key, entry] : entries) {
    const HRESULT added = AddMember(*made, key, entry, 1);
    // S_FALSE is a success code that RETURN_IF_FAILED lets through, so it needs its own test. With
    // entries a, b and c, where b is an array that can't be read, the caller gets S_OK and an
    // object that holds only a.
    if (added == S_FALSE) break;
    RETURN_IF_FAILED(added);
  }
  *json = made.Detach();
  return S_OK;
}

// Missing values are treated in two ways: an empty global id is written as null, so its key is
// always there, while an empty rule type or result leaves its key out.
HRESULT FormatAttributeRulesLogMessage(TextView className, TextView globalId, TextView ruleName,
                                       TextView ruleType, TextView expressionResult, double elapsed,
                                       double evaluationTime, IJSONObject** json) {
  if (!json) return E_POINTER;
  IJSONObjectPtr made;
  RETURN_IF_FAILED(NewObject(&made));
  RETURN_IF_FAILED(made->AddString(kClassNameKey, className));
  RETURN_IF_FAILED(globalId.empty() ? made->AddNull(kGlobalIdKey)
                                    : made->AddString(kGlobalIdKey, globalId));
  RETURN_IF_FAILED(made->AddString(kRuleNameKey, ruleName));
  if (!ruleType.empty()) RETURN_IF_FAILED(made->AddString(kRuleTypeKey, ruleType));
  if (!expressionResult.empty()) {
    IJSONObjectPtr nested;
    // Text that starts with a brace but doesn't parse as JSON isn't an error; it falls through and
    // is written as a plain string.
    if (expressionResult.starts_with(u"{") && SUCCEEDED(NewObject(&nested)) &&
        SUCCEEDED(nested->ParseString(expressionResult))) {
      RETURN_IF_FAILED(made->AddJSONObject(kExpressionResultKey, nested));
    } else {
      RETURN_IF_FAILED(made->AddString(kExpressionResultKey, expressionResult));
    }
  }
  // The comparison is exact: -1 marks a time that wasn't measured, while 0 is a real time and is
  // written.
  if (evaluationTime != -1) RETURN_IF_FAILED(made->AddDouble(kEvaluationTimeKey, evaluationTime));
  if (elapsed != -1) RETURN_IF_FAILED(made->AddDouble(kElapsedTimeKey, elapsed));
  *json = made.Detach();
  return S_OK;
}

// The rule type and the error message are written even when they are empty. Only an error number
// of -1 is left out.
HRESULT FormatAttributeRulesErrorLogMessage(TextView className, TextView globalId,
                                            TextView ruleName, TextView ruleType,
                                            int32_t errorNumber, TextView errorMessage,
                                            IJSONObject** json) {
  if (!json) return E_POINTER;
  IJSONObjectPtr made;
  RETURN_IF_FAILED(NewObject(&made));
  RETURN_IF_FAILED(made->AddString(kClassNameKey, className));
  RETURN_IF_FAILED(globalId.empty() ? made->AddNull(kGlobalIdKey)
                                    : made->AddString(kGlobalIdKey, globalId));
  RETURN_IF_FAILED(made->AddString(kRuleNameKey, ruleName));
  RETURN_IF_FAILED(made->AddString(kRuleTypeKey, ruleType));
  if (errorNumber != -1) RETURN_IF_FAILED(made->AddInteger(kErrorNumberKey, errorNumber));
  RETURN_IF_FAILED(made->AddString(kErrorMessageKey, errorMessage));
  *json = made.Detach();
  return S_OK;
}

HRESULT BuildAttributeRuleLogMessageBase(IGPAttributeRule* rule, IClass* table, IRow* row,
                                         qeltAttributeRuleType type, TextView expressionResult,
                                         double elapsed, double evaluationTime,
                                         IJSONObject** json) {
  // The texts made here are temporaries that live until the call returns, which is long enough for
  // the views that the formatter takes.
  return FormatAttributeRulesLogMessage(ClassNameOf(table), GlobalIdOf(table, row), NameOf(rule),
                                        RuleTypeWord(type), expressionResult, elapsed,
                                        evaluationTime, json);
}

HRESULT BuildAttributeRuleErrorLogMessage(IGPAttributeRule* rule, IClass* table, IRow* row,
                                          qeltAttributeRuleType type, IJSONObject** json) {
  // The fallback of -1 is the very number that the formatter leaves out, so a rule whose number
  // can't be read still gives a message.
  return FormatAttributeRulesErrorLogMessage(
      ClassNameOf(table), GlobalIdOf(table, row), NameOf(rule), RuleTypeWord(type),
      ValueOf(rule, &IGPAttributeRule::get_ErrorNumber, -1),
      TextOf(rule, &IGPAttributeRule::get_ErrorMessage), json);
}

// With `failed` set, the message carries the rule's own error number and text, and `elapsed` is
// dropped. Otherwise it carries the elapsed time and no result.
String BuildAttributeRuleExecutionLogMessage(IGPAttributeRule* rule, IClass* table, IRow* row,
                                             qeltAttributeRuleType type, bool failed,
                                             double elapsed) {
  IJSONObjectPtr json;
  const HRESULT built =
      failed ? BuildAttributeRuleErrorLogMessage(rule, table, row, type, &json)
             : BuildAttributeRuleLogMessageBase(rule, table, row, type, {}, elapsed, -1, &json);
  return SUCCEEDED(built) ? Prefixed(failed ? kFailedPrefix : kExecutedPrefix, json) : String();
}

// Here `failed` changes only the prefix. The result and the time are written in both cases, and
// the rule's error number and message in neither.
String BuildAttributeRuleExecutionLogMessage(IGPAttributeRule* rule, IClass* table, IRow* row,
                                             qeltAttributeRuleType type, const VARIANT& result,
                                             const ResultFormatter& formatter, bool failed,
                                             double elapsed) {
  IJSONObjectPtr json;
  if (FAILED(BuildAttributeRuleLogMessageBase(rule, table, row, type, ResultText(result, formatter),
                                              elapsed, -1, &json))) {
    return {};
  }
  return Prefixed(failed ? kFailedPrefix : kExecutedPrefix, json);
}

// The rule type and the result are passed empty, so neither key appears; the message is about the
// two times.
String BuildAttributeRuleElapsedTimeLogMessage(IGPAttributeRule* rule, IClass* table, IRow* row,
                                               double elapsed, double evaluationTime) {
  IJSONObjectPtr json;
  if (FAILED(FormatAttributeRulesLogMessage(ClassNameOf(table), GlobalIdOf(table, row),
                                            NameOf(rule), {}, {}, elapsed, evaluationTime,
                                            &json))) {
    return {};
  }
  return Prefixed(kCompletePrefix, json);
}

String BuildAttributeRuleDMLActionLogMessage(TextView className, IRow* row, TextView action,
                                             IPropertySet* entry) {
  IJSONObjectPtr json;
  if (FAILED(NewObject(&json)) || FAILED(json->AddString(kClassNameKey, className)) ||
      FAILED(json->AddString(kActionKey, action)) ||
      FAILED(json->AddInt64(kRowIdentifierKey, row ? ValueOf(row, &IRow::get_OID, -1) : -1))) {
    return {};
  }
  if (entry) {
    IJSONObjectPtr members;
    // Going through JSON first gives nested sets, geometries and arrays their JSON form. The
    // members are then copied to the top level, so an entry with the key "a" puts "a" next to the
    // class name and the action.
    if (FAILED(ConvertDictionaryToJSON(entry, &members))) return {};
    const int32_t count = ValueOf(members, &IJSONObject::get_MemberCount);
    for (int32_t index = 0; index < count; ++index) {
      BString name;
      Variant value;
      if (FAILED(members->GetMemberAt(index, &name, &value))) return {};
      // Nested objects and arrays come back as interface pointers and have add calls of their own;
      // a plain value goes through Add.
      const auto nested = ObjectOf<IJSONObject>(value);
      const auto array = ObjectOf<IJSONArray>(value);
      const HRESULT added = nested  ? json->AddJSONObject(name, nested)
                            : array ? json->AddJSONArray(name, array)
                                    : json->Add(name, value);
      if (FAILED(added)) return {};
    }
  }
  return Prefixed(kEditPrefix, json);
}

// A number is accepted only as an object id, while text, null and empty are accepted for either
// kind of id. Any other combination gives the empty text, so nothing is logged.
String BuildAttributeRuleDMLActionValidationCalculationFlagLogMessage(TextView className,
                                                                      const VARIANT& id,
                                                                      bool isObjectId,
                                                                      qeltAttributeRuleType type) {
  String idText;
  if (isObjectId && id.vt == VT_I4) {
    idText = Format(u"%d", id.lVal);
  } else if (isObjectId && id.vt == VT_I8) {
    idText = Format(u"%lld", static_cast<long long>(id.llVal));
  } else if (isObjectId && id.vt == VT_R8) {
    // The fraction is cut toward zero, so an id of 7.9 is written as "7".
    idText = Format(u"%lld", static_cast<long long>(std::trunc(id.dblVal)));
  } else if (id.vt == VT_BSTR) {
    idText = TextOf(id);
  } else if (id.vt == VT_NULL) {
    idText = u"NULL";
  } else if (id.vt == VT_EMPTY) {
    idText = TextView(kNoValue);
  } else {
    return {};
  }
  IJSONObjectPtr json;
  if (FAILED(NewObject(&json)) || FAILED(json->AddString(kClassNameKey, className)) ||
      FAILED(json->AddString(kRowIdentifierKey, idText)) ||
      FAILED(json->AddString(kFlagTypeKey, RuleTypeWord(type)))) {
    return {};
  }
  return Prefixed(kResetFlagPrefix, json);
}

}  // namespace morvath::AttributeRuleUtil
