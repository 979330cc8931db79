// The data elements of utility and trace networks, with their sources, network attributes, asset
// groups and asset types. Each part keeps its content in a state with a table of members, which
// gives its clone, its equality and its stored forms.

#include "morvath/model/networks/network_elements.h"
#include "morvath/components/data_elements/element_bases.h"
#include "morvath/core/values/for_each.h"
#include "morvath/core/values/getters.h"
#include "morvath/model/class_ids/data_elements.h"
#include "morvath/model/class_ids/datasets.h"
#include "morvath/model/errors/networks.h"
#include "morvath/model/networks/network_definition_elements.h"
#include "morvath/model/values/value_arrays.h"

namespace morvath {
namespace {

struct BaseNetworkState : GeoDatasetState {
  IArrayPtr sources = MakeArray();
  int32_t schemaGeneration = -1;
  Variant creationTime = Variant::Null();
  String zinVersion;
  GUID globalId{};
  String userIdentity;
  double minimalDirtyAreaSize = 0;
  bool createDirtyAreaForAnyAttributeUpdate = false;
  IArrayPtr networkAttributes = MakeArray();

  static constexpr auto Members() {
    using S = BaseNetworkState;
    return std::tuple_cat(
        GeoDatasetState::Members(),
        std::tuple{Member{u"Sources", &S::sources},
                   Member{u"SchemaGeneration", &S::schemaGeneration},
                   Member{u"CreationTime", &S::creationTime}, Member{u"ZinVersion", &S::zinVersion},
                   Member{u"GlobalID", &S::globalId}, Member{u"UserIdentity", &S::userIdentity},
                   Member{u"MinimalDirtyAreaSize", &S::minimalDirtyAreaSize},
                   Member{u"CreateDirtyAreaForAnyAttributeUpdate",
                          &S::createDirtyAreaForAnyAttributeUpdate},
                   Member{u"NetworkAttributes", &S::networkAttributes}});
  }
};

/// What both kinds of network element share. `IDENetworkCoreImpl` reads the same lists.
template <class Class, class State, class... Interfaces>
class BaseNetworkElement
    : public GeoDatasetElement<Class, State, IDEBaseNetwork, IDENetworkCoreImpl, Interfaces...> {
 public:
  HRESULT get_Sources(IArray** sources) override { return Answer(sources, state_.sources); }
  HRESULT putref_Sources(IArray* sources) override {
    if (!sources) return E_POINTER;
    return Keep(state_.sources, sources);
  }
  HRESULT get_SchemaGeneration(int32_t* generation) override {
    return Answer(generation, state_.schemaGeneration);
  }
  HRESULT put_SchemaGeneration(int32_t generation) override {
    return Keep(state_.schemaGeneration, generation);
  }
  HRESULT get_CreationTime(VARIANT* time) override { return Answer(time, state_.creationTime); }
  HRESULT put_CreationTime(const VARIANT& time) override {
    return Keep(state_.creationTime, Variant(time));
  }
  HRESULT get_ZinVersion(BSTR* version) override { return Answer(version, state_.zinVersion); }
  HRESULT put_ZinVersion(TextView version) override { return Keep(state_.zinVersion, version); }
  HRESULT get_GlobalID(GUID* id) override { return Answer(id, state_.globalId); }
  HRESULT put_GlobalID(const GUID& id) override { return Keep(state_.globalId, id); }
  HRESULT get_UserIdentity(BSTR* identity) override {
    return Answer(identity, state_.userIdentity);
  }
  HRESULT put_UserIdentity(TextView identity) override {
    return Keep(state_.userIdentity, identity);
  }
  HRESULT get_MinimalDirtyAreaSize(double* size) override {
    return Answer(size, state_.minimalDirtyAreaSize);
  }
  HRESULT put_MinimalDirtyAreaSize(double size) override {
    return Keep(state_.minimalDirtyAreaSize, size);
  }
  HRESULT get_CreateDirtyAreaForAnyAttributeUpdate(VARIANT_BOOL* create) override {
    return Answer(create, state_.createDirtyAreaForAnyAttributeUpdate);
  }
  HRESULT put_CreateDirtyAreaForAnyAttributeUpdate(VARIANT_BOOL create) override {
    return Keep(state_.createDirtyAreaForAnyAttributeUpdate, create != VARIANT_FALSE);
  }
  HRESULT get_NetworkAttributes(IArray** attributes) override {
    return Answer(attributes, state_.networkAttributes);
  }
  HRESULT putref_NetworkAttributes(IArray* attributes) override {
    if (!attributes) return E_POINTER;
    return Keep(state_.networkAttributes, attributes);
  }

  // IDENetworkCoreImpl
  HRESULT get_Attributes(IArray** attributes) override { return get_NetworkAttributes(attributes); }

 protected:
  using BaseNetworkElement::GeoElement::state_;
};

struct UtilityNetworkState : BaseNetworkState {
  IArrayPtr terminalConfigurations = MakeArray();
  IArrayPtr domainNetworks = MakeArray();
  IArrayPtr categories = MakeArray();
  String serviceTerritoryFeatureClassName;
  int32_t serviceTerritoryFeatureLayerId = -1;

