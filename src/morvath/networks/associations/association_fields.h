#pragma once

// The names of the association table's fields, as its definition gives them.

#include <cstddef>

#include "morvath/platform/com/text_view.h"

namespace morvath::AssociationFields {

inline constexpr TextView kFromGlobalId = u"FROMGLOBALID";
inline constexpr TextView kToGlobalId = u"TOGLOBALID";
inline constexpr TextView kFromSourceId = u"FROMNETWORKSOURCEID";
inline constexpr TextView kToSourceId = u"TONETWORKSOURCEID";
inline constexpr TextView kFromTerminalId = u"FROMTERMINALID";
inline constexpr TextView kToTerminalId = u"TOTERMINALID";
inline constexpr TextView kAssociationType = u"ASSOCIATIONTYPE";
inline constexpr TextView kIsContentVisible = u"ISCONTENTVISIBLE";
inline constexpr TextView kPercentAlong = u"PERCENTALONG";
inline constexpr TextView kStatus = u"STATUS";
inline constexpr TextView kErrorCode = u"ERRORCODE";
inline constexpr TextView kErrorMessage = u"ERRORMESSAGE";
inline constexpr TextView kGlobalId = u"GLOBALID";
inline constexpr TextView kObjectId = u"OBJECTID";

/// The most GUIDs that one query of a walk names.
inline constexpr size_t kMaxGuidsPerLayerQuery = 1000;

}  // namespace morvath::AssociationFields
