/*
 * Tells workspaces apart by the class id of their factory, and names and connections by their
 * connection properties. In KivCoreUtil the tests on an opened workspace run through FactoryOf and
 * ClassIdOf, and two of them may also ask the workspace itself. The overloads for names pass from
 * dataset name to workspace name and on to the factory or the property set, and they report
 * failures as an HRESULT instead of answering false.
 */
#include "morvath/core/workspaces/workspace_kinds.h"

#include <algorithm>

#include "morvath/core/values/getters.h"
#include "morvath/core/values/property_sets.h"
#include "morvath/core/values/uids.h"
#include "morvath/model/class_ids/workspaces.h"
#include "morvath/model/naming/dataset_name.h"
#include "morvath/model/naming/workspace_name.h"
#include "morvath/model/workspace/release.h"
#include "morvath/model/workspace/storage_kinds.h"
#include "morvath/model/workspace/workspace.h"
#include "morvath/model/workspace/workspace_factory.h"
#include "morvath/platform/com/class_registry.h"

namespace morvath {

bool KivCatalogUtil::IsCatalogSchema(IUnknown* workspace) {
  return FlagOf(IVornastReleaseImplPtr(workspace),
                &IVornastReleaseImpl::get_CatalogSchemaSupported);
}

namespace KivCoreUtil {
namespace {

// Compared with the whole DBCLIENT text, without regard to case.
constexpr const char16_t* kWarehouseClients[] = {u"bigquery", u"snowflake", u"redshift"};

IWorkspaceFactoryPtr FactoryOf(IWorkspace* workspace) {
  return ObjectOf(workspace, &IWorkspace::get_WorkspaceFactory);
}

GUID ClassIdOf(IWorkspaceFactory* factory) {
  return GuidOf(ObjectOf(factory, &IWorkspaceFactory::GetClassID));
}

bool IsOpenedBy(IWorkspace* workspace, const GUID& factoryClass) {
  return ClassIdOf(FactoryOf(workspace)) == factoryClass;
}

}  // namespace

void GetWorkspaceFactoryCLSID(IWorkspace* workspace, GUID* classId) {
  // With no HRESULT to return, a workspace that is null or has no factory shows only as the null
  // GUID.
  if (classId) *classId = ClassIdOf(FactoryOf(workspace));
}

HRESULT GetWorkspaceFactoryCLSID(IWorkspaceName* name, GUID* classId) {
  if (!name) return E_INVALIDARG;
  RETURN_IF_FAILED(ClearOut(classId));

  IWorkspaceFactoryPtr factory;
  RETURN_IF_FAILED(name->get_WorkspaceFactory(&factory));
  IUIDPtr uid;
  // A name without a factory is no error: uid stays null and the null GUID is answered.
  if (factory) RETURN_IF_FAILED(factory->GetClassID(&uid));
  return Answer(classId, GuidOf(uid));
}

HRESULT GetWorkspaceFactoryCLSID(IDatasetName* name, GUID* classId) {
  if (!name) return E_INVALIDARG;

  IWorkspaceNamePtr workspaceName;
  RETURN_IF_FAILED(name->get_WorkspaceName(&workspaceName));
  return GetWorkspaceFactoryCLSID(workspaceName, classId);
}

bool IsShapefileWorkspace(IWorkspace* workspace) {
  return IsOpenedBy(workspace, kShapefileWorkspaceFactoryClass);
}

bool IsFeatureServiceWorkspace(IWorkspace* workspace) {
  return IsOpenedBy(workspace, kFeatureServiceWorkspaceFactoryClass);
}

bool IsFileKIVWorkspace(IWorkspace* workspace) {
  return IsOpenedBy(workspace, kFileKIVWorkspaceFactoryClass);
}

bool IsEnterpriseWorkspace(IWorkspace* workspace) {
  return IsOpenedBy(workspace, kEnterpriseWorkspaceFactoryClass);
}

bool IsSqliteKIVWorkspace(IWorkspace* workspace) {
  return IsOpenedBy(workspace, kSqliteWorkspaceFactoryClass);
}

bool IsSDCWorkspace(IWorkspace* workspace) {
  return IsOpenedBy(workspace, kSDCWorkspaceFactoryClass);
}

bool IsExcelWorkspace(IWorkspace* workspace) {
  return IsExcelWorkspaceFactory(FactoryOf(workspace));
}

bool IsExcelWorkspaceFactory(IWorkspaceFactory* factory) {
  return ClassIdOf(factory) == kExcelWorkspaceFactoryClass;
}

bool IsVornast(IWorkspace* workspace) {
  const GUID factory = ClassIdOf(FactoryOf(workspace));
  // This test works by exclusion, so null must be ruled out by hand: its class id is none of the
  // three and would pass. For the same reason a workspace without a factory counts as true.
  return workspace && factory != kShapefileWorkspaceFactoryClass &&
         factory != kFeatureServiceWorkspaceFactoryClass && factory != kSDCWorkspaceFactoryClass;
}

HRESULT IsVornast(IWorkspaceName* name, VARIANT_BOOL* isVornast) {
  RETURN_IF_FAILED(ClearOut(isVornast));
  if (!name) return E_FAIL;

  IPropertySetPtr connection;
  RETURN_IF_FAILED(name->get_ConnectionProperties(&connection));
  // A missing property reads as an empty text and so gives true, as does any text but "false" in
  // whatever case: FALSE gives false, 0 gives true.
  return Answer(isVornast, !EqualsNoCase(TextOf(PropertyOf(connection, u"IS_VORNAST")), u"false"));
}

HRESULT IsVornast(IDatasetName* name, VARIANT_BOOL* isVornast) {
  if (!name) return E_INVALIDARG;
  RETURN_IF_FAILED(ClearOut(isVornast));
  // A dataset name that can tell by itself is believed, and the connection properties are not
  // read.
  if (const IVornastDatasetNamePtr knowing{name}) return knowing->get_IsVornast(isVornast);

  IWorkspaceNamePtr workspaceName;
  RETURN_IF_FAILED(name->get_WorkspaceName(&workspaceName));
  return IsVornast(workspaceName, isVornast);
}

bool IsEnterpriseVornast(IWorkspace* workspace) {
  const IWorkspaceFactoryPtr factory = FactoryOf(workspace);
  // When there is a factory, its class id alone decides; the interface is asked for only without
  // one.
  return factory ? ClassIdOf(factory) == kEnterpriseWorkspaceFactoryClass
                 : Supports<IEnterpriseWorkspaceImpl>(workspace);
}

bool IsMobileVornast(IWorkspace* workspace) {
  // The factory is not enough here: the storage kind sets a mobile workspace apart from others of
  // the same factory.
  return IsSqliteKIVWorkspace(workspace) &&
         ValueOf(IWorkspaceStorageKindPtr(workspace), &IWorkspaceStorageKind::get_StorageKind) ==
             kMobileStorageKind;
}

HRESULT IsCloudDataWarehouse(IPropertySet* connection, VARIANT_BOOL* isWarehouse) {
  if (!connection) return E_INVALIDARG;
  RETURN_IF_FAILED(ClearOut(isWarehouse));

  const Variant client = PropertyOf(connection, u"DBCLIENT");
  // No DBCLIENT at all is a plain no with S_OK; a value of another type, such as a number, is a no
  // with S_FALSE.
  if (client.vt != VT_BSTR) return client.IsEmpty() ? S_OK : S_FALSE;
  const auto isClient = [&](TextView known) { return EqualsNoCase(TextOf(client), known); };
  return Answer(isWarehouse, std::ranges::any_of(kWarehouseClients, isClient));
}

HRESULT IsCloudDataWarehouse(TextView connection, VARIANT_BOOL* isWarehouse) {
  RETURN_IF_FAILED(ClearOut(isWarehouse));

  IWorkspaceFactoryImplPtr factory;
  // The factory turns the text into properties, so a failure to create it or to read the text is
  // returned, with isWarehouse already false.
  RETURN_IF_FAILED(CreateObject(kEnterpriseWorkspaceFactoryClass, &factory));
  IPropertySetPtr properties;
  RETURN_IF_FAILED(factory->get_ConnectionProperties(connection, &properties));
  return IsCloudDataWarehouse(properties, isWarehouse);
}

HRESULT IsCloudDataWarehouse(IWorkspaceName* name, VARIANT_BOOL* isWarehouse) {
  RETURN_IF_FAILED(ClearOut(isWarehouse));
  if (!name) return E_FAIL;

  IPropertySetPtr connection;
  RETURN_IF_FAILED(name->get_ConnectionProperties(&connection));
  // The check keeps a name without connection properties from ending as E_INVALIDARG; it answers
  // false. An S_FALSE from the property set becomes S_OK here.
  if (connection) RETURN_IF_FAILED(IsCloudDataWarehouse(connection, isWarehouse));
  return S_OK;
}

HRESULT IsCloudDataWarehouse(IDatasetName* name, VARIANT_BOOL* isWarehouse) {
  RETURN_IF_FAILED(ClearOut(isWarehouse));
  if (!name) return E_FAIL;

  IWorkspaceNamePtr workspaceName;
  RETURN_IF_FAILED(name->get_WorkspaceName(&workspaceName));
  return IsCloudDataWarehouse(workspaceName, isWarehouse);
}

}  // namespace KivCoreUtil

}  // namespace morvath
