#pragma once

#include "morvath/model/classes/validation.h"
#include "morvath/model/schema/rules.h"

namespace morvath {

class FdbClass;

/// The validator to which a class hands its validation rules.
class ClassValidation {
 public:
  explicit ClassValidation(FdbClass& owner) : owner_(owner) {}

  /// Makes a new validator and has it load the class's rules. On failure the class has none.
  HRESULT InitValidator();
  /// Makes the validator, unless there is one, without loading anything.
  HRESULT CreateValidator();
  /// The validator as `Interface`, made and loaded when there is none.
  template <class Interface>
  HRESULT Get(ComPtr<Interface>& answer) {
    RETURN_IF_FAILED(Ensure());
    answer = ComPtr<Interface>(validator);
    return answer ? S_OK : E_NOINTERFACE;
  }

  IValidationPtr validator;  ///< made on first use

 private:
  HRESULT Ensure();

  FdbClass& owner_;
};

/// A rule that ties a field to its own domain, which nobody stores.
HRESULT MakePhantomAttributeRule(TextView domainName, TextView fieldName, int32_t subtype,
                                 IAttributeRule** rule);

}  // namespace morvath
