#pragma once

// Checks of a utility network's categories and of the use of its terminal configurations.

#include <cstdint>

#include "morvath/platform/com/interface.h"
#include "morvath/platform/framework/text/string.h"

namespace morvath {

struct IDEUtilityNetwork;
struct IStringArray;
struct IUtilityNetworkCore;

namespace UtilityNetworkUtil {

/// The categories that every utility network has.
inline constexpr TextView c_systemCategories[] = {u"Subnetwork Controller", u"Subnetwork Tap",
                                                  u"Attribute Substitution"};

/// -1 when the array holds the text, compared without regard to case; 0 otherwise and for null.
int16_t FindString(IStringArray* array, TextView text);

/// Always S_OK. The first violation found, in the order: a category name taken twice, a system
/// category missing, an asset type with a category that the network lacks, is told by `message`
/// and the code kErrorNetworkCategoryInvalid; when there is none, neither is written.
HRESULT ValidateCategories(IDEUtilityNetwork* network, BSTR* message, int32_t* errorCode);

/// Whether a feature of a device table of the network names the terminal configuration.
bool TerminalConfigurationIsInUse(IUtilityNetworkCore* network, TextView configurationName);

/// Whether an asset type of the network's definition uses the terminal configuration.
bool TerminalConfigurationIsInUse(IDEUtilityNetwork* network, int32_t configurationId);

}  // namespace UtilityNetworkUtil
}  // namespace morvath
