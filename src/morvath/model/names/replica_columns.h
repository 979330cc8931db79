/*
 * Spells out, as UTF-16 literals, the column names of the replica tables and of the data-change
 * message tables, and the short codes that classify a data change. A constant's name joins a table
 * to a column, so the same text, such as ID or ReplicaID, is declared again under several tables,
 * and a query takes the constant of the table it reads. What has to match the table is the text,
 * which is often shorter than the constant's name. Nothing runs here and no order of use is
 * imposed.
 */
#pragma once

namespace morvath {

// KIV_Replicas
inline constexpr char16_t c_fnReplicasID[] = u"ID";
inline constexpr char16_t c_fnReplicasName[] = u"Name";
inline constexpr char16_t c_fnReplicasOwner[] = u"Owner";
inline constexpr char16_t c_fnReplicasVersion[] = u"Version";
inline constexpr char16_t c_fnReplicasParentID[] = u"ParentID";
// RepDate, not Date. KIV_ReplicaLog spells its own date column LogDate, so the two stay distinct
// when both tables are in one query.
inline constexpr char16_t c_fnReplicasDate[] = u"RepDate";
inline constexpr char16_t c_fnReplicasDefQuery[] = u"DefQuery";
// RepGuid here, while KIV_DataChanges has ReplicaGUID, so the two constants can't stand in for
// each other.
inline constexpr char16_t c_fnReplicasReplicationGuid[] = u"RepGuid";
// Shortened in the text, so searching a schema for ConnectionInfo misses this column.
inline constexpr char16_t c_fnReplicasConnectionInfo[] = u"RepCInfo";
inline constexpr char16_t c_fnReplicasReplicaRole[] = u"Role";

// KIV_ReplicasEx
inline constexpr char16_t c_fnReplicasExID[] = u"ID";
// ReplicaID is the text in KIV_ReplicaDatasets and KIV_ReplicaLog as well, so a join of these
// tables must qualify it.
inline constexpr char16_t c_fnReplicasExReplicaID[] = u"ReplicaID";
inline constexpr char16_t c_fnReplicasExRProps[] = u"RProps";
inline constexpr char16_t c_fnReplicasExDProps[] = u"DProps";

// KIV_ReplicaDatasets
inline constexpr char16_t c_fnReplicaDatasetsID[] = u"ID";
inline constexpr char16_t c_fnReplicaDatasetsReplicaID[] = u"ReplicaID";
inline constexpr char16_t c_fnReplicaDatasetsDatasetType[] = u"DatasetType";
inline constexpr char16_t c_fnReplicaDatasetsDatasetID[] = u"DatasetID";
inline constexpr char16_t c_fnReplicaDatasetsParentOwner[] = u"ParentOwner";
// KIV_DataChangesDatasets also writes ParentDB, but KIV_DataChangesTopologies writes DatabaseName.
inline constexpr char16_t c_fnReplicaDatasetsParentDB[] = u"ParentDB";

// KIV_ReplicaChanges
inline constexpr char16_t c_fnReplicaChangesClassID[] = u"ClassID";
// The constant ends in OID but the column is ObjectID. KIV_NetWeights has the reverse: a constant
// ending in ID whose text is OID.
inline constexpr char16_t c_fnReplicaChangesOID[] = u"ObjectID";
inline constexpr char16_t c_fnReplicaChangesState[] = u"State";
inline constexpr char16_t c_fnReplicaChangesDatasetType[] = u"DatasetType";

// KIV_ReplicaLog
inline constexpr char16_t c_fnReplicaLogID[] = u"ID";
inline constexpr char16_t c_fnReplicaLogReplicaID[] = u"ReplicaID";
inline constexpr char16_t c_fnReplicaLogEvent[] = u"Event";
inline constexpr char16_t c_fnReplicaLogErrorCode[] = u"ErrorCode";
inline constexpr char16_t c_fnReplicaLogDate[] = u"LogDate";
// The log writes SourceBeginGen and SourceEndGen where KIV_DataChanges writes SourceGenStart and
// SourceGenEnd, so carrying a range between them takes both sets of constants.
inline constexpr char16_t c_fnReplicaLogSourceBeginGen[] = u"SourceBeginGen";
inline constexpr char16_t c_fnReplicaLogSourceEndGen[] = u"SourceEndGen";
inline constexpr char16_t c_fnReplicaLogTargetGen[] = u"TargetGen";

// KIV_DataChanges. The tables of data-change messages are exchanged with peers, which spell some
// columns more shortly than their constants are named.
inline constexpr char16_t c_fnDataChangesID[] = u"ID";
inline constexpr char16_t c_fnDataChangesParentConnectionInfo[] = u"ParentConnectionInfo";
// One of the shortened spellings: ParentID, as in KIV_Replicas. Peers know the column by this
// text, so it can't be changed on one side alone.
inline constexpr char16_t c_fnDataChangesParentReplicaID[] = u"ParentID";
inline constexpr char16_t c_fnDataChangesReplicaGUID[] = u"ReplicaGUID";
inline constexpr char16_t c_fnDataChangesReplicaModelType[] = u"ReplicaModelType";
inline constexpr char16_t c_fnDataChangesSourceGenStart[] = u"SourceGenStart";
inline constexpr char16_t c_fnDataChangesSourceGenEnd[] = u"SourceGenEnd";
inline constexpr char16_t c_fnDataChangesTargetGeneration[] = u"TargetGen";
inline constexpr char16_t c_fnDataChangesReplicaState[] = u"ReplicaState";
inline constexpr char16_t c_fnDataChangesReplicaMessageType[] = u"MessageType";
inline constexpr char16_t c_fnDataChangesSourceMyTime[] = u"SourceMyTime";
// ServerGen and ServerSibGen occur again in KIV_DataChangesDatasets, under constants with Layer in
// their names. A query over both tables has to qualify them.
inline constexpr char16_t c_fnDataChangesServerGen[] = u"ServerGen";
inline constexpr char16_t c_fnDataChangesServerSibGen[] = u"ServerSibGen";

// The release columns of KIV_DataChanges
inline constexpr char16_t c_fnDataChangesReleaseMajor[] = u"Major";
inline constexpr char16_t c_fnDataChangesReleaseMinor[] = u"Minor";
inline constexpr char16_t c_fnDataChangesReleaseBugfix[] = u"Bugfix";

// KIV_DataChangesDatasets
inline constexpr char16_t c_fnDataChangesDatasetsID[] = u"ID";
inline constexpr char16_t c_fnDataChangesDatasetsParentOwner[] = u"ParentOwner";
inline constexpr char16_t c_fnDataChangesDatasetsName[] = u"Name";
inline constexpr char16_t c_fnDataChangesDatasetsParentDB[] = u"ParentDB";
inline constexpr char16_t c_fnDataChangesDatasetsType[] = u"Type";
inline constexpr char16_t c_fnDataChangesDatasetsTopoID[] = u"TopoID";
// Ends in Id, unlike TopoID above it. A comparison that respects case needs the letters exactly as
// written.
inline constexpr char16_t c_fnDataChangesDatasetsLayerId[] = u"LayerId";
inline constexpr char16_t c_fnDataChangesDatasetsLayerServerGen[] = u"ServerGen";
inline constexpr char16_t c_fnDataChangesDatasetsLayerServerSibGen[] = u"ServerSibGen";

// KIV_DataChangesDeltas
inline constexpr char16_t c_fnDataChangesDeltasID[] = u"ID";
inline constexpr char16_t c_fnDataChangesDeltasRecordsetClassID[] = u"RecordsetClassID";
inline constexpr char16_t c_fnDataChangesDeltasChangeType[] = u"ChangeType";
inline constexpr char16_t c_fnDataChangesDeltasChangedDatasetID[] = u"ChangedDatasetID";

// KIV_DataChangesTopologies
inline constexpr char16_t c_fnDataChangesTopologiesID[] = u"TopoID";
inline constexpr char16_t c_fnDataChangesTopologiesOwner[] = u"Owner";
inline constexpr char16_t c_fnDataChangesTopologiesName[] = u"Name";
inline constexpr char16_t c_fnDataChangesTopologiesDBName[] = u"DatabaseName";

// The topology-error columns of KIV_DataChangesTopologies
inline constexpr char16_t c_fnDataChangesTopologyOrigClassName[] = u"OriginClassName";
inline constexpr char16_t c_fnDataChangesTopologyOrigGlobalID[] = u"OriginGlobalID";
inline constexpr char16_t c_fnDataChangesTopologyDestClassName[] = u"DestClassName";
inline constexpr char16_t c_fnDataChangesTopologyDestGlobalID[] = u"DestGlobalID";
// KIV_TopoRules calls its columns TopologyRuleType and RuleGUID, so neither this text nor the next
// one finds them there.
inline constexpr char16_t c_fnDataChangesTopologyTopoRuleType[] = u"TopoRuleType";
inline constexpr char16_t c_fnDataChangesTopologyTopoRuleGUID[] = u"TopoRuleGUID";
inline constexpr char16_t c_fnDataChangesTopologyIsException[] = u"IsException";
inline constexpr char16_t c_fnDataChangesTopologyShape[] = u"Shape";

// KIV_DataChangesEditResults
inline constexpr char16_t c_fnDataChangesEditResultsID[] = u"ID";
inline constexpr char16_t c_fnDataChangesEditResultsObjectId[] = u"ObjectId";
inline constexpr char16_t c_fnDataChangesEditResultsObjectGuid[] = u"ObjectGuid";
inline constexpr char16_t c_fnDataChangesEditResultsObjectType[] = u"ObjectType";
inline constexpr char16_t c_fnDataChangesEditResultsSuccess[] = u"Success";
inline constexpr char16_t c_fnDataChangesEditResultsCode[] = u"Code";
inline constexpr char16_t c_fnDataChangesEditResultsDesc[] = u"Description";
inline constexpr char16_t c_fnDataChangesEditResultsChangeType[] = u"ChangeType";
// The column says Layer where the constant says Dataset.
inline constexpr char16_t c_fnDataChangesEditResultsSyncedDatasetId[] = u"SyncedLayerId";

// The kinds of data change: what was done on one side, then on the other
inline constexpr char16_t c_dfkInsertNoChange[] = u"INc";
// Read a code from left to right, with I, D and U for insert, delete and update and Nc for no
// change: DNc is a delete on the first side and nothing on the second.
inline constexpr char16_t c_dfkDeleteNoChange[] = u"DNc";
inline constexpr char16_t c_dfkUpdateNoChange[] = u"UNc";
// From here the untouched side comes first. NcI mirrors INc, so code that swaps the two sides must
// swap the codes too.
inline constexpr char16_t c_dfkNoChangeInsert[] = u"NcI";
inline constexpr char16_t c_dfkNoChangeDelete[] = u"NcD";
inline constexpr char16_t c_dfkNoChangeUpdate[] = u"NcU";
// With a change on both sides the code has two letters and no Nc. DU is a delete against an update
// and UD the reverse, while UU reads the same from either side. Two inserts or two deletes have no
// code in this set.
inline constexpr char16_t c_dfkDeleteUpdate[] = u"DU";
inline constexpr char16_t c_dfkUpdateDelete[] = u"UD";
inline constexpr char16_t c_dfkUpdateUpdate[] = u"UU";

}  // namespace morvath
