/*
 * Loads the values that identify a network feature from its row, and collects the asset types of
 * one network source for lookup by group and type. The derived classes run the base InitFromRow
 * first and read their own fields only when it succeeds. The asset type part works on the
 * network's data element instead of rows and returns a plain value, whose two getters answer from
 * its map.
 */
#include "morvath/networks/associations/source_features.h"

#include "morvath/core/values/getters.h"
#include "morvath/core/values/lists.h"
#include "morvath/core/values/variant_text.h"
#include "morvath/model/classes/class_internals.h"
#include "morvath/model/classes/subtypes.h"
#include "morvath/model/classes/table.h"
#include "morvath/model/data_elements/data_element.h"
#include "morvath/model/errors/fields.h"
#include "morvath/model/networks/network_definition_elements.h"
#include "morvath/model/networks/network_elements.h"
#include "morvath/model/networks/utility_network.h"
#include "morvath/model/rows/row.h"
#include "morvath/model/workspace/dataset.h"
#include "morvath/platform/com/guid_text.h"
#include "morvath/platform/com/variant.h"

namespace morvath::UtilityNetworkAssociationsUtil {
namespace {

HRESULT TableOf(IRow* row, ITablePtr& table) {
  RETURN_IF_FAILED(row->get_Table(&table));
  return table ? S_OK : E_UNEXPECTED;
}

// A failing search and a missing field both come back as -1, so callers need a single test.
// Returning the constant ignores whatever a failed call left in index.
int32_t FieldIndex(ITable* table, TextView name) {
  int32_t index = -1;
  if (FAILED(table->FindField(name, &index))) return -1;
  return index;
}

}  // namespace

HRESULT SourceFeature::InitFromRow(IRow* row, int32_t networkSourceId) {
  const IRowSubtypesPtr subtypes(row);
  if (!row || !subtypes || networkSourceId == -1) return E_INVALIDARG;
  ITablePtr table;
  RETURN_IF_FAILED(TableOf(row, table));
  int32_t globalIdIndex = -1;
  if (const IClassImplPtr impl{table})
    RETURN_IF_FAILED(impl->get_GlobalIDFieldIndex(&globalIdIndex));
  const int32_t assetTypeIndex = FieldIndex(table, u"ASSETTYPE");
  RETURN_IF_FAILED(row->get_OID(&objectId_));

  Variant globalId;
  RETURN_IF_FAILED(row->get_Value(globalIdIndex, &globalId));
  if (globalId.vt != VT_BSTR) return E_FAIL;
  // A class without this field still loads and keeps the code it had, which is -1 in a new object.
  if (assetTypeIndex >= 0) {
    Variant assetType;
    RETURN_IF_FAILED(row->get_Value(assetTypeIndex, &assetType));
    Variant code;
    // lVal may be read only from a VT_I4 variant, so a code held in another type, such as a VT_I2
    // of 3, is first converted to a VT_I4 of 3.
    RETURN_IF_FAILED(
        KivCoreUtil::ChangeVariantType(&code, assetType, LOCALE_USER_DEFAULT, 0, VT_I4));
    assetTypeCode_ = code.lVal;
  }
  RETURN_IF_FAILED(QELT_CLSIDFromString(BstrView(globalId.bstrVal), &globalId_));
  RETURN_IF_FAILED(subtypes->get_SubtypeCode(&assetGroupCode_));
  // Set last, so in a new object a source ID other than -1 means that the whole base load
  // succeeded.
  networkSourceId_ = networkSourceId;
  return S_OK;
}

HRESULT SourceFeature::GetDisplayLabelIfNotSubtypeField(IRow* row, TextView fieldName,
                                                        BSTR* label) const {
  if (!row || !label) return E_INVALIDARG;
  ITablePtr table;
  RETURN_IF_FAILED(TableOf(row, table));
  const int32_t index = FieldIndex(table, fieldName);
  if (index < 0) return kErrorFieldNotFound;
  // The index is 0 or more by now, so the fallback of -1 cannot match it. S_FALSE passes SUCCEEDED
  // although label is not set, so callers must test for S_OK before they use it.
  if (ValueOf(ISubtypesPtr(table), &ISubtypes::get_SubtypeFieldIndex, -1) == index) return S_FALSE;
  Variant value;
  const HRESULT read = row->get_Value(index, &value);
  if (FAILED(read)) return read;
  // A success code other than S_OK counts as no value too.
  if (read != S_OK || IsNullOrEmpty(value)) return E_UNEXPECTED;
  Variant text;
  // The text follows the user's locale, so the same value can read differently for two users. The
  // BSTR made from it belongs to the caller, who frees it with SysFreeString.
  RETURN_IF_FAILED(KivCoreUtil::ChangeVariantType(&text, value, LOCALE_USER_DEFAULT, 0, VT_BSTR));
  *label = SysAllocString(BstrView(text.bstrVal));
  return S_OK;
}

HRESULT DeviceSourceFeature::InitFromRow(IRow* row, int32_t networkSourceId) {
  RETURN_IF_FAILED(SourceFeature::InitFromRow(row, networkSourceId));
  ITablePtr table;
  RETURN_IF_FAILED(TableOf(row, table));
  Variant configuration;
  RETURN_IF_FAILED(row->get_Value(FieldIndex(table, u"TERMINALCONFIGURATION"), &configuration));
  // Here and for the tier below, a value is taken only in the expected type. A null leaves the
  // member as it was, which is empty text and -1 in a new object.
  if (configuration.vt == VT_BSTR) terminalConfiguration_ = BstrView(configuration.bstrVal);
  Variant tier;
  RETURN_IF_FAILED(row->get_Value(FieldIndex(table, u"TIERNAME"), &tier));
  if (tier.vt == VT_I4) tier_ = tier.lVal;
  return S_OK;
}

HRESULT DeviceSourceFeature::UpdateTerminalConfigurationAttribute(IRow* row, TextView name) {
  terminalConfiguration_ = name;
  if (!row) return E_INVALIDARG;
  ITablePtr table;
  RETURN_IF_FAILED(TableOf(row, table));
  return row->put_Value(FieldIndex(table, u"TERMINALCONFIGURATION"), Variant(name));
}

HRESULT AssociationSourceFeature::InitFromRow(IRow* row, int32_t networkSourceId) {
  RETURN_IF_FAILED(SourceFeature::InitFromRow(row, networkSourceId));
  ITablePtr table;
  RETURN_IF_FAILED(TableOf(row, table));
  const int32_t index = FieldIndex(table, u"ASSOCIATIONSTATUS");
  // Without the field a new object keeps status 0, which IsVisible reads as visible.
  if (index < 0) return S_OK;
  Variant status;
  RETURN_IF_FAILED(row->get_Value(index, &status));
  // The status is later tested bit by bit: 20 is 4 + 16, so IsContent and IsVisible both hold,
  // while 4 alone is content that is not visible.
  status_ = static_cast<int16_t>(status.AsInt32(0));
  return S_OK;
}

qeltAssociationRoleType SourceAssociationInfo::GetRoleType(int32_t group, int32_t type) const {
  // find does not insert, unlike operator[], so asking for an unknown pair leaves the map as it is
  // and works in a const method.
  const auto found = assets.find({group, type});
  return found == assets.end() ? qeltARTNone : found->second.roleType;
}

double SourceAssociationInfo::GetViewScale(int32_t group, int32_t type) const {
  const auto found = assets.find({group, type});
  return found == assets.end() ? 0 : found->second.containerViewScale;
}

SourceAssociationInfo GetNetworkSourceAssociationInfo(IUtilityNetworkCore* network,
                                                      int32_t networkSourceId) {
  // Stays at its defaults and is what the early returns hand back. Values go into a second object,
  // so a caller never gets the IDs of a source without asset types.
  SourceAssociationInfo info;
  const IDataElementPtr element =
      ObjectOf(IDatasetDefinitionElementPtr(network), &IDatasetDefinitionElement::get_DataElement);
  const IArrayPtr sources = ObjectOf(IDEBaseNetworkPtr(element), &IDEBaseNetwork::get_Sources);
  IUnknownPtr found;
  ForEachElement<INetworkSource>(sources, [&](INetworkSource* source) {
    if (ValueOf(source, &INetworkSource::get_ID, -1) != networkSourceId) return S_OK;
    // The smart pointer holds its own reference, so the source stays usable after the loop.
    found = source;
    return kStopLoop;
  });
  const IUtilityNetworkSourcePtr source(found);
  if (!source) return info;
  SourceAssociationInfo read;
  ForEachElement<IAssetGroup>(
      ObjectOf(source, &IUtilityNetworkSource::get_AssetGroups), [&](IAssetGroup* group) {
        const int32_t groupCode = ValueOf(group, &IAssetGroup::get_Code, -1);
        const String groupName = NameOf(group);
        return ForEachElement<IAssetType>(
            ObjectOf(group, &IAssetGroup::get_AssetTypes), [&](IAssetType* type) {
              const int32_t typeCode = ValueOf(type, &IAssetType::get_Code, -1);
              // The key needs both codes, as a type code may recur in another group: (1, 2) and
              // (3, 2) are two entries. When a pair comes twice, try_emplace keeps the first.
              read.assets.try_emplace(
                  {groupCode, typeCode},
                  AssetAssociationInfo{
                      ValueOf(type, &IAssetType::get_ContainerViewScale),
                      ValueOf(type, &IAssetType::get_AssociationRoleType, qeltARTNone), groupCode,
                      typeCode, groupName});
              return S_OK;
            });
      });
  if (read.assets.empty()) return info;
  read.networkSourceId = networkSourceId;
  read.layerId = ValueOf(source, &IUtilityNetworkSource::get_LayerID, -1);
  read.objectClassId = ValueOf(INetworkSourcePtr(found), &INetworkSource::get_ObjectClassID, -1);
  return read;
}

}  // namespace morvath::UtilityNetworkAssociationsUtil