  static constexpr auto Members() {
    using S = UtilityNetworkState;
    return std::tuple_cat(
        BaseNetworkState::Members(),
        std::tuple{
            Member{u"TerminalConfigurations", &S::terminalConfigurations},
            Member{u"DomainNetworks", &S::domainNetworks}, Member{u"Categories", &S::categories},
            Member{u"ServiceTerritoryFeatureClassName", &S::serviceTerritoryFeatureClassName},
            Member{u"ServiceTerritoryFeatureLayerID", &S::serviceTerritoryFeatureLayerId}});
  }
};

class DEUtilityNetwork final : public BaseNetworkElement<DEUtilityNetwork, UtilityNetworkState,
                                                         IDEUtilityNetwork, IDEServiceTerritory> {
 public:
  static constexpr GUID kClassId = kDEUtilityNetworkClass;
  static constexpr TextView kTypeName = u"DEUtilityNetwork";
  static constexpr TextView kKind = u"Utility Network";
  static constexpr qeltDatasetType kDatasetType = qeltDTUtilityNetwork;

  // IDEUtilityNetwork
  HRESULT get_TerminalConfigurations(IArray** configurations) override {
    return Answer(configurations, state_.terminalConfigurations);
  }
  HRESULT putref_TerminalConfigurations(IArray* configurations) override {
    if (!configurations) return E_POINTER;
    return Keep(state_.terminalConfigurations, configurations);
  }
  HRESULT get_DomainNetworks(IArray** domainNetworks) override {
    return Answer(domainNetworks, state_.domainNetworks);
  }
  HRESULT putref_DomainNetworks(IArray* domainNetworks) override {
    if (!domainNetworks) return E_POINTER;
    return Keep(state_.domainNetworks, domainNetworks);
  }
  HRESULT get_Categories(IArray** categories) override {
    return Answer(categories, state_.categories);
  }
  HRESULT putref_Categories(IArray* categories) override {
    if (!categories) return E_POINTER;
    return Keep(state_.categories, categories);
  }

  // IDEServiceTerritory
  HRESULT get_ServiceTerritoryFeatureClassName(BSTR* name) override {
    return Answer(name, state_.serviceTerritoryFeatureClassName);
  }
  HRESULT put_ServiceTerritoryFeatureClassName(TextView name) override {
    return Keep(state_.serviceTerritoryFeatureClassName, name);
  }
  HRESULT get_ServiceTerritoryFeatureLayerID(int32_t* id) override {
    return Answer(id, state_.serviceTerritoryFeatureLayerId);
  }
  HRESULT put_ServiceTerritoryFeatureLayerID(int32_t id) override {
    return Keep(state_.serviceTerritoryFeatureLayerId, id);
  }
};

/// A trace network's sources are those of its base network.
class DETraceNetwork final
    : public BaseNetworkElement<DETraceNetwork, BaseNetworkState, IDETraceNetwork> {
 public:
  static constexpr GUID kClassId = kDETraceNetworkClass;
  static constexpr TextView kTypeName = u"DETraceNetwork";
  static constexpr TextView kKind = u"Trace Network";
  static constexpr qeltDatasetType kDatasetType = qeltDTTraceNetwork;
};

struct NetworkSourceState {
  int32_t id = -1;
  String name;
  int32_t objectClassId = -1;
  int32_t sourceType = 0;
  int32_t geometryType = 0;
  qeltUtilityNetworkFeatureClassUsageType usageType = qeltUNFCUTUnknown;
  int32_t layerId = -1;
  IArrayPtr assetGroups = MakeArray();
  String assetTypeFieldName;
  int32_t supportedProperties = 0;
  qeltNetworkEdgeConnectivityPolicy connectivityPolicy = qeltNECPEndVertex;

