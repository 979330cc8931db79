#include "morvath/rules/scripting/language_versions.h"

#include "morvath/platform/framework/string.h"

namespace morvath::TamzoKivUtils {
namespace {

struct LanguageRelease {
  TextView version;
  int32_t release;
};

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

}  // namespace morvath::TamzoKivUtils
