/*
 * Validates the categories of a utility network and tells whether a terminal configuration is
 * still in use. Validation works on the data element: it gathers the declared category names, then
 * compares the required ones and those of the asset types with them, ignoring case. Use of a
 * configuration is answered on two levels, by name from the rows of the device tables and by ID
 * from the asset types in the data element.
 */
#include "morvath/networks/util/categories.h"

#include <algorithm>
#include <vector>

#include "morvath/core/queries/sql_literals.h"
#include "morvath/core/values/for_each.h"
#include "morvath/core/values/getters.h"
#include "morvath/core/values/lists.h"
#include "morvath/core/workspaces/schema_predicates.h"
#include "morvath/model/errors/networks.h"
#include "morvath/model/networks/network_definition_elements.h"
#include "morvath/model/networks/network_elements.h"
#include "morvath/model/networks/utility_network.h"
#include "morvath/model/rows/cursor.h"
#include "morvath/model/rows/row.h"
#include "morvath/model/values/collections.h"
#include "morvath/model/workspace/dataset.h"
#include "morvath/model/workspace/feature_workspace.h"
#include "morvath/model/workspace/query_def.h"
#include "morvath/model/workspace/workspace.h"
#include "morvath/networks/definitions/utility_network_definition.h"
#include "morvath/platform/com/out_params.h"
#include "morvath/platform/com/variant.h"
#include "morvath/platform/framework/text/case_folding.h"
#include "morvath/platform/framework/text/format.h"
#include "morvath/platform/framework/text/message.h"