  static constexpr auto Members() {
    using S = NetworkSourceState;
    return std::tuple{Member{u"ID", &S::id},
                      Member{u"Name", &S::name},
                      Member{u"ObjectClassID", &S::objectClassId},
                      Member{u"SourceType", &S::sourceType},
                      Member{u"GeometryType", &S::geometryType},
                      Member{u"UsageType", &S::usageType},
                      Member{u"LayerID", &S::layerId},
                      Member{u"AssetGroups", &S::assetGroups},
                      Member{u"AssetTypeFieldName", &S::assetTypeFieldName},
                      Member{u"SupportedProperties", &S::supportedProperties},
                      Member{u"ConnectivityPolicy", &S::connectivityPolicy}};
  }
};

/// A source of either kind of network; the views that its kind does not read keep their defaults.
class NetworkSourceElement final
    : public ValueObject<NetworkSourceElement, NetworkSourceState, INetworkSource,
                         INetworkSourceDefinition, IUtilityNetworkSource, ITraceNetworkEdgeSource,
                         ISourceTerminalConfigurations> {
 public:
  static constexpr GUID kClassId = kNetworkSourceElementClass;
  static constexpr TextView kTypeName = u"NetworkSource";

  // INetworkSource and INetworkSourceDefinition
  HRESULT get_ID(int32_t* id) override { return Answer(id, state_.id); }
  HRESULT put_ID(int32_t id) override { return Keep(state_.id, id); }
  HRESULT get_Name(BSTR* name) override { return Answer(name, state_.name); }
  HRESULT put_Name(TextView name) override { return Keep(state_.name, name); }
  HRESULT get_ObjectClassID(int32_t* id) override { return Answer(id, state_.objectClassId); }
  HRESULT put_ObjectClassID(int32_t id) override { return Keep(state_.objectClassId, id); }
  HRESULT get_SourceType(int32_t* type) override { return Answer(type, state_.sourceType); }
  HRESULT put_SourceType(int32_t type) override { return Keep(state_.sourceType, type); }
  HRESULT get_GeometryType(int32_t* type) override { return Answer(type, state_.geometryType); }
  HRESULT put_GeometryType(int32_t type) override { return Keep(state_.geometryType, type); }

  // IUtilityNetworkSource
  HRESULT get_UsageType(qeltUtilityNetworkFeatureClassUsageType* type) override {
    return Answer(type, state_.usageType);
  }
  HRESULT put_UsageType(qeltUtilityNetworkFeatureClassUsageType type) override {
    return Keep(state_.usageType, type);
  }
  HRESULT get_LayerID(int32_t* id) override { return Answer(id, state_.layerId); }
  HRESULT put_LayerID(int32_t id) override { return Keep(state_.layerId, id); }
  HRESULT get_AssetGroups(IArray** groups) override { return Answer(groups, state_.assetGroups); }
  HRESULT putref_AssetGroups(IArray* groups) override {
    if (!groups) return E_POINTER;
    return Keep(state_.assetGroups, groups);
  }
  HRESULT get_AssetTypeFieldName(BSTR* name) override {
    return Answer(name, state_.assetTypeFieldName);
  }
  HRESULT put_AssetTypeFieldName(TextView name) override {
    return Keep(state_.assetTypeFieldName, name);
  }
  HRESULT get_SupportedProperties(int32_t* properties) override {
    return Answer(properties, state_.supportedProperties);
  }
  HRESULT put_SupportedProperties(int32_t properties) override {
    return Keep(state_.supportedProperties, properties);
  }

  // ISourceTerminalConfigurations
  /// That of the first asset type of that code in the first asset group of that code;
  /// kErrorAssetGroupNotFound or kErrorAssetTypeNotFound when there is none.
  HRESULT GetTerminalConfigurationID(int32_t assetGroup, int32_t assetType, int32_t* id) override {
    if (!id) return E_POINTER;
    HRESULT found = kErrorAssetGroupNotFound;
    RETURN_IF_FAILED(ForEachElement<IAssetGroup>(state_.assetGroups, [&](IAssetGroup* group) {
      if (ValueOf(group, &IAssetGroup::get_Code, -1) != assetGroup) return S_OK;
      found = kErrorAssetTypeNotFound;
      RETURN_IF_FAILED(ForEachElement<IAssetType>(
          ObjectOf(group, &IAssetGroup::get_AssetTypes), [&](IAssetType* type) -> HRESULT {
            if (ValueOf(type, &IAssetType::get_Code, -1) != assetType) return S_OK;
            found = type->get_TerminalConfigurationID(id);
            return kStopLoop;
          }));
      return found == kErrorAssetTypeNotFound ? S_OK : kStopLoop;
    }));
    return found;
  }

  // ITraceNetworkEdgeSource
  HRESULT get_ConnectivityPolicy(qeltNetworkEdgeConnectivityPolicy* policy) override {
    return Answer(policy, state_.connectivityPolicy);
  }
  HRESULT put_ConnectivityPolicy(qeltNetworkEdgeConnectivityPolicy policy) override {
    return Keep(state_.connectivityPolicy, policy);
  }
};

struct AssetGroupState {
  Variant creationTime = Variant::Null();
  int32_t code = -1;
  String name;
  IArrayPtr assetTypes = MakeArray();

