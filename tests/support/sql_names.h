#pragma once

// Names spelt for plain SQL, the way a test writes its own statements beside the library's.

#include <string>

#include "morvath/platform/framework/text/string.h"

namespace morvath {

/// The name between double quotes, each quote in it doubled: SQLite reads it as that name alone.
inline std::string SqlName(TextView name) {
  String quoted(name);
  quoted.Replace(u"\"", u"\"\"");
  return '"' + ToUtf8(quoted) + '"';
}

}  // namespace morvath
