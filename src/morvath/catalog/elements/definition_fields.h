#pragma once

#include "morvath/model/data_elements/data_element.h"
#include "morvath/model/data_elements/table_elements.h"
#include "morvath/model/schema/field.h"

namespace morvath::KivCatalogUtil {

/// Puts a field in the place of the one called `name` (empty: like the new field), in the
/// definition's fields and in its indexes. `oldField` may be null. A null definition is no error.
HRESULT UpdateFieldInDefinition(IDETable* definition, IField* field, TextView name = {},
                                IField** oldField = nullptr);

/// The same for the indexes alone; always S_OK.
HRESULT UpdateFieldInIndexDefinitions(IDETable* definition, IField* field, TextView name = {});

/// Gives a shape or raster field the spatial reference; S_FALSE for a field that holds neither.
HRESULT PutSpatialReferenceInField(IField* field, ISpatialReference* reference);

/// Gives a definition, its shape or raster fields and their indexes the spatial reference; what
/// the definition does not have is passed over. A null definition is no error.
HRESULT PutSpatialReferenceInDefinition(IDataElement* definition, ISpatialReference* reference);

/// Gives the shape field of the catalog's item table its geometry definition.
HRESULT AddSpatialRefToItemsTable(IFieldEdit* shapeField);

}  // namespace morvath::KivCatalogUtil