  static constexpr auto Members() {
    using S = AssetGroupState;
    return std::tuple{Member{u"CreationTime", &S::creationTime}, Member{u"Code", &S::code},
                      Member{u"Name", &S::name}, Member{u"AssetTypes", &S::assetTypes}};
  }
};

class AssetGroupElement final
    : public ValueObject<AssetGroupElement, AssetGroupState, IAssetGroup> {
 public:
  static constexpr GUID kClassId = kAssetGroupClass;
  static constexpr TextView kTypeName = u"AssetGroup";

  HRESULT get_CreationTime(VARIANT* time) override { return Answer(time, state_.creationTime); }
  HRESULT put_CreationTime(const VARIANT& time) override {
    return Keep(state_.creationTime, Variant(time));
  }
  HRESULT get_Code(int32_t* code) override { return Answer(code, state_.code); }
  HRESULT put_Code(int32_t code) override { return Keep(state_.code, code); }
  HRESULT get_Name(BSTR* name) override { return Answer(name, state_.name); }
  HRESULT put_Name(TextView name) override { return Keep(state_.name, name); }
  HRESULT get_AssetTypes(IArray** types) override { return Answer(types, state_.assetTypes); }
  HRESULT putref_AssetTypes(IArray* types) override {
    if (!types) return E_POINTER;
    return Keep(state_.assetTypes, types);
  }
};

struct AssetTypeState {
  Variant creationTime = Variant::Null();
  int32_t code = -1;
  String name;
  double containerViewScale = 0;
  qeltAssociationDeleteType associationDeleteType = qeltADTRestricted;
  qeltAssociationRoleType associationRoleType = qeltARTNone;
  bool isTerminalConfigurationSupported = false;
  int32_t terminalConfigurationId = 0;
  bool isLinearConnectivityPolicySupported = false;
  qeltNetworkEdgeConnectivityPolicy connectivityPolicy = qeltNECPEndVertex;
  IStringArrayPtr categoryNames = MakeStringArray();
  bool splitContent = false;

  static constexpr auto Members() {
    using S = AssetTypeState;
    return std::tuple{
        Member{u"CreationTime", &S::creationTime},
        Member{u"Code", &S::code},
        Member{u"Name", &S::name},
        Member{u"ContainerViewScale", &S::containerViewScale},
        Member{u"AssociationDeleteType", &S::associationDeleteType},
        Member{u"AssociationRoleType", &S::associationRoleType},
        Member{u"IsTerminalConfigurationSupported", &S::isTerminalConfigurationSupported},
        Member{u"TerminalConfigurationID", &S::terminalConfigurationId},
        Member{u"IsLinearConnectivityPolicySupported", &S::isLinearConnectivityPolicySupported},
        Member{u"ConnectivityPolicy", &S::connectivityPolicy},
        Member{u"CategoryNames", &S::categoryNames},
        Member{u"SplitContent", &S::splitContent}};
  }
};

class AssetTypeElement final : public ValueObject<AssetTypeElement, AssetTypeState, IAssetType> {
 public:
  static constexpr GUID kClassId = kAssetTypeClass;
  static constexpr TextView kTypeName = u"AssetType";

