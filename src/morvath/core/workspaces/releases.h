#pragma once

// The releases of the system tables. They are ordered by their rank in a fixed table, never by
// their numbers: a negative bugfix number marks a build before the final one, and 2.2.-1 comes
// before 2.2.-2.

#include <cstdint>

#include "morvath/model/enums/release_types.h"
#include "morvath/platform/com/interface.h"
#include "morvath/platform/framework/text/string.h"
#include "morvath/platform/framework/text/string_array.h"

namespace morvath {

struct IWorkspace;

namespace KivCoreUtil {

/// The rank of a release; -1 for one that is not known.
int32_t GetReleaseIndex(int32_t major, int32_t minor, int32_t bugfix);

/// Whether the workspace may be opened. A development release needs the setting "OpenDevKIVs".
HRESULT CanRunOnRelease(IWorkspace* workspace, VARIANT_BOOL* canRun);

/// Whether the workspace is as new as one that would be created now.
HRESULT IsCurrentRelease(IWorkspace* workspace, VARIANT_BOOL* isCurrent);

// E_INVALIDARG when either release is not known.
HRESULT IsAtOrAboveRelease(IWorkspace* workspace, int32_t major, int32_t minor, int32_t bugfix,
                           VARIANT_BOOL* result);
HRESULT IsAtOrBelowRelease(IWorkspace* workspace, int32_t major, int32_t minor, int32_t bugfix,
                           VARIANT_BOOL* result);
HRESULT IsAtOrAboveRelease(int32_t major1, int32_t minor1, int32_t bugfix1, int32_t major2,
                           int32_t minor2, int32_t bugfix2, VARIANT_BOOL* result);

/// The rank of the release that a text of GetCreatableReleases names. `minimumKey` is the oldest
/// product release to accept, as major * 10 + minor.
HRESULT ParseReleaseToCreate(int32_t minimumKey, TextView text, int32_t* rank);

/// The release of a new workspace. Without a text the setting "KIVVersionToCreate" decides, and
/// when that names nothing usable, the newest release is taken.
HRESULT GetReleaseToCreate(int32_t minimumKey, TextView text, int32_t& major, int32_t& minor,
                           int32_t& bugfix);
HRESULT GetReleaseToCreate(int32_t minimumKey, int32_t& major, int32_t& minor, int32_t& bugfix);

/// Appends the texts, newest first.
HRESULT GetCreatableReleases(StringArray& releases);

/// The product version that the workspace's release belongs to; the current one when in doubt.
qeltPallyxVersion CurrentPallyxVersionForPersistence(IWorkspace* workspace);

/// The newest release that a product version knows; false when there is none.
bool GetKIVVersionForPallyxVersion(qeltPallyxVersion version, int32_t& major, int32_t& minor,
                                   int32_t& bugfix);

qeltVornastVersion GetVornastVersion(qeltPallyxVersion version);

/// The version of the host's product, for people to read; empty when the host doesn't tell.
String GetZinDisplayVersion();

}  // namespace KivCoreUtil

}  // namespace morvath
