/*
 * Answers whether a feature class takes part in a controller dataset such as a topology or a
 * network. The entry point opens the class by its id and then takes one of two paths. With an item
 * catalog it looks through the relationships of the class's item; without one it goes through
 * older system tables and then the extensions of the class's feature dataset. The result codes of
 * the searches become a boolean only at the very end, so that a failure can still be told from a
 * plain no.
 */
#include "morvath/catalog/controllers/controller_membership.h"

#include <algorithm>

#include "morvath/catalog/items/catalog_access.h"
#include "morvath/catalog/per_kind/system_table.h"
#include "morvath/core/errors/chain_error.h"
#include "morvath/core/values/getters.h"
#include "morvath/core/workspaces/object_class_lookups.h"
#include "morvath/core/workspaces/workspace_kinds.h"
#include "morvath/model/classes/feature_class.h"
#include "morvath/model/datasets/feature_dataset.h"
#include "morvath/model/datasets/feature_dataset_extensions.h"
#include "morvath/model/errors/datasets.h"
#include "morvath/model/errors/object_classes.h"
#include "morvath/model/errors/tables.h"
#include "morvath/model/names/item_relationship_types.h"
#include "morvath/model/naming/class_names.h"
#include "morvath/model/naming/name.h"
#include "morvath/model/workspace/dataset.h"
#include "morvath/platform/com/error_info.h"
#include "morvath/platform/framework/text/format.h"

