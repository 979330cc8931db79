#pragma once

// Containers keyed by names. Keys keep their case and are matched without it. `find`, `contains`
// and `count` take any kind of text and allocate nothing.

#include <map>
#include <set>
#include <unordered_map>
#include <unordered_set>

#include "morvath/core/names/name_comparison.h"
#include "morvath/platform/framework/text/string.h"

namespace morvath {

template <class Value>
using NameMap = std::unordered_map<String, Value, KivCoreUtil::ihash, KivCoreUtil::ihash>;
using NameSet = std::unordered_set<String, KivCoreUtil::ihash, KivCoreUtil::ihash>;

template <class Value>
using SortedNameMap = std::map<String, Value, KivCoreUtil::iless>;
using SortedNameSet = std::set<String, KivCoreUtil::iless>;

}  // namespace morvath
