/*
 * Decides whether a utility network has 64-bit object IDs throughout by testing one group of
 * tables after another: system tables, diagram tables that store features' object IDs, the
 * associations table, the sources' tables and the service territory class. The first table that
 * falls short ends the check with S_OK and the answer 0 set at the start. A table that can't be
 * reached or tested gives a failure instead. The answer -1 needs a run through to the end.
 */
#include "morvath/networks/util/object_id_checks.h"

#include <vector>

#include "morvath/core/values/getters.h"
#include "morvath/model/classes/class_internals.h"
#include "morvath/model/classes/feature_class.h"
#include "morvath/model/classes/table.h"
#include "morvath/model/data_elements/data_element.h"
#include "morvath/model/errors/networks.h"
#include "morvath/model/networks/network_definition_elements.h"
#include "morvath/model/networks/network_tables.h"
#include "morvath/model/networks/utility_network.h"
#include "morvath/model/schema/fields.h"
#include "morvath/model/workspace/dataset.h"
#include "morvath/model/workspace/feature_workspace.h"
#include "morvath/model/workspace/workspace.h"
#include "morvath/networks/definitions/utility_network_definition.h"
#include "morvath/networks/system_table_names.h"

namespace morvath::UtilityNetworkUtil {
namespace {

/// The diagram tables that name the network's features by object ID.
constexpr qeltNetworkDiagramTable kTablesWithAssociatedObjects[] = {
    qeltNDTEdges,    qeltNDTJunctions,    qeltNDTContainers,
    qeltNDTTmpEdges, qeltNDTTmpJunctions, qeltNDTTmpContainers};

/// The source type of sources that have no class of their own.
constexpr int32_t kSourceTypeWithoutClass = 8;

// `has64` is written on success alone, so callers must test the result before they read it.
HRESULT Has64BitIds(ITable* table, bool& has64) {
  const IClassImplPtr impl(table);
  if (!impl) return E_NOINTERFACE;
  VARIANT_BOOL answer = VARIANT_FALSE;
  RETURN_IF_FAILED(impl->get_HasOID64(&answer));
  has64 = answer != VARIANT_FALSE;
  return S_OK;
}

/// Whether ASSOCIATEDOBJECTID is a big integer of 8 bytes.
HRESULT HasWideAssociatedObjects(ITable* table, bool& wide) {
  IFieldsPtr fields;
  RETURN_IF_FAILED(table->get_Fields(&fields));
  int32_t index = -1;
  RETURN_IF_FAILED(fields->FindField(u"ASSOCIATEDOBJECTID", &index));
  // A missing field is an error and not a plain no, since the table can't be judged without it.
  if (index < 0) return kErrorAssociatedObjectIdMissing;
  IFieldPtr field;
  RETURN_IF_FAILED(fields->get_Field(index, &field));
  // A big integer of another length is refused. When the type can't be read, the fallback is a
  // plain integer, which counts as not wide.
  wide = ValueOf(field, &IField::get_Type, qeltFieldTypeInteger) == qeltFieldTypeBigInteger &&
         ValueOf(field, &IField::get_Length) == 8;
  return S_OK;
}

}  // namespace

HRESULT Validate64BitObjectIDs(IUtilityNetworkCore* network, int16_t* all64Bit) {
  if (!network) return E_INVALIDARG;
  if (!all64Bit) return E_POINTER;
  *all64Bit = 0;
  bool fits = false;

  std::vector<ITablePtr> tables;
  RETURN_IF_FAILED(
      GetBaseNetworkSystemTables(qeltExportAll, IBaseNetworkPtr(network), tables, true));
  for (const ITablePtr& table : tables) {
    RETURN_IF_FAILED(Has64BitIds(table, fits));
    if (!fits) return S_OK;
  }

  const IBaseNetworkTablesPtr diagrams(network);
  if (!diagrams) return E_NOINTERFACE;
  // What matters here is the column that refers to features, so it is tested in place of the
  // tables' own object IDs.
  for (const qeltNetworkDiagramTable kind : kTablesWithAssociatedObjects) {
    ITablePtr table;
    RETURN_IF_FAILED(diagrams->get_DiagramTable(kind, &table));
    RETURN_IF_FAILED(HasWideAssociatedObjects(table, fits));
    if (!fits) return S_OK;
  }

  // The table that the network hands out itself: its associations.
  ITablePtr associations;
  RETURN_IF_FAILED(IBaseNetworkPtr(network)->get_AssociationsTable(&associations));
  RETURN_IF_FAILED(Has64BitIds(associations, fits));
  if (!fits) return S_OK;

  const INetworkTerminalLookupPtr definitions(network);
  const INetworkSourceLookupPtr sources(network);
  const UtilityNetworkDefinition* definition = nullptr;
  if (!definitions || !sources) return E_NOINTERFACE;
  RETURN_IF_FAILED(definitions->get_UtilityNetworkDefinition(&definition));
  for (const auto& source : definition->get_NetworkSources()) {
    // Such a source has no class whose object IDs could be tested, so it has no say in the answer.
    if (source.get_Type() == kSourceTypeWithoutClass) continue;
    ITablePtr table;
    RETURN_IF_FAILED(sources->GetSourceTable(source.get_ID(), &table));
    RETURN_IF_FAILED(Has64BitIds(table, fits));
    if (!fits) return S_OK;
  }

  const IDatasetPtr dataset(network);
  const IFeatureWorkspacePtr workspace(ObjectOf(dataset, &IDataset::get_Workspace));
  // The territory class is reached by name: the network's catalog definition gives the name, and
  // the network's own workspace opens it.
  const IDEServiceTerritoryPtr territory(
      ObjectOf(IDatasetImplPtr(network), &IDatasetImpl::get_CatalogDefinition));
  if (!workspace || !territory) return E_NOINTERFACE;
  IFeatureClassPtr territories;
  RETURN_IF_FAILED(workspace->OpenFeatureClass(
      TextOf(territory, &IDEServiceTerritory::get_ServiceTerritoryFeatureClassName), &territories));
  RETURN_IF_FAILED(Has64BitIds(ITablePtr(territories), fits));
  // -1 is the value of VARIANT_TRUE, so callers should compare with 0 and not with 1.
  if (fits) *all64Bit = -1;
  return S_OK;
}

}  // namespace morvath::UtilityNetworkUtil
