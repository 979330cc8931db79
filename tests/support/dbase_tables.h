#pragma once

// What tests of dBASE tables share: another reader, and the user's default code page.

#include <string>

#include "morvath/platform/framework/text/string.h"

namespace morvath {

/// What Debian's python3-dbfread prints for `expression`, in which `records` is the list of the
/// table's live records, each a dictionary from field name to value. It reads in `encoding`, a
/// Python codec name.
std::string ReadWithDbfread(TextView table, const std::string& encoding,
                            const std::string& expression);

/// Makes the code page that `setting` names the default of new tables, until the scope ends.
class DefaultCodePage {
 public:
  explicit DefaultCodePage(TextView setting);
  DefaultCodePage(const DefaultCodePage&) = delete;
  DefaultCodePage& operator=(const DefaultCodePage&) = delete;
  ~DefaultCodePage();
};

}  // namespace morvath
