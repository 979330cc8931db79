#pragma once

// What brings the date fields of a class from their own time zones to UTC.

#include <unordered_set>

#include "morvath/core/names/name_comparison.h"
#include "morvath/model/values/time_reference.h"
#include "morvath/platform/com/bstring.h"

namespace morvath {

struct IClass;
struct IJSONObject;

namespace KivCoreUtil {

using DateFieldSet = std::unordered_set<BString, ihash, ihash>;

/// The date fields, without those that editor tracking keeps in UTC.
HRESULT GetDateFields(IClass* table, DateFieldSet& names);

HRESULT CreateUtcTimeReference(ITimeReference** reference);

/// S_FALSE and null when the two references are equal.
HRESULT CreateTimeValueTransformer(ITimeReference* from, ITimeReference* to,
                                   IStringArray* fieldNames, ITimeValueTransformer** transformer);

/// The transformers to UTC: one for the listed fields, which are in `listedReference`, and one for
/// the other date fields. With equal references the second serves all. One that would change
/// nothing is null. S_FALSE without any reference or any date field.
HRESULT GetTimeValueTransformers(IClass* table, IStringArray* listedFields,
                                 ITimeReference* listedReference, ITimeReference* otherReference,
                                 ITimeValueTransformer** forListed,
                                 ITimeValueTransformer** forOthers);

HRESULT SerializeTimeValueTransformer(ITimeValueTransformer* transformer, IJSONObject** json);
/// E_FAIL when a member is missing.
HRESULT DeserializeTimeValueTransformer(IJSONObject* json, ITimeValueTransformer** transformer);

}  // namespace KivCoreUtil

}  // namespace morvath
