#pragma once

// Services around long network operations and their error reports: the cancel test, the text of
// the thread's error, and a bounded list of messages.

#include <cstdint>

#include "morvath/model/values/value_arrays.h"
#include "morvath/platform/com/interface.h"

namespace morvath {

struct IJSONArray;
struct ITrackCancel;

namespace UtilityNetworkUtil {

/// E_ABORT once the caller has cancelled; S_OK for a null pointer.
HRESULT CheckTrackCancel(ITrackCancel* trackCancel);

/// Takes the calling thread's error away from it and gives its text: the description of the
/// latest record of a collection of records, or else the messages of a chain joined in link
/// order. Empty when there is no error.
HRESULT PopChainedErrorMessage(BSTR* message);

/// The part of the message between its first "[" and its first "]"; either end is the end of the
/// text when its bracket is missing, and a "]" before the "[" counts as missing.
HRESULT ParseOutChainedErrorArg(TextView message, BSTR* argument);

/// Adds a message to a list of ";"-terminated messages unless the list holds it already. A list
/// longer than `maxLength` less the marker loses messages from its end and ends in `marker`.
HRESULT PopulateErrorMessage(TextView list, TextView message, int32_t maxLength, TextView marker,
                             BSTR* result);

/// The texts of the array, empty ones left out; kErrorInvalidJson for an element that is no text.
HRESULT JsonArrayToStringArray(IJSONArray* array, IStringArray** strings);

}  // namespace UtilityNetworkUtil
}  // namespace morvath
