#include "morvath/catalog/per_kind/classes/raster_catalog_records.h"

#include "morvath/catalog/per_kind/system_table.h"
#include "morvath/core/values/getters.h"
#include "morvath/model/naming/workspace_name.h"
#include "morvath/platform/os/file_system_path.h"

namespace morvath::KivCoreUtil {

HRESULT WriteRasterCatalogsRecord(IWorkspace* workspace, int32_t classId, TextView rasterField,
                                  bool isRasterDataset) {
  if (rasterField.IsNull()) return E_INVALIDARG;
  return SystemTable(workspace, c_tnRasterCatalogs)
      .Insert({{c_fnRasterCatalogsObjectClassID, classId},
               {c_fnRasterCatalogsRasterField, rasterField},
               {c_fnRasterCatalogsIsRasterDataset, isRasterDataset ? 1 : 0}});
}

HRESULT ReadRasterCatalogsRecord(IWorkspace* workspace, int32_t classId, BSTR* rasterField,
                                 bool* isRasterDataset) {
  if (rasterField) *rasterField = nullptr;
  if (!isRasterDataset) return E_POINTER;
  const SystemQuery query = {{c_fnRasterCatalogsRasterField, c_fnRasterCatalogsIsRasterDataset},
                             SqlEquals(c_fnRasterCatalogsObjectClassID, classId)};
  SystemRow row;
  RETURN_IF_FAILED(SystemTable(workspace, c_tnRasterCatalogs).SelectFirst(query, row));
  if (!row.IsRead()) return E_FAIL;
  *isRasterDataset = row.Value(c_fnRasterCatalogsIsRasterDataset).AsInt32() != 0;
  return rasterField ? Answer(rasterField, String(row.Text(c_fnRasterCatalogsRasterField))) : S_OK;
}

HRESULT DeleteRasterCatalogsRecord(IWorkspace* workspace, int32_t classId) {
  if (classId < 0) return E_UNEXPECTED;
  return SystemTable(workspace, c_tnRasterCatalogs)
      .DeleteByID(c_fnRasterCatalogsObjectClassID, classId);
}

HRESULT CreateImageDirectory(IWorkspaceName* workspaceName, BSTR* folder) {
  constexpr TextView kCommonData = u"commondata";
  RETURN_IF_FAILED(ClearOut(folder));
  const FileSystemPath path(TextOf(workspaceName, &IWorkspaceName::get_PathName));
  if (path.IsEmpty()) return E_INVALIDARG;
  FileSystemPath base(path.GetPath());
  if (!(base / kCommonData).IsDirectory()) base = FileSystemPath(base.GetPath());
  return Answer(folder, (base / kCommonData / u"raster_data").GetPathName());
}

}  // namespace morvath::KivCoreUtil
