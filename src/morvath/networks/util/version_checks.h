#pragma once

// Whether a workspace's database is recent enough for a utility network: its server's version
// against a minimum for each kind of database, and the release of the data model.

#include <cstdint>

#include "morvath/platform/com/interface.h"

namespace morvath {

struct IWorkspace;

namespace UtilityNetworkUtil {

/// S_OK when the server is recent enough or the check does not apply (a mobile workspace, one
/// that is no database connection); kErrorServerVersionTooOld with the reason in `message`.
HRESULT CheckDatabaseVersion(IWorkspace* workspace, BSTR* message);

/// S_OK from release 10.8.1 on, or without an enterprise release; otherwise a refusal with the
/// reason in `message`. A release that can't be read gives that failure.
HRESULT CheckVornastVersion(IWorkspace* workspace, BSTR* message);

/// Each dot-separated part worth 10,000 times the next: "13.0.1601.5" is 13,000,016,010,005. The
/// sum stops at the largest 64-bit value.
int64_t VersionToNumber(TextView version);

}  // namespace UtilityNetworkUtil
}  // namespace morvath