namespace morvath::UtilityNetworkUtil {
namespace {

constexpr Message kInvalidCategory{3413,
                                   u"There is an invalid category in the network source table %s."};

/// Sources of these types carry no asset groups.
bool HasAssetGroups(int32_t sourceType) {
  // GetAssetTypeSubtypeDomains skips the same three type numbers, so a change here has to be made
  // there too.
  return sourceType != 1 && sourceType != 7 && sourceType != 8;
}

bool HoldsNoCase(const std::vector<String>& names, TextView name) {
  return std::ranges::any_of(names, [&](const String& each) { return EqualsNoCase(each, name); });
}

/// S_OK when every category of every asset type of the source is in `names`.
HRESULT CheckAssetTypeCategories(INetworkSource* source, std::vector<String> names) {
  // An undeclared category gives kErrorNetworkCategoryInvalid, and a source without the utility
  // interface gives another code. ValidateCategories treats all failures alike.
  if (!source) return E_INVALIDARG;
  const IUtilityNetworkSourcePtr utility(source);
  if (!utility) return kErrorNetworkSourceNotFound;
  return ForEachElement<IAssetGroup>(
      ObjectOf(utility, &IUtilityNetworkSource::get_AssetGroups), [&](IAssetGroup* group) {
        const IArrayPtr types = ObjectOf(group, &IAssetGroup::get_AssetTypes);
        // The count stays 0 when the group has no array of asset types, so such a group passes.
        int32_t count = 0;
        if (types) RETURN_IF_FAILED(types->get_Count(&count));
        for (int32_t index = 0; index < count; ++index) {
          IUnknownPtr element;
          // An element that cannot be read, or is no asset type, fails the whole source and is not
          // skipped, so S_OK is not given for a list that was examined only in part.
          if (FAILED(types->get_Element(index, &element))) return E_INVALIDARG;
          const IAssetTypePtr type(element);
          if (!type) return E_INVALIDARG;
          std::vector<String> categories;
          ReadAll(ObjectOf(type, &IAssetType::get_CategoryNames), categories);
          for (const String& category : categories) {
            if (!HoldsNoCase(names, category)) return kErrorNetworkCategoryInvalid;
          }
        }
        return S_OK;
      });
}

// Either output may be null. Nothing is written unless a problem is reported, so both keep the
// caller's values for a valid network.
void Report(BSTR* message, int32_t* errorCode, TextView text) {
  if (message) Answer(message, text);
  if (errorCode) *errorCode = kErrorNetworkCategoryInvalid;
}

/// Whether the device table has a feature whose TERMINALCONFIGURATION is the name.
bool DeviceTableNames(IFeatureWorkspace& workspace, TextView prefix, TextView table,
                      TextView configurationName) {
  IQueryDefPtr query;
  if (FAILED(workspace.CreateQueryDef(&query)) || !query) return false;
  // With the prefix N and a configuration named Dual, the clause compares the field with N'Dual'.
  const String where =
      Format(u"TERMINALCONFIGURATION = %s%s", prefix, StringLiteral(configurationName));
  // Selecting the constant 1 avoids reading a field: one returned row is enough to prove a match,
  // and its value is then tested for being nonzero.
  if (FAILED(query->put_Tables(table)) || FAILED(query->put_SubFields(u"1")) ||
      FAILED(query->put_WhereClause(where))) {
    return false;
  }
  ICursorPtr cursor;
  if (FAILED(query->Evaluate(&cursor)) || !cursor) return false;
  IRowPtr row;
  if (cursor->NextRow(&row) != S_OK || !row) return false;
  Variant value;
  return SUCCEEDED(row->get_Value(0, &value)) && value.AsInt32() != 0;
}

}  // namespace

// Returns the COM values for true and false, so a hit is -1 and not 1. A null array is treated as
// an empty one and gives 0.
int16_t FindString(IStringArray* array, TextView text) {
  std::vector<String> items;
  if (array) ReadAll(array, items);
  return HoldsNoCase(items, text) ? -1 : 0;
}

// The HRESULT is S_OK for an invalid network too; the verdict is in the outputs, which a caller
// should therefore initialise. Duplicates are checked first, then the required categories, then
// the asset types, and the first problem found ends the check, so at most one message is reported.
HRESULT ValidateCategories(IDEUtilityNetwork* network, BSTR* message, int32_t* errorCode) {
  if (!network) return S_OK;
  std::vector<String> names;
  bool duplicate = false;
  ForEachElement<INetworkNamedItem>(
      ObjectOf(network, &IDEUtilityNetwork::get_Categories),
      [&](INetworkNamedItem* category) -> HRESULT {
        const String name = NameOf(category);
        // Case is ignored, so after Pump has been collected, a category named PUMP is reported as
        // a duplicate.
        if (HoldsNoCase(names, name)) {
          Report(message, errorCode, Format(u"The category name '%s' already exists.", name));
          duplicate = true;
          return kStopLoop;
        }
        names.push_back(name);
        return S_OK;
      });
  // Stopping the loop does not leave the function. Without this flag a later check could replace
  // the message about the duplicate.
  if (duplicate) return S_OK;
  for (const TextView system : c_systemCategories) {
    if (HoldsNoCase(names, system)) continue;
    Report(message, errorCode, Format(u"A required category ('%s') is missing.", system));
    return S_OK;
  }
  ForEachElement<INetworkSource>(
      ObjectOf(IDEBaseNetworkPtr(network), &IDEBaseNetwork::get_Sources),
      [&](INetworkSource* source) -> HRESULT {
        if (!HasAssetGroups(ValueOf(source, &INetworkSource::get_SourceType))) return S_OK;
        // The names are complete at this point, so a category not among them is declared nowhere
        // in the network. An asset type that cannot be read is reported with the same message, and
        // the first failing source ends the loop.
        if (SUCCEEDED(CheckAssetTypeCategories(source, names))) return S_OK;
        Report(message, errorCode, Format(kInvalidCategory, NameOf(source)));
        return kStopLoop;
      });
  return S_OK;
}

// Asks the data itself: a configuration counts as used when a row of some device table names it.
// An empty name, a missing definition or a query that fails yields false, and the first table with
// a match ends the search.
bool TerminalConfigurationIsInUse(IUtilityNetworkCore* network, TextView configurationName) {
  const INetworkTerminalLookupPtr lookup(network);
  const UtilityNetworkDefinition* definition = nullptr;
  if (!lookup || FAILED(lookup->get_UtilityNetworkDefinition(&definition)) || !definition) {
    return false;
  }
  const IFeatureWorkspacePtr workspace(ObjectOf(IDatasetPtr(network), &IDataset::get_Workspace));
  if (configurationName.empty() || !workspace) return false;
  const String prefix = KivCoreUtil::GetNationalStringPrefix(IWorkspacePtr(workspace));
  for (const auto& source : definition->get_NetworkSources()) {
    if (source.get_UsageType() != qeltUNFCUTDevice) continue;
    if (DeviceTableNames(*workspace, prefix, source.get_Name(), configurationName)) return true;
  }
  return false;
}

// Asks the schema and not the rows, so a configuration assigned to an asset type counts as used
// even if no feature has that type yet.
bool TerminalConfigurationIsInUse(IDEUtilityNetwork* network, int32_t configurationId) {
  if (!network) return false;
  // BuildAssetTypesFromDomain marks new asset types as supporting terminal configurations for this
  // same source type.
  constexpr int32_t kSourceTypeWithConfigurations = 5;
  bool used = false;
  ForEachElement<INetworkSource>(
      ObjectOf(IDEBaseNetworkPtr(network), &IDEBaseNetwork::get_Sources),
      [&](INetworkSource* source) -> HRESULT {
        const IUtilityNetworkSourcePtr utility(source);
        if (!utility) return S_OK;
        if (ValueOf(source, &INetworkSource::get_SourceType) != kSourceTypeWithConfigurations) {
          return S_OK;
        }
        ForEachElement<IAssetGroup>(
            ObjectOf(utility, &IUtilityNetworkSource::get_AssetGroups),
            [&](IAssetGroup* group) -> HRESULT {
              ForEachElement<IAssetType>(
                  ObjectOf(group, &IAssetGroup::get_AssetTypes), [&](IAssetType* type) -> HRESULT {
                    // An ID that cannot be read falls back to -1 and so does not match a real
                    // configuration ID.
                    if (ValueOf(type, &IAssetType::get_TerminalConfigurationID, -1) !=
                        configurationId) {
                      return S_OK;
                    }
                    used = true;
                    return kStopLoop;
                  });
              // The flag carries the hit outward, so the loops over groups and sources can stop as
              // well.
              return used ? kStopLoop : S_OK;
            });
        return used ? kStopLoop : S_OK;
      });
  return used;
}

}  // namespace morvath::UtilityNetworkUtil
