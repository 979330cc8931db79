#include "morvath/core/server/service_layers.h"

#include <vector>

#include "morvath/core/values/property_sets.h"
#include "morvath/model/class_ids/names.h"
#include "morvath/model/errors/catalog.h"
#include "morvath/model/errors/datasets.h"
#include "morvath/model/errors/general.h"
#include "morvath/model/naming/name.h"
#include "morvath/model/versions/version.h"
#include "morvath/model/workspace/workspace.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/platform/framework/text/number_text.h"

namespace morvath::KivCoreUtil {

namespace {

constexpr char16_t kLayersByName[] = u"featureclassNameServiceLayerIdMap";
constexpr char16_t kLayersById[] = u"datasetIdServiceLayerIdMap";

IPropertySetPtr MapOf(IPropertySet* service, TextView name) {
  return ObjectOf<IPropertySet>(PropertyOf(service, name));
}

HRESULT FindLayer(IPropertySet* map, TextView key, int32_t* layerId) {
  if (!map) return kErrorPropertyNotFound;
  const Variant id = PropertyOf(map, key);
  return id.vt == VT_I4 ? Answer(layerId, id.lVal) : kErrorDatasetNotFound;
}

}  // namespace

HRESULT GetLayerIDByDatasetName(IPropertySet* service, TextView datasetName, int32_t* layerId) {
  RETURN_IF_FAILED(Answer(layerId, -1));

  IDatasetNameParserPtr parser;
  RETURN_IF_FAILED(CreateObject(kServerNameParserClass, &parser));
  BString unqualified;
  RETURN_IF_FAILED(parser->GetUnqualifiedName(datasetName, &unqualified));
  return FindLayer(MapOf(service, kLayersByName), unqualified, layerId);
}

HRESULT GetLayerIDByDatasetID(IPropertySet* service, int32_t datasetId, int32_t* layerId) {
  RETURN_IF_FAILED(Answer(layerId, -1));
  return FindLayer(MapOf(service, kLayersById), NumberToText(datasetId), layerId);
}

HRESULT GetDatasetNameByLayerID(IPropertySet* service, int32_t layerId, BSTR* datasetName) {
  if (!datasetName) return E_POINTER;
  const IPropertySetPtr map = MapOf(service, kLayersByName);
  if (!map) return kErrorPropertyNotFound;

  std::vector<NamedValue> layers;
  RETURN_IF_FAILED(ReadAll(map, layers));
  for (const auto& [name, id] : layers) {
    if (id == Variant(layerId)) return Answer(datasetName, name);
  }
  return kErrorItemNotFound;
}

HRESULT GetDefaultVersionName(IWorkspace* workspace, String& name) {
  const IVersionedWorkspacePtr versions(workspace);
  if (!versions) return S_FALSE;

  IVersionPtr version;
  RETURN_IF_FAILED(versions->get_DefaultVersion(&version));
  if (!version) return E_UNEXPECTED;
  BString versionName;
  RETURN_IF_FAILED(version->get_VersionName(&versionName));
  name = versionName;
  return S_OK;
}

}  // namespace morvath::KivCoreUtil
