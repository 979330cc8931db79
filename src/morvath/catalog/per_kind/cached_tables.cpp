/*
 * Pairs system table names with the schema caches that copy them, and searches the one list in
 * either direction.
 */
#include "morvath/catalog/per_kind/cached_tables.h"

#include <utility>

#include "morvath/model/names/system_tables.h"

namespace morvath {
namespace {

// Each name and each enumerator occurs once, so the two lookups undo each other: c_tnDomains gives
// qeltSystemTableDomains, which gives c_tnDomains again. A second row for either would never be
// reached from that side, since both loops stop at the first match.
constexpr std::pair<TextView, qeltVornastSystemTable> kCachedTables[] = {
    {c_tnFeatureDatasets, qeltSystemTableFeatureDataset},
    {c_tnObjectClasses, qeltSystemTableObjectClasses},
    {c_tnFeatureClasses, qeltSystemTableFeatureClasses},
    {c_tnFieldInfo, qeltSystemTableFieldInfo},
    {c_tnRelationshipClasses, qeltSystemTableRelClasses},
    {c_tnValidationRules, qeltSystemTableValidRules},
    {c_tnRelationshipRules, qeltSystemTableRelRules},
    {c_tnTopologies, qeltSystemTableTopologies},
    {c_tnTopoClasses, qeltSystemTableTopoClasses},
    {c_tnTopoRules, qeltSystemTableTopoRules},
    {c_tnDefaultValues, qeltSystemTableDefaultValues},
    {c_tnGeomNetworks, qeltSystemTableGeomNetworks},
    {c_tnRasterCatalogs, qeltSystemTableRasterCatalogs},
    {c_tnAttributeRules, qeltSystemTableAttrRules},
    {c_tnEdgeConnRules, qeltSystemTableEdgeConnRules},
    {c_tnJnConnRules, qeltSystemTableJnConnRules},
    {c_tnSubtypes, qeltSystemTableSubtypes},
    {c_tnDomains, qeltSystemTableDomains},
    {c_tnRangeDomains, qeltSystemTableRangeDomains},
    {c_tnCodedValueDomains, qeltSystemTableCodedDomains},
    {c_tnReplicas, qeltSystemTableReplicas},
    {c_tnReplicaDatasets, qeltSystemTableReplicaDatasets},
    {c_tnReplicasEx, qeltSystemTableReplicasEx},
    {c_tnNetworks, qeltSystemTableNetworks},
    {c_tnExtensionDatasets, qeltSystemTableExtensionDatasets},
};

}  // namespace

TextView CachedTableName(qeltVornastSystemTable table) {
  for (const auto& [name, cached] : kCachedTables) {
    if (cached == table) return name;
  }
  // A default view rather than an error, so callers have to test for it before using the name.
  return {};
}

std::optional<qeltVornastSystemTable> CacheOfTable(TextView baseName) {
  for (const auto& [name, cached] : kCachedTables) {
    // Compares the whole name, so a name with an owner or database in front finds no cache.
    if (name == baseName) return cached;
  }
  return std::nullopt;
}

}  // namespace morvath
