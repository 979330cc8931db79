/*
 * Declares the interfaces through which the definition of a utility or trace network is read and
 * built, part by part. The parts form a tree: a domain network holds tiers, a tier holds its asset
 * group lists and one trace configuration, and that configuration holds its barriers, functions,
 * filters and propagators. Links across the tree are not pointers but names, ids or codes, so
 * renaming or renumbering a part means updating those who refer to it. The methods return an
 * `HRESULT` and give their result through the last arguments, to be used only after success.
 */
#pragma once

// The parts of the data element of a utility or trace network: its sources' further views, its
// attributes, asset groups and types, domain networks, tiers, trace configurations and terminal
// configurations. Each is a data element part made by class id, answers `IClone` and
// `IXMLSerialize`, and is written through the same interface that reads it. A list is an `IArray`
// of the parts named beside it.

#include "morvath/model/enums/network_types.h"
#include "morvath/model/enums/trace_types.h"
#include "morvath/model/enums/utility_network_types.h"
#include "morvath/platform/com/interface.h"

namespace morvath {

// Forward declarations are enough, because the methods below only pass pointers to these types. A
// source that calls into a list or property set must include its full declaration.
struct IArray;
struct IPropertySet;
struct IStringArray;

/// The service territory of a utility network's data element.
struct IDEServiceTerritory : IUnknown {
  // The id by which `QueryInterface` finds this interface. It stands for the exact list and order
  // of the methods below: inserting or reordering one shifts the slots of the virtual table, which
  // breaks callers built against the earlier order.
  static constexpr GUID kId = "{28C88F1B-89E0-457B-A018-B2109168480B}"_guid;

  virtual HRESULT get_ServiceTerritoryFeatureClassName(BSTR* name) = 0;
  virtual HRESULT put_ServiceTerritoryFeatureClassName(TextView name) = 0;
  // The territory's class is given both by name and by layer id. They are set by separate calls,
  // so a writer that changes the class has to consider both.
  virtual HRESULT get_ServiceTerritoryFeatureLayerID(int32_t* id) = 0;
  virtual HRESULT put_ServiceTerritoryFeatureLayerID(int32_t id) = 0;
};
using IDEServiceTerritoryPtr = ComPtr<IDEServiceTerritory>;

/// The rest of a network source's definition, and the writer side of `INetworkSource`.
struct INetworkSourceDefinition : IUnknown {
  static constexpr GUID kId = "{9727FECE-F54E-4865-AD89-FFDA00E42CFB}"_guid;

  // This setter and the next two have no getter here, since the values are read back through
  // `INetworkSource`. Code that copies a source therefore needs both interfaces of the object.
  virtual HRESULT put_ID(int32_t id) = 0;
  virtual HRESULT put_ObjectClassID(int32_t id) = 0;
  // A plain integer, so the compiler does not check the value against an enumeration. The edge
  // source of a trace network, for example, is type 3.
  virtual HRESULT put_SourceType(int32_t type) = 0;
  /// A `qeltGeometryType`.
  virtual HRESULT get_GeometryType(int32_t* type) = 0;
  // Takes an `int32_t` although the value is a `qeltGeometryType`; callers convert on the way in
  // and again on the way out.
  virtual HRESULT put_GeometryType(int32_t type) = 0;
};
using INetworkSourceDefinitionPtr = ComPtr<INetworkSourceDefinition>;

/// The edge source (type 3) of a trace network and how its edges connect.
struct ITraceNetworkEdgeSource : IUnknown {
  static constexpr GUID kId = "{A0A74505-8DE3-4778-8771-3DB2204940A8}"_guid;

  // The policy belongs to the whole source here. In a utility network's asset types the same
  // enumeration is set for each type instead, through `IAssetType`.
  virtual HRESULT get_ConnectivityPolicy(qeltNetworkEdgeConnectivityPolicy* policy) = 0;
  virtual HRESULT put_ConnectivityPolicy(qeltNetworkEdgeConnectivityPolicy policy) = 0;
};
using ITraceNetworkEdgeSourcePtr = ComPtr<ITraceNetworkEdgeSource>;

// An asset group is the upper of two levels and owns the list of its asset types. Other parts
// refer to it by its code: `ITierAssetGroup` and `ITraceOutputFilter` carry that number, not a
// pointer, so a changed code leaves them pointing at the old one.
struct IAssetGroup : IUnknown {
  static constexpr GUID kId = "{13C7A77C-CD00-4496-91A4-7F9F3FE1F912}"_guid;

