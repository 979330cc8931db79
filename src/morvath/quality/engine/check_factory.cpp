/*
 * Keeps one process-wide map from rule type to the maker of its check. Registration fills it, and
 * a run then asks for a fresh check object, which gets the data manager and, if its registration
 * asked for it, the validation envelope.
 */
#include "morvath/quality/engine/check_factory.h"

#include <unordered_map>
#include <utility>

namespace morvath::VettorCheckFactory {
namespace {

struct Registered {
  CheckMaker make;
  bool takesValidationEnvelope = false;
};

/// Filled by the registrations of the checks' source files as the library loads; read only after.
std::unordered_map<int32_t, Registered>& Table() {
  // A function-local static is built on first use, so a registration in another source file finds
  // the map ready whatever order the files' statics are initialized in.
  static std::unordered_map<int32_t, Registered> table;
  return table;
}

}  // namespace

bool RegisterCheck(int32_t ruleType, CheckMaker maker, bool takesValidationEnvelope) {
  if (!maker) return false;
  return Table()
      .try_emplace(ruleType, Registered{std::move(maker), takesValidationEnvelope})
      .second;
}

bool HasCheck(int32_t ruleType) { return Table().contains(ruleType); }

std::shared_ptr<VettorBaseCheck> MakeCheck(int32_t ruleType, VettorDataManager* dataManager,
                                           IEnvelope* validationEnvelope) {
  const auto found = Table().find(ruleType);
  if (found == Table().end()) return nullptr;
  std::shared_ptr<VettorBaseCheck> check = found->second.make();
  // A maker may itself return null; the caller then sees the same result as for an unregistered
  // type.
  if (!check) return nullptr;
  check->SetDataManager(dataManager);
  if (found->second.takesValidationEnvelope) check->SetValidationEnvelope(validationEnvelope);
  return check;
}

}  // namespace morvath::VettorCheckFactory
