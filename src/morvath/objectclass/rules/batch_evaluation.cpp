#include "morvath/objectclass/fdb_class.h"
#include "morvath/platform/framework/not_built_yet.h"

namespace morvath {
namespace {

constexpr TextView kArea = u"batch evaluation of attribute rules";

}  // namespace

HRESULT FdbClass::EvaluateBatchAttributeRulesInClass(qeltAttributeRuleType, IEnvelope*,
                                                     ISelectionSet*, VARIANT_BOOL,
                                                     const KnownErrorCounts&, ResolvedErrors&,
                                                     StatusUpdates&, std::set<GUID>&, int32_t*) {
  return NotBuiltYet(kArea);
}

}  // namespace morvath
