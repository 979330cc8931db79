/*
 * Answers questions about subnetworks from two places: the network's data element, which describes
 * domain networks and tiers, and the Subnetworks table, which holds the rows. GetSubnetworkNames
 * and GetSubnetworkStatus first check the domain network and tier with FindTier, then query the
 * table with a condition built from the same names. The field-name and controller functions need
 * the data element alone. IsSubnetworkStateManagementEnabled combines the tier's options with the
 * dataset's properties and answers true unless one of them clearly says otherwise.
 */
#include "morvath/networks/util/subnetworks.h"

#include <algorithm>

#include "morvath/core/cursors/for_each_row.h"
#include "morvath/core/queries/filter_makers.h"
#include "morvath/core/queries/sql_literals.h"
#include "morvath/core/values/for_each.h"
#include "morvath/core/values/getters.h"
#include "morvath/core/values/variant_text.h"
#include "morvath/core/workspaces/schema_predicates.h"
#include "morvath/model/classes/table.h"
#include "morvath/model/data_elements/data_element.h"
#include "morvath/model/errors/fields.h"
#include "morvath/model/errors/networks.h"
#include "morvath/model/networks/network_definition_elements.h"
#include "morvath/model/networks/network_elements.h"
#include "morvath/model/networks/utility_network.h"
#include "morvath/model/queries/query_filter.h"
#include "morvath/model/values/collections.h"
#include "morvath/model/values/property_set.h"
#include "morvath/model/versions/version.h"
#include "morvath/model/workspace/dataset.h"
#include "morvath/model/workspace/workspace.h"
#include "morvath/networks/util/definition_lookups.h"
#include "morvath/platform/com/out_params.h"
#include "morvath/platform/com/variant.h"
#include "morvath/platform/framework/text/case_folding.h"
#include "morvath/platform/framework/text/format.h"
#include "morvath/platform/services/event_log_timer.h"

