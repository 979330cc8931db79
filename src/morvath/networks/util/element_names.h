#pragma once

// Checks of the names that users give to subnetworks, subnetwork controllers, trace configurations
// and diagrams.

#include "morvath/platform/com/bstring.h"
#include "morvath/platform/com/interface.h"
#include "morvath/platform/framework/text/string.h"

namespace morvath::UtilityNetworkUtil {

/// What none of these names may hold: the grave accent, the carriage return, the line feed and
/// these 21 characters.
inline constexpr TextView c_invalidNameCharacters = u"~@$%^*+=|\\<>?{}.!'[];";

/// The name without "#", "&", ",", "/" and ":".
BString GetValidNameForDiagram(TextView name);

/// Checks the name with its white space trimmed at both ends. On failure `error` receives what the
/// caller's message needs: the label, or for a name that is too long "field name: <label> (64)".
/// kErrorNetworkNameMalformed for an empty name, and for a subnetwork or controller name with "::"
/// or a ":" at either end; kErrorFieldValueTooLong beyond 64 code units;
/// kErrorNetworkNameHasInvalidCharacter.
HRESULT ValidateSubnetworkRelatedName(TextView name, TextView label, BSTR* error);

/// A trace configuration name is taken as it stands: not empty, and without an invalid character.
bool ValidateTraceConfigurationName(TextView name);

}  // namespace morvath::UtilityNetworkUtil