  // The time travels as a `VARIANT`, which can also be empty, so check its type before reading a
  // date from it. By COM convention the caller initializes the variant and clears it afterwards.
  virtual HRESULT get_CreationTime(VARIANT* time) = 0;
  virtual HRESULT put_CreationTime(const VARIANT& time) = 0;
  virtual HRESULT get_Code(int32_t* code) = 0;
  virtual HRESULT put_Code(int32_t code) = 0;
  // By COM convention the returned `BSTR` belongs to the caller, who frees it. The setter takes a
  // `TextView` instead, so no `BSTR` has to be made for writing.
  virtual HRESULT get_Name(BSTR* name) = 0;
  virtual HRESULT put_Name(TextView name) = 0;
  /// Of IAssetType.
  virtual HRESULT get_AssetTypes(IArray** types) = 0;
  // Takes the list as a whole; this interface has no call that adds or removes a single asset
  // type. The elements must answer `IAssetType`, which the `IArray` parameter does not enforce at
  // compile time.
  virtual HRESULT putref_AssetTypes(IArray* types) = 0;
};
using IAssetGroupPtr = ComPtr<IAssetGroup>;

// An asset type is the lower level, identified by its code within the group that lists it. The
// tier lists name it by the pair of group code and type code, for example group 2 with type 5, so
// both numbers are needed to find it.
struct IAssetType : IUnknown {
  static constexpr GUID kId = "{3CC80769-53FA-4E02-A89F-C4B9CCCEA2F0}"_guid;

  virtual HRESULT get_CreationTime(VARIANT* time) = 0;
  virtual HRESULT put_CreationTime(const VARIANT& time) = 0;
  virtual HRESULT get_Code(int32_t* code) = 0;
  virtual HRESULT put_Code(int32_t code) = 0;
  virtual HRESULT get_Name(BSTR* name) = 0;
  virtual HRESULT put_Name(TextView name) = 0;
  virtual HRESULT get_ContainerViewScale(double* scale) = 0;
  virtual HRESULT put_ContainerViewScale(double scale) = 0;
  virtual HRESULT get_AssociationDeleteType(qeltAssociationDeleteType* type) = 0;
  virtual HRESULT put_AssociationDeleteType(qeltAssociationDeleteType type) = 0;
  virtual HRESULT get_AssociationRoleType(qeltAssociationRoleType* type) = 0;
  virtual HRESULT put_AssociationRoleType(qeltAssociationRoleType type) = 0;
  // Says whether the configuration id below applies. Read this flag first, and keep the two in
  // step when writing, because they are set by separate calls.
  virtual HRESULT get_IsTerminalConfigurationSupported(VARIANT_BOOL* supported) = 0;
  virtual HRESULT put_IsTerminalConfigurationSupported(VARIANT_BOOL supported) = 0;
  // The id of an `ITerminalConfiguration`, not a pointer to one. The reader looks it up among the
  // network's configurations by `get_ID`.
  virtual HRESULT get_TerminalConfigurationID(int32_t* id) = 0;
  virtual HRESULT put_TerminalConfigurationID(int32_t id) = 0;
  // Stands to the connectivity policy below as the terminal flag stands to the configuration id: a
  // policy value is meaningful only where the flag says it is supported.
  virtual HRESULT get_IsLinearConnectivityPolicySupported(VARIANT_BOOL* supported) = 0;
  virtual HRESULT put_IsLinearConnectivityPolicySupported(VARIANT_BOOL supported) = 0;
  virtual HRESULT get_ConnectivityPolicy(qeltNetworkEdgeConnectivityPolicy* policy) = 0;
  virtual HRESULT put_ConnectivityPolicy(qeltNetworkEdgeConnectivityPolicy policy) = 0;
  // The categories are listed as plain names, not as `INetworkNamedItem` objects. Renaming a
  // category therefore also means changing the string in the asset types that carry it.
  virtual HRESULT get_CategoryNames(IStringArray** names) = 0;
  virtual HRESULT putref_CategoryNames(IStringArray* names) = 0;
  virtual HRESULT get_SplitContent(VARIANT_BOOL* split) = 0;
  virtual HRESULT put_SplitContent(VARIANT_BOOL split) = 0;
};
using IAssetTypePtr = ComPtr<IAssetType>;

/// A tier group or a category: a name with its creation time.
struct INetworkNamedItem : IUnknown {
  // One interface serves both kinds and has no member that tells them apart. Which kind an item is
  // follows from the list that holds it, as with `get_TierGroups` of a domain network.
  static constexpr GUID kId = "{0135B3BE-6859-49ED-966F-F6288F749582}"_guid;

  virtual HRESULT get_CreationTime(VARIANT* time) = 0;
  virtual HRESULT put_CreationTime(const VARIANT& time) = 0;
  virtual HRESULT get_Name(BSTR* name) = 0;
  virtual HRESULT put_Name(TextView name) = 0;
};
using INetworkNamedItemPtr = ComPtr<INetworkNamedItem>;

// A domain network collects its tiers and tier groups, along with the settings shared by them.
// Both of those lists can be replaced, but the sources can only be read through this interface.
// Trace configurations refer to the network by its name rather than its id.
struct IDomainNetwork : IUnknown {
  static constexpr GUID kId = "{D636240D-F66B-4D88-BAF5-E0B794EF18BD}"_guid;

