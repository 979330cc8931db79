// The parts of a utility network's data element that describe its domain networks: tier groups,
// categories, tiers with the asset groups that they accept, and the trace configuration of a tier.

#include <array>

#include "morvath/components/data_elements/element_bases.h"
#include "morvath/components/values/accessors.h"
#include "morvath/core/values/property_sets.h"
#include "morvath/model/class_ids/data_elements.h"
#include "morvath/model/networks/network_definition_elements.h"
#include "morvath/model/networks/network_elements.h"
#include "morvath/model/values/value_arrays.h"

namespace morvath {
namespace {

// Provides the elements of a domain network as COM-style value objects, each made of two pieces: a
// state struct that holds the fields with their defaults, and a final class that derives from
// ValueObject and exposes that state through an interface. Members() in each state pairs the
// fields with text names, so the fields can be walked without knowing the type. Getters pass a
// field to Answer and setters pass the new value to Keep, which leaves the accessors little to do
// beyond null checks, index checks and VARIANT_BOOL conversion. A network keeps its groups and
// tiers in arrays, while a tier carries its group's name as text and not as a pointer. The
// constants at the end register the classes.
struct NamedItemState {
  // Set to Null by name and not left to the default constructor, because COM tells a null VARIANT
  // from an empty one and a reader may test for either.
  Variant creationTime = Variant::Null();
  String name;

  // Uses pointers to members, so the list belongs to the type and needs no instance. A field left
  // out of the tuple would still work through its getter and setter, but code that walks the list
  // would not see it; a new field therefore needs an entry here too.
  static constexpr auto Members() {
    using S = NamedItemState;
    return std::tuple{Member{u"CreationTime", &S::creationTime}, Member{u"Name", &S::name}};
  }
};

/// A tier group or a category, told apart by their class ids.
template <const GUID& kClass, const char16_t* kType>
class NamedItemElement final
    : public ValueObject<NamedItemElement<kClass, kType>, NamedItemState, INetworkNamedItem> {
 public:
  // Both constants come from the template arguments, so the two instantiations have the same code
  // but separate identities, and can be registered as separate classes.
  static constexpr GUID kClassId = kClass;
  static constexpr TextView kTypeName = kType;

  HRESULT get_CreationTime(VARIANT* time) override {
    // The `this->` is required. The base class depends on the template parameters, so a bare
    // `state_` would not be looked up there and would fail to compile. The classes below are not
    // templates and use the bare name.
    return Answer(time, this->state_.creationTime);
  }
  HRESULT put_CreationTime(const VARIANT& time) override {
    return Keep(this->state_.creationTime, Variant(time));
  }
  HRESULT get_Name(BSTR* name) override { return Answer(name, this->state_.name); }
  HRESULT put_Name(TextView name) override { return Keep(this->state_.name, name); }
};

// A named array, because a string literal cannot be the argument for a pointer template parameter,
// whereas an object with static storage can.
constexpr char16_t kTierGroupType[] = u"TierGroup";
constexpr char16_t kCategoryType[] = u"NetworkCategory";
using TierGroupElement = NamedItemElement<kTierGroupClass, kTierGroupType>;
using CategoryElement = NamedItemElement<kNetworkCategoryClass, kCategoryType>;

// The defaults describe a network that nobody has filled in yet: id -1, release 0, no tier
// definition. The three arrays are made by the initialisers, so a new element can hand out its
// lists before a setter has run.
struct DomainNetworkState {
  Variant creationTime = Variant::Null();
  int32_t id = -1;
  String name;
  bool isStructureNetwork = false;
  int32_t releaseNumber = 0;
  String aliasName;
  String subnetworkTableName;
  String subnetworkLabelFieldName;
  qeltTierDefinition tierDefinition = qeltTDNone;
  String subnetworkControllerType;
  IArrayPtr tierGroups = MakeArray();
  IArrayPtr tiers = MakeArray();
  IArrayPtr sources = MakeArray();

