#include "morvath/catalog/services/service_items.h"

#include <algorithm>

#include "morvath/catalog/definitions/define_table.h"
#include "morvath/catalog/definitions/system_table_defs.h"
#include "morvath/core/queries/filter_makers.h"
#include "morvath/model/names/catalog_columns.h"
#include "morvath/model/names/system_tables.h"
#include "morvath/model/workspace/feature_workspace.h"
#include "morvath/platform/com/error_info.h"
#include "morvath/platform/com/variant.h"
#include "morvath/platform/framework/text/format.h"

namespace morvath {

namespace {

using namespace KivCoreUtil;

constexpr const char16_t* kColumns[] = {c_fnServiceItemType, c_fnServiceItemInfo, c_fnServiceItemId,
                                        c_fnServiceDatasetName, c_fnAdvancedDrawingInfo};

}  // namespace

HRESULT ServiceItems::Init(IWorkspace* workspace) {
  if (!workspace) return E_POINTER;
  RETURN_IF_FAILED(Cleanup());
  *this = {};
  workspace_ = workspace;

  RETURN_IF_FAILED(OpenTable());
  RETURN_IF_FAILED(table_->Insert(VARIANT_TRUE, &cursor_));
  for (size_t i = 0; i < fieldIndexes_.size(); ++i)
    RETURN_IF_FAILED(cursor_->FindField(kColumns[i], &fieldIndexes_[i]));
  return table_->CreateRowBuffer(&buffer_);
}

HRESULT ServiceItems::AddItem(int32_t itemType, TextView itemInfo, int32_t itemId,
                              TextView datasetName, TextView advancedDrawingInfo) {
  if (!buffer_ || std::ranges::min(fieldIndexes_) < 0) return E_FAIL;

  const Variant values[] = {itemType, String(itemInfo), itemId, String(datasetName),
                            String(advancedDrawingInfo)};
  for (size_t i = 0; i < fieldIndexes_.size(); ++i)
    RETURN_IF_FAILED(buffer_->put_Value(fieldIndexes_[i], values[i]));
  return cursor_->InsertRow(buffer_, nullptr);
}

HRESULT ServiceItems::GetItem(int32_t itemId, BString& itemInfo) {
  RETURN_IF_FAILED(OpenTable());
  const IQueryFilterPtr filter =
      MakeQueryFilter(Format(u"%s IN (%ld)", c_fnServiceItemId, itemId), c_fnServiceItemInfo);
  if (!filter) return REGDB_E_CLASSNOTREG;

  ICursorPtr cursor;
  RETURN_IF_FAILED(table_->Search(filter, VARIANT_FALSE, &cursor));
  IRowPtr row;
  RETURN_IF_FAILED(cursor->NextRow(&row));
  int32_t index = -1;
  RETURN_IF_FAILED(cursor->FindField(c_fnServiceItemInfo, &index));
  if (!row || index < 0) return S_FALSE;

  Variant value;
  RETURN_IF_FAILED(row->get_Value(index, &value));
  if (value.vt == VT_BSTR) itemInfo = TextOf(value);
  return S_OK;
}

HRESULT ServiceItems::OpenTable() {
  const IFeatureWorkspacePtr tables(workspace_);
  if (!tables) return E_POINTER;
  if (table_ || SUCCEEDED(tables->OpenTable(c_tnServiceItems, &table_))) return S_OK;

  SetErrorInfo(0, nullptr);
  RETURN_IF_FAILED(DefineTable(workspace_, s_tblServiceItems));
  return tables->OpenTable(c_tnServiceItems, &table_);
}

}  // namespace morvath
