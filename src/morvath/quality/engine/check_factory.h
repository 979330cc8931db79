#pragma once

// The table from data-quality rule type to the check that runs its rules. Each check registers
// the rule types it runs from its own source file, so that the table grows with the checks.

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "morvath/model/geometry/envelope.h"
#include "morvath/quality/checks/base_check.h"

namespace morvath {

class VettorDataManager;

namespace VettorCheckFactory {

/// Makes a new check object, without its data manager.
using CheckMaker = std::function<std::shared_ptr<VettorBaseCheck>()>;

/// Files the maker for the rule type. `takesValidationEnvelope`: the check is also given the
/// envelope that limits the run. False, and the first maker kept, when the type has one already.
bool RegisterCheck(int32_t ruleType, CheckMaker maker, bool takesValidationEnvelope = false);

/// Whether a check runs the rules of the type.
bool HasCheck(int32_t ruleType);

/// A new check for the rule type, holding the data manager and, when it takes one and it is not
/// null, the validation envelope. Null for a type whose rules no check runs. Rule types that share
/// a class get one object each.
std::shared_ptr<VettorBaseCheck> MakeCheck(int32_t ruleType, VettorDataManager* dataManager,
                                           IEnvelope* validationEnvelope);

}  // namespace VettorCheckFactory

/// Registers a check class, at load, for the rule types that it runs:
///
///     const VettorCheckRegistration<VettorCutbacksCheck> kRegistered{{qeltVettorCutbacks}};
///
/// The types are a vector, not an initializer list, so that `{{type}, true}` files one type and
/// the flag, rather than the two types `type` and 1.
template <class Check>
struct VettorCheckRegistration {
  explicit VettorCheckRegistration(const std::vector<int32_t>& ruleTypes,
                                   bool takesValidationEnvelope = false) {
    for (const int32_t ruleType : ruleTypes) {
      VettorCheckFactory::RegisterCheck(
          ruleType, [] { return std::make_shared<Check>(); }, takesValidationEnvelope);
    }
  }
};

}  // namespace morvath
