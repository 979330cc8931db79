#pragma once

// The properties that a SQLite workspace is created and opened with.

namespace morvath::sqlite {

/// The path of the database file.
inline constexpr char16_t kDatabaseProperty[] = u"DATABASE";
/// Another way to give the path, which holds over the first; "%3A" in it stands for a colon.
inline constexpr char16_t kEscapedPathProperty[] = u"DB_CONNECTION_PROPERTIES";
/// How many milliseconds a write waits for another connection's; 5,000 unless it is given.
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
