/*
 * Hands a staged Parquet file to the warehouse service, or deletes it along with its companion.
 * Both operations refuse a name that isn't plain before they build a path from it, and both build
 * the path from `StagingFolder`, so they agree on where the file lies. Loading takes the login
 * details from the properties that the service gives for the connection.
 */
#include "morvath/core/connections/parquet_staging.h"

#include <vector>

#include "morvath/core/values/getters.h"
#include "morvath/core/values/lists.h"
#include "morvath/model/class_ids/services.h"
#include "morvath/model/server/cloud_warehouse.h"
#include "morvath/model/workspace/database_connection.h"
#include "morvath/model/workspace/workspace.h"
#include "morvath/platform/framework/text/format.h"
#include "morvath/platform/os/file_system_util.h"
#include "morvath/platform/os/folders.h"
#include "morvath/platform/services/service_locator.h"

namespace morvath::CDWUtil {

namespace {

/// A zero would end the path before its extension.
bool IsPlainName(TextView name) {
  return !Contains(name, u'/') && !Contains(name, u'\\') && !Contains(name, u'\0');
}

FileSystemPath StagingFolder() { return QeltOSDir::GetAppDataLocalDir(u"QELT", true); }

String ParquetPath(TextView folder, TextView name) {
  return Format(u"%s%s%s.parquet", folder, u"/", name);
}

String CompanionPath(TextView folder, TextView name) {
  return Format(u"%s%s%s.parquet.json", folder, u"/", name);
}

/// Empty when no property has the key.
TextView FindValue(const std::vector<String>& properties, TextView key) {
  // The "=" keeps "PASSWORD" from matching a longer key that starts the same way, and
  // "PASSWORD=a=b" gives "a=b". Case matters, and the first match wins. The result is a view into
  // `properties`, which must outlive it.
  const String prefix = key + u'=';
  for (const TextView property : properties) {
    if (property.starts_with(prefix)) return property.substr(prefix.size());
  }
  return u"";
}

HRESULT DeleteIfPresent(TextView path) {
  // S_FALSE is a success code, so a missing file doesn't stop a caller that uses RETURN_IF_FAILED.
  if (!FileSystemUtil::FileExists(path)) return S_FALSE;
  return FileSystemUtil::DeleteFileW(path) ? S_OK : ToResult(FileSystemUtil::GetError());
}

}  // namespace

HRESULT LoadParquetFile(TextView name, TextView connection, IWorkspace* workspace) {
  if (!IsPlainName(name)) return E_INVALIDARG;
  const auto service = MivCore::FindService<ICloudWarehouseService>(kCloudWarehouseService);
  if (!service) return E_FAIL;

  IStringArrayPtr list;
  RETURN_IF_FAILED(service->GetConnectionProperties(connection, &list));
  std::vector<String> properties;
  RETURN_IF_FAILED(ReadAll(list, properties));
  const FileSystemPath folder = StagingFolder();
  if (folder.IsEmpty()) return ToResult(kFilePathNotFound);

  const IDatabaseConnectionViewPtr view(workspace);
  const TextView password = FindValue(properties, u"PASSWORD");
  // This is the answer if the service succeeds without setting `outcome`: S_FALSE tells that no
  // password was found. A failure of the call itself is returned instead of it.
  HRESULT outcome = password.empty() ? S_FALSE : S_OK;
  RETURN_IF_FAILED(
      service->LoadParquetFile(FindValue(properties, u"AUTHENTICATION_MODE"), password,
                               TextOf(view, &IDatabaseConnectionView::get_ConnectionDatabase),
                               TextOf(view, &IDatabaseConnectionView::get_ConnectionUser), name,
                               ParquetPath(folder, name), &outcome));
  return outcome;
}

HRESULT DeleteParquetFile(TextView name, TextView) {
  if (!IsPlainName(name)) return E_INVALIDARG;
  const FileSystemPath folder = StagingFolder();
  if (!folder.IsDirectory()) return S_FALSE;

  // If this file is there but can't be deleted, the companion stays as well.
  RETURN_IF_FAILED(DeleteIfPresent(ParquetPath(folder, name)));
  return DeleteIfPresent(CompanionPath(folder, name));
}

}  // namespace morvath::CDWUtil
