#pragma once

// The message texts of the data-quality feature, found by their numeric ids, and the filling of
// their numbered placeholders "%0", "%1", ...

#include <cstdint>
#include <map>
#include <span>

#include "morvath/platform/com/automation.h"
#include "morvath/platform/com/bstring.h"
#include "morvath/platform/framework/text/message.h"

namespace morvath::VettorUtilities {

/// Makes the messages findable by LoadStringResource. A source registers its own table when the
/// library is loaded: `const bool kRegistered = VettorUtilities::RegisterMessages(kMessages);`.
/// The table must live as long as the library. Answers true.
bool RegisterMessages(std::span<const Message> messages);

/// The text of a registered message; null when no message has the id. S_OK in every case, and a
/// null `text` is nothing to fill.
HRESULT LoadStringResource(uint32_t id, BSTR* text);

/// Fills each placeholder "%i" of the template, for i from 0 to one less than the number of values,
/// with the value of key i; a key that is missing, or a value that is empty or "<NULL>" in any
/// case, gives "Null". The mismatch flag is set when the count of "%" in the template differs from
/// the number of values, or a "%" is left after filling. S_OK in every case; null out pointers are
/// nothing to fill.
HRESULT FormatIndexedMessage(TextView messageTemplate, std::map<int32_t, BString> values,
                             BSTR* result, VARIANT_BOOL* mismatch);
/// The same with a registered message as the template; one that no message has is empty.
HRESULT FormatIndexedMessage(uint32_t templateId, std::map<int32_t, BString> values, BSTR* result,
                             VARIANT_BOOL* mismatch);

}  // namespace morvath::VettorUtilities