  // The text names are spelled out apart from the C++ names, as with `ID` and `id`. Renaming a
  // field leaves its text name alone, while editing the string changes what readers of the list
  // see.
  static constexpr auto Members() {
    using S = DomainNetworkState;
    return std::tuple{Member{u"CreationTime", &S::creationTime},
                      Member{u"ID", &S::id},
                      Member{u"Name", &S::name},
                      Member{u"IsStructureNetwork", &S::isStructureNetwork},
                      Member{u"ReleaseNumber", &S::releaseNumber},
                      Member{u"AliasName", &S::aliasName},
                      Member{u"SubnetworkTableName", &S::subnetworkTableName},
                      Member{u"SubnetworkLabelFieldName", &S::subnetworkLabelFieldName},
                      Member{u"TierDefinition", &S::tierDefinition},
                      Member{u"SubnetworkControllerType", &S::subnetworkControllerType},
                      Member{u"TierGroups", &S::tierGroups},
                      Member{u"Tiers", &S::tiers},
                      Member{u"Sources", &S::sources}};
  }
};

// Implements two interfaces over one state. The setter for the sources is grouped under the
// second, apart from its getter, so both interfaces must keep working on the same
// `state_.sources`.
class DomainNetworkElement final : public ValueObject<DomainNetworkElement, DomainNetworkState,
                                                      IDomainNetwork, IDEDomainNetworkEdit> {
 public:
  static constexpr GUID kClassId = kDomainNetworkClass;
  static constexpr TextView kTypeName = u"DomainNetwork";

  HRESULT get_CreationTime(VARIANT* time) override { return Answer(time, state_.creationTime); }
  HRESULT put_CreationTime(const VARIANT& time) override {
    return Keep(state_.creationTime, Variant(time));
  }
  HRESULT get_ID(int32_t* id) override { return Answer(id, state_.id); }
  HRESULT put_ID(int32_t id) override { return Keep(state_.id, id); }
  HRESULT get_Name(BSTR* name) override { return Answer(name, state_.name); }
  HRESULT put_Name(TextView name) override { return Keep(state_.name, name); }
  HRESULT get_IsStructureNetwork(VARIANT_BOOL* isStructure) override {
    return Answer(isStructure, state_.isStructureNetwork);
  }
  HRESULT put_IsStructureNetwork(VARIANT_BOOL isStructure) override {
    // Tests against VARIANT_FALSE and not against VARIANT_TRUE, so any non-zero value counts as
    // true. VARIANT_TRUE is -1; a caller that passes 1 still stores true here, where a comparison
    // with VARIANT_TRUE would store false.
    return Keep(state_.isStructureNetwork, isStructure != VARIANT_FALSE);
  }
  HRESULT get_ReleaseNumber(int32_t* release) override {
    return Answer(release, state_.releaseNumber);
  }
  HRESULT put_ReleaseNumber(int32_t release) override {
    return Keep(state_.releaseNumber, release);
  }
  HRESULT get_AliasName(BSTR* alias) override { return Answer(alias, state_.aliasName); }
  HRESULT put_AliasName(TextView alias) override { return Keep(state_.aliasName, alias); }
  HRESULT get_SubnetworkTableName(BSTR* name) override {
    return Answer(name, state_.subnetworkTableName);
  }
  HRESULT put_SubnetworkTableName(TextView name) override {
    return Keep(state_.subnetworkTableName, name);
  }
  HRESULT get_SubnetworkLabelFieldName(BSTR* name) override {
    return Answer(name, state_.subnetworkLabelFieldName);
  }
  HRESULT put_SubnetworkLabelFieldName(TextView name) override {
    return Keep(state_.subnetworkLabelFieldName, name);
  }
  HRESULT get_TierDefinition(qeltTierDefinition* definition) override {
    return Answer(definition, state_.tierDefinition);
  }
  HRESULT put_TierDefinition(qeltTierDefinition definition) override {
    return Keep(state_.tierDefinition, definition);
  }
  HRESULT get_SubnetworkControllerType(BSTR* type) override {
    return Answer(type, state_.subnetworkControllerType);
  }
  HRESULT put_SubnetworkControllerType(TextView type) override {
    return Keep(state_.subnetworkControllerType, type);
  }
  HRESULT get_TierGroups(IArray** groups) override { return Answer(groups, state_.tierGroups); }
  HRESULT putref_TierGroups(IArray* groups) override {
    // Null is turned down before the state is touched, so after E_POINTER the earlier array is
    // still in place. To empty the list, a caller passes an empty array.
    if (!groups) return E_POINTER;
    return Keep(state_.tierGroups, groups);
  }
  HRESULT get_Tiers(IArray** tiers) override { return Answer(tiers, state_.tiers); }
  // Replaces the list as a whole. The elements are not looked at here, so whoever fills the array
  // is responsible for what it contains.
  HRESULT putref_Tiers(IArray* tiers) override {
    if (!tiers) return E_POINTER;
    return Keep(state_.tiers, tiers);
  }
  HRESULT get_Sources(IArray** sources) override { return Answer(sources, state_.sources); }

  // IDEDomainNetworkEdit
  HRESULT putref_Sources(IArray* sources) override {
    if (!sources) return E_POINTER;
    return Keep(state_.sources, sources);
  }
};

// Ties one asset group code to the asset type codes listed with it. The code starts at -1 and the
// list starts empty.
struct TierAssetGroupState {
  int32_t assetGroupCode = -1;
  std::vector<int32_t> assetTypeCodes;