namespace morvath::KivCoreUtil {

namespace {

// The searches here answer S_OK for a member and S_FALSE for none.

constexpr GUID kMembershipRelationships[] = {
    kFeatureClassInGeometricNetworkRelationship,
    kFeatureClassInTopologyRelationship,
    kFeatureClassInNetworkDatasetRelationship,
    kControllerMember16Relationship,
    kControllerMember13Relationship,
    kFeatureClassInParcelFabricRelationship,
    kTableInParcelFabricRelationship,
    kFeatureClassInLocationReferencingRelationship,
    kTableInLocationReferencingRelationship,
    kFeatureClassInUtilityNetworkRelationship,
    kTableInUtilityNetworkRelationship,
    kFeatureClassInTraceNetworkRelationship,
    kTableInTraceNetworkRelationship,
};

/// An older system table of controllers, and the one that lists their classes.
struct MemberTable {
  // The table with one row per controller, and its id column.
  const char16_t *controllers, *controllerId;
  // The table with one row per member class: memberControllerId refers to controllerId above,
  // memberClassId holds the object class id.
  const char16_t *members, *memberControllerId, *memberClassId;
};

// The initializers go by position and all have the same type, so a swapped pair would still
// compile and merely query the wrong columns.
constexpr MemberTable kMemberTables[] = {
    {c_tnGeomNetworks, c_fnGeomNetworksID, c_tnFeatureClasses, c_fnFeatureClassesGeomNetworkID,
     c_fnFeatureClassesObjectClassID},
    {c_tnTopologies, c_fnTopologiesID, c_tnTopoClasses, c_fnTopoClassesTopologyID,
     c_fnTopoClassesClassID},
};

// The kinds looked up through extensions of the feature dataset, tried in this order once the
// tables above gave no match.
constexpr qeltDatasetType kExtensionTypes[] = {qeltDTNetworkDataset, qeltDTUtilityNetwork,
                                               qeltDTExtension20,    qeltDTCadastralFabric,
                                               qeltDTParcelDataset,  qeltDTLocationReferencing};

/// What is not there holds no members.
HRESULT FalseIfAbsent(HRESULT result) {
  // Results other than these three pass unchanged, S_OK and real failures alike.
  if (result != kErrorTableNotFound && result != kErrorItemNotFound &&
      result != kErrorDatasetExtensionNotFound)
    return result;
  // The failed call may have left an error object on the thread; without this, a caller could
  // later read it as the cause of some other failure.
  SetErrorInfo(0, nullptr);
  return S_FALSE;
}

// Expects *featureClass to be null on entry, since the last line judges success by that pointer.
HRESULT OpenClass(IWorkspace* workspace, int32_t id, IFeatureClass** featureClass) {
  const IFeatureWorkspacePtr classes(workspace);
  if (!classes) return E_NOINTERFACE;

  BString name;
  RETURN_IF_FAILED(FdaCoreUtil::GetObjectClassName(workspace, id, &name));
  // An empty name skips the opening, so an id without a class ends in the not-found error below
  // and not in S_FALSE.
  if (!name.empty()) RETURN_IF_FAILED(classes->OpenFeatureClass(name, featureClass));
  return *featureClass ? S_OK
                       : FdaCoreUtil::ChainError(kErrorFeatureClassNotFound, IWorkspace::kId);
}

HRESULT SearchCatalog(IWorkspace* workspace, IFeatureClass* featureClass) {
  const IDatasetImplPtr dataset(featureClass);
  if (!dataset) return E_NOINTERFACE;
  GUID itemId{};
  RETURN_IF_FAILED(dataset->get_CatalogID(&itemId));

  ICatalogQueryPtr catalog;
  RETURN_IF_FAILED(KivCatalogUtil::GetCatalog(workspace, &catalog));
  CatalogItemRelationships relationships;
  // When the item is reported absent, the list stays empty, the loop has nothing to visit and the
  // result is S_FALSE.
  RETURN_IF_FAILED(FalseIfAbsent(
      catalog->GetRelationships(itemId, qeltWIRRDestination, nullptr, &relationships)));
  for (const ICatalogItemRelationshipPtr& relationship : relationships) {
    GUID type{};
    RETURN_IF_FAILED(relationship->get_Type(&type));
    // An item can have relationships of other types too, so only a listed type counts, and the
    // first one settles the answer.
    if (std::ranges::count(kMembershipRelationships, type) > 0) return S_OK;
  }
  return S_FALSE;
}

// Joins the two tables of one entry. For class 7 and the topology entry, the condition is that the
// member row's topology id equals the id in the topologies table and that its class id is 7. A
// member row whose controller has no row of its own therefore does not count.
HRESULT SearchTable(IWorkspace* workspace, const MemberTable& table, int32_t classId) {
  SystemTable controllers(workspace, table.controllers), members(workspace, table.members);
  const String controllerId = controllers.Column(table.controllerId);
  RETURN_IF_FAILED(controllers.Status());
  const String where =
      SqlAnd({Format(u"%s = %s", members.Column(table.memberControllerId), controllerId),
              SqlEquals(members.Column(table.memberClassId), classId)});
  // Both table names are passed because the condition compares a column of one with a column of
  // the other.
  return FalseIfAbsent(members.HasRow(
      {{controllerId}, where, Format(u"%s, %s", controllers.Name(), members.Name())}));
}

HRESULT SearchExtension(IFeatureDataset* featureDataset, qeltDatasetType type,
                        IFeatureClass* featureClass) {
  // Stays null when the feature dataset has no extension container or no extension of this type;
  // the cast below then gives null as well, and the answer is S_FALSE.
  IFeatureDatasetExtensionPtr found;
  if (const IFeatureDatasetExtensionContainerPtr extensions{featureDataset})
    RETURN_IF_FAILED(FalseIfAbsent(extensions->FindExtension(type, &found)));
  const IFeatureDatasetExtensionImplPtr extension(found);
  if (!extension) return S_FALSE;

  INamePtr name;
  if (const IDatasetPtr dataset{featureClass}) RETURN_IF_FAILED(dataset->get_FullName(&name));
  IDatasetPtr controller;
  // The extension is asked by the name of the class, not by its id. The pointer decides the
  // answer, so a success code without a dataset still means no member.
  RETURN_IF_FAILED(
      FalseIfAbsent(extension->FindDatasetOfClass(type, IFeatureClassNamePtr(name), &controller)));
  return controller ? S_OK : S_FALSE;
}

HRESULT SearchFeatureDataset(IWorkspace* workspace, IFeatureClass* featureClass, int32_t classId) {
  IFeatureDatasetPtr featureDataset;
  RETURN_IF_FAILED(featureClass->get_FeatureDataset(&featureDataset));
  // The tables and extensions are only consulted for a class inside a feature dataset; one that
  // stands alone is answered here without a query.
  if (!featureDataset) return S_FALSE;

  for (const MemberTable& table : kMemberTables) {
    // Comparing with S_FALSE rather than S_OK lets failures out too. Otherwise a table that could
    // not be read would be passed over and the class might be reported as free.
    if (const HRESULT found = SearchTable(workspace, table, classId); found != S_FALSE)
      return found;
  }
  for (const qeltDatasetType type : kExtensionTypes) {
    if (const HRESULT found = SearchExtension(featureDataset, type, featureClass); found != S_FALSE)
      return found;
  }
  return S_FALSE;
}

}  // namespace

HRESULT IsInControllerDataset(IWorkspace* workspace, int32_t objectClassId,
                              VARIANT_BOOL* isMember) {
  // Comes before the other checks, so that the answer is already reset when one of them fails.
  RETURN_IF_FAILED(ClearOut(isMember));
  if (!workspace) return E_POINTER;

  IFeatureClassPtr featureClass;
  RETURN_IF_FAILED(OpenClass(workspace, objectClassId, &featureClass));
  const HRESULT found = KivCatalogUtil::IsCatalogSchema(workspace)
                            ? SearchCatalog(workspace, featureClass)
                            : SearchFeatureDataset(workspace, featureClass, objectClassId);
  // S_FALSE is a success code, so it reaches Answer and becomes false there; callers have to read
  // isMember and not the result code.
  return FAILED(found) ? found : Answer(isMember, found == S_OK);
}

}  // namespace morvath::KivCoreUtil
