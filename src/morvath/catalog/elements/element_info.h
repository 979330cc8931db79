#pragma once

#include "morvath/model/data_elements/table_elements.h"

// Between the element of a table, feature class, relationship class or raster catalog and its info
// record, the light form that the item catalog stores.

namespace morvath {

struct IEnumRelationshipClass;
struct IEnvelope;
struct ITable;
struct IWorkspace;

namespace KivCoreUtil {

/// E_INVALIDARG for an element of any other kind.
HRESULT DataElementInfoFromDataElement(IDETable* element, IDETableInfo** record);

/// The element's fields are a copy of `fields` with the record's field infos applied; an info for
/// which there is no field adds one, unless `onlyExistingFields` is set. The item ids in the
/// scripts of attribute rules become names. Without `fields` the element has the record's own
/// properties and nothing more. The other objects may be null too.
HRESULT DataElementFromDataElementInfo(IDETableInfo* record, IWorkspace* workspace, IFields* fields,
                                       IIndexes* indexes, bool onlyExistingFields,
                                       IEnvelope* extent,
                                       IEnumRelationshipClass* relationshipClasses,
                                       IDETable** element);

/// The same with what an open table tells. The table may be null.
HRESULT DataElementFromDataElementInfo(IDETableInfo* record, ITable* table, IDETable** element);

}  // namespace KivCoreUtil
}  // namespace morvath
