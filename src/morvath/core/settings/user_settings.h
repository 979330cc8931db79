#pragma once

// The library's per-user settings. Every call reads the settings file afresh.

#include "morvath/core/names/name_maps.h"
#include "morvath/platform/com/variant.h"

namespace morvath::KivCoreUtil {

inline constexpr char16_t kVornastSettingsKey[] = u"Software\\QELT\\Vornast\\Settings";

/// A number comes as VT_I4 and a text as VT_BSTR; a value of another kind leaves `value` as it is.
/// E_FAIL when the setting is missing, or is a text of 128 units or more.
HRESULT QueryVornastRegistry(TextView name, VARIANT& value);

/// Adds the known settings that the map lacks, each with its stored value or else its default.
HRESULT ReadVornastRegistry(NameMap<Variant>& settings);

/// Empties what ReadVornastRegistry filled; the map stays usable.
void ReleaseVornastRegistry(NameMap<Variant>& settings);

/// Stores the default of each known setting that has no number yet.
HRESULT WriteDefaultVornastRegistry();

}  // namespace morvath::KivCoreUtil