  virtual HRESULT get_CreationTime(VARIANT* time) = 0;
  virtual HRESULT put_CreationTime(const VARIANT& time) = 0;
  virtual HRESULT get_ID(int32_t* id) = 0;
  virtual HRESULT put_ID(int32_t id) = 0;
  virtual HRESULT get_Name(BSTR* name) = 0;
  virtual HRESULT put_Name(TextView name) = 0;
  // Tells the structure network apart from the other domain networks. The getter gives a
  // `VARIANT_BOOL`, whose true value is -1 and not 1, so test it against `VARIANT_FALSE` rather
  // than comparing with 1.
  virtual HRESULT get_IsStructureNetwork(VARIANT_BOOL* isStructure) = 0;
  virtual HRESULT put_IsStructureNetwork(VARIANT_BOOL isStructure) = 0;
  virtual HRESULT get_ReleaseNumber(int32_t* release) = 0;
  virtual HRESULT put_ReleaseNumber(int32_t release) = 0;
  virtual HRESULT get_AliasName(BSTR* alias) = 0;
  virtual HRESULT put_AliasName(TextView alias) = 0;
  virtual HRESULT get_SubnetworkTableName(BSTR* name) = 0;
  virtual HRESULT put_SubnetworkTableName(TextView name) = 0;
  virtual HRESULT get_SubnetworkLabelFieldName(BSTR* name) = 0;
  virtual HRESULT put_SubnetworkLabelFieldName(TextView name) = 0;
  virtual HRESULT get_TierDefinition(qeltTierDefinition* definition) = 0;
  virtual HRESULT put_TierDefinition(qeltTierDefinition definition) = 0;
  // Kept as text, unlike the tier definition just above, which is an enumeration. No set of
  // permitted values is enforced by the signature.
  virtual HRESULT get_SubnetworkControllerType(BSTR* type) = 0;
  virtual HRESULT put_SubnetworkControllerType(TextView type) = 0;
  /// Of INetworkNamedItem.
  virtual HRESULT get_TierGroups(IArray** groups) = 0;
  // A tier names its group by text through `get_TierGroupName`. When this list is replaced, a
  // group that is left out or renamed leaves such names without a match.
  virtual HRESULT putref_TierGroups(IArray* groups) = 0;
  /// Of ITier.
  virtual HRESULT get_Tiers(IArray** tiers) = 0;
  virtual HRESULT putref_Tiers(IArray* tiers) = 0;
  /// Of INetworkSource: the network's sources that take part in this domain network, in order.
  virtual HRESULT get_Sources(IArray** sources) = 0;
};
using IDomainNetworkPtr = ComPtr<IDomainNetwork>;

/// The lists of asset groups that a tier accepts, each in one role.
enum class TierAssetGroupList : int32_t {
  // The values run from 0 to 7 without a gap, so code can go through the lists by counting up to
  // `kTierAssetGroupListCount` and converting the number to the enumeration. Add a new list at the
  // end to keep the existing numbers.
  kValidDevices = 0,
  kValidSubnetworkControllers = 1,
  kValidLines = 2,
  kValidJunctions = 3,
  kValidJunctionObjects = 4,
  // The junction object counterpart of `kValidSubnetworkControllers`. The two are separate lists,
  // so a reader that wants all controllers of a tier must fetch both 1 and 5.
  kValidJunctionObjectSubnetworkControllers = 5,
  kValidEdgeObjects = 6,
  kAggregatedLinesForSubnetLine = 7,
};
// One more than the last value, 7, hence 8. It is written by hand and must grow with the
// enumeration, or a loop up to it would miss the new list.
inline constexpr int32_t kTierAssetGroupListCount = 8;

/// An asset group of a tier's list, by code, with the codes of the asset types that it accepts.
struct ITierAssetGroup : IUnknown {
  // Holds codes only, so the names and other settings of the group and its types have to be looked
  // up in the matching `IAssetGroup`. The same group may stand in several lists of a tier with
  // different types, as each list has its own entries.
  static constexpr GUID kId = "{E66C5C51-6DEB-4E19-B788-C17617A7F857}"_guid;

