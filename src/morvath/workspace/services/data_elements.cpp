// Data elements of the workspace and its datasets, which the data element mapper makes.

#include "morvath/model/class_ids/data_elements.h"
#include "morvath/model/data_elements/data_element_mapper.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/workspace/fdb_workspace.h"

namespace morvath {

/// A failed creation leaves the mapper null, so that the next request tries again.
HRESULT FdbWorkspace::InstantiateDataElementMapper() {
  if (dataElementMapper_) return S_OK;
  return CreateObject(kDataElementMapperClass, &dataElementMapper_);
}

HRESULT FdbWorkspace::GetWorkspaceDataElement(IDEBrowseOptions* options, IDataElement** element) {
  RETURN_IF_FAILED(InstantiateDataElementMapper());
  return dataElementMapper_->GetWorkspaceDataElement(this, options, element);
}

HRESULT FdbWorkspace::GetDatasetDataElement(IUnknown* dataset, IDEBrowseOptions* options,
                                            IDataElement** element) {
  VARIANT_BOOL inCatalog = VARIANT_FALSE;
  get_CatalogSchemaSupported(&inCatalog);
  if (inCatalog) {
    const HRESULT fromCatalog = GetDataElementFromObject(dataset, options, element);
    if (SUCCEEDED(fromCatalog)) return fromCatalog;
  }
  RETURN_IF_FAILED(InstantiateDataElementMapper());
  return dataElementMapper_->GetDatasetDataElement(dataset, options, element);
}

HRESULT FdbWorkspace::GetNameObject(IDataElement* element, IName** name) {
  RETURN_IF_FAILED(InstantiateDataElementMapper());
  return dataElementMapper_->GetNameObject(this, element, name);
}

HRESULT FdbWorkspace::GetNameObjectEx(ICatalogItem* item, IName** name) {
  RETURN_IF_FAILED(InstantiateDataElementMapper());
  const IDataElementMapperPtr mapper = dataElementMapper_;  // held for the call
  return mapper->GetCatalogItemNameObject(this, item, name);
}

}  // namespace morvath
