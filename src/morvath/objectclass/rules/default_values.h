#pragma once

namespace morvath {

class FdbClass;

/// The default values of a class's fields, for the class and for each subtype, read on first need.
class ClassDefaultValues {
 public:
  explicit ClassDefaultValues(FdbClass& owner) : owner_(owner) {}

 private:
  FdbClass& owner_;
};

}  // namespace morvath