  virtual HRESULT get_AssetGroupCode(int32_t* code) = 0;
  virtual HRESULT put_AssetGroupCode(int32_t code) = 0;
  virtual HRESULT get_AssetTypeCount(int32_t* count) = 0;
  /// E_INVALIDARG for a position outside the list.
  virtual HRESULT get_AssetTypeCode(int32_t index, int32_t* code) = 0;
  // The interface can add a code but not remove or replace one. To shorten the list, build a new
  // part with the codes to keep and put it into the tier's array.
  virtual HRESULT AddAssetTypeCode(int32_t code) = 0;
};
using ITierAssetGroupPtr = ComPtr<ITierAssetGroup>;

// Declared ahead because `ITier` hands out a pointer to it, while its full declaration comes
// further below.
struct ITraceConfiguration;

// A tier joins the settings of its subnetworks with the eight lists of asset groups it accepts and
// a single trace configuration. Its place is given by the domain network that lists it; the tier
// itself has no member that leads back there.
struct ITier : IUnknown {
  static constexpr GUID kId = "{46E516B6-330A-4534-9494-2E36DC3F65F1}"_guid;

  virtual HRESULT get_CreationTime(VARIANT* time) = 0;
  virtual HRESULT put_CreationTime(const VARIANT& time) = 0;
  virtual HRESULT get_ID(int32_t* id) = 0;
  virtual HRESULT put_ID(int32_t id) = 0;
  virtual HRESULT get_Name(BSTR* name) = 0;
  virtual HRESULT put_Name(TextView name) = 0;
  // The rank is a number apart from the id and from the tier's position in the domain network's
  // array. Do not use one of the three in place of another.
  virtual HRESULT get_Rank(int32_t* rank) = 0;
  virtual HRESULT put_Rank(int32_t rank) = 0;
  virtual HRESULT get_TopologyType(qeltTierTopologyType* type) = 0;
  virtual HRESULT put_TopologyType(qeltTierTopologyType type) = 0;
  virtual HRESULT get_SupportDisjointSubnetwork(VARIANT_BOOL* support) = 0;
  virtual HRESULT put_SupportDisjointSubnetwork(VARIANT_BOOL support) = 0;
  virtual HRESULT get_SubnetworkFieldName(BSTR* name) = 0;
  virtual HRESULT put_SubnetworkFieldName(TextView name) = 0;
  virtual HRESULT get_TierGroupName(BSTR* name) = 0;
  virtual HRESULT put_TierGroupName(TextView name) = 0;
  // The edit mode is kept twice, once for the default version and once for named versions. Setting
  // one does not state anything about the other, so a writer sets both.
  virtual HRESULT get_UpdateSubnetworkEditModeForDefaultVersion(
      qeltUpdateSubnetworkEditMode* mode) = 0;
  virtual HRESULT put_UpdateSubnetworkEditModeForDefaultVersion(
      qeltUpdateSubnetworkEditMode mode) = 0;
  virtual HRESULT get_UpdateSubnetworkEditModeForNamedVersion(
      qeltUpdateSubnetworkEditMode* mode) = 0;
  virtual HRESULT put_UpdateSubnetworkEditModeForNamedVersion(
      qeltUpdateSubnetworkEditMode mode) = 0;
  virtual HRESULT get_UpdateSubnetworkOnStructures(VARIANT_BOOL* update) = 0;
  virtual HRESULT put_UpdateSubnetworkOnStructures(VARIANT_BOOL update) = 0;
  virtual HRESULT get_UpdateSubnetworkOnContainers(VARIANT_BOOL* update) = 0;
  virtual HRESULT put_UpdateSubnetworkOnContainers(VARIANT_BOOL update) = 0;
  /// Option names with boolean values.
  virtual HRESULT get_ManageSubnetwork(IPropertySet** options) = 0;
  // An open set of options rather than one method for each, so an option can be added without
  // changing the interface. A misspelled option name is therefore not caught by the compiler.
  virtual HRESULT putref_ManageSubnetwork(IPropertySet* options) = 0;
  /// Of ITierAssetGroup. E_INVALIDARG for a list that is not one of `TierAssetGroupList`.
  virtual HRESULT get_AssetGroupList(TierAssetGroupList list, IArray** groups) = 0;
  // Replaces one of the eight lists per call, chosen by the first argument. Filling a new tier
  // takes a call for each list that is to have groups.
  virtual HRESULT putref_AssetGroupList(TierAssetGroupList list, IArray* groups) = 0;
  virtual HRESULT get_DiagramTemplateNames(IStringArray** names) = 0;
  virtual HRESULT putref_DiagramTemplateNames(IStringArray* names) = 0;
  // A single object, not an array as the neighbouring lists are: a tier has one trace
  // configuration, and setting another takes its place.
  virtual HRESULT get_TraceConfiguration(ITraceConfiguration** configuration) = 0;
  virtual HRESULT putref_TraceConfiguration(ITraceConfiguration* configuration) = 0;
};
using ITierPtr = ComPtr<ITier>;

/// A condition barrier of a trace configuration.
struct INetworkAttributeCondition : IUnknown {
  static constexpr GUID kId = "{49507285-BB6C-40EF-8143-D796A28F8FE7}"_guid;

