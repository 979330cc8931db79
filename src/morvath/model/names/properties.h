#pragma once

namespace morvath::KivCoreUtil {

// The environment of a request to a hosting server
inline constexpr char16_t c_capabilities[] = u"capabilities";
inline constexpr char16_t c_requestContextUrl[] = u"requestContextUrl";
inline constexpr char16_t c_queueConnection[] = u"queueConnection";
inline constexpr char16_t c_queueId[] = u"FSEventsQueueId";
inline constexpr char16_t c_FSWebhookEvents[] = u"FSWebhookEvents";
inline constexpr char16_t c_serverLoggedInUser[] = u"serverLoggedInUser";
inline constexpr char16_t c_serviceId[] = u"serviceId";
inline constexpr char16_t c_serviceName[] = u"serviceName";
inline constexpr char16_t c_serviceUrl[] = u"serviceUrl";
inline constexpr char16_t c_msdPath[] = u"msdPath";
inline constexpr char16_t c_realm[] = u"realm";
inline constexpr char16_t c_scratchFolder[] = u"scratchFolder";
inline constexpr char16_t c_isServiceOwner[] = u"isServiceOwner";
inline constexpr char16_t c_portalPrivileges[] = u"portalPrivileges";
inline constexpr char16_t c_excludeAttributeRulesFromXmlSerialization[] =
    u"excludeAttributeRulesFromXmlSerialization";
inline constexpr char16_t c_syncRowsMovedOutsideFilter[] = u"syncRowsMovedOutsideFilter";
inline constexpr char16_t c_versionGuid[] = u"versionGuid";
inline constexpr char16_t c_layerId[] = u"layerId";
inline constexpr char16_t c_datasetId[] = u"datasetId";
inline constexpr char16_t c_layerIdToDatasetIds[] = u"layerIdToDatasetIds";
inline constexpr char16_t c_layerIdToTimeValueTransformers[] = u"layerIdToTimeValueTransformers";
inline constexpr char16_t c_fromTimeReference[] = u"fromTimeReference";
inline constexpr char16_t c_toTimeReference[] = u"toTimeReference";
inline constexpr char16_t c_dateFields[] = u"dateFields";
inline constexpr char16_t c_timeValueTransformers[] = u"timeValueTransformers";
inline constexpr char16_t c_continueAfterMultipatchRowCopyError[] =
    u"continueAfterMultipatchRowCopyError";
inline constexpr char16_t c_inPublishingTools[] = u"inPublishingTools";

// The same, when the service runs in process
inline constexpr char16_t c_serverLoggedInUserInProc[] = u"serverLoggedInUser@inproc";
inline constexpr char16_t c_realmInproc[] = u"realm@inproc";
inline constexpr char16_t c_serviceNameInproc[] = u"serviceName@inproc";
inline constexpr char16_t c_requestContextUrlInProc[] = u"requestContextURL@inproc";
inline constexpr char16_t c_queueConnectionInProc[] = u"queueConnection@inproc";
inline constexpr char16_t c_queueIdInProc[] = u"FSEventsQueueId@inproc";
inline constexpr char16_t c_FSWebhookEventsInProc[] = u"FSWebhookEvents@InProc";
inline constexpr char16_t c_serviceUrlInproc[] = u"serviceUrl@inproc";
inline constexpr char16_t c_isServiceOwnerInproc[] = u"isServiceOwner@inproc";
inline constexpr char16_t c_portalPrivilegesInproc[] = u"portalPrivileges@inproc";
inline constexpr char16_t c_callerTypeInProc[] = u"callerType@inproc";

// Parcel fabrics
inline constexpr char16_t c_parcelTopologyLayerId[] = u"topologyLayerId";
inline constexpr char16_t c_parcelRecordsLayerId[] = u"recordsLayerId";
inline constexpr char16_t c_parcelPointsLayerId[] = u"pointsLayerId";
inline constexpr char16_t c_parcelConnectionsLayerId[] = u"connectionsLayerId";
inline constexpr char16_t c_parcelAdjustmentPointsLayerId[] = u"adjustmentPointsLayerId";
inline constexpr char16_t c_parcelAdjustmentLinesLayerId[] = u"adjustmentLinesLayerId";
inline constexpr char16_t c_parcelAdjustmentVectorsLayerId[] = u"adjustmentVectorsLayerId";
inline constexpr char16_t c_parcelLineParcelTypes[] = u"lineParcelTypes";
inline constexpr char16_t c_parcelPolygonParcelTypes[] = u"polygonParcelTypes";
inline constexpr char16_t c_parcelLargePolygons[] = u"largePolygons";
inline constexpr char16_t c_parcelSystemLayers[] = u"systemLayers";
inline constexpr char16_t c_parcelAssociatedLayers[] = u"associatedLayers";
inline constexpr char16_t c_parcelLayerGroups[] = u"layerGroups";
inline constexpr char16_t c_parcelRules[] = u"rules";
inline constexpr char16_t c_parcelTopology[] = u"topology";
inline constexpr char16_t c_parcelParcel[] = u"parcel";
inline constexpr char16_t c_parcelTopologySettings[] = u"topologySettings";
inline constexpr char16_t c_parcelClusterTolerance[] = u"clusterTolerance";

// Topology rules and settings
inline constexpr char16_t c_topoRuleId[] = u"ruleId";
inline constexpr char16_t c_topoCategory[] = u"category";
inline constexpr char16_t c_topoHelpString[] = u"helpString";
inline constexpr char16_t c_topoName[] = u"name";
inline constexpr char16_t c_topoGuid[] = u"guid";
inline constexpr char16_t c_topoTopologyRuleType[] = u"topologyRuleType";
inline constexpr char16_t c_topoParcelRuleType[] = u"parcelRuleType";
inline constexpr char16_t c_topoOriginLayerId[] = u"originLayerId";
inline constexpr char16_t c_topoOriginClassId[] = u"originClassId";
inline constexpr char16_t c_topoOriginSubtype[] = u"originSubtype";
inline constexpr char16_t c_topoDestinationLayerId[] = u"destinationLayerId";
inline constexpr char16_t c_topoDestinationClassId[] = u"destinationClassId";
inline constexpr char16_t c_topoDestinationSubtype[] = u"destinationSubtype";
inline constexpr char16_t c_topoTriggerErrorEvents[] = u"triggerErrorEvents";
inline constexpr char16_t c_topoErrorShapeMultiPoints[] = u"errorShapeMultiPoints";
inline constexpr char16_t c_topoErrorShapePolylines[] = u"errorShapePolylines";
inline constexpr char16_t c_topoErrorShapePolygons[] = u"errorShapePolygons";
inline constexpr char16_t c_topoAllOriginSubtypes[] = u"allOriginSubtypes";
inline constexpr char16_t c_topoAllDestinationSubtypes[] = u"allDestinationSubtypes";
inline constexpr char16_t c_topoOriginSubtypeSpecified[] = u"originSubtypeSpecified";
inline constexpr char16_t c_topoDestinationSubtypeSpecified[] = u"destinationSubtypeSpecified";
inline constexpr char16_t c_topoValidateErrorLimit[] = u"ValidateErrorLimit";
inline constexpr char16_t c_topoAlwaysUseFullExtentLevels[] = u"AlwaysUseFullExtentLevels";
inline constexpr char16_t c_topoFullExtentLevels[] = u"FullExtentLevels";
inline constexpr char16_t c_topoAsynchronous[] = u"Asynchronous";

// Among a workspace's connection properties
inline constexpr char16_t kUserProperty[] = u"USER";

// The properties blob of a topology
inline constexpr char16_t kTopologyClusterToleranceProperty[] = u"Cluster tolerance";
inline constexpr char16_t kTopologyZClusterToleranceProperty[] = u"Z cluster tolerance";
inline constexpr char16_t kTopologyMaxErrorCountProperty[] = u"Max error count";
inline constexpr char16_t kTopologyTrustedAreaProperty[] = u"Trusted area";
inline constexpr char16_t kTopologyNothingTrustedProperty[] = u"Nothing trusted";
inline constexpr char16_t kTopologyConfigurationKeywordProperty[] = u"Configuration keyword";

}  // namespace morvath::KivCoreUtil
