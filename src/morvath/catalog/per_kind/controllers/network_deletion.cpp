#include "morvath/catalog/per_kind/controllers/network_deletion.h"

#include <utility>
#include <vector>

#include "morvath/catalog/controllers/logical_network_tables.h"
#include "morvath/catalog/per_kind/classes/class_metadata.h"
#include "morvath/catalog/per_kind/controllers/network_lookups.h"
#include "morvath/catalog/per_kind/system_table.h"
#include "morvath/catalog/per_kind/validation_rule_ids.h"
#include "morvath/core/workspaces/workspace_kinds.h"
#include "morvath/model/class_ids/rows.h"
#include "morvath/model/enums/dataset_types.h"
#include "morvath/platform/com/error_info.h"
#include "morvath/platform/com/guid_text.h"
#include "morvath/platform/framework/text/number_text.h"

namespace morvath::KivCoreUtil {
namespace {

/// The tables that describe a logical network, each with the column that holds its id.
constexpr std::pair<TextView, TextView> kLogicalNetworkRecords[] = {
    {c_tnNetworks, c_fnNetworksID},
    {c_tnNetClasses, c_fnNetClassesNetworkID},
    {c_tnNetWeights, c_fnNetWeightsNetworkID},
    {c_tnNetWeightAsocs, c_fnNetWeightAsocsNetworkID},
};

/// Which of its tables a network has depends on how far it was built, so a failure is no error.
void DropIfThere(IWorkspace* workspace, TextView qualifiedName, bool withMetadata) {
  if (withMetadata) DeleteFeatureClassMetadata(workspace, qualifiedName);
  IFeatureWorkspaceImplPtr(workspace)->DeleteDBMStable(qualifiedName);
  SetErrorInfo(0, nullptr);
}

HRESULT DropLogicalNetworkTables(IWorkspace* workspace, IWorkspaceSchemaImpl& schema,
                                 TextView name) {
  int32_t id = -1;
  RETURN_IF_FAILED(GetLogicalNetworkId(workspace, name, &id));
  if (id < 1) return S_OK;

  StringArray tables;
  GetLogicalNetworkTableNames(workspace, id, tables, false);
  GetNetWeightTableNames(workspace, id, tables, false);
  const bool areRegistered = KivCatalogUtil::IsCatalogSchema(workspace);
  for (const String& table : tables) {
    BString qualified;
    if (SUCCEEDED(schema.GetFullyQualifiedName(table, &qualified))) {
      DropIfThere(workspace, qualified, areRegistered);
    }
  }
  return S_OK;
}

HRESULT MakeClassesPlain(IWorkspace* workspace, int32_t networkId) {
  SystemTable featureClasses(workspace, c_tnFeatureClasses);
  const String isInNetwork = SqlEquals(c_fnFeatureClassesGeomNetworkID, networkId);
  std::vector<String> ids;
  RETURN_IF_FAILED(featureClasses.Select(
      {{c_fnFeatureClassesObjectClassID}, isInNetwork}, [&](const SystemRow& row) {
        ids.push_back(NumberToText(row.Int(c_fnFeatureClassesObjectClassID)));
      }));
  RETURN_IF_FAILED(featureClasses.Update({{c_fnFeatureClassesFeatureType, int32_t{qeltFTSimple}},
                                          {c_fnFeatureClassesGeomNetworkID, Variant::Null()}},
                                         isInNetwork));
  if (ids.empty()) return S_OK;
  return SystemTable(workspace, c_tnObjectClasses)
      .Update({{c_fnObjectClassesCLSID, GuidToText(kFeatureClass)}},
              SqlIn(c_fnObjectClassesID, Join(ids, u",")));
}

HRESULT DeleteByIDs(SystemTable table, TextView column, TextView ids) {
  return ids.empty() ? S_OK : table.Delete(SqlIn(column, ids));
}

HRESULT DeleteNetworkConnectivityRules(IWorkspace* workspace, int32_t networkId) {
  String junctionRules;
  String edgeRules;
  RETURN_IF_FAILED(
      GetValidationRulesIdList(workspace, qeltRTJunctionConnectivity, networkId, junctionRules));
  RETURN_IF_FAILED(
      GetValidationRulesIdList(workspace, qeltRTEdgeConnectivity, networkId, edgeRules));
  RETURN_IF_FAILED(DeleteByIDs({workspace, c_tnJnConnRules}, c_fnJnConnRulesRuleID, junctionRules));
  RETURN_IF_FAILED(DeleteByIDs({workspace, c_tnEdgeConnRules}, c_fnEdgeConnRulesRuleID, edgeRules));
  const TextView comma = junctionRules.empty() || edgeRules.empty() ? u"" : u",";
  return DeleteByIDs({workspace, c_tnValidationRules}, c_fnValidationRulesID,
                     junctionRules + comma + edgeRules);
}

HRESULT DeleteLogicalNetworkRecords(IWorkspace* workspace, TextView name) {
  int32_t id = -1;
  const HRESULT found = GetLogicalNetworkId(workspace, name, &id);
  if (found != S_OK) return FAILED(found) ? found : S_OK;
  for (const auto& [table, column] : kLogicalNetworkRecords) {
    RETURN_IF_FAILED(SystemTable(workspace, table).Delete(SqlEquals(column, id)));
  }
  return S_OK;
}

}  // namespace

HRESULT DeleteGeometricNetworkTables(IWorkspace* workspace, TextView name) {
  const IWorkspaceSchemaImplPtr schema(workspace);
  if (!schema || !Supports<IFeatureWorkspaceImpl>(workspace)) return E_NOINTERFACE;

  // A class of this name that is in no network is the user's own.
  BString junctions;
  RETURN_IF_FAILED(schema->GetFullyQualifiedName(name + u"_Junctions", &junctions));
  VARIANT_BOOL inNetwork = VARIANT_FALSE;
  RETURN_IF_FAILED(ClassInNetwork(workspace, junctions, &inNetwork));
  if (inNetwork) DropIfThere(workspace, junctions, true);

  BString buildErrors;
  RETURN_IF_FAILED(schema->GetFullyQualifiedName(name + u"_BUILDERR", &buildErrors));
  DropIfThere(workspace, buildErrors, false);
  return DropLogicalNetworkTables(workspace, *schema, name);
}

HRESULT DeleteGeometricNetworkMetadata(IWorkspace* workspace, TextView name) {
  int32_t id = -1;
  const HRESULT found = GetGeometricNetworkId(workspace, name, &id);
  if (found != S_OK) return found;
  RETURN_IF_FAILED(MakeClassesPlain(workspace, id));
  RETURN_IF_FAILED(DeleteNetworkConnectivityRules(workspace, id));
  RETURN_IF_FAILED(
      SystemTable(workspace, c_tnGeomNetworks).Delete(SqlEquals(c_fnGeomNetworksID, id)));
  return DeleteLogicalNetworkRecords(workspace, name);
}

}  // namespace morvath::KivCoreUtil
