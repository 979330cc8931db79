#pragma once

#include "morvath/model/data_elements/raster_elements.h"
#include "morvath/model/data_elements/relationship_class_element.h"
#include "morvath/model/data_elements/table_elements.h"
#include "morvath/model/values/uid.h"
#include "morvath/platform/com/bstring.h"

// The arguments of the create operations, read back from data elements. A class id that the element
// does not have comes out as null.

namespace morvath {

struct IWorkspace;

namespace KivCoreUtil {

HRESULT ExtractDETableProperties(IDETable* element, BSTR* catalogPath, BSTR* name, IFields** fields,
                                 IUID** classId, IUID** extensionClassId, BSTR* configKeyword);

/// The geometry type is that of the shape field, whatever the element itself says.
HRESULT ExtractDEFeatureClassProperties(IDEFeatureClass* element, BSTR* catalogPath, BSTR* name,
                                        IFields** fields, IUID** classId, IUID** extensionClassId,
                                        qeltGeometryType* geometryType,
                                        qeltFeatureType* featureType, BSTR* shapeFieldName,
                                        BSTR* configKeyword);

/// A raster catalog need not have its shape field.
HRESULT ExtractDERasterCatalogProperties(IDERasterCatalog* element, BSTR* catalogPath, BSTR* name,
                                         IFields** fields, IUID** classId, IUID** extensionClassId,
                                         qeltGeometryType* geometryType,
                                         qeltFeatureType* featureType, BSTR* shapeFieldName,
                                         BSTR* rasterFieldName, BSTR* configKeyword);

/// E_FAIL unless the element names exactly one origin and one destination class. A key that the
/// element does not have is left as it is. `fields` may be null.
HRESULT ExtractDERelationshipClassProperties(
    IWorkspace* workspace, IDERelationshipClassEx2* element, BString& name,
    BString& originClassName, BString& destinationClassName, BString& forwardLabel,
    BString& backwardLabel, qeltRelCardinality& cardinality, qeltRelNotification& notification,
    VARIANT_BOOL& isComposite, VARIANT_BOOL& isAttributed, VARIANT_BOOL& isAttachment,
    IFields** fields, BString& originPrimaryKey, BString& destinationPrimaryKey,
    BString& originForeignKey, BString& destinationForeignKey);

}  // namespace KivCoreUtil
}  // namespace morvath