namespace morvath::UtilityNetworkUtil {
namespace {

constexpr TextView kDomainNetworkName = u"DOMAINNETWORKNAME";
constexpr TextView kTierName = u"TIERNAME";
constexpr TextView kSubnetworkName = u"SUBNETWORKNAME";
constexpr TextView kIsDirty = u"ISDIRTY";
constexpr TextView kIsDeleted = u"ISDELETED";

constexpr TextView kTimerCategory = u"Vornast.UtilityNetwork.SubnetworkManagement";
constexpr int32_t kTimerEventId = 102003;

// Both queries log under the same category and event ID; the labels tell them apart.
EventLogTimer::Step TimedStep(TextView beginLabel, TextView endLabel) {
  return {.type = EventLog::kDebug,
          .id = kTimerEventId,
          .category = kTimerCategory,
          .beginLabel = beginLabel,
          .label = endLabel};
}

/// A network element named so, compared without regard to case.
template <class Element>
ComPtr<Element> FindNamed(IArray* elements, TextView name) {
  ComPtr<Element> found;
  ForEachElement<Element>(elements, [&](Element* element) -> HRESULT {
    if (!EqualsNoCase(NameOf(element), name)) return S_OK;
    // The smart pointer takes a reference, so the element outlives the walk. With several matches
    // the first one wins.
    found = element;
    return kStopLoop;
  });
  return found;
}

/// The data element of an open network.
IDataElementPtr DataElementOf(IUnknown* network) {
  return ObjectOf(IDatasetImplPtr(network), &IDatasetImpl::get_CatalogDefinition);
}

HRESULT FindTier(IUnknown* network, TextView domainNetworkName, TextView tierName, ITierPtr& tier) {
  const IDEUtilityNetworkPtr element(DataElementOf(network));
  if (!element) return E_INVALIDARG;
  IDomainNetworkPtr domainNetwork;
  RETURN_IF_FAILED(GetDomainNetworkFromString(element, domainNetworkName, &domainNetwork));
  // The lookup can succeed without giving a domain network, so the pointer is checked as well as
  // the result. A missing domain network gives E_INVALIDARG, a missing tier its own error.
  if (!domainNetwork) return E_INVALIDARG;
  tier = FindNamed<ITier>(ObjectOf(domainNetwork, &IDomainNetwork::get_Tiers), tierName);
  return tier ? S_OK : kErrorTierNotFound;
}

HRESULT OpenSubnetworks(IUnknown* network, ITablePtr& table) {
  const IUtilityNetworkTablesPtr tables(network);
  if (!tables) return E_NOINTERFACE;
  return tables->get_SubnetworksTable(&table);
}

// With the prefix N, the field TIERNAME and the name Radial this gives TIERNAME = N'Radial'. Names
// go through StringLiteral and are not put into the condition as they come.
String NameComparison(TextView field, TextView prefix, TextView name) {
  return Format(u"%s = %s%s", field, prefix, StringLiteral(name));
}

/// The comparisons of the two conditions, each after " AND "; E_INVALIDARG for a value outside
/// them.
HRESULT ConditionClauses(qeltSubnetworkStatusCondition status, qeltIsDeletedCondition deleted,
                         String& clauses) {
  // Each clause starts with AND, so the text has to follow another comparison. qeltSSCNotStatus0
  // with qeltIDCAny gives " AND ISDIRTY <> 0", and Any for both leaves the text empty. For the
  // single statuses the enum value itself is compared with the column, so it must equal the stored
  // code.
  switch (status) {
    case qeltSSCStatus0:
    case qeltSSCStatus1:
    case qeltSSCStatus2:
      clauses += Format(u" AND %s = %d", kIsDirty, static_cast<int32_t>(status));
      break;
    case qeltSSCNotStatus0:
      clauses += Format(u" AND %s <> 0", kIsDirty);
      break;
    case qeltSSCAny:
      break;
    default:
      return E_INVALIDARG;
  }
  switch (deleted) {
    case qeltIDCNotDeleted:
    case qeltIDCDeleted:
      clauses += Format(u" AND %s = %d", kIsDeleted, static_cast<int32_t>(deleted));
      break;
    case qeltIDCAny:
      break;
    default:
      // The status clause may already be in the text by now; the caller has to drop the text when
      // this fails.
      return E_INVALIDARG;
  }
  return S_OK;
}

/// Whether the workspace shows the default version: also when it is no version, or when the
/// default version's name can't be read.
bool IsDefaultVersion(IWorkspace* workspace) {
  const IVersionedWorkspacePtr versioned(workspace);
  const IVersionPtr version(workspace);
  if (!versioned || !version) return true;
  IVersionPtr defaultVersion;
  if (FAILED(versioned->get_DefaultVersion(&defaultVersion)) || !defaultVersion) return true;
  BString defaultName;
  if (FAILED(defaultVersion->get_VersionName(&defaultName))) return true;
  // The two versions are compared by name, not by object, since the default version was fetched
  // separately and may be a different object.
  return EqualsNoCase(TextOf(version, &IVersion::get_VersionName), defaultName.View());
}

// Strict on purpose of type and value: a number such as -1 in a VT_I4 is not true, so values of
// other types need converting first.
bool IsTrue(const VARIANT& value) { return value.vt == VT_BOOL && value.boolVal == VARIANT_TRUE; }

}  // namespace

HRESULT GetSubnetworkFieldNameByNetworkSourceID(IDataElement* network, int32_t networkSourceId,
                                                TextView tierName, BSTR* fieldName) {
  if (!fieldName) return E_POINTER;
  const IDEUtilityNetworkPtr element(network);
  if (!element) return E_INVALIDARG;
  const IArrayPtr domainNetworks = ObjectOf(element, &IDEUtilityNetwork::get_DomainNetworks);
  // Finding nothing is not an error: when no source has the ID, or the tier is unknown, the call
  // returns S_OK and leaves fieldName as it was. Callers should set it to null beforehand and test
  // it afterwards.
  const HRESULT walked = ForEachElement<IDomainNetwork>(domainNetworks, [&](IDomainNetwork* each) {
    const IArrayPtr sources = ObjectOf(each, &IDomainNetwork::get_Sources);
    return ForEachElement<INetworkSource>(sources, [&](INetworkSource* source) -> HRESULT {
      if (ValueOf(source, &INetworkSource::get_ID, -1) != networkSourceId) return S_OK;
      const auto definition = ValueOf(each, &IDomainNetwork::get_TierDefinition, qeltTDNone);
      // A partitioned domain network uses one field name for its tiers, so tierName isn't looked
      // at here; a hierarchical one needs the tier to learn the name.
      if (definition == qeltTDPartitioned) {
        Answer(fieldName, kSubnetworkName);
        return kStopLoop;
      }
      if (definition != qeltTDHierarchical) return S_OK;
      const ITierPtr tier = FindNamed<ITier>(ObjectOf(each, &IDomainNetwork::get_Tiers), tierName);
      if (!tier) return S_OK;
      Answer(fieldName, TextOf(tier, &ITier::get_SubnetworkFieldName));
      return kStopLoop;
    });
  });
  // Turns other success codes of the walk, such as the one that stops it, into S_OK for the
  // caller.
  return FAILED(walked) ? walked : S_OK;
}

HRESULT GetSubnetworkNames(IUtilityNetworkCoreImpl* network, const String& domainNetworkName,
                           const String& tierName, qeltSubnetworkStatusCondition status,
                           qeltIsDeletedCondition deleted, int16_t sort, int16_t distinct,
                           std::vector<String>* names) {
  if (!network) return E_INVALIDARG;
  if (!names) return E_POINTER;
  // The timer needs a name to live until the function returns; an unnamed temporary would end at
  // this statement. Calls turned away for a null argument aren't timed.
  const EventLogTimer timer(TimedStep(u"Begin GetSubnetworkNames", u"End GetSubnetworkNames"),
                            tierName);
  ITierPtr tier;
  RETURN_IF_FAILED(FindTier(network, domainNetworkName, tierName, tier));
  const IQueryFilterPtr filter = MakeQueryFilter({}, kSubnetworkName);
  if (!filter) return E_OUTOFMEMORY;
  ITablePtr table;
  RETURN_IF_FAILED(OpenSubnetworks(network, table));
  int32_t nameIndex = -1;
  RETURN_IF_FAILED(table->FindField(kSubnetworkName, &nameIndex));
  // FindField can succeed with a negative index for a missing field, so the index is tested
  // separately from the result.
  if (nameIndex < 0) return kErrorFieldNotFound;

  String conditions;
  RETURN_IF_FAILED(ConditionClauses(status, deleted, conditions));
  const String prefix = GetNationalStringPrefix(table);
  // The domain network and tier comparisons come first and are present in any case, which gives
  // the optional conditions something to follow with their AND.
  RETURN_IF_FAILED(filter->put_WhereClause(
      Format(u"%s AND %s%s", NameComparison(kDomainNetworkName, prefix, domainNetworkName),
             NameComparison(kTierName, prefix, tierName), conditions)));
  if (distinct) {
    const IQueryFilterDefinitionPtr definition(filter);
    if (!definition) return E_NOINTERFACE;
    // The filter asks for SUBNETWORKNAME alone, so DISTINCT applies to the names and not to whole
    // rows.
    RETURN_IF_FAILED(definition->put_PrefixClause(u"DISTINCT"));
  }
  ICursorPtr cursor;
  RETURN_IF_FAILED(table->Search(filter, VARIANT_TRUE, &cursor));
  RETURN_IF_FAILED(ForEachRow(cursor, [&](IRow* row) -> HRESULT {
    Variant value;
    RETURN_IF_FAILED(row->get_Value(nameIndex, &value));
    // Rows whose name isn't text, such as null, are skipped. Names are added to the vector without
    // clearing it first.
    if (value.vt == VT_BSTR) names->emplace_back(TextOf(value));
    return S_OK;
  }));
  // Sorts the whole vector, including names it held before the call.
  if (sort) std::ranges::sort(*names);
  return S_OK;
}

HRESULT GetSubnetworkStatus(IUtilityNetworkCoreImpl* network, const String& domainNetworkName,
                            const String& tierName, const String& subnetworkName,
                            qeltUtilityNetworkSubnetworkStatus* status) {
  if (!network) return E_INVALIDARG;
  if (!status) return E_POINTER;
  *status = qeltUNSSNotFound;
  const EventLogTimer timer(TimedStep(u"Begin GetSubnetworkStatus", u"End GetSubnetworkStatus"),
                            subnetworkName);
  ITierPtr tier;
  RETURN_IF_FAILED(FindTier(network, domainNetworkName, tierName, tier));
  const IQueryFilterPtr filter = MakeQueryFilter({}, kIsDirty);
  if (!filter) return E_OUTOFMEMORY;
  ITablePtr table;
  RETURN_IF_FAILED(OpenSubnetworks(network, table));
  int32_t statusIndex = -1;
  RETURN_IF_FAILED(table->FindField(kIsDirty, &statusIndex));
  if (statusIndex < 0) return kErrorFieldNotFound;

  const String prefix = GetNationalStringPrefix(table);
  RETURN_IF_FAILED(filter->put_WhereClause(
      Format(u"%s AND %s AND %s", NameComparison(kDomainNetworkName, prefix, domainNetworkName),
             NameComparison(kTierName, prefix, tierName),
             NameComparison(kSubnetworkName, prefix, subnetworkName))));
  ICursorPtr cursor;
  RETURN_IF_FAILED(table->Search(filter, VARIANT_TRUE, &cursor));
  // If several rows match, the last one read decides. The value is narrowed to 16 bits before it
  // becomes a status, so 65535 would turn into -1.
  RETURN_IF_FAILED(ForEachRow(cursor, [&](IRow* row) -> HRESULT {
    Variant value;
    RETURN_IF_FAILED(row->get_Value(statusIndex, &value));
    *status = static_cast<qeltUtilityNetworkSubnetworkStatus>(
        static_cast<int16_t>(value.AsInt32(qeltUNSSNotFound)));
    return S_OK;
  }));
  // The status was set to qeltUNSSNotFound before the query, so finding that value here means that
  // no row gave a usable status.
  return *status == qeltUNSSNotFound ? kErrorSubnetworkNotFound : S_OK;
}

// Goes from the source's usage type to one of the tier's two controller lists and looks there for
// the pair of codes. A lookup that fails gives false, the same answer as a pair that isn't listed.
bool IsValidSubnetworkController(IDEUtilityNetwork* network, ITier* tier, int32_t networkSourceId,
                                 int32_t assetGroupCode, int32_t assetTypeCode) {
  if (!network || !tier) return false;
  INetworkSourcePtr source;
  if (FAILED(GetNetworkSourceFromID(network, networkSourceId, &source)) || !source) return false;
  const auto usage = ValueOf(IUtilityNetworkSourcePtr(source),
                             &IUtilityNetworkSource::get_UsageType, qeltUNFCUTUnknown);
  TierAssetGroupList list;
  if (usage == qeltUNFCUTDevice) {
    list = TierAssetGroupList::kValidSubnetworkControllers;
  } else if (usage == qeltUNFCUTJunctionObject) {
    list = TierAssetGroupList::kValidJunctionObjectSubnetworkControllers;
  } else {
    // Only devices and junction objects can be controllers, so other usage types end here without
    // a list being read.
    return false;
  }
  IArrayPtr groups;
  if (FAILED(tier->get_AssetGroupList(list, &groups)) || !groups) return false;
  bool valid = false;
  ForEachElement<ITierAssetGroup>(groups, [&](ITierAssetGroup* group) -> HRESULT {
    if (ValueOf(group, &ITierAssetGroup::get_AssetGroupCode, -1) != assetGroupCode) return S_OK;
    const int32_t count = ValueOf(group, &ITierAssetGroup::get_AssetTypeCount);
    for (int32_t index = 0; index < count; ++index) {
      int32_t code = -1;
      if (SUCCEEDED(group->get_AssetTypeCode(index, &code)) && code == assetTypeCode) {
        valid = true;
        return kStopLoop;
      }
    }
    // A group with the right code but without the type doesn't end the search. With the groups 3
    // {1} and 3 {2}, the pair 3 and 2 is found in the second.
    return S_OK;
  });
  return valid;
}

String GetNationalStringPrefix(ITable* table) {
  // The qualification is needed: an unqualified call would find this function itself and recurse.
  return KivCoreUtil::GetNationalStringPrefix(table);
}

bool IsSubnetworkStateManagementEnabled(IUtilityNetworkCore* network,
                                        const String& domainNetworkName, const String& tierName) {
  if (!network) return true;
  const IDataElementPtr element = DataElementOf(network);
  if (!element) return true;
  // If the generation can't be read, -1 is below the threshold and the tier option is left out of
  // the decision.
  const int32_t generation =
      ValueOf(IDEBaseNetworkPtr(element), &IDEBaseNetwork::get_SchemaGeneration, -1);

  IDomainNetworkPtr domainNetwork;
  ForEachElement<IDomainNetwork>(
      ObjectOf(IDEUtilityNetworkPtr(element), &IDEUtilityNetwork::get_DomainNetworks),
      [&](IDomainNetwork* each) -> HRESULT {
        // Structure networks are passed over before the names are compared, so one with the same
        // name can't be taken for the domain network.
        if (FlagOf(each, &IDomainNetwork::get_IsStructureNetwork)) return S_OK;
        if (!EqualsNoCase(NameOf(each), domainNetworkName)) return S_OK;
        domainNetwork = each;
        return kStopLoop;
      });
  if (!domainNetwork) return true;
  const ITierPtr tier =
      FindNamed<ITier>(ObjectOf(domainNetwork, &IDomainNetwork::get_Tiers), tierName);
  if (!tier) return true;

  constexpr int32_t kFirstGenerationWithTierOption = 5;
  // Generation 4 goes straight to the dataset's properties, while generation 5 and later read the
  // tier's option first. An option that is present but not a true boolean settles the answer as
  // false; a missing one leaves it to the properties.
  if (generation >= kFirstGenerationWithTierOption) {
    const IPropertySetPtr options = ObjectOf(tier, &ITier::get_ManageSubnetwork);
    Variant isDirty;
    if (options && SUCCEEDED(options->GetProperty(u"IsDirty", &isDirty)) && !IsTrue(isDirty)) {
      return false;
    }
  }

  const IDatasetPtr dataset(network);
  const bool isDefault = IsDefaultVersion(ObjectOf(dataset, &IDataset::get_Workspace));
  const IPropertySetPtr properties = ObjectOf(dataset, &IDataset::get_PropertySet);
  if (!properties) return true;
  Variant disabled;
  // The default version and the other versions have separate switches. A workspace whose version
  // can't be determined counts as default and gets the first.
  const TextView name = isDefault ? u"DisableMarkingDirtySubnetworksDuringBuildInDEFAULT"
                                  : u"DisableMarkingDirtySubnetworksDuringBuildInBranch";
  if (FAILED(properties->GetProperty(name, &disabled))) return true;
  Variant flag;
  // The property may be stored as something other than a boolean, which IsTrue would reject, so it
  // is converted first. A value that can't be converted is treated like a missing one.
  if (FAILED(KivCoreUtil::ChangeVariantType(&flag, disabled, LOCALE_USER_DEFAULT, 0, VT_BOOL))) {
    return true;
  }
  // The property says that marking is disabled, so the answer is its opposite.
  return !IsTrue(flag);
}

}  // namespace morvath::UtilityNetworkUtil
