#pragma once

// The attribute indexes that the library adds to classes. Each is named KIV_<class id>_<field>.

#include "morvath/catalog/definitions/table_def.h"
#include "morvath/platform/com/interface.h"
#include "morvath/platform/framework/text/string.h"

namespace morvath {

struct IClass;
struct IIndex;
struct IRelationshipClass;

namespace KivCoreUtil {

/// Does nothing when some index holds the field already. The index of a versioned class is never
/// unique. E_FAIL for an unknown field.
HRESULT CreateIndex(IClass* table, TextView fieldName, VARIANT_BOOL unique);
/// Does nothing when some index holds a field that is named as the definition is.
HRESULT CreateIndex(IClass* table, const IndexDef& definition);

/// Indexes each key field where it is stored. S_FALSE when some index could not be made.
HRESULT CreateRelationshipIndexes(IRelationshipClass* relationshipClass);

/// The next name of a series: Name, Name_1, Name_2.
HRESULT IncrementSuffixedCounter(TextView text, String& next);

/// Recognises the index over the global id and the object id; S_FALSE for any other.
HRESULT IsCompositeGlobalIDOIDIndex(IIndex* index, VARIANT_BOOL* isComposite);

}  // namespace KivCoreUtil

}  // namespace morvath
