#pragma once

// The properties that a SQLite workspace is created and opened with.

#include "morvath/model/names/path_properties.h"

namespace morvath::sqlite {

using morvath::kDatabaseProperty;
using morvath::kEscapedPathProperty;

/// How many milliseconds a write waits for another connection's; 5,000 unless it is given. A
/// truncation does not wait.
inline constexpr char16_t kBusyTimeoutProperty[] = u"BUSY_TIMEOUT";

/// Read only when the workspace is created: the system tables that it starts with.
inline constexpr char16_t kSchemaProperty[] = u"SCHEMA";
/// The item catalog.
inline constexpr char16_t kCatalogSchema[] = u"CATALOG";
/// The older per-kind tables, of release 2.3.0.
inline constexpr char16_t kPerKindSchema[] = u"PER_KIND";
/// None: the workspace holds plain tables only.
inline constexpr char16_t kNoSchema[] = u"NONE";

}  // namespace morvath::sqlite
