#pragma once

#include <cstdint>
#include <unordered_map>
#include <utility>
#include <vector>

#include "morvath/platform/com/guid.h"
#include "morvath/quality/checks/base_check.h"
#include "morvath/quality/checks/check_run.h"

namespace morvath {

/// What the check reads of one table-to-table rule.
struct VettorTableToTableRule {
  int32_t compositeRuleId = -1;
  bool isComposite = false;
  /// "invertRelation": a row is an error when it finds no row of the other dataset.
  bool invert = false;
  /// "attributecomparison": comparisons of the rule's fields with the other dataset's.
  String attributeComparison;
  /// "featurestocompare".
  String secondaryName;
  String errorMessage;
  int32_t errorNumber = -1;
  int32_t ruleId = -1;
};

/// Rule type 10: relates each row of the rule's dataset to the rows of another by the rule's
/// attribute comparison, joining the two staged tables. A row that finds a row of the other is an
/// error; with "invertRelation", a row that finds none.
class VettorTableToTableCheck final : public VettorBaseCheck {
 public:
  /// Object id -> global id of the rows that the join returned.
  using Matches = std::unordered_map<int64_t, GUID>;

  /// Files the rule; its parameters are kept under its id, the first rule of an id keeping its
  /// own. False for a null rule or an empty name.
  bool AddRule(const String& datasetName, IGPAttributeRule* rule) override;
  /// S_OK after every dataset; the failure of a join that the store refuses or of a shape
  /// conversion, which ends the run; E_FAIL when no id list can be made.
  HRESULT Execute(VettorErrorResults& errors, VettorCompositeResults& composites,
                  VettorPassedResults& passed) override;

  static VettorTableToTableRule ReadParameters(IGPAttributeRule* rule);
  /// The text of the errors of the rule, with the comparison qualified by the two dataset names.
  static HRESULT FormatComparisonMessage(const String& comparison, const String& primaryName,
                                         const String& secondaryName, bool invert,
                                         int32_t& errorNumber, String& message);

 private:
  HRESULT CheckRule(const String& primaryName, const String& secondaryName, IGPAttributeRule* rule,
                    VettorFeatureCollection& features, const VettorRuleIndex& index,
                    VettorCheckRecorder& recorder, int64_t startMilliseconds);
  HRESULT ReportMatches(const String& primaryName, VettorFeatureCollection& features,
                        const VettorRuleIndex& index, const VettorTableToTableRule& rule,
                        const Matches& matches, int32_t errorNumber, const String& message,
                        VettorCheckRecorder& recorder);

  std::unordered_map<int32_t, VettorTableToTableRule> parameters_;
  /// Primary dataset -> dataset compared with -> rules, each in the order added.
  std::vector<std::pair<String, std::vector<std::pair<String, std::vector<IGPAttributeRule*>>>>>
      groups_;
};

}  // namespace morvath
