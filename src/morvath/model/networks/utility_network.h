#pragma once

#include <array>
#include <span>

#include "morvath/model/enums/dataset_types.h"
#include "morvath/model/enums/network_types.h"
#include "morvath/model/enums/utility_network_types.h"
#include "morvath/platform/com/interface.h"

namespace morvath {

struct IArray;
struct IDoubleArray;
struct IGeometry;
struct ILongArray;
struct ISpatialReference;
struct INetworkSource;
struct IRow;
struct IStringArray;
struct ITable;
struct IDataElement;
struct IDEBaseNetwork;
struct IWorkspace;
class TraceNetworkDefinition;
class UtilityNetworkDefinition;

/// An open utility or trace network.
struct IBaseNetwork : IUnknown {
  static constexpr GUID kId = "{C34C6EE5-A130-48E7-8B1A-11D20BAB23D9}"_guid;

  virtual HRESULT get_AssociationsTable(ITable** table) = 0;
};
using IBaseNetworkPtr = ComPtr<IBaseNetwork>;

/// Marks a network as a utility network.
struct IUtilityNetworkCore : IUnknown {
  static constexpr GUID kId = "{287C3682-E850-4BEE-8EA2-763291195773}"_guid;
};
using IUtilityNetworkCorePtr = ComPtr<IUtilityNetworkCore>;

/// The sources and the spatial reference of an open network.
struct IBaseNetworkImpl : IUnknown {
  static constexpr GUID kId = "{B1D8A3AF-14D4-420B-AEF4-3DDD241A3AE6}"_guid;

  virtual HRESULT get_SourceCount(int32_t* count) = 0;
  /// In the network's order; E_INVALIDARG for a position outside it.
  virtual HRESULT get_Source(int32_t index, INetworkSource** source) = 0;
  virtual HRESULT get_SpatialReference(ISpatialReference** reference) = 0;
};
using IBaseNetworkImplPtr = ComPtr<IBaseNetworkImpl>;

/// An association to be shown: a line from its to end to its from end, with the ends' IDs.
struct IUtilityNetworkAssociation : IUnknown {
  static constexpr GUID kId = "{75DFCDA3-D1DE-4921-979F-FEDCAD19C354}"_guid;

  virtual HRESULT get_Geometry(IGeometry** geometry) = 0;
  virtual HRESULT putref_Geometry(IGeometry* geometry) = 0;
  virtual HRESULT get_GlobalID(GUID* id) = 0;
  virtual HRESULT put_GlobalID(const GUID& id) = 0;
  virtual HRESULT get_AssociationType(qeltUtilityNetworkAssociationType* type) = 0;
  virtual HRESULT put_AssociationType(qeltUtilityNetworkAssociationType type) = 0;
  virtual HRESULT get_FromGlobalID(GUID* id) = 0;
  virtual HRESULT put_FromGlobalID(const GUID& id) = 0;
  virtual HRESULT get_FromNetworkSourceID(int32_t* id) = 0;
  virtual HRESULT put_FromNetworkSourceID(int32_t id) = 0;
  virtual HRESULT get_FromTerminalID(int32_t* id) = 0;
  virtual HRESULT put_FromTerminalID(int32_t id) = 0;
  virtual HRESULT get_ToGlobalID(GUID* id) = 0;
  virtual HRESULT put_ToGlobalID(const GUID& id) = 0;
  virtual HRESULT get_ToNetworkSourceID(int32_t* id) = 0;
  virtual HRESULT put_ToNetworkSourceID(int32_t id) = 0;
  virtual HRESULT get_ToTerminalID(int32_t* id) = 0;
  virtual HRESULT put_ToTerminalID(int32_t id) = 0;
  virtual HRESULT get_ObjectID(int64_t* id) = 0;
  virtual HRESULT put_ObjectID(int64_t id) = 0;
};
using IUtilityNetworkAssociationPtr = ComPtr<IUtilityNetworkAssociation>;

/// The interface against which the failures of making association objects are told.
inline constexpr GUID kAssociationObjectsErrorsId = "{C8934F95-E1E8-4B90-B234-902958432CE9}"_guid;

/// Marks a network as a trace network.
struct ITraceNetworkCore : IUnknown {
  static constexpr GUID kId = "{787C3682-E850-4BEE-8EA2-763291195773}"_guid;
};
using ITraceNetworkCorePtr = ComPtr<ITraceNetworkCore>;

struct ITraceNetworkDefinitionView : IUnknown {
  static constexpr GUID kId = "{6BED6B60-A4F0-47B8-90E5-112DDEF0DFB3}"_guid;

  /// The definition that the trace network keeps, which lives as long as the network.
  virtual HRESULT get_TraceNetworkDefinition(const TraceNetworkDefinition** definition) = 0;
};
using ITraceNetworkDefinitionViewPtr = ComPtr<ITraceNetworkDefinitionView>;

/// The side of a utility network through which its definition is changed.
struct IUtilityNetworkCoreImpl : IUnknown {
  static constexpr GUID kId = "{8F5275D8-9D7F-49A0-931C-5726E1EDB834}"_guid;
};
using IUtilityNetworkCoreImplPtr = ComPtr<IUtilityNetworkCoreImpl>;

/// The system tables that only a utility network keeps.
struct IUtilityNetworkTables : IUnknown {
  static constexpr GUID kId = "{3E0C52B4-7A1D-4F64-9D38-6B2F0E915C47}"_guid;

