/*
 * Creates the tables that back a network: first the system tables listed for its kind, as far as
 * their metadata places them in the network's schema generation, then one table for each entry of
 * kDiagramTables. The fields of the first group are built from that metadata, those of the second
 * by DiagramTableFields. The first failed creation ends the run, and nothing here drops the tables
 * made before it.
 */
#include "morvath/storage/network/system_tables.h"

#include <span>

#include "morvath/core/fields/field_makers.h"
#include "morvath/core/values/getters.h"
#include "morvath/model/classes/feature_class.h"
#include "morvath/model/classes/table.h"
#include "morvath/model/workspace/feature_workspace.h"
#include "morvath/networks/util/system_table_definitions.h"
#include "morvath/networks/util/system_table_fields.h"

namespace morvath::network {
namespace {

/// A diagram's templates are read and rewritten by their definitions; of the other diagram tables
/// the module keeps only the rows.
IFieldsPtr DiagramTableFields(qeltNetworkDiagramTable table) {
  std::vector<IFieldPtr> fields = {MakeOIDField(u"OBJECTID"),
                                   MakeField(u"GLOBALID", qeltFieldTypeGlobalID)};
  if (table == qeltNDTTemplates) {
    fields.push_back(MakeField(u"NAME", qeltFieldTypeString, {.length = 128}));
    for (const char16_t* name : {u"BUILDERDEFINITION", u"LAYERDEFINITION", u"TMPLAYERDEFINITION"}) {
      fields.push_back(MakeField(name, qeltFieldTypeString));
    }
  }
  return MakeFields(fields);
}

}  // namespace

HRESULT CreateSystemTables(IWorkspace* workspace, const NetworkKind& kind, IDEBaseNetwork* network,
                           int32_t datasetId, ISpatialReference* reference) {
  const IFeatureWorkspacePtr features(workspace);
  if (!features || !network) return E_INVALIDARG;
  const bool isUtility = kind.type == qeltDTUtilityNetwork;
  // When the generation can't be read, -1 is what the checks below are given.
  const int32_t generation = ValueOf(network, &IDEBaseNetwork::get_SchemaGeneration, -1);
  // The arrays differ in length, five words against three, so both are wrapped in spans to give
  // the conditional a single type.
  const std::span<const char16_t* const> words =
      isUtility ? std::span<const char16_t* const>(kUtilityNetworkTables)
                : std::span<const char16_t* const>(kTraceNetworkTables);
  for (const char16_t* word : words) {
    const BNMetadataTable* table = FindMetadataTable(isUtility, word);
    // A word without metadata, or whose table isn't part of this generation, is passed over
    // without an error.
    if (!table || !table->IsInGeneration(generation)) continue;
    const bool isAssociations = TextView(word) == u"Associations";
    const IFieldsPtr fields = MakeSystemTableFields(*table, generation, isAssociations, reference);
    if (!fields) return E_OUTOFMEMORY;
    const String name = SystemTableName(kind, datasetId, word);
    if (table->isFeature) {
      String shapeField;
      // The feature class must be told which field holds its shape. The loop doesn't stop at a
      // match, so with several geometry fields the last would be named.
      for (const BNMetadataField& field : table->Fields()) {
        if (field.fieldType == qeltFieldTypeGeometry) shapeField = field.name;
      }
      IFeatureClassPtr made;
      RETURN_IF_FAILED(features->CreateFeatureClass(name, fields, nullptr, nullptr, qeltFTSimple,
                                                    shapeField, {}, &made));
    } else {
      ITablePtr made;
      RETURN_IF_FAILED(features->CreateTable(name, fields, nullptr, nullptr, {}, &made));
    }
  }
  // Diagram tables are made whatever the generation; the kind of network affects their names but
  // not their fields.
  for (const qeltNetworkDiagramTable table : kDiagramTables) {
    ITablePtr made;
    RETURN_IF_FAILED(features->CreateTable(DiagramTableName(kind, datasetId, table),
                                           DiagramTableFields(table), nullptr, nullptr, {}, &made));
  }
  return S_OK;
}

}  // namespace morvath::network
