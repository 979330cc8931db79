#pragma once

#include "morvath/platform/com/guid.h"

// The interface ids under which some failures are chained, where the library has no other use for
// the interface.

namespace morvath {

inline constexpr GUID kReplicaChecksErrorSource = "{72AD4BEA-A562-4C4A-A264-14FC6234B187}"_guid;
inline constexpr GUID kReplicaAlterErrorSource = "{D7463E40-9508-4B36-8728-29524D897FFF}"_guid;
inline constexpr GUID kResolutionErrorSource = "{0A6A2FAA-047D-4792-8732-D766D496BECA}"_guid;
inline constexpr GUID kVerticalSystemErrorSource = "{0446469D-FAFA-11D1-AAB1-00C04FA33C20}"_guid;
inline constexpr GUID kEditDataChangesErrorSource = "{5B0C36B9-2891-4653-8757-97117924FE7A}"_guid;
inline constexpr GUID kXmlLoadErrorSource = "{D4803EE7-79F4-11D0-97FC-0080C7F79481}"_guid;
inline constexpr GUID kJsonFieldErrorSource = "{B3021BE9-C152-4DF8-AA79-3D834190DA67}"_guid;

}  // namespace morvath