  /// The table of the network's subnetworks, in which a name may stand in several rows.
  virtual HRESULT get_SubnetworksTable(ITable** table) = 0;
  /// The table of the rules that say which features may connect or be associated.
  virtual HRESULT get_RulesTable(ITable** table) = 0;
};
using IUtilityNetworkTablesPtr = ComPtr<IUtilityNetworkTables>;

/// The side of a utility network that tells whether one association would be valid.
struct IAssociationValidation : IUnknown {
  static constexpr GUID kId = "{9E69D91E-D28A-49B3-B989-D9522DB78D22}"_guid;

  /// `ids` are the twelve columns of a rule: source, asset group, asset type and terminal of the
  /// first, second and third element.
  virtual HRESULT ValidateAssociation(qeltUtilityNetworkRuleType ruleType,
                                      const std::array<int32_t, 12>& ids, VARIANT_BOOL* valid) = 0;
};
using IAssociationValidationPtr = ComPtr<IAssociationValidation>;

struct INetworkTopologyState : IUnknown {
  static constexpr GUID kId = "{7054DC68-1A23-4A3D-92AB-AF90F1C7B426}"_guid;

  virtual HRESULT get_IsTopologyEnabled(VARIANT_BOOL* value) = 0;
};
using INetworkTopologyStatePtr = ComPtr<INetworkTopologyState>;

struct INetworkSourceLookup : IUnknown {
  static constexpr GUID kId = "{EF09B677-821A-4DC5-897D-5288CFC52275}"_guid;

  virtual HRESULT GetSourceByName(TextView className, INetworkSource** source) = 0;
  /// The table or feature class of the source with that ID; a failure for an ID of no source.
  virtual HRESULT GetSourceTable(int32_t networkSourceId, ITable** table) = 0;
  /// Takes a changed copy of the network's data element as its definition.
  virtual HRESULT UpdateDataElement(IDataElement* element) = 0;
};
using INetworkSourceLookupPtr = ComPtr<INetworkSourceLookup>;

struct INetworkTerminalLookup : IUnknown {
  static constexpr GUID kId = "{B13670B2-5805-45BF-8B45-72CCF1D359FF}"_guid;

  virtual HRESULT GetTerminalID(INetworkSource* source, IRow* row, const VARIANT& terminal,
                                int32_t* terminalId) = 0;
  /// The definition that the utility network keeps, which lives as long as the network.
  virtual HRESULT get_UtilityNetworkDefinition(const UtilityNetworkDefinition** definition) = 0;
};
using INetworkTerminalLookupPtr = ComPtr<INetworkTerminalLookup>;

/// Makes associations from arrays in step: entry i of each describes association i. A row entry is
/// null when only the ids of its end are known; an all-zero global ID asks the network for a new
/// one.
struct IAssociationCreator : IUnknown {
  static constexpr GUID kId = "{7D88C521-A1B2-4206-8519-7CEEF59F8013}"_guid;

  virtual HRESULT CreateAssociations(int32_t count, ILongArray* types, IStringArray* globalIds,
                                     IArray* fromRows, ILongArray* fromSourceIds,
                                     IStringArray* fromGlobalIds, ILongArray* fromTerminalIds,
                                     IArray* toRows, ILongArray* toSourceIds,
                                     IStringArray* toGlobalIds, ILongArray* toTerminalIds,
                                     ILongArray* isContentVisible, IDoubleArray* percentAlong) = 0;
};
using IAssociationCreatorPtr = ComPtr<IAssociationCreator>;

struct IAssociationDeleterByObjectID : IUnknown {
  static constexpr GUID kId = "{363E7EE7-EBF4-4559-84CE-9D9AFA5215E7}"_guid;

  virtual HRESULT DeleteAssociationsByObjectID(ILongArray* objectIds) = 0;
};
using IAssociationDeleterByObjectIDPtr = ComPtr<IAssociationDeleterByObjectID>;

struct IAssociationDeleterByGlobalID : IUnknown {
  static constexpr GUID kId = "{DD3788D4-7622-4EC4-9FFC-5F97673D5405}"_guid;

  virtual HRESULT DeleteAssociationsByGlobalID(IStringArray* globalIds) = 0;
};
using IAssociationDeleterByGlobalIDPtr = ComPtr<IAssociationDeleterByGlobalID>;

struct INetworkDeletionChecker : IUnknown {
  static constexpr GUID kId = "{4A49B969-E861-4EAE-A0A6-6B7A7047984A}"_guid;

  virtual HRESULT IsHeldByNetwork(IWorkspace* workspace, TextView networkName, qeltDatasetType type,
                                  TextView className, VARIANT_BOOL* held) = 0;
};
using INetworkDeletionCheckerPtr = ComPtr<INetworkDeletionChecker>;

/// The network module's helpers for work on a whole network, made by class id
/// (kNetworkUtilitiesClass).
struct INetworkUtilities : IUnknown {
  static constexpr GUID kId = "{81A5C083-3127-4CED-80F0-1EFE43C91E41}"_guid;

  /// Brings the domain of feature source IDs of one domain network in line with its sources.
  virtual HRESULT UpdateFeatureSourceIDDomain(TextView domainNetworkName, IWorkspace* workspace,
                                              IBaseNetwork* network, IDEBaseNetwork* element) = 0;
  /// Ties each source class of a trace network that the workspace holds to the network, after
  /// the network was copied with its content.
  virtual HRESULT UpdateTraceNetworkSources(IWorkspace* workspace, IBaseNetwork* network) = 0;
};
using INetworkUtilitiesPtr = ComPtr<INetworkUtilities>;

/// Marks the workspace extension that looks after utility networks.
struct IUtilityNetworkWorkspaceExtension : IUnknown {
  static constexpr GUID kId = "{747654C8-C1D1-4E83-A0B4-54BA8A2FB51F}"_guid;
};
using IUtilityNetworkWorkspaceExtensionPtr = ComPtr<IUtilityNetworkWorkspaceExtension>;

}  // namespace morvath