  virtual HRESULT get_Name(BSTR* name) = 0;
  virtual HRESULT put_Name(TextView name) = 0;
  virtual HRESULT get_Type(qeltConditionType* type) = 0;
  virtual HRESULT put_Type(qeltConditionType type) = 0;
  virtual HRESULT get_Operator(qeltTraceOperator* op) = 0;
  virtual HRESULT put_Operator(qeltTraceOperator op) = 0;
  // A `VARIANT` because the type of the value varies with the condition. Look at the type it
  // carries, and at the condition type, before converting it.
  virtual HRESULT get_Value(VARIANT* value) = 0;
  virtual HRESULT put_Value(const VARIANT& value) = 0;
  // The flag is stored with the single condition, not with the list, so the order in
  // `get_ConditionBarriers` should be kept when conditions are copied.
  virtual HRESULT get_CombineUsingOr(VARIANT_BOOL* useOr) = 0;
  virtual HRESULT put_CombineUsingOr(VARIANT_BOOL useOr) = 0;
  virtual HRESULT get_IsSpecificValue(VARIANT_BOOL* specific) = 0;
  virtual HRESULT put_IsSpecificValue(VARIANT_BOOL specific) = 0;
};
using INetworkAttributeConditionPtr = ComPtr<INetworkAttributeCondition>;

// Takes its function from the same enumeration as `ITraceFunction`, but adds an operator and a
// value to compare with. Its network attribute is given by name, so renaming the attribute means
// changing the barrier too.
struct IFunctionBarrier : IUnknown {
  static constexpr GUID kId = "{DFFBD845-1C57-44C7-B524-E2A4D11C1C62}"_guid;

  virtual HRESULT get_FunctionType(qeltTraceFunctionType* type) = 0;
  virtual HRESULT put_FunctionType(qeltTraceFunctionType type) = 0;
  virtual HRESULT get_NetworkAttributeName(BSTR* name) = 0;
  virtual HRESULT put_NetworkAttributeName(TextView name) = 0;
  virtual HRESULT get_Operator(qeltTraceOperator* op) = 0;
  virtual HRESULT put_Operator(qeltTraceOperator op) = 0;
  virtual HRESULT get_Value(VARIANT* value) = 0;
  virtual HRESULT put_Value(const VARIANT& value) = 0;
  virtual HRESULT get_UseLocalValues(VARIANT_BOOL* local) = 0;
  virtual HRESULT put_UseLocalValues(VARIANT_BOOL local) = 0;
};
using IFunctionBarrierPtr = ComPtr<IFunctionBarrier>;

// Unlike a function barrier, this part has no operator or value. It carries a second attribute
// name for the summary in their place.
struct ITraceFunction : IUnknown {
  static constexpr GUID kId = "{CB23F883-219E-410C-B40F-CD179CD8AFE2}"_guid;

  virtual HRESULT get_FunctionType(qeltTraceFunctionType* type) = 0;
  virtual HRESULT put_FunctionType(qeltTraceFunctionType type) = 0;
  virtual HRESULT get_NetworkAttributeName(BSTR* name) = 0;
  virtual HRESULT put_NetworkAttributeName(TextView name) = 0;
  virtual HRESULT get_SummaryAttributeName(BSTR* name) = 0;
  virtual HRESULT put_SummaryAttributeName(TextView name) = 0;
};
using ITraceFunctionPtr = ComPtr<ITraceFunction>;

// Needs both numbers: a source id and the code of an asset group. It has no asset type, so a
// filter reaches no deeper than the group.
struct ITraceOutputFilter : IUnknown {
  static constexpr GUID kId = "{99A2B359-7E59-4E37-AAC4-AEE307350DFC}"_guid;

  virtual HRESULT get_NetworkSourceID(int32_t* id) = 0;
  virtual HRESULT put_NetworkSourceID(int32_t id) = 0;
  virtual HRESULT get_AssetGroupCode(int32_t* code) = 0;
  virtual HRESULT put_AssetGroupCode(int32_t code) = 0;
};
using ITraceOutputFilterPtr = ComPtr<ITraceOutputFilter>;

struct ITracePropagator : IUnknown {
  static constexpr GUID kId = "{B5BFA506-1913-4134-888B-146D159613C6}"_guid;

