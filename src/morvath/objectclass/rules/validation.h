#pragma once

#include "morvath/model/classes/validation.h"

namespace morvath {

class FdbClass;

/// The validator to which a class hands its validation rules.
class ClassValidation {
 public:
  explicit ClassValidation(FdbClass& owner) : owner_(owner) {}

  HRESULT InitValidator();

  IValidationPtr validator;  ///< made on first use

 private:
  FdbClass& owner_;
};

}  // namespace morvath
