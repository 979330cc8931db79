#pragma once

#include "morvath/platform/com/guid.h"

namespace morvath {

/// A row of a table without an object-id field.
inline constexpr GUID kRowClass = "{F94F7533-9FDF-11D0-BEC7-00805F7C4268}"_guid;
/// A row of an object class without shapes.
inline constexpr GUID kObjectClass = "{7A566981-C114-11D2-8A28-006097AFF44E}"_guid;
/// As an extension class id, the class of plain objects stands for "no extension".
inline constexpr GUID kNoExtensionClass = kObjectClass;
inline constexpr GUID kFeatureClass = "{52353152-891A-11D0-BEC6-00805F7C4268}"_guid;
inline constexpr GUID kRasterCatalogItemClass = "{3EAA2478-5332-40F8-8FA8-62382390A3BA}"_guid;
inline constexpr GUID kDirtyAreaFeatureClass = "{BA9ADB3A-7702-4DB8-A0F2-A43887084208}"_guid;
inline constexpr GUID kQueryFilterClass = "{FDFEBD95-ED75-11D0-9A95-080009EC734B}"_guid;
inline constexpr GUID kSpatialFilterClass = "{FDFEBD96-ED75-11D0-9A95-080009EC734B}"_guid;
inline constexpr GUID kRecursiveQueryDefClass = "{D595B4DA-F516-43D2-9C27-E5E333D6CA1C}"_guid;
inline constexpr GUID kRecursiveQueryHolderClass = "{3131151A-4B5C-4526-98BE-711746B03DF8}"_guid;
inline constexpr GUID kSpatialFilterCursorClass = "{CEDEEFD1-1FAD-4E5E-94CD-B7CB9AA9895E}"_guid;
inline constexpr GUID kGenericTableCursorClass = "{046CB25E-C91E-57A8-98EC-C9D185D47EC7}"_guid;
inline constexpr GUID kEmptyCursorClass = "{B28E4C5E-F360-40F1-A833-8172BF3889F8}"_guid;
/// The rows of a table whose key is one of a list of values.
inline constexpr GUID kKeyListCursorClass = "{1B6E9688-8A1D-4C94-B87F-5DD8A5D8421C}"_guid;
/// The selection set of a table that does not support SQL.
inline constexpr GUID kSelectionSetClass = "{DA8B5B26-8BBD-41E8-A4AC-54C980F56119}"_guid;
inline constexpr GUID kSqlSelectionSetClass = "{10EC66F1-D954-11D1-89EA-006097AFF44E}"_guid;
inline constexpr GUID kObjectCacheClass = "{7E44349A-5F9B-45D7-85A8-A420F3E550AA}"_guid;
inline constexpr GUID kClassFeatureCacheClass = "{5E9606D1-5140-11D3-8A8B-000000000000}"_guid;
/// The edit session of a class whose workspace is a directory.
inline constexpr GUID kDirectoryEditSessionClass = "{D9468826-0991-11D3-9F8B-00C04F6BC724}"_guid;
inline constexpr GUID kDatabaseEditSessionClass = "{812D0951-9CEE-11D1-89E2-006097AFF44E}"_guid;
/// Connects a sink to the events of an object class.
inline constexpr GUID kClassEventsConnectionClass = "{975D2418-8FCE-11D3-9F50-00C04F6BC979}"_guid;
/// Connects a sink to the edit events of a workspace.
inline constexpr GUID kWorkspaceEventsConnectionClass =
    "{849FC784-8D9E-11D4-9FD8-00C04F6BDF0C}"_guid;
inline constexpr GUID kInMemoryTableClass = "{FCBC00C6-8A67-408A-A288-DCFC1B6904CA}"_guid;

}  // namespace morvath
