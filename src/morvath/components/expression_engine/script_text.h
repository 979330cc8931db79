#pragma once

#include <vector>

#include "morvath/platform/com/text_view.h"
#include "morvath/platform/framework/text/string.h"

namespace morvath {

/// A rule script made ready to compile. A script may end in `return` or in a bare expression, and
/// may return from its top level, which the language itself allows only inside a function.
struct ScriptText {
  /// The text to compile, on the same lines as the script.
  String source;
  /// Whether `source` is a function expression, to be called, or code whose last value is the
  /// result.
  bool isFunction = false;
  /// `source` without a `return` put before the last statement, for when that made it invalid.
  String plainSource;
  /// For a function, what its braces hold in `source` and in `plainSource`; the body begins on
  /// the script's first line and ends with a line of its own.
  String body;
  String plainBody;
  /// Whether the script, which has no `return` of its own, is to run as code when `body` does not
  /// compile, rather than as the function of `plainBody`.
  bool plainIsCode = false;
  /// The names and quoted texts of the script, each once, in the case in which it is written.
  std::vector<String> spellings;
};

/// Reads the script as the language's tokens; it never fails, and leaves what it can't read to the
/// compiler.
ScriptText PrepareScript(TextView script);

}  // namespace morvath

namespace morvath {

/// What a script reads through one of its variables, as written: members (`$feature.Name`,
/// `$feature['Name']`) and the fields named by domain calls. `passesWhole` tells whether the
/// variable is also handed on as it is, which may then read its shape, or read by a key that the
/// script computes: then any of its fields may be read.
struct NamesRead {
  std::vector<String> names;
  bool passesWhole = false;
};
NamesRead FindNamesRead(TextView script, TextView variable);

}  // namespace morvath
