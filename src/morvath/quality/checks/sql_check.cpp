/*
 * Turns attribute rules into SQL queries that are kept until the check runs. AddRule reads a
 * rule's parameters into a record, builds the queries for its type and files both under the
 * dataset name, so the record and the queries can later be looked up by dataset. Most query text
 * comes from the data manager and its staged records, which are also told which fields a rule
 * needs. A relationship rule takes a longer path, because it touches every class that takes part
 * in the relationship and completes the record before it is filed.
 */
#include "morvath/quality/checks/sql_check.h"

#include "morvath/model/classes/table.h"
#include "morvath/model/enums/rule_types.h"
#include "morvath/model/schema/fields.h"
#include "morvath/platform/com/variant.h"
#include "morvath/platform/framework/text/case_folding.h"
#include "morvath/platform/framework/text/format.h"
#include "morvath/platform/framework/time/clock.h"
#include "morvath/quality/engine/check_factory.h"
#include "morvath/quality/utilities/check_logging.h"
#include "morvath/quality/utilities/quality_names.h"
#include "morvath/quality/utilities/relationship_rules.h"
#include "morvath/quality/utilities/rule_parameters.h"
#include "morvath/rules/quality/quality_rules.h"

namespace morvath {
namespace {

const VettorCheckRegistration<VettorExecuteSQLCheck> kRegistration{
    {qeltVettorUniqueValue, qeltVettorDomain, qeltVettorSubtype, qeltVettorRelationship}};

// Null stands for a type without a display name, and AddCheckKindName then leaves the list of
// kinds as it is.
const char16_t* KindName(int32_t ruleType) {
  switch (ruleType) {
    case qeltVettorUniqueValue:
      return u"Unique ID";
    case qeltVettorDomain:
      return u"Domains";
    case qeltVettorSubtype:
      return u"Subtypes";
    case qeltVettorRelationship:
      return u"Relationship";
    default:
      return nullptr;
  }
}

// A parameter that is absent and one that holds something other than text both come back as an
// empty string, so callers can't tell the two apart.
String TextParameter(IGPAttributeRule* rule, TextView name) {
  const Variant value = VettorUtilities::GetRuleParameter(rule, name);
  return value.vt == VT_BSTR ? String(BstrView(value.bstrVal)) : String();
}

/// A flag stored as a boolean or an integer counts as it stands, non-zero meaning true. A flag
/// stored in another form, as text, say, counts when it converts to true.
bool StoredFlag(IGPAttributeRule* rule, TextView name) {
  const Variant value = VettorUtilities::GetRuleParameter(rule, name);
  switch (value.vt) {
    case VT_EMPTY:
    case VT_NULL:
      return false;
    case VT_BOOL:
      return value.boolVal != VARIANT_FALSE;
    // Integers are compared with zero directly, without a conversion, so a stored 2 or -1 is as
    // true as 1.
    case VT_I2:
      return value.iVal != 0;
    case VT_I4:
      return value.lVal != 0;
    case VT_I8:
      return value.llVal != 0;
    // A value that can't be converted to a boolean counts as false and raises no error.
    default: {
      Variant converted;
      return SUCCEEDED(VariantChangeType(&converted, value, VT_BOOL)) &&
             converted.boolVal != VARIANT_FALSE;
    }
  }
}

/// True only when the value converts to a boolean that is true.
bool ConvertedFlag(IGPAttributeRule* rule, TextView name) {
  // NULL needs no test of its own: its conversion to a boolean fails, which gives false.
  const Variant value = VettorUtilities::GetRuleParameter(rule, name);
  Variant converted;
  return value.vt != VT_EMPTY && SUCCEEDED(VariantChangeType(&converted, value, VT_BOOL)) &&
         converted.boolVal != VARIANT_FALSE;
}

}  // namespace

// The names are all in lower case, so a name has to be in lower case too before an exact lookup
// here can find it.
const std::unordered_set<String> VettorStagedColumnNames{
    u"objectid",     u"globalid",        u"minx", u"maxx", u"miny", u"maxy", u"geometry",
    u"geometrytype", u"validationstatus"};

VettorCheckRuleInfo VettorSQLCheckRule::Info() const {
  return {compositeRuleId, isComposite, errorMessage, errorNumber, ruleId};
}

// The fields common to all rules are copied first, then only the parameters of the given type are
// read. A type outside the four still gives a usable record with just the common fields set.
// Nothing is filed here; relatedClassName stays empty until AddRelationshipQueries sets it.
VettorSQLCheckRule VettorExecuteSQLCheck::ReadRuleParameters(int32_t ruleType,
                                                             IGPAttributeRule* rule) const {
  const VettorCheckRuleInfo info = GetRuleInfo(rule);
  VettorSQLCheckRule record;
  record.compositeRuleId = info.compositeRuleId;
  record.isComposite = info.isComposite;
  record.errorMessage = info.errorMessage;
  record.errorNumber = info.errorNumber;
  record.ruleId = info.ruleId;
  record.ruleType = ruleType;
  switch (ruleType) {
    case qeltVettorUniqueValue:
      record.attributes = TextParameter(rule, u"compareattributes");
      break;
    case qeltVettorDomain:
      // The same member that lists the fields to compare for a unique-value rule lists the fields
      // to leave out for a domain rule, so its meaning depends on ruleType.
      record.attributes = TextParameter(rule, u"ignoreattributes");
      record.searchNullValues = StoredFlag(rule, u"searchnullvalues");
      break;
    case qeltVettorSubtype:
      record.searchNullValues = StoredFlag(rule, u"searchnullvalues");
      break;
    case qeltVettorRelationship:
      record.relationshipClass = TextParameter(rule, u"relationshipclass");
      record.unreferencedOrNull = ConvertedFlag(rule, u"unreferencedornull");
      record.orphanOrNull = ConvertedFlag(rule, u"orphanornull");
      record.cardinality = ConvertedFlag(rule, u"cardinality");
      record.relationshipRule = ConvertedFlag(rule, u"relationshiprule");
      break;
    default:
      break;
  }
  return record;
}

void VettorExecuteSQLCheck::AddCheckKindName(int32_t ruleType) {
  if (const char16_t* kind = KindName(ruleType)) AppendCheckKindName(kinds_, kind);
}

// Null means that no rule was filed for the dataset, while an empty vector means that rules were
// filed but gave no query. The pointer leads into the member map, so a later AddRule for the same
// dataset can change the vector behind it.
const std::vector<VettorSQLCheckQuery>* VettorExecuteSQLCheck::QueriesOf(
    const String& datasetName) const {
  const auto found = queries_.find(datasetName);
  return found == queries_.end() ? nullptr : &found->second;
}

// Looks the compared names up in the staged table's own field list, so that a query never names a
// column that isn't there. The first unknown name ends the search, and only that one is logged. A
// staged dataset whose table or fields can't be read gives false too, without a log entry.
bool VettorExecuteSQLCheck::ComparesOwnFields(const String& datasetName,
                                              const VettorSQLCheckRule& record) const {
  const auto staged = dataManager_ ? dataManager_->FindDataManagerRecord(BString(datasetName))
                                   : VettorDataManagerRecordPtr();
  // Without a record no query is built, so no name reaches the store.
  if (!staged) return true;
  IFieldsPtr fields;
  if (const ITablePtr table{staged->m_Dataset}; !table || FAILED(table->get_Fields(&fields))) {
    return false;
  }
  for (const String& name : VettorUtilities::SplitNameList(record.attributes)) {
    if (VettorUtilities::FieldExists(fields, name)) continue;
    VettorUtilities::AddLogMessage(
        Format(u"The unique ID rule %d compares the field %s, which %s does not have. Rule will "
               u"be skipped",
               record.ruleId, name, datasetName),
        SteadyMilliseconds());
    return false;
  }
  return true;
}

bool VettorExecuteSQLCheck::AddRule(const String& datasetName, IGPAttributeRule* rule) {
  if (!rule || datasetName.empty()) return false;
  // The type starts as invalid, and the switch below builds no query for a type that it doesn't
  // list. Such a rule is still filed as a record.
  qeltVettorRuleType type = qeltVettorInvalid;
  AttributeRuleUtil::GetVettorRuleType(rule, &type);
  VettorSQLCheckRule record = ReadRuleParameters(type, rule);
  // This test has to precede every change to the members, since a refused rule must leave no kind
  // name, dataset or record behind.
  if (type == qeltVettorUniqueValue && !ComparesOwnFields(datasetName, record)) return false;
  AddCheckKindName(type);
  // The record is added only at the end, so a dataset is missing from records_ just for its first
  // rule. With rules for A, B and A again, the order becomes A, B.
  if (!records_.contains(datasetName)) datasetOrder_.push_back(datasetName);
  auto& queries = queries_[datasetName];
  const auto staged = dataManager_ ? dataManager_->FindDataManagerRecord(BString(datasetName))
                                   : VettorDataManagerRecordPtr();
  switch (type) {
    case qeltVettorUniqueValue:
      if (dataManager_) {
        // Each compared field gets a query of its own, with the field kept as the key so that its
        // rows can be told from those of the other fields.
        for (const auto& [field, clause] : dataManager_->GetDuplicateValueQueryExpressions(
                 BString(datasetName), BString(record.attributes))) {
          if (!clause.empty()) queries.push_back({rule, clause, field});
        }
      }
      break;
    case qeltVettorDomain:
      if (staged) {
        const BString clause = staged->GetDomainQueryForRule(record.ruleId, record.attributes,
                                                             record.searchNullValues);
        // The query reads the fields that have domains, so the staged copy must carry them.
        std::vector<String> checked;
        // The bracket lookup creates an empty entry for a rule that has none. ReportErrors relies
        // on this, as it fails on a domain rule without an entry.
        for (const String& field : staged->m_DomainFieldsByRule[record.ruleId]) {
          if (staged->m_DomainCache.contains(field)) checked.push_back(field);
        }
        if (!checked.empty()) staged->AddFieldsForRule(record.ruleId, checked);
        if (!clause.empty()) queries.push_back({rule, String(clause.View()), String()});
      }
      break;
    case qeltVettorSubtype:
      // A dataset without subtypes has no subtype field whose values could be wrong.
      if (staged && !staged->m_SubtypeFieldName.empty()) {
        // The cache is filled before the query is asked for, and only while it is empty, so later
        // subtype rules of the dataset reuse it.
        if (staged->m_SubtypeCache.empty()) staged->CacheAllSubtypes();
        const BString clause = staged->GetSubtypeQuery(record.searchNullValues);
        staged->AddFieldsForRule(record.ruleId, {staged->m_SubtypeFieldName});
        if (!clause.empty()) queries.push_back({rule, String(clause.View()), String()});
      }
      break;
    case qeltVettorRelationship:
      // The call also writes relatedClassName into the record, so it must come before the record
      // is moved into records_.
      AddRelationshipQueries(datasetName, rule, record);
      break;
    default:
      break;
  }
  records_[datasetName].push_back(std::move(record));
  return true;
}

// Works in two passes. The first walks the classes of the relationship, notes which other class
// the rule relates to and registers the key fields on each staged class. The second asks the
// dataset's own staged record for the statements, so the fields are registered before any
// statement is built.
bool VettorExecuteSQLCheck::AddRelationshipQueries(const String& datasetName,
                                                   IGPAttributeRule* rule,
                                                   VettorSQLCheckRule& record) {
  if (!dataManager_) return false;
  relationshipInfo_ = dataManager_->GetRelationshipRuleInfo(BString(datasetName),
                                                            BString(record.relationshipClass));
  for (const auto& [className, keyFields] : relationshipInfo_.TableFields) {
    if (!EqualsNoCase(className, datasetName)) {
      // Only the first class that isn't the dataset itself gives the name, whereas the rule is
      // filed under each such class below.
      if (record.relatedClassName.empty()) record.relatedClassName = className;
      auto& byDataset = relationshipRules_;
      // A linear search over vectors, not a map, keeps datasets and classes in the order in which
      // they were added.
      auto dataset = std::ranges::find_if(
          byDataset, [&](const auto& entry) { return entry.first == datasetName; });
      if (dataset == byDataset.end())
        dataset = byDataset.insert(byDataset.end(), {datasetName, {}});
      auto& classes = dataset->second;
      auto related = std::ranges::find(classes, className,
                                       &std::pair<String, std::vector<IGPAttributeRule*>>::first);
      if (related == classes.end()) related = classes.insert(classes.end(), {className, {}});
      related->second.push_back(rule);
    }
    const auto staged = dataManager_->FindDataManagerRecord(BString(className));
    if (!staged) continue;
    // Gathers the fields that any rule has registered on this class, so that a key field is added
    // only if no rule has it yet. With keys A and B, and A already registered, only B is added.
    std::unordered_set<String> registered;
    for (const auto& [ruleId, fields] : staged->GetRuleFields()) {
      for (const RuleFieldInfo& field : fields) registered.insert(field.name);
    }
    std::vector<String> missing;
    for (const String& name : VettorUtilities::SplitNameList(keyFields)) {
      if (!registered.contains(name)) missing.push_back(name);
    }
    if (!missing.empty()) staged->AddFieldsForRule(record.ruleId, missing);
  }
  // No other class was found, so the relationship joins the dataset to itself.
  if (record.relatedClassName.empty()) record.relatedClassName = datasetName;

  VettorDataManager::RecordMap tables;
  dataManager_->GetDataManagerRecords(tables);
  const auto staged = dataManager_->FindDataManagerRecord(BString(datasetName));
  if (!staged) return true;
  auto& queries = queries_[datasetName];
  for (const auto& [className, kinds] : staged->GetRelationshipQueryExpression(
           BString(record.relationshipClass), record.unreferencedOrNull, record.orphanOrNull,
           record.cardinality, record.relationshipRule, tables)) {
    for (const auto& [kind, statement] : kinds) {
      // All statements go under the rule's own dataset, whichever class they are listed by. The
      // error kind is stored as its name, the form that FormatRelationshipErrorMessage turns back
      // into a kind.
      queries.push_back(
          {rule, statement, VettorUtilities::RelationshipRuleErrorTypeToString(kind)});
    }
  }
  return true;
}

// Returns the first record with the id, or null. The pointer leads into the dataset's vector, so
// adding another rule to that dataset may invalidate it.
const VettorSQLCheckRule* VettorExecuteSQLCheck::FindRecord(const String& datasetName,
                                                            int32_t ruleId) const {
  const auto found = records_.find(datasetName);
  if (found == records_.end()) return nullptr;
  for (const VettorSQLCheckRule& record : found->second) {
    if (record.ruleId == ruleId) return &record;
  }
  return nullptr;
}

}  // namespace morvath
