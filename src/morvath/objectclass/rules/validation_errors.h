#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <unordered_map>
#include <vector>

#include "morvath/model/classes/batch_rule_evaluation.h"
#include "morvath/platform/com/interface.h"
#include "morvath/platform/framework/text/string.h"

namespace morvath {

class FdbClass;
struct IEnvelope;
struct IGPAttributeRule;
struct IRow;
struct IRowBuffer;
struct ISelectionSet;
struct ITable;
struct ITamzoScriptEngine;

/// The rows that a class's batch rules have written into the workspace's error tables.
///
/// During a batch the stored errors of the batch's rows are cached by the source row's object id,
/// each with the id of its own error row, so that a rule that fails again finds the error it wrote
/// before without a query.
class ClassValidationErrors {
 public:
  explicit ClassValidationErrors(FdbClass& owner) : owner_(owner) {}

  /// Records that `rule` fails on `row`: a new error row, or the stored one rewritten when the
  /// error changed. The engine's last error and `errorText` join the rule's message. `errorStands`
  /// comes back false when the stored error is marked as an exception.
  HRESULT CreateOrUpdateValidationErrorFeature(IGPAttributeRule* rule, IRow* row,
                                               ITamzoScriptEngine* engine, TextView errorText,
                                               VARIANT_BOOL* errorStands);
  /// Reads the stored errors of the class, or of the selected rows, into the cache.
  HRESULT CacheValidationErrors(IEnvelope* extent, ISelectionSet* selection);
  void ClearCache() { cache_.clear(); }
  /// Whether `row` keeps errors of other rules once `rule` passed. The row's exceptions of `rule`
  /// join `resolved` when there is no error text.
  HRESULT HasAnyErrors(IGPAttributeRule* rule, IRow* row, TextView errorText,
                       ResolvedErrors& resolved, VARIANT_BOOL* hasErrors);
  /// Whether `rule` failed again, in this batch, on the row of `objectId` while its stored error
  /// is accepted as an exception. Such an error counts for nothing, but it still holds.
  bool FailedAgainAsException(IGPAttributeRule* rule, int64_t objectId) const;

  /// Whether the class has batch calculation or validation rules, enabled ones only when asked:
  /// the rules whose errors the deletions take away.
  HRESULT WritesErrors(bool enabledOnly, bool& writes);
  /// Whether the delete events of the class's rows delete the errors that the rules recorded for
  /// them, before storage deletes the rows: the class's rules are enabled, and some record errors.
  /// The deletion and theirs are then to be made whole or not at all.
  HRESULT DeletedByDeleteEvents(bool& deleted);

  // Each finds a source row's errors by the row's global id, which the error tables are indexed
  // by, and by its object id only when it has none. S_FALSE: the class's error table is not open.
  HRESULT DeleteErrorFeaturesBySourceFeature(IRow* row);
  HRESULT DeleteErrorFeaturesBySourceObjectId(int64_t objectId);
  /// The same for many rows at once; nothing for none.
  HRESULT DeleteErrorFeaturesBySourceObjectIds(std::span<const int64_t> objectIds);
  HRESULT DeleteErrorFeaturesByAttributeRule(IGPAttributeRule* rule, bool keepExceptions);
  HRESULT DeleteErrorFeaturesByTable();

 private:
  /// Source rows by global id where they have one, by object id where not.
  struct SourceRows {
    std::vector<String> globalIds;
    std::vector<int64_t> objectIds;
  };
  struct CachedError {
    bool isException = false;
    String featureGlobalId;
    int32_t ruleId = 0;
    String ruleName;
    int64_t errorObjectId = -1;  ///< of the error row itself
    bool failedAgainAsException = false;
  };
  struct Target {
    ITable* table = nullptr;
    IRowBuffer* buffer = nullptr;
    bool isFeature = false;
  };

  /// The error table that takes the class's errors. S_FALSE for a feature class of a shape type
  /// that has none; a null table when that one is not open.
  HRESULT ChooseTarget(Target& target) const;
  bool AllTablesOpen() const;
  /// The statement for the error table of the given name.
  using DeleteStatement = std::function<String(const String& table)>;
  HRESULT ExecuteOnErrorTable(ITable* errors, const DeleteStatement& statement);
  HRESULT DeleteErrorFeaturesBySourceRows(const SourceRows& rows);

  FdbClass& owner_;
  std::unordered_map<int64_t, std::vector<CachedError>> cache_;
};

}  // namespace morvath