  HRESULT get_CreationTime(VARIANT* time) override { return Answer(time, state_.creationTime); }
  HRESULT put_CreationTime(const VARIANT& time) override {
    return Keep(state_.creationTime, Variant(time));
  }
  HRESULT get_Code(int32_t* code) override { return Answer(code, state_.code); }
  HRESULT put_Code(int32_t code) override { return Keep(state_.code, code); }
  HRESULT get_Name(BSTR* name) override { return Answer(name, state_.name); }
  HRESULT put_Name(TextView name) override { return Keep(state_.name, name); }
  HRESULT get_ContainerViewScale(double* scale) override {
    return Answer(scale, state_.containerViewScale);
  }
  HRESULT put_ContainerViewScale(double scale) override {
    return Keep(state_.containerViewScale, scale);
  }
  HRESULT get_AssociationDeleteType(qeltAssociationDeleteType* type) override {
    return Answer(type, state_.associationDeleteType);
  }
  HRESULT put_AssociationDeleteType(qeltAssociationDeleteType type) override {
    return Keep(state_.associationDeleteType, type);
  }
  HRESULT get_AssociationRoleType(qeltAssociationRoleType* type) override {
    return Answer(type, state_.associationRoleType);
  }
  HRESULT put_AssociationRoleType(qeltAssociationRoleType type) override {
    return Keep(state_.associationRoleType, type);
  }
  HRESULT get_IsTerminalConfigurationSupported(VARIANT_BOOL* supported) override {
    return Answer(supported, state_.isTerminalConfigurationSupported);
  }
  HRESULT put_IsTerminalConfigurationSupported(VARIANT_BOOL supported) override {
    return Keep(state_.isTerminalConfigurationSupported, supported != VARIANT_FALSE);
  }
  HRESULT get_TerminalConfigurationID(int32_t* id) override {
    return Answer(id, state_.terminalConfigurationId);
  }
  HRESULT put_TerminalConfigurationID(int32_t id) override {
    return Keep(state_.terminalConfigurationId, id);
  }
  HRESULT get_IsLinearConnectivityPolicySupported(VARIANT_BOOL* supported) override {
    return Answer(supported, state_.isLinearConnectivityPolicySupported);
  }
  HRESULT put_IsLinearConnectivityPolicySupported(VARIANT_BOOL supported) override {
    return Keep(state_.isLinearConnectivityPolicySupported, supported != VARIANT_FALSE);
  }
  HRESULT get_ConnectivityPolicy(qeltNetworkEdgeConnectivityPolicy* policy) override {
    return Answer(policy, state_.connectivityPolicy);
  }
  HRESULT put_ConnectivityPolicy(qeltNetworkEdgeConnectivityPolicy policy) override {
    return Keep(state_.connectivityPolicy, policy);
  }
  HRESULT get_CategoryNames(IStringArray** names) override {
    return Answer(names, state_.categoryNames);
  }
  HRESULT putref_CategoryNames(IStringArray* names) override {
    if (!names) return E_POINTER;
    return Keep(state_.categoryNames, names);
  }
  HRESULT get_SplitContent(VARIANT_BOOL* split) override {
    return Answer(split, state_.splitContent);
  }
  HRESULT put_SplitContent(VARIANT_BOOL split) override {
    return Keep(state_.splitContent, split != VARIANT_FALSE);
  }
};

struct NetworkFieldEvaluatorState {
  String fieldName;

  static constexpr auto Members() {
    return std::tuple{Member{u"FieldName", &NetworkFieldEvaluatorState::fieldName}};
  }
};

class NetworkFieldEvaluatorElement final
    : public ValueObject<NetworkFieldEvaluatorElement, NetworkFieldEvaluatorState,
                         INetworkFieldEvaluator> {
 public:
  static constexpr GUID kClassId = kNetworkFieldEvaluatorClass;
  static constexpr TextView kTypeName = u"NetworkFieldEvaluator";

  HRESULT get_FieldName(BSTR* name) override { return Answer(name, state_.fieldName); }
  HRESULT put_FieldName(TextView name) override { return Keep(state_.fieldName, name); }
};

struct AssignmentState {
  int32_t networkAttributeId = -1;
  String networkSourceName;
  INetworkFieldEvaluatorPtr fieldEvaluator;

