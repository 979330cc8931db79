// Any bytes, as the user's settings file, give the known settings, each stored value or its
// default, and take new values without losing any that were stored.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "morvath/core/names/name_maps.h"
#include "morvath/core/settings/user_settings.h"
#include "morvath/platform/com/variant.h"
#include "morvath/platform/os/file_system_util.h"
#include "morvath/platform/os/folders.h"
#include "morvath/platform/os/settings_key.h"
#include "support/scratch_home.h"
#include "support/temp_folder.h"

namespace morvath {
namespace {

constexpr TextView kKey = KivCoreUtil::kVornastSettingsKey;

NameMap<Variant> KnownSettings() {
  NameMap<Variant> settings;
  if (FAILED(KivCoreUtil::ReadVornastRegistry(settings))) std::abort();
  return settings;
}

/// Whether every setting of `before` that `after` has too holds the same value there.
bool Kept(const NameMap<Variant>& before, const NameMap<Variant>& after) {
  for (const auto& [name, value] : before) {
    const auto found = after.find(name);
    if (found == after.end() || !(found->second == value)) return false;
  }
  return before.size() == after.size();
}

void ReadAndChange(const uint8_t* data, size_t size) {
  static const ScratchHome home;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const FileSystemPath folder = QeltOSDir::GetConfigDir();
  if (!FileSystemUtil::CreateFolder(folder, 0700) && !folder.IsDirectory()) std::abort();
  PutFileBytes(folder / u"settings.ini", bytes);

  const NameMap<Variant> before = KnownSettings();
  // A number and a text of the input's own are stored, and read back as they were given.
  const String text = FromUtf8(bytes.substr(0, 64));
  CRegKey key;
  if (!key.Create(kKey) || !key.SetDWORDValue(u"FuzzedNumber", 4096) ||
      !key.SetStringValue(u"FuzzedText", text)) {
    std::abort();
  }
  CRegKey reopened;
  if (!reopened.Open(kKey) || reopened.QueryDWORDValue(u"FuzzedNumber") != 4096u ||
      reopened.QueryStringValue(u"FuzzedText") != text) {
    std::abort();
  }
  if (!Kept(before, KnownSettings())) std::abort();

  // The defaults fill what has no number, and leave every number that was stored. Each of them is
  // a write of the file, so only some inputs take that way.
  if (size % 8 != 0) return;
  if (FAILED(KivCoreUtil::WriteDefaultVornastRegistry())) std::abort();
  const NameMap<Variant> defaulted = KnownSettings();
  for (const auto& [name, value] : before) {
    if (value.vt == VT_I4 && !(defaulted.at(name) == value)) std::abort();
  }
  if (!reopened.Open(kKey) || reopened.QueryStringValue(u"FuzzedText") != text) std::abort();
}

}  // namespace
}  // namespace morvath

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  morvath::ReadAndChange(data, size);
  return 0;
}
