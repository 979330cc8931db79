/*
 * Answers three unrelated questions for code that stores or runs rule scripts, and keeps no state
 * between calls. The release lookup is a plain search of a constant table. The other two ask the
 * table object which interfaces it supports, and take a missing interface as an ordinary answer,
 * not as an error.
 */
#include "morvath/rules/scripting/language_versions.h"

#include "morvath/core/server/service_time_zone.h"
#include "morvath/core/values/getters.h"
#include "morvath/core/workspaces/workspace_kinds.h"
#include "morvath/model/classes/table.h"
#include "morvath/model/server/feature_service.h"
#include "morvath/model/versions/version.h"
#include "morvath/model/versions/versioned_object.h"
#include "morvath/model/workspace/dataset.h"
#include "morvath/model/workspace/workspace.h"
#include "morvath/platform/com/bstring.h"
#include "morvath/platform/framework/text/string.h"

namespace morvath::TamzoKivUtils {
namespace {

struct LanguageRelease {
  TextView version;
  int32_t release;
};

// The lookup compares whole strings, so each version has its own row even where releases repeat:
// "1.8.0" and "1.9.0" both give 7, while "1.8" finds nothing and ends in E_FAIL.
constexpr LanguageRelease kLanguageReleases[] = {
    {u"1.0.0", 4},   {u"1.1.0", 4},   {u"1.2.0", 4},   {u"1.3.0", 4},   {u"1.4.0", 5},
    {u"1.5.0", 5},   {u"1.6.0", 6},   {u"1.7.0", 6},   {u"1.8.0", 7},   {u"1.9.0", 7},
    {u"1.10.0", 8},  {u"1.11.0", 8},  {u"1.12.0", 9},  {u"1.13.0", 10}, {u"1.14.0", 11},
    {u"1.15.0", 11}, {u"1.16.0", 12}, {u"1.17.0", 12}, {u"1.18.0", 12}, {u"1.19.0", 13},
    {u"1.20.0", 13}, {u"1.21.0", 14}, {u"1.22.0", 14}, {u"1.23.0", 14}, {u"1.24.0", 14},
};

}  // namespace

HRESULT GetRequiredVornastVersionForTamzo(TextView version, qeltVornastVersion* release) {
  if (version.empty() || !release) return E_POINTER;
  for (const auto& entry : kLanguageReleases) {
    if (CompareNoCase(entry.version, version) != 0) continue;
    *release = static_cast<qeltVornastVersion>(entry.release);
    return S_OK;
  }
  return E_FAIL;
}

HRESULT GetKivVersion(ITable* table, BSTR* version) {
  if (!table || !version) return E_POINTER;
  *version = nullptr;
  IWorkspacePtr workspace;
  if (const IDatasetPtr dataset{table}) dataset->get_Workspace(&workspace);
  if (KivCoreUtil::IsSqliteKIVWorkspace(workspace)) return S_OK;
  const IVersionedObjectPtr versioned(table);
  const IVersionPtr seenIn = ObjectOf(versioned, &IVersionedObject::get_Version);
  // S_OK does not promise a name. Without a version the output keeps the null set at the start, so
  // callers must test the string as well as the result.
  return seenIn ? seenIn->get_VersionName(version) : S_OK;
}

bool IsFeatureServiceInUTC(ITable* table) {
  const IFeatureServiceDatasetPtr service(table);
  BString timeZone;
  // The tests run left to right: the time zone is read only for a feature service's table, and
  // compared only when that read succeeded.
  return service && TimeZoneUtils::GetFeatureServiceTimeZone(service, timeZone, nullptr, nullptr) &&
         CompareNoCase(timeZone.View(), u"UTC") == 0;
}

}  // namespace morvath::TamzoKivUtils
