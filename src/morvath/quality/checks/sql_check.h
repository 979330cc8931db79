#pragma once

// The checks whose rules the local store answers by SQL over the staged tables: unique values,
// domains, subtypes and relationships.

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "morvath/quality/checks/base_check.h"
#include "morvath/quality/checks/check_run.h"
#include "morvath/quality/features/rule_index.h"
#include "morvath/quality/manager/data_manager.h"

namespace morvath {

/// What the check reads of one rule. Fields that the rule's type does not set stay false or empty.
struct VettorSQLCheckRule {
  int32_t compositeRuleId = -1;
  bool isComposite = false;
  int32_t ruleType = -1;
  /// Relationship rules: "relationshiprule", "cardinality", "orphanornull", "unreferencedornull"
  /// and "relationshipclass".
  bool relationshipRule = false;
  bool cardinality = false;
  bool orphanOrNull = false;
  bool unreferencedOrNull = false;
  String relationshipClass;
  /// Domain and subtype rules: NULL counts as an error.
  bool searchNullValues = false;
  /// "compareattributes" of a unique-value rule, "ignoreattributes" of a domain rule.
  String attributes;
  String errorMessage;
  int32_t errorNumber = -1;
  int32_t ruleId = -1;
  /// Relationship rules: the class at the relationship class's other end, which the key-count
  /// messages name; the dataset itself when both ends are it.
  String relatedClassName;

  VettorCheckRuleInfo Info() const;
};

/// One query of a rule: a where clause over the dataset's staged table, or, for a relationship
/// rule, a whole statement.
struct VettorSQLCheckQuery {
  /// Held by its class for the whole run.
  IGPAttributeRule* rule = nullptr;
  String sql;
  /// The compared field of a unique-value rule, the error kind's name of a relationship rule.
  String key;
};

struct VettorSQLCheckRelationshipContext {
  /// The related rows that a key-count query counted.
  uint32_t count = 0;
  String relationshipClassName;
  String datasetName;
  String relatedClassName;
};

/// What one returned row tells of a feature.
struct VettorSQLCheckErrorDetail {
  VettorSQLCheckRelationshipContext relationship;
  /// Subtypes: the feature's subtype is NULL.
  bool isNull = false;
  /// Unique values: the duplicated value as text; key counts: the limit of the rule.
  String valueText;
  String key;
};

/// The staged columns that every staged table has.
extern const std::unordered_set<String> VettorStagedColumnNames;

/// Rule types 11 (unique values), 20 (domains), 21 (subtypes) and 31 (relationships).
class VettorExecuteSQLCheck final : public VettorBaseCheck {
 public:
  /// Rule id -> object id -> what the rows said of the feature, in the order of the rows.
  using ErrorDetails =
      std::unordered_map<int32_t,
                         std::unordered_map<int64_t, std::vector<VettorSQLCheckErrorDetail>>>;

  /// Files the rule and builds its queries. False, and nothing filed, for a null rule or an empty
  /// name, and for a unique-value rule that names a field that its dataset lacks, which is logged;
  /// true for every other rule, also one that gets no query.
  bool AddRule(const String& datasetName, IGPAttributeRule* rule) override;
  /// S_OK after every dataset; E_FAIL when no id list can be made, or a staged table's columns
  /// can't be read, which leaves the datasets after it unchecked.
  HRESULT Execute(VettorErrorResults& errors, VettorCompositeResults& composites,
                  VettorPassedResults& passed) override;

  VettorSQLCheckRule ReadRuleParameters(int32_t ruleType, IGPAttributeRule* rule) const;
  void AddCheckKindName(int32_t ruleType);

  /// The kind names of the rules added, each once, in order of arrival.
  const String& KindsText() const { return kinds_; }
  const std::vector<VettorSQLCheckQuery>* QueriesOf(const String& datasetName) const;

  static String FormatSubtypeErrorMessage(bool isNull, const String& subtypeField,
                                          int32_t& errorNumber);
  static String FormatDomainErrorMessage(const String& fieldList);
  static String FormatUniqueIdErrorMessage(const std::vector<VettorSQLCheckErrorDetail>& details,
                                           int32_t& errorNumber);
  /// Kinds of no known name leave both unchanged.
  static void FormatRelationshipErrorMessage(const String& kindName,
                                             const VettorSQLCheckRelationshipContext& context,
                                             const String& valueText, String& message,
                                             int32_t& errorNumber);

 private:
  /// What the run keeps of the dataset being checked.
  struct DatasetRun {
    const String* name = nullptr;
    VettorFeatureCollection features;
    VettorRuleIndex index;
    String table;
    std::vector<VettorColumnDescription> columns;
    VettorDataManagerRecordPtr record;
    ErrorDetails details;
    /// Rules with a query that could not be run: their features are not known to pass.
    std::unordered_set<int32_t> unsure;
  };

  bool AddRelationshipQueries(const String& datasetName, IGPAttributeRule* rule,
                              VettorSQLCheckRule& record);
  /// Whether every name of the unique-value rule's list is a field of the dataset.
  bool ComparesOwnFields(const String& datasetName, const VettorSQLCheckRule& record) const;
  void CheckDataset(const String& datasetName, DatasetRun& run);
  void RunQuery(DatasetRun& run, const VettorSQLCheckQuery& query);
  void ReadRelatedClasses();
  HRESULT ReportErrors(DatasetRun& run);
  const VettorSQLCheckRule* FindRecord(const String& datasetName, int32_t ruleId) const;

  /// Dataset name -> its rules, in the order added; the names in order of their first rule.
  std::unordered_map<String, std::vector<VettorSQLCheckRule>, VettorNameHash> records_;
  std::unordered_map<String, std::vector<VettorSQLCheckQuery>, VettorNameHash> queries_;
  std::vector<String> datasetOrder_;
  /// Dataset -> related class -> the relationship rules that relate them; both in order added.
  std::vector<std::pair<String, std::vector<std::pair<String, std::vector<IGPAttributeRule*>>>>>
      relationshipRules_;
  VettorRelationshipRuleTables relationshipInfo_;
  String kinds_;
  int64_t startMilliseconds_ = 0;
  std::optional<VettorCheckRecorder> recorder_;
  bool relatedClassesRead_ = false;
};

}  // namespace morvath
