#pragma once

#include <memory>

#include "morvath/platform/com/text_view.h"

namespace morvath {

/// A compiled SIMILAR TO pattern: a POSIX extended regular expression in which "%" stands for any
/// run of characters and "_" for one.
class SimilarPattern {
 public:
  explicit SimilarPattern(TextView pattern);

  bool IsValid() const { return expression_ != nullptr; }
  /// Whether the whole text fits. False for an invalid pattern and for a match that is too costly.
  bool Matches(TextView text) const;

 private:
  struct Expression;
  std::shared_ptr<const Expression> expression_;
};

}  // namespace morvath
