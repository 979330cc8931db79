#include "morvath/catalog/definitions/system_table_defs.h"

namespace morvath {
namespace {

constexpr TableDefEx::Release kFirstCatalogRelease{2, 4, -2};
constexpr TableDefEx::Release kNever{999, 0, 0};
constexpr bool kEssential = false;
constexpr bool kOptional = true;

}  // namespace

constinit const TableDefEx c_kivSystemTableDefs[c_numKivSystemTableDefs] = {
    {&s_tblRelease, {1, 0, 0}, kFirstCatalogRelease, kEssential},
    {&s_tblFeatureDatasets, {1, 0, 0}, kFirstCatalogRelease, kEssential},
    {&s_tblObjectClasses, {1, 0, 0}, kFirstCatalogRelease, kEssential},
    {&s_tblFeatureClasses, {1, 0, 0}, kFirstCatalogRelease, kEssential},
    {&s_tblFieldInfo, {1, 0, 0}, kFirstCatalogRelease, kEssential},
    {&s_tblRelationshipClasses, {1, 0, 0}, kFirstCatalogRelease, kOptional},
    {&s_tblGeomNetworks, {1, 0, 0}, kFirstCatalogRelease, kOptional},
    {&s_tblNetworks, {1, 0, 0}, kFirstCatalogRelease, kOptional},
    {&s_tblNetClasses, {1, 0, 0}, kFirstCatalogRelease, kOptional},
    {&s_tblNetWeights, {1, 0, 0}, kFirstCatalogRelease, kOptional},
    {&s_tblNetWeightAsocs, {1, 0, 0}, kFirstCatalogRelease, kOptional},
    {&s_tblValidationRules, {1, 0, 0}, kFirstCatalogRelease, kOptional},
    {&s_tblAttributeRules, {1, 0, 0}, kFirstCatalogRelease, kOptional},
    {&s_tblRelationshipRules, {1, 0, 0}, kFirstCatalogRelease, kOptional},
    {&s_tblEdgeConnRules, {1, 0, 0}, kFirstCatalogRelease, kOptional},
    {&s_tblJnConnRules, {1, 1, 0}, kFirstCatalogRelease, kOptional},
    {&s_tblTopologies, {1, 3, 0}, kFirstCatalogRelease, kOptional},
    {&s_tblTopologyRules, {1, 3, 0}, kFirstCatalogRelease, kOptional},
    {&s_tblTopologyClasses, {1, 3, 0}, kFirstCatalogRelease, kOptional},
    {&s_tblDefaultValues, {1, 0, 0}, kFirstCatalogRelease, kOptional},
    {&s_tblSubtypes, {1, 0, 0}, kFirstCatalogRelease, kOptional},
    {&s_tblDomains, {1, 0, 0}, kFirstCatalogRelease, kOptional},
    {&s_tblRangeDomains, {1, 0, 0}, kFirstCatalogRelease, kOptional},
    {&s_tblCodedValueDomains, {1, 0, 0}, kFirstCatalogRelease, kOptional},
    {&s_tblUserMetadata, {1, 0, 0}, kFirstCatalogRelease, kOptional},
    {&s_tblExtensions, {1, 1, 0}, kFirstCatalogRelease, kOptional},
    {&s_tblAnnoSymbols, {2, 2, 0}, kFirstCatalogRelease, kOptional},
    {&s_tblReplicas, {1, 3, 0}, kFirstCatalogRelease, kOptional},
    {&s_tblReplicasEx, {2, 2, 0}, kFirstCatalogRelease, kOptional},
    {&s_tblReplicaDatasets, {1, 3, 0}, kFirstCatalogRelease, kOptional},
    {&s_tblToolboxes90, {2, 0, 1}, {2, 2, 0}, kOptional},
    {&s_tblToolboxes, {2, 2, 0}, kFirstCatalogRelease, kOptional},
    {&s_tblRasterCatalogs, {2, 0, 1}, kFirstCatalogRelease, kOptional},
    {&s_tblNetDatasets, {2, 0, 1}, {2, 2, 0}, kOptional},
    {&s_tblExtensionDatasets, {2, 2, 0}, kFirstCatalogRelease, kOptional},
    {&s_tblCatalogItems, kFirstCatalogRelease, kNever, kEssential},
    {&s_tblCatalogItemTypes, kFirstCatalogRelease, kNever, kEssential},
    {&s_tblCatalogRelationships, kFirstCatalogRelease, kNever, kEssential},
    {&s_tblCatalogRelationshipTypes, kFirstCatalogRelease, kNever, kEssential},
    {&s_tblReplicaLog, {2, 3, 0}, kNever, kOptional},
};

}  // namespace morvath