  static constexpr auto Members() {
    using S = TierAssetGroupState;
    // The vector goes under the singular name `AssetTypeCode`, the same spelling as the indexed
    // getter below. Keep it, although the field holds many codes.
    return std::tuple{Member{u"AssetGroupCode", &S::assetGroupCode},
                      Member{u"AssetTypeCode", &S::assetTypeCodes}};
  }
};

// The codes are plain integers in a vector, not objects in an IArray, so callers reach them by
// count, index and append instead of fetching and replacing a list.
class TierAssetGroupElement final
    : public ValueObject<TierAssetGroupElement, TierAssetGroupState, ITierAssetGroup> {
 public:
  static constexpr GUID kClassId = kTierAssetGroupClass;
  static constexpr TextView kTypeName = u"TierAssetGroup";

  HRESULT get_AssetGroupCode(int32_t* code) override { return Answer(code, state_.assetGroupCode); }
  HRESULT put_AssetGroupCode(int32_t code) override { return Keep(state_.assetGroupCode, code); }
  HRESULT get_AssetTypeCount(int32_t* count) override {
    return AnswerCount(count, state_.assetTypeCodes);
  }
  // The index is a position in the vector, so it follows the order in which the codes were added:
  // after adding 4 and then 2, index 0 is 4.
  HRESULT get_AssetTypeCode(int32_t index, int32_t* code) override {
    return AnswerAt(code, state_.assetTypeCodes, index);
  }
  HRESULT AddAssetTypeCode(int32_t code) override {
    // Appends without sorting or looking for duplicates; adding 5 twice leaves two entries, and
    // both are counted.
    state_.assetTypeCodes.push_back(code);
    return S_OK;
  }
};

// A new tier is radial, has rank 0, and uses the mode without eventing for both kinds of version.
// The property set, the lists and the template names are created with the state; the trace
// configuration is the one pointer left without an initialiser.
struct TierState {
  Variant creationTime = Variant::Null();
  int32_t id = -1;
  String name;
  int32_t rank = 0;
  qeltTierTopologyType topologyType = qeltTTTRadial;
  bool supportDisjointSubnetwork = false;
  String subnetworkFieldName;
  String tierGroupName;
  qeltUpdateSubnetworkEditMode editModeForDefaultVersion = qeltUSEMWithoutEventing;
  qeltUpdateSubnetworkEditMode editModeForNamedVersion = qeltUSEMWithoutEventing;
  // This flag and the next start as true, unlike `supportDisjointSubnetwork`, so a caller that
  // wants no update on structures or containers has to switch them off explicitly.
  bool updateOnStructures = true;
  bool updateOnContainers = true;
  IPropertySetPtr manageSubnetwork = MakePropertySet();
  IArrayPtr validDevices = MakeArray();
  IArrayPtr validSubnetworkControllers = MakeArray();
  IArrayPtr validLines = MakeArray();
  IArrayPtr validJunctions = MakeArray();
  IArrayPtr validJunctionObjects = MakeArray();
  IArrayPtr validJunctionObjectSubnetworkControllers = MakeArray();
  IArrayPtr validEdgeObjects = MakeArray();
  IArrayPtr aggregatedLinesForSubnetLine = MakeArray();
  IStringArrayPtr diagramTemplateNames = MakeStringArray();
  // Starts null, and null stays a legal value: it means that the tier has no trace configuration.
  // Code that reads this field must allow for it.
  ITraceConfigurationPtr traceConfiguration;

  /// In the order of `TierAssetGroupList`.
  static constexpr std::array<IArrayPtr TierState::*, kTierAssetGroupListCount> kLists = {
      &TierState::validDevices,         &TierState::validSubnetworkControllers,
      &TierState::validLines,           &TierState::validJunctions,
      &TierState::validJunctionObjects, &TierState::validJunctionObjectSubnetworkControllers,
      &TierState::validEdgeObjects,     &TierState::aggregatedLinesForSubnetLine};

