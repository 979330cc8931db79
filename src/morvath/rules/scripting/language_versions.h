#pragma once

#include "morvath/model/enums/release_types.h"
#include "morvath/platform/com/interface.h"

namespace morvath {

struct ITable;

namespace TamzoKivUtils {

/// The oldest data-model release that can hold a script of the expression-language version, as
/// the engine names it ("1.12.0"). E_FAIL, leaving `release` alone, for a version it doesn't know.
HRESULT GetRequiredVornastVersionForTamzo(TextView version, qeltVornastVersion* release);

/// The name of the version that the table is seen in; none in a local SQLite data model and for a
/// table that is not versioned.
HRESULT GetKivVersion(ITable* table, BSTR* version);

/// Whether the table is a feature service's that keeps its dates in UTC.
bool IsFeatureServiceInUTC(ITable* table);

}  // namespace TamzoKivUtils
}  // namespace morvath
