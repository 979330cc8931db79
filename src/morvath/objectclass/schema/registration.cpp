// A class's place in its workspace: its registration, its catalog definition and its name in the
// registry of open tables.

#include "morvath/model/workspace/feature_workspace_impl.h"
#include "morvath/objectclass/fdb_class.h"
#include "morvath/platform/framework/not_built_yet.h"

namespace morvath {
namespace {

constexpr TextView kArea = u"class registration";

}  // namespace

HRESULT FdbClass::ReRegister(TextView oldName, TextView newName) {
  if (parent_) return S_FALSE;

  IFeatureWorkspaceImplPtr registry;
  RETURN_IF_FAILED(GetWorkspaceAs(&registry));
  if (!registry) return E_NOINTERFACE;
  registry->UnregisterTable(oldName);
  return registry->RegisterTable(newName, this);
}

HRESULT FdbClass::UnRegister(TextView name) {
  if (parent_) return S_FALSE;

  IFeatureWorkspaceImplPtr registry;
  RETURN_IF_FAILED(GetWorkspaceAs(&registry));
  if (!registry) return E_NOINTERFACE;

  // The name may have gone to a newer object since this one was deleted or retired.
  ITable* registered = nullptr;
  registry->FindTable(kUncountedLookupPrefix + String(name), &registered);
  const bool isOurs = !registered || registered == static_cast<ITable*>(this);
  const HRESULT result = isOurs ? registry->UnregisterTable(name) : S_OK;
  return IsVornAst() ? result : FreeDBSchemaLock();
}

HRESULT FdbClass::get_CatalogDefinition(IDataElement** definition) {
  return Answer(definition, identity_.catalogDefinition);
}

HRESULT FdbClass::put_CatalogDefinition(IDataElement* definition) {
  return definition ? NotBuiltYet(kArea) : S_OK;
}

IDataElementPtr FdbClass::GetDefinitionForRead() { return identity_.catalogDefinition; }

HRESULT FdbClass::MutateCatalogDefinition(const std::function<HRESULT(IDataElement*)>& mutate) {
  if (!mutate) return E_INVALIDARG;
  RETURN_IF_FAILED(mutate(identity_.catalogDefinition));
  return UpdatePersistedCatalogItem();
}

HRESULT FdbClass::UpdatePersistedCatalogItem() { return NotBuiltYet(kArea); }

HRESULT FdbClass::RegisterAsObjectClass(TextView, TextView, int32_t*) { return NotBuiltYet(kArea); }

HRESULT FdbClass::RegisterWithVornast(TextView, TextView, qeltGeometryType, ISpatialReference*,
                                      IEnvelope*, TextView, int32_t*) {
  return NotBuiltYet(kArea);
}

HRESULT FdbClass::DeleteMetadata() { return NotBuiltYet(kArea); }

}  // namespace morvath