  virtual HRESULT get_NetworkAttributeName(BSTR* name) = 0;
  virtual HRESULT put_NetworkAttributeName(TextView name) = 0;
  virtual HRESULT get_Operator(qeltTraceOperator* op) = 0;
  virtual HRESULT put_Operator(qeltTraceOperator op) = 0;
  // Uses an enumeration of its own, not the `qeltTraceFunctionType` of barriers and functions.
  // Numbers must not be carried over from one to the other.
  virtual HRESULT get_PropagatorFunctionType(qeltTracePropagatorFunctionType* type) = 0;
  virtual HRESULT put_PropagatorFunctionType(qeltTracePropagatorFunctionType type) = 0;
  virtual HRESULT get_Value(VARIANT* value) = 0;
  virtual HRESULT put_Value(const VARIANT& value) = 0;
  /// Empty when none is given.
  virtual HRESULT get_PropagatedAttributeName(BSTR* name) = 0;
  virtual HRESULT put_PropagatedAttributeName(TextView name) = 0;
  /// Empty when none is given.
  virtual HRESULT get_SubstitutionAttributeName(BSTR* name) = 0;
  virtual HRESULT put_SubstitutionAttributeName(TextView name) = 0;
};
using ITracePropagatorPtr = ComPtr<ITracePropagator>;

// Gathers what steers a trace: flags and names first, then five lists, each with elements of its
// own kind. A tier holds one as its own configuration.
struct ITraceConfiguration : IUnknown {
  static constexpr GUID kId = "{50845621-6328-48D3-BD75-A65CBA9E2467}"_guid;

  virtual HRESULT get_IncludeContainers(VARIANT_BOOL* include) = 0;
  virtual HRESULT put_IncludeContainers(VARIANT_BOOL include) = 0;
  virtual HRESULT get_IncludeContent(VARIANT_BOOL* include) = 0;
  virtual HRESULT put_IncludeContent(VARIANT_BOOL include) = 0;
  virtual HRESULT get_IncludeStructures(VARIANT_BOOL* include) = 0;
  virtual HRESULT put_IncludeStructures(VARIANT_BOOL include) = 0;
  virtual HRESULT get_IncludeBarriers(VARIANT_BOOL* include) = 0;
  virtual HRESULT put_IncludeBarriers(VARIANT_BOOL include) = 0;
  // The domain network and the tiers are referred to by name, although both also have ids. A
  // renamed tier must be changed here as well, in the tier name and in the target tier name.
  virtual HRESULT get_DomainNetworkName(BSTR* name) = 0;
  virtual HRESULT put_DomainNetworkName(TextView name) = 0;
  virtual HRESULT get_TierName(BSTR* name) = 0;
  virtual HRESULT put_TierName(TextView name) = 0;
  virtual HRESULT get_TargetTierName(BSTR* name) = 0;
  virtual HRESULT put_TargetTierName(TextView name) = 0;
  virtual HRESULT get_SubnetworkName(BSTR* name) = 0;
  virtual HRESULT put_SubnetworkName(TextView name) = 0;
  virtual HRESULT get_DiagramTemplateName(BSTR* name) = 0;
  virtual HRESULT put_DiagramTemplateName(TextView name) = 0;
  virtual HRESULT get_TraversabilityScope(qeltTraversabilityScope* scope) = 0;
  virtual HRESULT put_TraversabilityScope(qeltTraversabilityScope scope) = 0;
  /// Of INetworkAttributeCondition.
  virtual HRESULT get_ConditionBarriers(IArray** barriers) = 0;
  // As with the other lists here, the whole array is given at once. `IArray` accepts its elements
  // without a typed check by the compiler, so putting function barriers here would only show when
  // the elements are queried.
  virtual HRESULT putref_ConditionBarriers(IArray* barriers) = 0;
  /// Of IFunctionBarrier.
  virtual HRESULT get_FunctionBarriers(IArray** barriers) = 0;
  virtual HRESULT putref_FunctionBarriers(IArray* barriers) = 0;
  /// An expression-language barrier; empty for none.
  virtual HRESULT get_TamzoExpressionBarrier(BSTR* expression) = 0;
  // A text of its own beside the two barrier lists, so code that asks whether a configuration has
  // barriers must look at all three.
  virtual HRESULT put_TamzoExpressionBarrier(TextView expression) = 0;
  /// Of ITraceFunction.
  virtual HRESULT get_Functions(IArray** functions) = 0;
  virtual HRESULT putref_Functions(IArray* functions) = 0;
  /// Of ITraceOutputFilter.
  virtual HRESULT get_OutputFilters(IArray** filters) = 0;
  virtual HRESULT putref_OutputFilters(IArray* filters) = 0;
  /// Of ITracePropagator.
  virtual HRESULT get_Propagators(IArray** propagators) = 0;
  virtual HRESULT putref_Propagators(IArray* propagators) = 0;
};
using ITraceConfigurationPtr = ComPtr<ITraceConfiguration>;

// A terminal is referred to by its id from the configuration paths, so the id must be distinct
// within its configuration and stay the same when the name changes.
struct ITerminal : IUnknown {
  static constexpr GUID kId = "{B54E1C82-705F-4F66-BD5A-249991593753}"_guid;

