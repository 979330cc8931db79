#pragma once

#include "morvath/model/enums/network_types.h"
#include "morvath/platform/com/interface.h"

namespace morvath {

struct IArray;
struct IDataElement;
struct IStringArray;

/// The data element of a utility or trace network.
struct IDEBaseNetwork : IUnknown {
  static constexpr GUID kId = "{9DFF2208-AFAE-531E-95C5-9124E2611888}"_guid;

  /// Of INetworkSource.
  virtual HRESULT get_Sources(IArray** sources) = 0;
  virtual HRESULT putref_Sources(IArray* sources) = 0;
  /// The generation of the network's schema, which decides some of its tables.
  virtual HRESULT get_SchemaGeneration(int32_t* generation) = 0;
  virtual HRESULT put_SchemaGeneration(int32_t generation) = 0;
  /// A date, or null.
  virtual HRESULT get_CreationTime(VARIANT* time) = 0;
  virtual HRESULT put_CreationTime(const VARIANT& time) = 0;
  /// The product version that made the network.
  virtual HRESULT get_ZinVersion(BSTR* version) = 0;
  virtual HRESULT put_ZinVersion(TextView version) = 0;
  virtual HRESULT get_GlobalID(GUID* id) = 0;
  virtual HRESULT put_GlobalID(const GUID& id) = 0;
  virtual HRESULT get_UserIdentity(BSTR* identity) = 0;
  virtual HRESULT put_UserIdentity(TextView identity) = 0;
  virtual HRESULT get_MinimalDirtyAreaSize(double* size) = 0;
  virtual HRESULT put_MinimalDirtyAreaSize(double size) = 0;
  virtual HRESULT get_CreateDirtyAreaForAnyAttributeUpdate(VARIANT_BOOL* create) = 0;
  virtual HRESULT put_CreateDirtyAreaForAnyAttributeUpdate(VARIANT_BOOL create) = 0;
  /// Of IUtilityNetworkAttribute.
  virtual HRESULT get_NetworkAttributes(IArray** attributes) = 0;
  virtual HRESULT putref_NetworkAttributes(IArray* attributes) = 0;
};
using IDEBaseNetworkPtr = ComPtr<IDEBaseNetwork>;

struct IDEUtilityNetwork : IUnknown {
  static constexpr GUID kId = "{911DBBD5-4EA9-4EA4-99F2-447055CC2BAD}"_guid;

  /// Of ITerminalConfiguration.
  virtual HRESULT get_TerminalConfigurations(IArray** configurations) = 0;
  virtual HRESULT putref_TerminalConfigurations(IArray* configurations) = 0;
  /// Of IDomainNetwork.
  virtual HRESULT get_DomainNetworks(IArray** domainNetworks) = 0;
  virtual HRESULT putref_DomainNetworks(IArray* domainNetworks) = 0;
  /// Of INetworkNamedItem.
  virtual HRESULT get_Categories(IArray** categories) = 0;
  virtual HRESULT putref_Categories(IArray* categories) = 0;
};
using IDEUtilityNetworkPtr = ComPtr<IDEUtilityNetwork>;

/// The lists that every network's data element keeps, read and handed back whole.
struct IDENetworkCoreImpl : IUnknown {
  static constexpr GUID kId = "{7AF8BF9C-88C5-45DA-89F0-E7F0AB0BD56D}"_guid;

  /// Of INetworkSource, in the network's order.
  virtual HRESULT get_Sources(IArray** sources) = 0;
  virtual HRESULT putref_Sources(IArray* sources) = 0;
  /// Of INetworkAttribute.
  virtual HRESULT get_Attributes(IArray** attributes) = 0;
};
using IDENetworkCoreImplPtr = ComPtr<IDENetworkCoreImpl>;

/// The data element of a trace network, which has one list of sources.
struct IDETraceNetwork : IUnknown {
  static constexpr GUID kId = "{B335FE69-711E-4A76-AEF8-8A08DD8F6238}"_guid;

  /// Of INetworkSource.
  virtual HRESULT get_Sources(IArray** sources) = 0;
  virtual HRESULT putref_Sources(IArray* sources) = 0;
};
using IDETraceNetworkPtr = ComPtr<IDETraceNetwork>;

/// The side of a domain network's data element that takes its changed list of sources back.
struct IDEDomainNetworkEdit : IUnknown {
  static constexpr GUID kId = "{8D7377B4-6F12-4F00-9E55-235AF95A4EB0}"_guid;

  /// Of INetworkSource.
  virtual HRESULT putref_Sources(IArray* sources) = 0;
};
using IDEDomainNetworkEditPtr = ComPtr<IDEDomainNetworkEdit>;

/// The data element that defines a network or a location-referencing dataset; it also answers
/// for the dataset's metadata.
struct IDatasetDefinitionElement : IUnknown {
  static constexpr GUID kId = "{5F636F00-4B3C-46EB-A684-C2D746357061}"_guid;

  /// A copy, which the dataset takes back only when it is handed back.
  virtual HRESULT get_DataElement(IDataElement** element) = 0;
};
using IDatasetDefinitionElementPtr = ComPtr<IDatasetDefinitionElement>;

struct IDENetworkDataset : IUnknown {
  static constexpr GUID kId = "{05C2F616-9429-5FCA-9098-76D0208C323C}"_guid;