  // The eight asset group lists appear here under their own names and again in `kLists` by
  // position. The two serve different readers, so a new list needs an entry in both; only the
  // order in `kLists` affects lookup by `TierAssetGroupList`.
  static constexpr auto Members() {
    using S = TierState;
    return std::tuple{
        Member{u"CreationTime", &S::creationTime},
        Member{u"ID", &S::id},
        Member{u"Name", &S::name},
        Member{u"Rank", &S::rank},
        Member{u"TopologyType", &S::topologyType},
        Member{u"SupportDisjointSubnetwork", &S::supportDisjointSubnetwork},
        Member{u"SubnetworkFieldName", &S::subnetworkFieldName},
        Member{u"TierGroupName", &S::tierGroupName},
        Member{u"UpdateSubnetworkEditModeForDefaultVersion", &S::editModeForDefaultVersion},
        Member{u"UpdateSubnetworkEditModeForNamedVersion", &S::editModeForNamedVersion},
        Member{u"UpdateSubnetworkOnStructures", &S::updateOnStructures},
        Member{u"UpdateSubnetworkOnContainers", &S::updateOnContainers},
        Member{u"ManageSubnetwork", &S::manageSubnetwork},
        Member{u"ValidDevices", &S::validDevices},
        Member{u"ValidSubnetworkControllers", &S::validSubnetworkControllers},
        Member{u"ValidLines", &S::validLines},
        Member{u"ValidJunctions", &S::validJunctions},
        Member{u"ValidJunctionObjects", &S::validJunctionObjects},
        Member{u"ValidJunctionObjectSubnetworkControllers",
               &S::validJunctionObjectSubnetworkControllers},
        Member{u"ValidEdgeObjects", &S::validEdgeObjects},
        Member{u"AggregatedLinesForSubnetLine", &S::aggregatedLinesForSubnetLine},
        Member{u"DiagramTemplateNames", &S::diagramTemplateNames},
        Member{u"TraceConfiguration", &S::traceConfiguration}};
  }
};

// One pair of methods, taking a `TierAssetGroupList`, serves the eight asset group lists, where
// the other properties have a getter and setter each.
class TierElement final : public ValueObject<TierElement, TierState, ITier> {
 public:
  static constexpr GUID kClassId = kTierClass;
  static constexpr TextView kTypeName = u"Tier";

