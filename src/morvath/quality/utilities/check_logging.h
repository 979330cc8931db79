#pragma once

// The data-quality rules of a table, and the timed log lines that the checks write.

#include <cstdint>

#include "morvath/platform/com/hresult.h"
#include "morvath/platform/com/text_view.h"

namespace morvath {

struct IArray;
struct ITable;

namespace VettorUtilities {

/// The enabled validation rules of the table that run as compiled checks (category 9), in the
/// order in which the table hands them out, in a new array. A table without attribute rules gives
/// an empty one. E_POINTER for a null out, E_INVALIDARG for a null table.
HRESULT GetEnabledVettorRules(ITable* table, IArray** rules);

/// Writes the message to the event log, as information with the milliseconds since
/// `startMilliseconds` (a reading of `SteadyMilliseconds`), and to the server log, which works out
/// the time itself from that reading. The source is "VettorUtilities::AddLogMessage".
void AddLogMessage(TextView message, int64_t startMilliseconds);
/// The same under the caller's source.
void AddLogMessageWithSource(TextView message, TextView source, int64_t startMilliseconds);

}  // namespace VettorUtilities
}  // namespace morvath
