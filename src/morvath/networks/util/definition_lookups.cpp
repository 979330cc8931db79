/*
 * Finds parts of a network by ID, code, name, usage type or layer, and turns IDs and names into
 * one another. One group of functions walks the lists of a network's data element, mostly through
 * a shared first-match search that takes a predicate and the code to return when nothing fits. The
 * other group takes an open network and asks its in-memory definition, where a missing part comes
 * back as a null object to compare against. Names are compared without regard to case, and source
 * names also without database and owner. The codes for a null argument or a missing part differ
 * between functions, so callers must check the one they use.
 */
#include "morvath/networks/util/definition_lookups.h"
#include "morvath/networks/util/unqualified_name.h"

#include "morvath/core/values/for_each.h"
#include "morvath/core/values/getters.h"
#include "morvath/core/values/lists.h"
#include "morvath/model/class_ids/names.h"
#include "morvath/model/classes/class_internals.h"
#include "morvath/model/classes/feature_class.h"
#include "morvath/model/classes/table.h"
#include "morvath/model/errors/networks.h"
#include "morvath/model/naming/name.h"
#include "morvath/model/networks/network_definition_elements.h"
#include "morvath/model/networks/network_elements.h"
#include "morvath/model/networks/utility_network.h"
#include "morvath/model/workspace/dataset.h"
#include "morvath/model/workspace/sql_syntax.h"
#include "morvath/model/workspace/workspace.h"
#include "morvath/networks/definitions/trace_network_definition.h"
#include "morvath/networks/definitions/utility_network_definition.h"
#include "morvath/networks/util/network_lookups.h"
#include "morvath/networks/util/source_fields.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/platform/framework/text/case_folding.h"