  static constexpr auto Members() {
    using S = AssignmentState;
    return std::tuple{Member{u"NetworkAttributeID", &S::networkAttributeId},
                      Member{u"NetworkSourceName", &S::networkSourceName},
                      Member{u"FieldEvaluator", &S::fieldEvaluator}};
  }
};

class AssignmentElement final
    : public ValueObject<AssignmentElement, AssignmentState, IUtilityNetworkAssignment> {
 public:
  static constexpr GUID kClassId = kUtilityNetworkAssignmentClass;
  static constexpr TextView kTypeName = u"UtilityNetworkAssignment";

  HRESULT get_NetworkAttributeID(int32_t* id) override {
    return Answer(id, state_.networkAttributeId);
  }
  HRESULT put_NetworkAttributeID(int32_t id) override {
    return Keep(state_.networkAttributeId, id);
  }
  HRESULT get_NetworkSourceName(BSTR* name) override {
    return Answer(name, state_.networkSourceName);
  }
  HRESULT put_NetworkSourceName(TextView name) override {
    return Keep(state_.networkSourceName, name);
  }
  HRESULT get_FieldEvaluator(INetworkFieldEvaluator** evaluator) override {
    return Answer(evaluator, state_.fieldEvaluator);
  }
  HRESULT putref_FieldEvaluator(INetworkFieldEvaluator* evaluator) override {
    return Keep(state_.fieldEvaluator, evaluator);
  }
};

struct NetworkAttributeState {
  Variant creationTime = Variant::Null();
  int32_t id = -1;
  String name;
  String networkAttributeToSubstitute;
  qeltNetworkAttributeDataType dataType = qeltNADTInteger;
  qeltUtilityNetworkAttributeUsageType usageType = qeltUNAUTUnknown;
  bool isEmbedded = false;
  bool isApportionable = false;
  bool isOverridable = false;
  String domainName;
  bool isSubstitution = false;
  int32_t bitPosition = 0;
  int32_t bitSize = 0;
  int32_t junctionWeightId = -1;
  int32_t edgeWeightId = -1;
  IArrayPtr assignments = MakeArray();