  virtual HRESULT get_ID(int32_t* id) = 0;
  virtual HRESULT put_ID(int32_t id) = 0;
  virtual HRESULT get_Name(BSTR* name) = 0;
  virtual HRESULT put_Name(TextView name) = 0;
  virtual HRESULT get_IsUpstreamTerminal(VARIANT_BOOL* upstream) = 0;
  virtual HRESULT put_IsUpstreamTerminal(VARIANT_BOOL upstream) = 0;
};
using ITerminalPtr = ComPtr<ITerminal>;

/// A path through a device between two of its terminals, or several such pairs.
struct IValidConfigurationPath : IUnknown {
  // One path can hold several pairs. Adding 1 to 2 and then 1 to 3 makes a single path with two
  // pairs, for which the count is 2.
  static constexpr GUID kId = "{64AAB4D3-24A9-4DF0-8708-FCE2C5564CD6}"_guid;

  virtual HRESULT get_ID(int32_t* id) = 0;
  virtual HRESULT put_ID(int32_t id) = 0;
  virtual HRESULT get_Name(BSTR* name) = 0;
  virtual HRESULT put_Name(TextView name) = 0;
  virtual HRESULT get_Description(BSTR* description) = 0;
  virtual HRESULT put_Description(TextView description) = 0;
  virtual HRESULT get_TerminalPathCount(int32_t* count) = 0;
  /// E_INVALIDARG for a position outside the list.
  virtual HRESULT get_TerminalPath(int32_t index, int32_t* fromTerminalId,
                                   int32_t* toTerminalId) = 0;
  // The order of the two ids matters, as one is the start and the other the end. Pairs can be
  // added but not removed through this interface.
  virtual HRESULT AddTerminalPath(int32_t fromTerminalId, int32_t toTerminalId) = 0;
};
using IValidConfigurationPathPtr = ComPtr<IValidConfigurationPath>;

// Joins the terminals of a device with the paths that are valid between them. Asset types refer to
// it by id, so several types can share one configuration, and a change to it affects them
// together.
struct ITerminalConfiguration : IUnknown {
  static constexpr GUID kId = "{63242772-65B0-46DC-809B-AF3702B9ECAC}"_guid;

  virtual HRESULT get_CreationTime(VARIANT* time) = 0;
  virtual HRESULT put_CreationTime(const VARIANT& time) = 0;
  virtual HRESULT get_ID(int32_t* id) = 0;
  virtual HRESULT put_ID(int32_t id) = 0;
  virtual HRESULT get_Name(BSTR* name) = 0;
  virtual HRESULT put_Name(TextView name) = 0;
  virtual HRESULT get_TraversabilityModel(qeltUtilityNetworkTraversabilityModel* model) = 0;
  virtual HRESULT put_TraversabilityModel(qeltUtilityNetworkTraversabilityModel model) = 0;
  // The count and the indexed getter read the terminals one at a time, while `get_Terminals` gives
  // the same kind of element as an array. Only the array form has a setter.
  virtual HRESULT get_TerminalCount(int32_t* count) = 0;
  /// E_INVALIDARG for a position outside the list.
  virtual HRESULT get_Terminal(int32_t index, ITerminal** terminal) = 0;
  /// Of ITerminal.
  virtual HRESULT get_Terminals(IArray** terminals) = 0;
  virtual HRESULT putref_Terminals(IArray* terminals) = 0;
  /// Of IValidConfigurationPath.
  virtual HRESULT get_ValidConfigurationPaths(IArray** paths) = 0;
  // The paths name terminals by id, so replace them together with the terminals when ids change;
  // otherwise a pair may refer to a terminal that is no longer listed.
  virtual HRESULT putref_ValidConfigurationPaths(IArray* paths) = 0;
};
using ITerminalConfigurationPtr = ComPtr<ITerminalConfiguration>;

/// Where a network attribute takes its value in one source.
struct INetworkFieldEvaluator : IUnknown {
  static constexpr GUID kId = "{A0846F66-26E7-492A-B820-CECB7FF8165B}"_guid;

  virtual HRESULT get_FieldName(BSTR* name) = 0;
  virtual HRESULT put_FieldName(TextView name) = 0;
};
using INetworkFieldEvaluatorPtr = ComPtr<INetworkFieldEvaluator>;

/// A network attribute's assignment to a field of one source.
struct IUtilityNetworkAssignment : IUnknown {
  // Ties three things together: the attribute by id, the source by name, and the field through an
  // evaluator object. An attribute fed by two sources needs two assignments.
  static constexpr GUID kId = "{4F12FDE6-5D61-40E9-9C39-31BD73F8EEBE}"_guid;

