#pragma once

#include "morvath/platform/com/text_view.h"
#include "morvath/platform/framework/text/regular_expression.h"

namespace morvath {

/// A compiled SIMILAR TO pattern: a POSIX extended regular expression in which "%" stands for any
/// run of characters and "_" for one.
class SimilarPattern {
 public:
  explicit SimilarPattern(TextView pattern);

  bool IsValid() const { return expression_.IsValid(); }
  /// Whether the whole text fits. False for an invalid pattern and for a match that is too costly.
  bool Matches(TextView text) const { return expression_.Matches(text); }

 private:
  RegularExpression expression_;
};

}  // namespace morvath