  static constexpr auto Members() {
    using S = NetworkAttributeState;
    return std::tuple{Member{u"CreationTime", &S::creationTime},
                      Member{u"ID", &S::id},
                      Member{u"Name", &S::name},
                      Member{u"NetworkAttributeToSubstitute", &S::networkAttributeToSubstitute},
                      Member{u"DataType", &S::dataType},
                      Member{u"UsageType", &S::usageType},
                      Member{u"IsEmbedded", &S::isEmbedded},
                      Member{u"IsApportionable", &S::isApportionable},
                      Member{u"IsOverridable", &S::isOverridable},
                      Member{u"DomainName", &S::domainName},
                      Member{u"IsSubstitution", &S::isSubstitution},
                      Member{u"BitPosition", &S::bitPosition},
                      Member{u"BitSize", &S::bitSize},
                      Member{u"JunctionWeightID", &S::junctionWeightId},
                      Member{u"EdgeWeightID", &S::edgeWeightId},
                      Member{u"Assignments", &S::assignments}};
  }
};

class NetworkAttributeElement final
    : public ValueObject<NetworkAttributeElement, NetworkAttributeState, IUtilityNetworkAttribute,
                         IUtilityNetworkAttributeWeights> {
 public:
  static constexpr GUID kClassId = kUtilityNetworkAttributeClass;
  static constexpr TextView kTypeName = u"UtilityNetworkAttribute";

  HRESULT get_CreationTime(VARIANT* time) override { return Answer(time, state_.creationTime); }
  HRESULT put_CreationTime(const VARIANT& time) override {
    return Keep(state_.creationTime, Variant(time));
  }
  HRESULT get_ID(int32_t* id) override { return Answer(id, state_.id); }
  HRESULT put_ID(int32_t id) override { return Keep(state_.id, id); }
  HRESULT get_Name(BSTR* name) override { return Answer(name, state_.name); }
  HRESULT put_Name(TextView name) override { return Keep(state_.name, name); }
  HRESULT get_NetworkAttributeToSubstitute(BSTR* name) override {
    return Answer(name, state_.networkAttributeToSubstitute);
  }
  HRESULT put_NetworkAttributeToSubstitute(TextView name) override {
    return Keep(state_.networkAttributeToSubstitute, name);
  }
  HRESULT get_DataType(qeltNetworkAttributeDataType* type) override {
    return Answer(type, state_.dataType);
  }
  HRESULT put_DataType(qeltNetworkAttributeDataType type) override {
    return Keep(state_.dataType, type);
  }
  HRESULT get_UsageType(qeltUtilityNetworkAttributeUsageType* type) override {
    return Answer(type, state_.usageType);
  }
  HRESULT put_UsageType(qeltUtilityNetworkAttributeUsageType type) override {
    return Keep(state_.usageType, type);
  }
  HRESULT get_IsEmbedded(VARIANT_BOOL* embedded) override {
    return Answer(embedded, state_.isEmbedded);
  }
  HRESULT put_IsEmbedded(VARIANT_BOOL embedded) override {
    return Keep(state_.isEmbedded, embedded != VARIANT_FALSE);
  }
  HRESULT get_IsApportionable(VARIANT_BOOL* apportionable) override {
    return Answer(apportionable, state_.isApportionable);
  }
  HRESULT put_IsApportionable(VARIANT_BOOL apportionable) override {
    return Keep(state_.isApportionable, apportionable != VARIANT_FALSE);
  }
  HRESULT get_IsOverridable(VARIANT_BOOL* overridable) override {
    return Answer(overridable, state_.isOverridable);
  }
  HRESULT put_IsOverridable(VARIANT_BOOL overridable) override {
    return Keep(state_.isOverridable, overridable != VARIANT_FALSE);
  }
  HRESULT get_DomainName(BSTR* name) override { return Answer(name, state_.domainName); }
  HRESULT put_DomainName(TextView name) override { return Keep(state_.domainName, name); }
  HRESULT get_IsSubstitution(VARIANT_BOOL* substitution) override {
    return Answer(substitution, state_.isSubstitution);
  }
  HRESULT put_IsSubstitution(VARIANT_BOOL substitution) override {
    return Keep(state_.isSubstitution, substitution != VARIANT_FALSE);
  }
  HRESULT get_BitPosition(int32_t* position) override {
    return Answer(position, state_.bitPosition);
  }
  HRESULT put_BitPosition(int32_t position) override { return Keep(state_.bitPosition, position); }
  HRESULT get_BitSize(int32_t* size) override { return Answer(size, state_.bitSize); }
  HRESULT put_BitSize(int32_t size) override { return Keep(state_.bitSize, size); }

  // IUtilityNetworkAttributeWeights
  HRESULT get_JunctionWeightID(int32_t* id) override { return Answer(id, state_.junctionWeightId); }
  HRESULT put_JunctionWeightID(int32_t id) override { return Keep(state_.junctionWeightId, id); }
  HRESULT get_EdgeWeightID(int32_t* id) override { return Answer(id, state_.edgeWeightId); }
  HRESULT put_EdgeWeightID(int32_t id) override { return Keep(state_.edgeWeightId, id); }
  HRESULT get_Assignments(IArray** assignments) override {
    return Answer(assignments, state_.assignments);
  }
  HRESULT putref_Assignments(IArray* assignments) override {
    if (!assignments) return E_POINTER;
    return Keep(state_.assignments, assignments);
  }
};

const ValueClassRegistration<DEUtilityNetwork> kUtilityNetworkRegistered;
const ValueClassRegistration<DETraceNetwork> kTraceNetworkRegistered;
const ValueClassRegistration<NetworkSourceElement> kNetworkSourceRegistered;
const ValueClassRegistration<AssetGroupElement> kAssetGroupRegistered;
const ValueClassRegistration<AssetTypeElement> kAssetTypeRegistered;
const ValueClassRegistration<NetworkFieldEvaluatorElement> kFieldEvaluatorRegistered;
const ValueClassRegistration<AssignmentElement> kAssignmentRegistered;
const ValueClassRegistration<NetworkAttributeElement> kNetworkAttributeRegistered;

}  // namespace
}  // namespace morvath