  virtual HRESULT get_NetworkAttributeID(int32_t* id) = 0;
  virtual HRESULT put_NetworkAttributeID(int32_t id) = 0;
  /// The source table whose field feeds the attribute.
  virtual HRESULT get_NetworkSourceName(BSTR* name) = 0;
  virtual HRESULT put_NetworkSourceName(TextView name) = 0;
  // The field name lies one step further, in the evaluator. Check the pointer before asking for
  // the name.
  virtual HRESULT get_FieldEvaluator(INetworkFieldEvaluator** evaluator) = 0;
  virtual HRESULT putref_FieldEvaluator(INetworkFieldEvaluator* evaluator) = 0;
};
using IUtilityNetworkAssignmentPtr = ComPtr<IUtilityNetworkAssignment>;

/// A network attribute of a utility or trace network.
struct IUtilityNetworkAttribute : IUnknown {
  static constexpr GUID kId = "{5D5755AA-FC99-46D1-8163-7B5E0867732D}"_guid;

  virtual HRESULT get_CreationTime(VARIANT* time) = 0;
  virtual HRESULT put_CreationTime(const VARIANT& time) = 0;
  virtual HRESULT get_ID(int32_t* id) = 0;
  virtual HRESULT put_ID(int32_t id) = 0;
  virtual HRESULT get_Name(BSTR* name) = 0;
  virtual HRESULT put_Name(TextView name) = 0;
  /// Empty when the attribute substitutes none.
  virtual HRESULT get_NetworkAttributeToSubstitute(BSTR* name) = 0;
  virtual HRESULT put_NetworkAttributeToSubstitute(TextView name) = 0;
  virtual HRESULT get_DataType(qeltNetworkAttributeDataType* type) = 0;
  virtual HRESULT put_DataType(qeltNetworkAttributeDataType type) = 0;
  virtual HRESULT get_UsageType(qeltUtilityNetworkAttributeUsageType* type) = 0;
  virtual HRESULT put_UsageType(qeltUtilityNetworkAttributeUsageType type) = 0;
  virtual HRESULT get_IsEmbedded(VARIANT_BOOL* embedded) = 0;
  virtual HRESULT put_IsEmbedded(VARIANT_BOOL embedded) = 0;
  virtual HRESULT get_IsApportionable(VARIANT_BOOL* apportionable) = 0;
  virtual HRESULT put_IsApportionable(VARIANT_BOOL apportionable) = 0;
  virtual HRESULT get_IsOverridable(VARIANT_BOOL* overridable) = 0;
  virtual HRESULT put_IsOverridable(VARIANT_BOOL overridable) = 0;
  // The domain is given by name only; its values have to be looked up elsewhere by that name.
  virtual HRESULT get_DomainName(BSTR* name) = 0;
  virtual HRESULT put_DomainName(TextView name) = 0;
  virtual HRESULT get_IsSubstitution(VARIANT_BOOL* substitution) = 0;
  virtual HRESULT put_IsSubstitution(VARIANT_BOOL substitution) = 0;
  // Position and size describe the attribute's bits together, so a change to one calls for a look
  // at the other.
  virtual HRESULT get_BitPosition(int32_t* position) = 0;
  virtual HRESULT put_BitPosition(int32_t position) = 0;
  virtual HRESULT get_BitSize(int32_t* size) = 0;
  virtual HRESULT put_BitSize(int32_t size) = 0;
};
using IUtilityNetworkAttributePtr = ComPtr<IUtilityNetworkAttribute>;

/// The weights and assignments of a network attribute.
struct IUtilityNetworkAttributeWeights : IUnknown {
  // Has no id or name of its own. Ask for `IUtilityNetworkAttribute` to learn which attribute the
  // weights belong to.
  static constexpr GUID kId = "{2FDFE248-C022-454C-B39A-2CA67D952C8D}"_guid;

  // Junctions and edges have separate weight ids, so a reader picks the one that matches the kind
  // of element at hand.
  virtual HRESULT get_JunctionWeightID(int32_t* id) = 0;
  virtual HRESULT put_JunctionWeightID(int32_t id) = 0;
  virtual HRESULT get_EdgeWeightID(int32_t* id) = 0;
  virtual HRESULT put_EdgeWeightID(int32_t id) = 0;
  /// Of IUtilityNetworkAssignment.
  virtual HRESULT get_Assignments(IArray** assignments) = 0;
  // The assignments repeat the attribute's id, so when an attribute is renumbered, the id in each
  // of them has to follow.
  virtual HRESULT putref_Assignments(IArray* assignments) = 0;
};
using IUtilityNetworkAttributeWeightsPtr = ComPtr<IUtilityNetworkAttributeWeights>;

}  // namespace morvath
