#pragma once

#include "morvath/platform/com/guid.h"

namespace morvath {

/// Supplied by a hosting server; hands out its IServerEnvironment.
inline constexpr GUID kEnvironmentManagerClass = "{8A626D49-5F5E-47D9-9463-0B802E9C4167}"_guid;
/// Supplied by a host that is signed in to a portal.
inline constexpr GUID kPortalServiceClass = "{3FA5A2BB-38E0-4446-934B-75E03E8C14A6}"_guid;
/// Supplied by the host; copies the content of a URL into a file.
inline constexpr GUID kDownloaderClass = "{97439730-B15C-4E9A-A514-DE7DC3CF9251}"_guid;
/// Supplied by the host; sends HTTP requests.
inline constexpr GUID kHttpRequestClass = "{B305D997-0ABA-4387-8A3A-65A656205DA7}"_guid;
/// The service id of the host's cloud data-warehouse service.
inline constexpr GUID kCloudWarehouseService = "{5BC1CD0B-4C49-48D4-8742-5FCF01877A53}"_guid;
/// The service id of the factory of expression engines.
inline constexpr GUID kTamzoEngineFactoryService = "{E1BF50CD-81FC-4979-B4B5-422B8EF411E1}"_guid;
/// One message for an IGPMessages list.
inline constexpr GUID kGPMessageClass = "{7F503FDE-28B1-4509-9450-EA2E2595EE16}"_guid;

}  // namespace morvath
