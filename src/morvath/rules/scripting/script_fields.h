#pragma once

// The fields that a rule's script reads, so that only those are fetched for it.

#include <string>
#include <vector>

#include "morvath/platform/com/interface.h"
#include "morvath/platform/framework/text/string_array.h"

namespace morvath {

struct IPropertySet;
struct IQueryFilter;
struct ITable;
struct ITamzoScriptEngine;

namespace TamzoKivUtils {

using FieldNames = std::vector<std::u16string>;

/// Appends the fields to fetch for the expression on rows of the table: the object id, those that
/// its geometry, domain, subtype, association and relationship functions need, and `requested`,
/// whose names may hold `*` and `?`. Always S_OK; without a table only names without `*` are added.
HRESULT QueryFieldsForTamzo(const FieldNames& requested, ITable* table, TextView expression,
                            FieldNames& names);

/// A new query filter whose sub-fields are those of QueryFieldsForTamzo.
HRESULT SetupQueryFilterForTamzo(const FieldNames& requested, ITable* table, IQueryFilter** filter,
                                 TextView expression);

/// The property names of the dictionary under `key`; nothing when there is none.
HRESULT GetAttributesFromPropertySet(IPropertySet* set, TextView key, FieldNames& names);
HRESULT GetAttributesFromPropertySet(IPropertySet* set, TextView key, StringArray& names);

}  // namespace TamzoKivUtils

namespace AttributeRuleUtil {

/// The fields that the engine's loaded script reads of `$feature` and `$originalFeature`, once
/// each, in alphabetical order without regard to case. A failing engine call leaves names out.
HRESULT GetFieldsFromAttributeRule(ITamzoScriptEngine* engine, ITable* table,
                                   TamzoKivUtils::FieldNames& names);

}  // namespace AttributeRuleUtil
}  // namespace morvath
