#pragma once

// Names and name mappings as JSON objects, for the services that show or exchange them, and as a
// line of text for logs. Nothing read is changed; the caller owns what is handed out.

#include "morvath/model/json/json_object.h"
#include "morvath/model/naming/name.h"
#include "morvath/model/naming/name_mapping.h"
#include "morvath/platform/framework/text/string.h"

namespace morvath::KIVReplicationUtil {

/// {"nameString": ...}, or {"pathName": ...} for a workspace name without a name string.
HRESULT GetJSONForName(IName* name, IJSONObject** json);
/// {"names": [...]}.
HRESULT GetJSONForEnumName(IEnumName* names, IJSONObject** json);
/// {"sourceName", "type", "targetName", "children"}. A domain's mapping is S_FALSE, and gives no
/// object, unless `includeDomains`; inside a parent it is left out of "children".
HRESULT GetJSONForNameMapping(INameMapping* mapping, bool includeDomains, IJSONObject** json);
HRESULT GetJSONForEnumNameMapping(IEnumNameMapping* mappings, bool includeDomains,
                                  IJSONArray** json);
/// "Dataset(Roads,Roads_copy),Domain(Kinds,Kinds)", one entry for each mapping of the list.
String GetEnumNameMappingDebugDescriptor(IEnumNameMapping* mappings);

}  // namespace morvath::KIVReplicationUtil
