#pragma once

#include "morvath/core/names/catalog_path.h"
#include "morvath/model/data_elements/data_element.h"
#include "morvath/model/data_elements/raster_elements.h"
#include "morvath/model/data_elements/relationship_class_element.h"
#include "morvath/model/data_elements/table_elements.h"
#include "morvath/model/values/uid.h"

// Data elements from the arguments of the create operations. An element holds the fields given, not
// a copy. Class ids may be null. The builders without a result give null only when the class of the
// element is not available.

namespace morvath::KivCoreUtil {

HRESULT DETableFromArgumentList(TextView parentPath, TextView name, IFields* fields, IUID* classId,
                                IUID* extensionClassId, TextView configKeyword, IDETable** element);

HRESULT DEFeatureClassFromArgumentList(TextView parentPath, TextView name, IFields* fields,
                                       IUID* classId, IUID* extensionClassId,
                                       qeltFeatureType featureType, TextView shapeFieldName,
                                       TextView configKeyword, IDEFeatureClass** element);

/// `fields` may be null.
void DERelationshipClassFromArgumentList(
    TextView parentPath, TextView name, TextView originClassName, TextView destinationClassName,
    TextView forwardLabel, TextView backwardLabel, qeltRelCardinality cardinality,
    qeltRelNotification notification, VARIANT_BOOL isComposite, VARIANT_BOOL isAttributed,
    VARIANT_BOOL isAttachment, IFields* fields, TextView originPrimaryKey,
    TextView destinationPrimaryKey, TextView originForeignKey, TextView destinationForeignKey,
    IDERelationshipClassEx2** element);

void DERasterCatalogFromArgumentList(TextView parentPath, TextView name, IFields* fields,
                                     TextView shapeFieldName, TextView rasterFieldName,
                                     TextView configKeyword, IDERasterCatalog** element);

void DERasterDatasetFromArgumentList(TextView parentPath, TextView name, int32_t bandCount,
                                     IRasterStorageDef* storage, ISpatialReference* reference,
                                     IEnvelope* extent, IDERasterDataset** element);

/// Replaces the fields, also by null, and the keys. An empty destination foreign key is left out.
HRESULT UpdateDERelationshipClass(IDERelationshipClassEx* element, IFields* fields,
                                  TextView originPrimaryKey, TextView destinationPrimaryKey,
                                  TextView originForeignKey, TextView destinationForeignKey);

/// Gives an element its fields, and the names of the object-id, raster and GlobalID fields in them.
HRESULT SetDETableFields(IDEKivTable& element, IFields* fields);

/// Replaces the indexes by one for each object-id, geometry and GlobalID field.
HRESULT AddDefaultIndexes(IDETable* element);

}  // namespace morvath::KivCoreUtil
