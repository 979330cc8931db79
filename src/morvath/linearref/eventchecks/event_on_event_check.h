#pragma once

// Rule type 7, event on event: the events of one or more event tables of a network laid over its
// routes by dynamic segmentation, and every stretch of a route where they meet the rule's search
// goal (or, inverted, do not) reported as an error of that route.

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "morvath/linearref/definition/lrs.h"
#include "morvath/linearref/dynseg/dynseg_request.h"
#include "morvath/model/values/value_arrays.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/quality/checks/base_check.h"
#include "morvath/quality/checks/check_results.h"
#include "morvath/quality/checks/check_run.h"

namespace morvath {

/// What the check reads of one rule.
struct VettorEventOnEventRule {
  int32_t compositeRuleId = -1;
  bool isComposite = false;
  /// Report the stretches that do not meet the search goal.
  bool invertRelation = false;
  String queryFullyQualifiedFields;
  /// An SQL condition on the rows of the segmentation table.
  String searchGoal;
  /// The overlay event classes, separated by commas.
  String selectedOverlayEventNames;
  String routeToDateField;
  String routeFromDateField;
  String routeIdField;
  String errorMessage;
  int32_t errorNumber = -1;
  int32_t ruleId = -1;
};

class VettorEventOnEventCheck final : public VettorBaseCheck {
 public:
  /// Group key -> the rules of one dataset with the same overlay classes, in the order added.
  using RuleGroups = std::unordered_map<String, std::vector<IGPAttributeRule*>, VettorNameHash>;

  /// Files the rule under its dataset and the group of its overlay classes; the first rule of an
  /// id keeps its record. False for a null rule or an empty name.
  bool AddRule(const String& datasetName, IGPAttributeRule* rule) override;
  /// Builds one segmentation table for each group of each route dataset and evaluates the group's
  /// rules on it. A dataset that can't be checked is logged and skipped; a failure of the
  /// definitions, of a table or of a rule's query ends the run with its code.
  HRESULT Execute(VettorErrorResults& errors, VettorCompositeResults& composites,
                  VettorPassedResults& passed) override;

  static VettorEventOnEventRule ReadRule(IGPAttributeRule* rule);
  /// The group key of a list of overlay classes: the names sorted without regard to case, joined
  /// by "," and upper-cased.
  static String GroupKey(const String& overlayNames);
  /// The message of one stretch and its number, 910 to 913. S_OK.
  static HRESULT BuildEventOnEventMessage(bool invert, bool lineNetwork, const String& routeId,
                                          const String& routeName, const String& lineName,
                                          const String& fromDate, const String& toDate,
                                          const String& fromMeasure, const String& toMeasure,
                                          const String& whereCondition, int32_t& code,
                                          String& text);
  /// E_POINTER for a null out.
  static HRESULT FormatMeasure(double measure, BSTR* text);
  /// Fills the request for one table and builds it; the builder's failure, or E_FAIL when the
  /// table can't be created.
  HRESULT BuildDynSegTable(const String& routeDatasetName, const std::vector<String>& overlayNames,
                           VettorLocationReferencing::VettorLrs* lrs,
                           VettorLocationReferencing::VettorLrsNetwork* network, double mTolerance,
                           double xyTolerance, const String& tableName);

  /// Gets the class objects of the long-integer arrays and of the two geometry classes of the
  /// error shapes; a failure leaves its factory null, which `Execute` refuses.
  VettorEventOnEventCheck();

  /// The definitions of the staged workspace, replaced by each run.
  VettorLocationReferencing::VettorLrsList lrsDefinitions;
  IClassFactoryPtr longArrayFactory;
  /// Dataset name -> group key -> rules.
  std::unordered_map<String, RuleGroups, VettorNameHash> rulesByDataset;
  /// The record of every rule, the first of each id.
  std::unordered_map<int32_t, VettorEventOnEventRule, VettorRuleIdHash> rulesById;

 private:
  class TableEvaluation;

  /// Runs the group's rules on its segmentation table. The failure of a query or an error shape
  /// ends the run; a rule whose id the run's array lacks throws E_FAIL, which abandons the dataset.
  HRESULT EvaluateRulesOnDynSegTable(const String& dataset, const String& table,
                                     const VettorLocationReferencing::VettorLrsNetwork& network,
                                     ISpatialReference* reference, ILongArray* ruleIds,
                                     const std::vector<IGPAttributeRule*>& rules,
                                     VettorCheckRecorder& recorder);

  IClassFactoryPtr collectionFactory_;
  IClassFactoryPtr polylineFactory_;
};

}  // namespace morvath