  HRESULT get_CreationTime(VARIANT* time) override { return Answer(time, state_.creationTime); }
  HRESULT put_CreationTime(const VARIANT& time) override {
    return Keep(state_.creationTime, Variant(time));
  }
  HRESULT get_ID(int32_t* id) override { return Answer(id, state_.id); }
  HRESULT put_ID(int32_t id) override { return Keep(state_.id, id); }
  HRESULT get_Name(BSTR* name) override { return Answer(name, state_.name); }
  HRESULT put_Name(TextView name) override { return Keep(state_.name, name); }
  HRESULT get_Rank(int32_t* rank) override { return Answer(rank, state_.rank); }
  HRESULT put_Rank(int32_t rank) override { return Keep(state_.rank, rank); }
  HRESULT get_TopologyType(qeltTierTopologyType* type) override {
    return Answer(type, state_.topologyType);
  }
  HRESULT put_TopologyType(qeltTierTopologyType type) override {
    return Keep(state_.topologyType, type);
  }
  HRESULT get_SupportDisjointSubnetwork(VARIANT_BOOL* support) override {
    return Answer(support, state_.supportDisjointSubnetwork);
  }
  HRESULT put_SupportDisjointSubnetwork(VARIANT_BOOL support) override {
    return Keep(state_.supportDisjointSubnetwork, support != VARIANT_FALSE);
  }
  HRESULT get_SubnetworkFieldName(BSTR* name) override {
    return Answer(name, state_.subnetworkFieldName);
  }
  HRESULT put_SubnetworkFieldName(TextView name) override {
    return Keep(state_.subnetworkFieldName, name);
  }
  HRESULT get_TierGroupName(BSTR* name) override { return Answer(name, state_.tierGroupName); }
  HRESULT put_TierGroupName(TextView name) override { return Keep(state_.tierGroupName, name); }
  HRESULT get_UpdateSubnetworkEditModeForDefaultVersion(
      qeltUpdateSubnetworkEditMode* mode) override {
    // The modes for the default version and for named versions are separate fields; setting one
    // does not change the other.
    return Answer(mode, state_.editModeForDefaultVersion);
  }
  HRESULT put_UpdateSubnetworkEditModeForDefaultVersion(
      qeltUpdateSubnetworkEditMode mode) override {
    return Keep(state_.editModeForDefaultVersion, mode);
  }
  HRESULT get_UpdateSubnetworkEditModeForNamedVersion(qeltUpdateSubnetworkEditMode* mode) override {
    return Answer(mode, state_.editModeForNamedVersion);
  }
  HRESULT put_UpdateSubnetworkEditModeForNamedVersion(qeltUpdateSubnetworkEditMode mode) override {
    return Keep(state_.editModeForNamedVersion, mode);
  }
  HRESULT get_UpdateSubnetworkOnStructures(VARIANT_BOOL* update) override {
    return Answer(update, state_.updateOnStructures);
  }
  HRESULT put_UpdateSubnetworkOnStructures(VARIANT_BOOL update) override {
    return Keep(state_.updateOnStructures, update != VARIANT_FALSE);
  }
  HRESULT get_UpdateSubnetworkOnContainers(VARIANT_BOOL* update) override {
    return Answer(update, state_.updateOnContainers);
  }
  HRESULT put_UpdateSubnetworkOnContainers(VARIANT_BOOL update) override {
    return Keep(state_.updateOnContainers, update != VARIANT_FALSE);
  }
  HRESULT get_ManageSubnetwork(IPropertySet** options) override {
    return Answer(options, state_.manageSubnetwork);
  }
  HRESULT putref_ManageSubnetwork(IPropertySet* options) override {
    if (!options) return E_POINTER;
    return Keep(state_.manageSubnetwork, options);
  }
  // Finds the list through `kLists`, whose entries are pointers to members of TierState. With a
  // value of 2 for `list`, the entry is `&TierState::validLines`, so that array is answered. The
  // enum's values must run from 0 in the table's order. An enum that grows needs a new table entry
  // as well: a std::array with too few initialisers fills the rest with null member pointers, and
  // their indexes would still be in range.
  HRESULT get_AssetGroupList(TierAssetGroupList list, IArray** groups) override {
    // Done before the index check, so that a call refused with E_INVALIDARG does not leave the
    // caller's pointer holding an old value.
    RETURN_IF_FAILED(ClearOut(groups));
    const auto index = static_cast<int32_t>(list);
    // An enum parameter can carry a number that matches no enumerator, so the range is checked
    // before the table is read.
    if (!HasIndex(TierState::kLists, index)) return E_INVALIDARG;
    // The subscript binds tighter than `.*`: the table entry is picked first and then applied to
    // this object's state.
    return Answer(groups, state_.*TierState::kLists[index]);
  }
  HRESULT putref_AssetGroupList(TierAssetGroupList list, IArray* groups) override {
    // Null is tested before the index, so a call that is wrong in both ways gets E_POINTER and not
    // E_INVALIDARG.
    if (!groups) return E_POINTER;
    const auto index = static_cast<int32_t>(list);
    if (!HasIndex(TierState::kLists, index)) return E_INVALIDARG;
    return Keep(state_.*TierState::kLists[index], groups);
  }
  HRESULT get_DiagramTemplateNames(IStringArray** names) override {
    return Answer(names, state_.diagramTemplateNames);
  }
  HRESULT putref_DiagramTemplateNames(IStringArray* names) override {
    if (!names) return E_POINTER;
    return Keep(state_.diagramTemplateNames, names);
  }
  HRESULT get_TraceConfiguration(ITraceConfiguration** configuration) override {
    return Answer(configuration, state_.traceConfiguration);
  }
  // Has no null check, unlike the other putref methods of this class, because null is how a caller
  // removes the trace configuration.
  HRESULT putref_TraceConfiguration(ITraceConfiguration* configuration) override {
    return Keep(state_.traceConfiguration, configuration);
  }
};

// The constants are not used by name again; they exist for what their construction does when the
// program's static objects are initialised. Deleting one would still compile, but would drop the
// registration of its class. A new element class needs its own line here.
const ValueClassRegistration<TierGroupElement> kTierGroupRegistered;
const ValueClassRegistration<CategoryElement> kCategoryRegistered;
const ValueClassRegistration<DomainNetworkElement> kDomainNetworkRegistered;
const ValueClassRegistration<TierAssetGroupElement> kTierAssetGroupRegistered;
const ValueClassRegistration<TierElement> kTierRegistered;

}  // namespace
}  // namespace morvath
