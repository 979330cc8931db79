#pragma once

// Regular expressions over UTF-16 text, read by code points.

#include <memory>
#include <optional>

#include "morvath/platform/com/text_view.h"
#include "morvath/platform/framework/text/string.h"

namespace morvath {

/// A compiled regular expression; one that did not compile matches nothing. Copies share the
/// compiled form. The engine bounds its own nesting and its work: a pattern nested too deeply is
/// refused like any other bad pattern, and a match too costly to finish counts as none.
class RegularExpression {
 public:
  enum class Grammar { kEcmaScript, kPosixExtended, kPerl };

  RegularExpression() = default;
  /// Compiles the pattern as it stands; `ignoreCase` compares by Unicode case folding. In the
  /// ECMAScript grammar the constructs of richer grammars are refused: lookbehind, named, atomic
  /// and conditional groups, inline modifiers, possessive quantifiers and escapes such as \A.
  RegularExpression(TextView pattern, Grammar grammar, bool ignoreCase = false);

  bool IsValid() const { return compiled_ != nullptr; }
  /// Why the pattern did not compile, in the engine's words; empty when it compiled.
  const String& Error() const { return error_; }

  /// Whether the whole text matches.
  bool Matches(TextView text) const;
  /// The text with every match replaced by `format`, in which "$n" stands for group n and "$$"
  /// for a dollar sign. Nothing when the expression is invalid or the work too costly to finish.
  std::optional<String> ReplaceAll(TextView text, TextView format) const;

 private:
  struct Compiled;
  std::shared_ptr<const Compiled> compiled_;
  String error_;
};

}  // namespace morvath
