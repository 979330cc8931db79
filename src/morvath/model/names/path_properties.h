#pragma once

// The connection properties that give the path of a workspace.

namespace morvath {

inline constexpr char16_t kDatabaseProperty[] = u"DATABASE";
/// Holds over the first, for the factories that know it; "%3A" in it stands for a colon.
inline constexpr char16_t kEscapedPathProperty[] = u"DB_CONNECTION_PROPERTIES";

}  // namespace morvath
