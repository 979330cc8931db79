#pragma once

// What a data-quality check finds: the data it reads from each rule, the errors of a feature, and
// the three maps into which every check records passes, errors and the failures of composite
// members, each keyed by dataset name and then by the feature's global id.

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "morvath/model/geometry/geometry.h"
#include "morvath/platform/com/guid.h"
#include "morvath/platform/framework/text/string.h"

namespace morvath {

/// 64-bit FNV-1a over the UTF-16 code units of a name, low byte first. Names compare exactly.
struct VettorNameHash {
  size_t operator()(const String& name) const;
};

/// Data1 ^ ((Data2 << 16) | Data3) ^ ((Data4[2] << 24) | Data4[7]). Global ids compare bytewise.
struct VettorGuidHash {
  size_t operator()(const GUID& id) const;
};

/// FNV-1a over the four bytes of a rule id.
struct VettorRuleIdHash {
  size_t operator()(int32_t ruleId) const;
};

/// What every check reads from each of its rules.
struct VettorCheckRuleInfo {
  /// The composite rule that the rule is a member of; -1 when it is none's.
  int32_t compositeRuleId = -1;
  bool isComposite = false;
  String errorMessage;
  /// -1 when the rule gives none.
  int32_t errorNumber = -1;
  /// The id under which the data manager files the features that the rule applies to.
  int32_t ruleId = -1;
};

/// One error of one feature under one rule.
struct VettorCheckError {
  /// In the spatial reference of the feature's dataset; may be null.
  IGeometryPtr geometry;
  String message;
  int32_t errorNumber = -1;
  /// The failed rule; for a composite rule, the composite rule's id.
  int32_t ruleId = -1;

  /// Equal errors hold the same geometry object.
  bool operator==(const VettorCheckError& other) const {
    return ruleId == other.ruleId && errorNumber == other.errorNumber && message == other.message &&
           geometry.Get() == other.geometry.Get();
  }
};

struct VettorErrorEntry {
  int64_t objectId = 0;
  /// In the order in which they were recorded.
  std::vector<VettorCheckError> errors;
};

/// The members of one composite rule that a feature failed.
struct VettorCompositeFailure {
  /// In the order of failing.
  std::vector<int32_t> failedRuleIds;
  /// Those of the first member that failed.
  String errorMessage;
  int32_t errorNumber = -1;
  int32_t compositeRuleId = -1;
};

struct VettorCompositeEntry {
  std::vector<VettorCompositeFailure> failures;
  /// The feature's whole geometry.
  IGeometryPtr geometry;
  int64_t objectId = 0;
};

struct VettorPassedEntry {
  int64_t objectId = 0;
  std::unordered_set<int32_t, VettorRuleIdHash> ruleIds;
};

template <class Entry>
using VettorResultsByGlobalId = std::unordered_map<GUID, Entry, VettorGuidHash>;
template <class Entry>
using VettorResultsByDataset =
    std::unordered_map<String, VettorResultsByGlobalId<Entry>, VettorNameHash>;

using VettorErrorResults = VettorResultsByDataset<VettorErrorEntry>;
using VettorCompositeResults = VettorResultsByDataset<VettorCompositeEntry>;
using VettorPassedResults = VettorResultsByDataset<VettorPassedEntry>;

/// Appends an error made of the geometry (which may be null), the message, the number and the
/// rule id; the list keeps the order of the appends.
void AppendCheckError(std::vector<VettorCheckError>& errors, int32_t ruleId, int32_t errorNumber,
                      const String& message, IGeometry* geometry);

/// Whether one dataset's results hold the global id.
template <class Entry>
bool ContainsGlobalId(const VettorResultsByGlobalId<Entry>& results, const GUID& globalId) {
  return results.contains(globalId);
}

}  // namespace morvath