  /// Of INetworkAttribute.
  virtual HRESULT get_Attributes(IArray** attributes) = 0;
  virtual HRESULT get_SupportsTurns(VARIANT_BOOL* value) = 0;
  virtual HRESULT get_ElevationModel(int32_t* model) = 0;
  /// Null when the network has none.
  virtual HRESULT get_TrafficData(IUnknown** data) = 0;
  /// Of INetworkSource.
  virtual HRESULT get_Sources(IArray** sources) = 0;
  virtual HRESULT putref_Sources(IArray* sources) = 0;
};
using IDENetworkDatasetPtr = ComPtr<IDENetworkDataset>;

/// The tables and classes that a network dataset keeps beside its sources: its signposts and the
/// streets table of the signposts, and the further tables of its turns.
struct IDENetworkDatasetSideTables : IUnknown {
  static constexpr GUID kId = "{4FF8763F-1DB7-489C-A2D1-EA10DE69D11E}"_guid;

  /// Empty when the network has no signposts; the streets table counts only with them.
  virtual HRESULT get_SignpostsName(BSTR* name) = 0;
  virtual HRESULT get_SignpostStreetsName(BSTR* name) = 0;
  virtual HRESULT get_TurnTableName(BSTR* name) = 0;
  virtual HRESULT get_TurnTableNames(IStringArray** names) = 0;
};
using IDENetworkDatasetSideTablesPtr = ComPtr<IDENetworkDatasetSideTables>;

/// A network dataset that takes a changed definition, such as one with a further source.
struct INetworkDatasetSchemaEdit : IUnknown {
  static constexpr GUID kId = "{D2D5452D-CCEA-4B8B-8820-D8EC5956676E}"_guid;

  virtual HRESULT UpdateSchema(IDENetworkDataset* element) = 0;
};
using INetworkDatasetSchemaEditPtr = ComPtr<INetworkDatasetSchemaEdit>;

struct IDENetworkHierarchy : IUnknown {
  static constexpr GUID kId = "{F511706E-DC11-49EA-B6E4-A95BE4AA8188}"_guid;

  virtual HRESULT get_HierarchyLevelCount(int32_t* count) = 0;
};
using IDENetworkHierarchyPtr = ComPtr<IDENetworkHierarchy>;

struct ILiveTrafficData : IUnknown {
  static constexpr GUID kId = "{C8696877-C08F-4FEC-AC30-50C9AAD43FBB}"_guid;

  virtual HRESULT get_LiveTrafficSource(BSTR* source) = 0;
};
using ILiveTrafficDataPtr = ComPtr<ILiveTrafficData>;

/// An attribute of a network dataset.
struct INetworkAttribute : IUnknown {
  static constexpr GUID kId = "{AE92A9B6-9C80-41B1-B84D-765F18B43625}"_guid;

  virtual HRESULT get_ID(int32_t* id) = 0;
  virtual HRESULT get_DataType(int32_t* type) = 0;
};
using INetworkAttributePtr = ComPtr<INetworkAttribute>;

/// A class from which a network takes elements.
struct INetworkSource : IUnknown {
  static constexpr GUID kId = "{09F88F67-5AED-548F-9997-1CACF0466095}"_guid;

  virtual HRESULT get_ID(int32_t* id) = 0;
  virtual HRESULT get_Name(BSTR* name) = 0;
  virtual HRESULT get_ObjectClassID(int32_t* id) = 0;
  virtual HRESULT put_Name(TextView name) = 0;
  virtual HRESULT get_SourceType(int32_t* type) = 0;
};
using INetworkSourcePtr = ComPtr<INetworkSource>;

/// What a source of a utility network adds; sources of types 1, 7 and 8 need none of it.
struct IUtilityNetworkSource : IUnknown {
  static constexpr GUID kId = "{A5C54FA2-0BB6-43F5-9017-1244A6CC7725}"_guid;

  virtual HRESULT get_UsageType(qeltUtilityNetworkFeatureClassUsageType* type) = 0;
  virtual HRESULT put_UsageType(qeltUtilityNetworkFeatureClassUsageType type) = 0;
  virtual HRESULT get_LayerID(int32_t* id) = 0;
  virtual HRESULT put_LayerID(int32_t id) = 0;
  /// Of IAssetGroup.
  virtual HRESULT get_AssetGroups(IArray** groups) = 0;
  virtual HRESULT putref_AssetGroups(IArray* groups) = 0;
  virtual HRESULT get_AssetTypeFieldName(BSTR* name) = 0;
  virtual HRESULT put_AssetTypeFieldName(TextView name) = 0;
  /// A combination of `qeltNetworkSourceSupportedProperty` flags.
  virtual HRESULT get_SupportedProperties(int32_t* properties) = 0;
  virtual HRESULT put_SupportedProperties(int32_t properties) = 0;
};
using IUtilityNetworkSourcePtr = ComPtr<IUtilityNetworkSource>;

struct ISourceTerminalConfigurations : IUnknown {
  static constexpr GUID kId = "{126045D8-1AA9-4DEE-9131-316117C6DD12}"_guid;

  virtual HRESULT GetTerminalConfigurationID(int32_t assetGroup, int32_t assetType,
                                             int32_t* id) = 0;
};
using ISourceTerminalConfigurationsPtr = ComPtr<ISourceTerminalConfigurations>;

}  // namespace morvath