namespace morvath::UtilityNetworkUtil {
namespace {

/// The first element of `list` that offers `Element` and matches, handed out; `absent` when none
/// does.
template <class Element, class Match>
HRESULT FindIn(IArray* list, Match match, Element** out, HRESULT absent) {
  // The match is kept in a smart pointer because the loop's element is only at hand during the
  // visit. With duplicates the first in list order wins, as the loop stops there.
  ComPtr<Element> found;
  RETURN_IF_FAILED(ForEachElement<Element>(list, [&](Element* element) -> HRESULT {
    if (!match(element)) return S_OK;
    found = element;
    return kStopLoop;
  }));
  // Stopping early isn't a failure, so the loop's result alone can't tell a match from a full pass
  // without one; the pointer does.
  if (!found) return absent;
  return found->QueryInterface(Element::kId, reinterpret_cast<void**>(out));
}

// Builds the predicate for FindIn and FindSource. An ID that can't be read counts as -1, so it
// never equals a real ID of 0 or more.
template <class Element>
auto HasID(int32_t id) {
  return [id](Element* element) { return ValueOf(element, &Element::get_ID, -1) == id; };
}

template <class Element>
auto HasName(TextView name) {
  // The predicate keeps a view of the name, not a copy, so it must be used while the caller's text
  // lives. The lookups here use it within the same call.
  return [name](Element* element) { return EqualsNoCase(NameOf(element), name); };
}

/// The name without database and owner; unchanged when the parser can't be had.
bool SameUnqualifiedName(TextView a, TextView b) {
  // Both sides are stripped, so "db.owner.Pipe" matches "pipe" and also "other.Pipe". Where two
  // owners have a table of the same name, the first one listed is found.
  return EqualsNoCase(UnqualifiedName(a), UnqualifiedName(b));
}

/// Visits every source of every domain network, in order, until `visit` answers kStopLoop.
template <class Visit>
HRESULT ForEachSource(IDEUtilityNetwork* network, Visit visit) {
  // The inner loop's result is the outer visitor's answer, so that a stop asked for by the visitor
  // reaches the outer loop too. Only the domain networks' own lists are walked: a source that
  // belongs to no domain network, such as the association source, isn't visited.
  return ForEachElement<IDomainNetwork>(
      ObjectOf(network, &IDEUtilityNetwork::get_DomainNetworks).Get(),
      [&](IDomainNetwork* domainNetwork) {
        return ForEachElement<INetworkSource>(
            ObjectOf(domainNetwork, &IDomainNetwork::get_Sources).Get(), visit);
      });
}

template <class Match>
HRESULT FindSource(IDEUtilityNetwork* network, Match match, INetworkSource** source) {
  // Does for the nested source lists what FindIn does for a single list, with a fixed code for no
  // match.
  INetworkSourcePtr found;
  RETURN_IF_FAILED(ForEachSource(network, [&](INetworkSource* candidate) -> HRESULT {
    if (!match(candidate)) return S_OK;
    found = candidate;
    return kStopLoop;
  }));
  return found ? Answer(source, found.Get()) : kErrorNetworkSourceNotFound;
}

bool HasNoAssetGroups(INetworkSource* source) {
  // A type that can't be read counts as -1 and so passes as a source that may have asset groups.
  const int32_t type = ValueOf(source, &INetworkSource::get_SourceType, -1);
  return type == 1 || type == 7 || type == 8;
}

/// The asset group of the source that matches; its own failure codes as the Part gives them.
template <class Match>
HRESULT FindAssetGroup(IDEUtilityNetwork* network, int32_t sourceId, Match match,
                       IAssetGroupPtr& group) {
  if (!network) return E_POINTER;
  INetworkSourcePtr source;
  // The source is settled first, so callers can tell three cases apart: no such source, a source
  // of a type without asset groups, and a source that has no group that matches.
  RETURN_IF_FAILED(GetNetworkSourceFromID(network, sourceId, &source));
  if (HasNoAssetGroups(source)) return kErrorNoAssetGroups;
  const IArrayPtr groups =
      ObjectOf(IUtilityNetworkSourcePtr(source), &IUtilityNetworkSource::get_AssetGroups);
  return FindIn<IAssetGroup>(groups, match, &group, kErrorAssetGroupNotFound);
}

// Null both when the network doesn't offer the lookup interface and when the call fails. The
// pointer is borrowed: callers read it while they hold the network and don't free it.
const UtilityNetworkDefinition* UtilityDefinitionOf(IUnknown* network) {
  const INetworkTerminalLookupPtr view(network);
  const UtilityNetworkDefinition* definition = nullptr;
  return view && SUCCEEDED(view->get_UtilityNetworkDefinition(&definition)) ? definition : nullptr;
}

// The counterpart for trace networks, with the same rule for null and for ownership.
const TraceNetworkDefinition* TraceDefinitionOf(IUnknown* network) {
  const ITraceNetworkDefinitionViewPtr view(network);
  const TraceNetworkDefinition* definition = nullptr;
  return view && SUCCEEDED(view->get_TraceNetworkDefinition(&definition)) ? definition : nullptr;
}

}  // namespace

HRESULT GetNetworkAttributeFromID(IDEBaseNetwork* network, int32_t id,
                                  IUtilityNetworkAttribute** attribute) {
  if (!network) return E_POINTER;
  const IArrayPtr attributes =
      ObjectOf(IDEBaseNetworkPtr(network), &IDEBaseNetwork::get_NetworkAttributes);
  // An unknown ID is reported as a bad argument; attributes have no not-found code of their own
  // here.
  return FindIn<IUtilityNetworkAttribute>(attributes, HasID<IUtilityNetworkAttribute>(id),
                                          attribute, E_INVALIDARG);
}

HRESULT GetNetworkAttributeFromString(IDEBaseNetwork* network, TextView name,
                                      IUtilityNetworkAttribute** attribute) {
  // A null network is E_INVALIDARG here but E_POINTER in the lookup by ID, so the two can't share
  // one test for it.
  if (name.empty() || !network) return E_INVALIDARG;
  if (!attribute) return E_POINTER;
  const IArrayPtr attributes =
      ObjectOf(IDEBaseNetworkPtr(network), &IDEBaseNetwork::get_NetworkAttributes);
  // A network without an attribute list gets the same answer as an unknown name.
  if (!attributes) return E_INVALIDARG;
  return FindIn<IUtilityNetworkAttribute>(attributes, HasName<IUtilityNetworkAttribute>(name),
                                          attribute, E_INVALIDARG);
}

HRESULT GetNetworkAssignment(IUtilityNetworkAttribute* attribute, TextView sourceName,
                             IUtilityNetworkAssignment** assignment) {
  if (!attribute) return E_POINTER;
  const IArrayPtr assignments = ObjectOf(IUtilityNetworkAttributeWeightsPtr(attribute),
                                         &IUtilityNetworkAttributeWeights::get_Assignments);
  // An attribute can have assignments on several sources; the first whose source name fits is
  // given. The names are compared unqualified, so the caller may pass the source's name with or
  // without its owner.
  return FindIn<IUtilityNetworkAssignment>(
      assignments,
      [&](IUtilityNetworkAssignment* candidate) {
        return SameUnqualifiedName(
            TextOf(candidate, &IUtilityNetworkAssignment::get_NetworkSourceName), sourceName);
      },
      assignment, E_INVALIDARG);
}

HRESULT GetTerminalConfigurationFromID(IDEUtilityNetwork* network, int32_t id,
                                       ITerminalConfiguration** configuration) {
  if (!network) return E_POINTER;
  // As with attributes, an ID that no configuration has gives E_INVALIDARG and not a separate
  // not-found code.
  return FindIn<ITerminalConfiguration>(
      ObjectOf(network, &IDEUtilityNetwork::get_TerminalConfigurations),
      HasID<ITerminalConfiguration>(id), configuration, E_INVALIDARG);
}

HRESULT GetTerminalConfigurationFromString(IDEUtilityNetwork* network, TextView name,
                                           ITerminalConfiguration** configuration) {
  if (!network) return E_POINTER;
  return FindIn<ITerminalConfiguration>(
      ObjectOf(network, &IDEUtilityNetwork::get_TerminalConfigurations),
      HasName<ITerminalConfiguration>(name), configuration, E_INVALIDARG);
}

HRESULT GetDomainNetworkFromID(IDEUtilityNetwork* network, int32_t id,
                               IDomainNetwork** domainNetwork) {
  if (!network) return E_POINTER;
  // Domain networks do have their own not-found code, so an unknown ID can be told from a bad
  // argument.
  return FindIn<IDomainNetwork>(ObjectOf(network, &IDEUtilityNetwork::get_DomainNetworks),
                                HasID<IDomainNetwork>(id), domainNetwork,
                                kErrorDomainNetworkNotFound);
}

HRESULT GetDomainNetworkFromString(IDEUtilityNetwork* network, TextView name,
                                   IDomainNetwork** domainNetwork) {
  if (!network) return E_POINTER;
  // The whole name is compared, with only case ignored; nothing is stripped as it is for sources.
  return FindIn<IDomainNetwork>(ObjectOf(network, &IDEUtilityNetwork::get_DomainNetworks),
                                HasName<IDomainNetwork>(name), domainNetwork,
                                kErrorDomainNetworkNotFound);
}

HRESULT GetTierFromID(IDomainNetwork* domainNetwork, int32_t id, ITier** tier) {
  // Tiers are looked up within one domain network, so that one must be found first. A null one is
  // E_INVALIDARG, while a null out is E_POINTER.
  if (!domainNetwork) return E_INVALIDARG;
  if (!tier) return E_POINTER;
  return FindIn<ITier>(ObjectOf(domainNetwork, &IDomainNetwork::get_Tiers), HasID<ITier>(id), tier,
                       kErrorTierNotFound);
}

HRESULT GetTierFromString(IDomainNetwork* domainNetwork, TextView name, ITier** tier) {
  if (!domainNetwork) return E_INVALIDARG;
  if (!tier) return E_POINTER;
  // Another domain network may have a tier of the same name; it isn't considered here.
  // GetTierIDFromTierName searches them all.
  return FindIn<ITier>(ObjectOf(domainNetwork, &IDomainNetwork::get_Tiers), HasName<ITier>(name),
                       tier, kErrorTierNotFound);
}

HRESULT GetNetworkSourceFromID(IDEUtilityNetwork* network, int32_t id, INetworkSource** source) {
  if (!network) return E_POINTER;
  // Reaches only sources listed under a domain network. For others, such as the association
  // source, the answer is kErrorNetworkSourceNotFound even though the network's own list has them.
  return FindSource(network, HasID<INetworkSource>(id), source);
}

HRESULT GetNetworkSourceFromString(IDEUtilityNetwork* network, TextView name,
                                   INetworkSource** source) {
  if (!network) return E_INVALIDARG;
  if (!source) return E_POINTER;
  // The same reach as the lookup by ID, but the name may come with or without database and owner
  // on either side.
  return FindSource(
      network,
      [&](INetworkSource* candidate) { return SameUnqualifiedName(NameOf(candidate), name); },
      source);
}

HRESULT GetNetworkSourceFromString(IDETraceNetwork* network, TextView name,
                                   INetworkSource** source) {
  if (!network) return E_INVALIDARG;
  if (!source) return E_POINTER;
  // A trace network keeps its sources in one list of its own, with no domain networks between, so
  // the plain list search is enough.
  return FindIn<INetworkSource>(
      ObjectOf(network, &IDETraceNetwork::get_Sources),
      [&](INetworkSource* candidate) { return SameUnqualifiedName(NameOf(candidate), name); },
      source, kErrorNetworkSourceNotFound);
}

HRESULT GetNetworkSourceFromUsageType(IDEUtilityNetwork* network, TextView domainNetworkName,
                                      qeltUtilityNetworkFeatureClassUsageType usageType,
                                      INetworkSource** source) {
  if (!network) return E_POINTER;
  INetworkSourcePtr found;
  RETURN_IF_FAILED(ForEachElement<IDomainNetwork>(
      ObjectOf(network, &IDEUtilityNetwork::get_DomainNetworks).Get(),
      [&](IDomainNetwork* domainNetwork) -> HRESULT {
        // Other domain networks are passed over with S_OK, which keeps the loop going.
        if (!EqualsNoCase(NameOf(domainNetwork), domainNetworkName)) return S_OK;
        const HRESULT result = FindIn<INetworkSource>(
            ObjectOf(domainNetwork, &IDomainNetwork::get_Sources),
            [&](INetworkSource* candidate) {
              // A source that lacks the utility interface, or whose usage type can't be read,
              // counts as qeltUNFCUTUnknown, so a search for that value can give such a source.
              return ValueOf(IUtilityNetworkSourcePtr(candidate),
                             &IUtilityNetworkSource::get_UsageType, qeltUNFCUTUnknown) == usageType;
            },
            &found, kErrorNetworkSourceNotFound);
        // Not found is a failure code and would end the outer loop with it. It is turned into S_OK
        // so the remaining domain networks are still tried; other failures do end the search.
        if (result == kErrorNetworkSourceNotFound) return S_OK;
        RETURN_IF_FAILED(result);
        return kStopLoop;
      }));
  // The caller gets the same code whether the domain network's name is unknown or the domain
  // network has no source of that usage.
  return found ? Answer(source, found.Get()) : kErrorNetworkSourceNotFound;
}

HRESULT GetNetworkSourceFromLayerID(IDEUtilityNetwork* network, int32_t layerId,
                                    INetworkSource** source) {
  if (!network) return E_POINTER;
  // The layer ID is read through the utility view of each source; one without that view counts as
  // -1 and doesn't match a layer of 0 or more.
  return FindSource(
      network,
      [&](INetworkSource* candidate) {
        return ValueOf(IUtilityNetworkSourcePtr(candidate), &IUtilityNetworkSource::get_LayerID,
                       -1) == layerId;
      },
      source);
}

HRESULT GetTierIDFromTierName(IDEUtilityNetwork* network, TextView name, int32_t* id) {
  if (!network || !id) return E_POINTER;
  *id = 0;
  // All domain networks are searched in order and the first tier of that name wins. If the first
  // two both have a tier "Pressure", with IDs 1 and 4, the answer is 1.
  ITierPtr found;
  RETURN_IF_FAILED(ForEachElement<IDomainNetwork>(
      ObjectOf(network, &IDEUtilityNetwork::get_DomainNetworks).Get(),
      [&](IDomainNetwork* domainNetwork) -> HRESULT {
        return ForEachElement<ITier>(ObjectOf(domainNetwork, &IDomainNetwork::get_Tiers).Get(),
                                     [&](ITier* tier) -> HRESULT {
                                       if (!EqualsNoCase(NameOf(tier), name)) return S_OK;
                                       found = tier;
                                       return kStopLoop;
                                     });
      }));
  // No match is S_FALSE with an ID of 0, which passes a test for failure; callers must compare
  // with S_OK before they use the ID.
  return found ? found->get_ID(id) : S_FALSE;
}

HRESULT GetTerminalName(ITerminalConfiguration* configuration, int32_t id, BSTR* name) {
  if (!name) return E_POINTER;
  *name = nullptr;
  if (!configuration) return E_INVALIDARG;
  int32_t count = 0;
  RETURN_IF_FAILED(configuration->get_TerminalCount(&count));
  // The index is a position and not the terminal's ID, hence the walk. With terminals of ID 3 and
  // 7, a search for 7 reads position 0, finds 3, and answers with the name at position 1.
  for (int32_t index = 0; index < count; ++index) {
    ITerminalPtr terminal;
    RETURN_IF_FAILED(configuration->get_Terminal(index, &terminal));
    if (ValueOf(terminal, &ITerminal::get_ID, -1) == id) return terminal->get_Name(name);
  }
  return kErrorTerminalNotFound;
}

HRESULT GetTerminalID(ITerminalConfiguration* configuration, TextView name, int32_t* id) {
  // The out is set to -1 before anything can fail, so an unknown name or a null configuration
  // leaves -1 behind along with the error code.
  if (!id) return E_POINTER;
  *id = -1;
  if (!configuration) return E_INVALIDARG;
  int32_t count = 0;
  RETURN_IF_FAILED(configuration->get_TerminalCount(&count));
  for (int32_t index = 0; index < count; ++index) {
    ITerminalPtr terminal;
    RETURN_IF_FAILED(configuration->get_Terminal(index, &terminal));
    if (EqualsNoCase(NameOf(terminal), name)) return terminal->get_ID(id);
  }
  return kErrorTerminalNotFound;
}

HRESULT GetAssetGroupFromString(IDEUtilityNetwork* network, int32_t sourceId, TextView groupName,
                                int32_t* groupCode, IAssetGroup** group) {
  IAssetGroupPtr found;
  RETURN_IF_FAILED(FindAssetGroup(network, sourceId, HasName<IAssetGroup>(groupName), found));
  // The group object is optional and is handed out only when asked for; the code is required.
  if (group) Answer(group, found.Get());
  return groupCode ? found->get_Code(groupCode) : E_POINTER;
}

HRESULT GetAssetGroupToString(IDEUtilityNetwork* network, int32_t sourceId, int32_t groupCode,
                              BSTR* groupName, IAssetGroup** group) {
  IAssetGroupPtr found;
  RETURN_IF_FAILED(FindAssetGroup(
      network, sourceId,
      [&](IAssetGroup* candidate) {
        // Codes are unique at most within a source's groups, which is why the source ID has to
        // come with the group code.
        return ValueOf(candidate, &IAssetGroup::get_Code, -1) == groupCode;
      },
      found));
  if (group) Answer(group, found.Get());
  return groupName ? found->get_Name(groupName) : E_POINTER;
}

HRESULT GetAssetGroupAndTypeFromString(IDEUtilityNetwork* network, int32_t sourceId,
                                       TextView groupName, TextView typeName, int32_t* groupCode,
                                       int32_t* typeCode, IAssetGroup** group, IAssetType** type) {
  if (!network) return E_POINTER;
  IAssetGroupPtr found;
  // The group is resolved first because the type is searched only among that group's types; the
  // same type name may stand under several groups with different codes.
  RETURN_IF_FAILED(GetAssetGroupFromString(network, sourceId, groupName, groupCode, &found));
  if (group) Answer(group, found.Get());
  IAssetTypePtr assetType;
  // By now the group's code, and the group if asked for, are already written. A caller that gets
  // kErrorAssetTypeNotFound therefore still has a valid group.
  RETURN_IF_FAILED(FindIn<IAssetType>(ObjectOf(found, &IAssetGroup::get_AssetTypes),
                                      HasName<IAssetType>(typeName), &assetType,
                                      kErrorAssetTypeNotFound));
  if (type) Answer(type, assetType.Get());
  return typeCode ? assetType->get_Code(typeCode) : E_POINTER;
}

HRESULT GetAssetGroupAndTypeToString(IDEUtilityNetwork* network, int32_t sourceId,
                                     int32_t groupCode, int32_t typeCode, BSTR* groupName,
                                     BSTR* typeName, IAssetGroup** group, IAssetType** type) {
  if (!network) return E_POINTER;
  IAssetGroupPtr found;
  // The reverse of the lookup by names, in the same order: the code of a type means something only
  // inside its group. The group's name is required, since the inner call refuses a null out.
  RETURN_IF_FAILED(GetAssetGroupToString(network, sourceId, groupCode, groupName, &found));
  if (group) Answer(group, found.Get());
  IAssetTypePtr assetType;
  RETURN_IF_FAILED(FindIn<IAssetType>(
      ObjectOf(found, &IAssetGroup::get_AssetTypes),
      [&](IAssetType* candidate) {
        return ValueOf(candidate, &IAssetType::get_Code, -1) == typeCode;
      },
      &assetType, kErrorAssetTypeNotFound));
  if (type) Answer(type, assetType.Get());
  return typeName ? assetType->get_Name(typeName) : E_POINTER;
}

HRESULT GetTierNameFromTierID(IUtilityNetworkCore* network, int32_t id, BSTR* name) {
  if (!network) return E_INVALIDARG;
  if (!name) return E_POINTER;
  // This and the next functions need an open network and not a data element; one that can't give
  // its definition is E_NOINTERFACE.
  const UtilityNetworkDefinition* definition = UtilityDefinitionOf(network);
  if (!definition) return E_NOINTERFACE;
  for (const auto& domainNetwork : definition->get_DomainNetworks()) {
    for (const auto& tier : domainNetwork.get_Tiers()) {
      // The first tier with the ID in any domain network is taken. Without one the answer is
      // S_FALSE and the name isn't written.
      if (tier.get_ID() == id) return Answer(name, tier.get_Name());
    }
  }
  return S_FALSE;
}

HRESULT GetTerminalNameFromID(IUtilityNetworkCore* network, int32_t id, BSTR* name) {
  if (!network) return E_INVALIDARG;
  if (!name) return E_POINTER;
  const UtilityNetworkDefinition* definition = UtilityDefinitionOf(network);
  if (!definition) return E_NOINTERFACE;
  for (const auto& configuration : definition->get_TerminalConfigurations()) {
    // A configuration that lacks the terminal returns the shared null terminal and not an error,
    // so each one is asked in turn until one gives something else.
    const auto& terminal = configuration.get_Terminal(id);
    if (!(terminal == c_NULL_TERMINAL)) return Answer(name, terminal.get_Name());
  }
  return S_FALSE;
}

HRESULT GetAssetGroupAndTypeNameFromID(IUtilityNetworkCore* network, int32_t sourceId,
                                       int32_t groupCode, int32_t typeCode, BSTR* groupName,
                                       BSTR* typeName) {
  if (!network) return E_INVALIDARG;
  if (!groupName || !typeName) return E_POINTER;
  const UtilityNetworkDefinition* definition = UtilityDefinitionOf(network);
  if (!definition) return E_NOINTERFACE;
  // Each level is asked only after the one above it proved not to be its null object: source, then
  // group, then type. A miss at any level is S_FALSE.
  const auto& source = definition->get_NetworkSource(sourceId);
  if (source == c_NULL_UTILITY_NETWORK_SOURCE) return S_FALSE;
  const auto& group = source.get_AssetGroup(groupCode);
  if (group == c_NULL_ASSET_GROUP) return S_FALSE;
  const auto& type = group.get_AssetType(typeCode);
  if (type == c_NULL_ASSET_TYPE) return S_FALSE;
  // The names are written only once all three levels are found, so S_FALSE leaves both outs as the
  // caller had them.
  RETURN_IF_FAILED(Answer(groupName, group.get_Name()));
  return Answer(typeName, type.get_Name());
}

HRESULT GetNetworkSourceNameFromID(IBaseNetwork* network, int32_t sourceId, bool unqualified,
                                   BSTR* name) {
  if (!name) return E_POINTER;
  if (!network) return E_INVALIDARG;
  String sourceName;
  // The kind of network is told by the interface it offers, and this decides which definition is
  // read. The two definitions have source types and null objects of their own, so the branches
  // can't be merged.
  if (IUtilityNetworkCorePtr(network)) {
    const UtilityNetworkDefinition* definition = UtilityDefinitionOf(network);
    if (!definition) return E_NOINTERFACE;
    const auto& source = definition->get_NetworkSource(sourceId);
    if (source == c_NULL_UTILITY_NETWORK_SOURCE) return kErrorNetworkSourceNotFound;
    sourceName = source.get_Name();
  } else if (ITraceNetworkCorePtr(network)) {
    const TraceNetworkDefinition* definition = TraceDefinitionOf(network);
    if (!definition) return E_NOINTERFACE;
    const auto& source = definition->get_NetworkSource(sourceId);
    if (source == c_NULL_TRACE_NETWORK_SOURCE) return kErrorNetworkSourceNotFound;
    sourceName = source.get_Name();
  } else {
    // A network of neither kind isn't treated as an error, and the name is left unwritten.
    return S_OK;
  }
  // A source that exists but has an empty name is reported like a missing one, so a success from
  // either branch carries a text.
  if (sourceName.empty()) return kErrorNetworkSourceNotFound;
  return Answer(name, unqualified ? UnqualifiedName(sourceName) : sourceName);
}

IStringArrayPtr GetUtilityNetworkSystemFieldNames(IFeatureClass* featureClass) {
  IStringArrayPtr names = MakeStringArray();
  const ITablePtr table(featureClass);
  // The array is handed back empty whenever the class isn't controlled by a utility network or its
  // name can't be parsed. It is null only when the array itself couldn't be made.
  if (!names || ValueOf(ITableImplPtr(featureClass), &ITableImpl::get_ControllerDatasetType,
                        qeltDTAny) != qeltDTUtilityNetwork)
    return names;
  // Being marked as controlled isn't enough; the network itself must also be found for the class.
  if (!GetUtilityNetworkForClass(table)) return names;

  const IDatasetPtr dataset(featureClass);
  const ISQLSyntaxPtr syntax(ObjectOf(dataset, &IDataset::get_Workspace));
  BString database, owner, tableName;
  // The field table is compared with the bare table name, so database and owner have to come off
  // first. A class named "db.owner.Device" is looked up as "Device".
  if (!syntax || FAILED(syntax->ParseTableName(NameOf(dataset), &database, &owner, &tableName)))
    return names;
  for (const UNSourceFieldDef& field : c_UNSourceFields) {
    // Only rows with notSystemMaintained at 0 count, and the names are added in the order of the
    // field table.
    if (field.notSystemMaintained == 0 && EqualsNoCase(field.usageTypeName, tableName))
      names->Add(field.fieldName);
  }
  return names;
}

}  // namespace morvath::UtilityNetworkUtil
