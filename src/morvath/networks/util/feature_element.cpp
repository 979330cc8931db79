/*
 * Sets up, compares and fills the identity of one network element. Init and the constructor take
 * values as given, while FillFromRow reads them from a feature's row: the global ID through the
 * class's own column index, the asset group from the row's subtype code and the asset type from a
 * field found by name. The global ID is required, the other two are optional.
 */
#include "morvath/networks/util/feature_element.h"

#include "morvath/core/values/variant_text.h"
#include "morvath/model/classes/class_internals.h"
#include "morvath/model/classes/table.h"
#include "morvath/model/rows/row.h"
#include "morvath/model/schema/fields.h"
#include "morvath/platform/com/guid_text.h"
#include "morvath/platform/com/variant.h"
#include "morvath/platform/framework/locale/locale_id.h"

namespace morvath::UtilityNetworkUtil {
namespace {

constexpr TextView kAssetTypeField = u"ASSETTYPE";

}  // namespace

FeatureElement::FeatureElement(int32_t networkSourceId, int32_t assetGroup, int32_t assetType,
                               GUID globalId, int32_t terminalId) {
  Init(networkSourceId, assetGroup, assetType, globalId, terminalId);
}

void FeatureElement::Init(int32_t networkSourceId, int32_t assetGroup, int32_t assetType,
                          GUID globalId, int32_t terminalId) {
  networkSourceID = networkSourceId;
  assetGroupCode = assetGroup;
  assetTypeCode = assetType;
  globalID = globalId;
  terminalID = terminalId;
}

bool FeatureElement::operator==(FeatureElement other) const {
  return networkSourceID == other.networkSourceID && assetGroupCode == other.assetGroupCode &&
         assetTypeCode == other.assetTypeCode && terminalID == other.terminalID;
}

HRESULT FeatureElement::FillFromRow(IRow* row) {
  const IRowSubtypesPtr subtypes(row);
  if (!row || !subtypes) return E_INVALIDARG;
  ITablePtr table;
  RETURN_IF_FAILED(row->get_Table(&table));
  const IClassImplPtr tableClass(table);
  if (!tableClass) return E_NOINTERFACE;
  int32_t globalIdIndex = -1;
  RETURN_IF_FAILED(tableClass->get_GlobalIDFieldIndex(&globalIdIndex));
  Variant globalId;
  RETURN_IF_FAILED(row->get_Value(globalIdIndex, &globalId));
  // A null or non-text global ID ends the fill here, before the asset group and the asset type are
  // touched.
  if (globalId.vt != VT_BSTR) return E_FAIL;
  RETURN_IF_FAILED(QELT_CLSIDFromString(globalId.bstrVal, &globalID));

  int32_t code = 0;
  // A subtype code that cannot be read is no failure: the asset group keeps the value it had.
  if (SUCCEEDED(subtypes->get_SubtypeCode(&code))) assetGroupCode = code;

  IFieldsPtr fields;
  RETURN_IF_FAILED(table->get_Fields(&fields));
  int32_t assetTypeIndex = -1;
  RETURN_IF_FAILED(fields->FindField(kAssetTypeField, &assetTypeIndex));
  // A class without the field still counts as filled, and the asset type keeps its earlier value,
  // which is -1 in a new element.
  if (assetTypeIndex == -1) return S_OK;
  Variant value;
  RETURN_IF_FAILED(row->get_Value(assetTypeIndex, &value));
  Variant number;
  // A value that is no number leaves the asset type as it was.
  if (SUCCEEDED(KivCoreUtil::ChangeVariantType(&number, value, LOCALE_USER_DEFAULT, 0, VT_I4)))
    assetTypeCode = number.lVal;
  return S_OK;
}

}  // namespace morvath::UtilityNetworkUtil
