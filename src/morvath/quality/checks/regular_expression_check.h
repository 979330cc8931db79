#pragma once

#include <cstdint>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "morvath/core/scripts/regular_expressions.h"
#include "morvath/quality/checks/base_check.h"
#include "morvath/quality/checks/check_run.h"
#include "morvath/quality/features/rule_index.h"

namespace morvath {

/// A regular-expression rule: the fields of its dataset that it tests, each with its pattern.
struct VettorRegularExpressionRule {
  int32_t compositeRuleId = -1;
  bool isComposite = false;
  /// (field name, pattern), in the order of "searchgoal".
  std::vector<std::pair<String, String>> fieldPatterns;
  /// The template of the rule's messages.
  String errorMessage;
  int32_t errorNumber = -1;
  int32_t ruleId = -1;
  /// The patterns compiled, when the first row is tested; one for each of `fieldPatterns`.
  std::vector<VettorLocationReferencing::StringUtils::Regex> compiled;
};

/// Rule type 9: each row that a rule reads must hold, in each of the rule's fields, text that the
/// field's pattern (ECMAScript) matches as a whole. A row that fails is one error of the rule,
/// whose text is the rule's message filled in for each failing field, at most 255 characters.
class VettorRegularExpressionCheck final : public VettorBaseCheck {
 public:
  /// Object id -> rule id -> the error text of that row and rule.
  using ErrorTexts = std::unordered_map<int64_t, std::unordered_map<int32_t, String>>;

  /// Files the rule under its dataset's class id, and has the fields that it tests staged. A
  /// "searchgoal" that can't be read, or names a field that the dataset lacks, is logged as the
  /// reason, and the rule is refused (false, nothing filed); so is a rule of a dataset that is not
  /// staged, and a null rule or an empty name.
  bool AddRule(const String& datasetName, IGPAttributeRule* rule) override;
  /// S_OK when every dataset was checked or abandoned; E_FAIL when no id list can be made; the
  /// failure of a read, select or shape conversion, which ends the run.
  HRESULT Execute(VettorErrorResults& errors, VettorCompositeResults& composites,
                  VettorPassedResults& passed) override;

  /// The rule's parameters. Throws std::invalid_argument: "CheckParameters: there is no
  /// searchgoal", "Invalid searchgoal" (a length without a blank after it, negative or beyond a
  /// 32-bit long), "invalid stol argument" (a length without digits).
  static VettorRegularExpressionRule CheckParameters(IGPAttributeRule* rule);
  /// Adds the filled template to the row's text for the rule, after ", ", unless the text has 255
  /// characters already; a longer text keeps 251 and " ...".
  static void AddErrorMessage(ErrorTexts& errorTexts, int64_t objectId, int32_t ruleId,
                              const String& messageTemplate, const String& fieldName,
                              const String& pattern);

 private:
  HRESULT ValidateFieldValues(const String& datasetName, const VettorRuleIndex& ruleIndex,
                              ErrorTexts& errorTexts);
  HRESULT ReportResults(const String& datasetName, VettorFeatureCollection& features,
                        const VettorRuleIndex& ruleIndex, const ErrorTexts& errorTexts,
                        VettorCheckRecorder& recorder);

  /// Dataset class id -> its rules, in the order added; the ids in order of their first rule.
  std::unordered_map<int32_t, std::vector<VettorRegularExpressionRule>> ruleTable_;
  std::vector<int32_t> classOrder_;
};

}  // namespace morvath
