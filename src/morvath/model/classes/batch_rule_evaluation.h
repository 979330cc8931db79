#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "morvath/model/enums/rule_types.h"
#include "morvath/platform/com/interface.h"

namespace morvath {

struct IEnvelope;
struct ISelectionSet;

/// For the global id of a row, the number of errors that the caller has already found in it.
using KnownErrorCounts = std::map<GUID, int32_t>;

/// Errors that no longer hold: each a rule id and the global id of a row.
using ResolvedErrors = std::vector<std::pair<int32_t, std::u16string>>;

/// The rows of one class whose validation status must change.
struct StatusUpdateRows {
  std::set<int64_t> objectIds;
  std::set<std::u16string> globalIds;
};

/// Such rows by rule type and class name.
using StatusUpdates = std::map<qeltAttributeRuleType, std::map<std::u16string, StatusUpdateRows>>;

struct IAttributeRulesCpp : IUnknown {
  static constexpr GUID kId = "{9594791B-E5A8-47FE-8328-492FC615689E}"_guid;

  /// Runs the batch calculation rules or the validation rules over the rows marked as needing
  /// them. Extent and selection may be null; the three collections are added to.
  virtual HRESULT EvaluateBatchAttributeRulesInClass(
      qeltAttributeRuleType type, IEnvelope* extent, ISelectionSet* selection,
      VARIANT_BOOL changesOnly, const KnownErrorCounts& knownErrors, ResolvedErrors& resolved,
      StatusUpdates& statusUpdates, std::set<GUID>& visitedRows, int32_t* errorCount) = 0;
};
using IAttributeRulesCppPtr = ComPtr<IAttributeRulesCpp>;

}  // namespace morvath
