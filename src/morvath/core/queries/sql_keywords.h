#pragma once

#include <cstdint>

namespace morvath::FdaCoreUtil {

/// Points `keywords` at the words that some database reserves, which end with a null entry, and
/// tells how many there are.
int32_t GetSqlKeywords(const char16_t* const** keywords);

}  // namespace morvath::FdaCoreUtil
