#pragma once

namespace morvath {

class FdbClass;

/// The subtypes of a class, read on first need. The subtype field is in the field cache.
class Subtypes {
 public:
  explicit Subtypes(FdbClass& owner) : owner_(owner) {}

 private:
  FdbClass& owner_;
};

}  // namespace morvath
