// The report of the SQL checks: the error details of a dataset's features made into errors,
// composite failures and passes, with the messages of each kind of rule.

#include <array>

#include "morvath/model/enums/rule_types.h"
#include "morvath/platform/framework/text/format.h"
#include "morvath/quality/checks/sql_check.h"
#include "morvath/quality/utilities/messages.h"
#include "morvath/quality/utilities/relationship_rules.h"

namespace morvath {
namespace {

using Kind = VettorRelationshipRuleValidationErrorType;

// The single placeholder %0 is filled by Filled, whereas the key-count messages further down
// number theirs from %1 and go through FormatNumbered.
constexpr Message kInvalidSubtype{3510, u"Invalid Subtype value:%0"};
constexpr Message kNullSubtype{3511, u"Subtype value is NULL:%0"};
constexpr Message kInvalidDomainValues{3512, u"One or more domain values are invalid:%0"};
constexpr Message kNotUnique{3515, u"Field value is not unique (%0)."};
constexpr Message kOriginKeyNull{3516, u"Origin key is NULL"};
constexpr Message kDestinationKeyNull{3517, u"Destination key is NULL"};
constexpr Message kOriginKeyOrphan{3518, u"Unreferenced origin key"};
constexpr Message kDestinationKeyOrphan{3519, u"Orphan destination key"};
constexpr Message kTooManyOrigins{3520, u"Cardinality error: too many origins"};
constexpr Message kTooManyDestinations{3521, u"Cardinality error: too many destinations"};
constexpr Message kMayNotBeRelated{3522, u"Relationship Rules: may not be related"};
// The five values must be passed in this order: dataset name, count, related class, relationship
// class, limit. The other three key-count messages use the same order, so one call serves all
// four.
constexpr Message kTooManyOriginKeys{
    3523,
    u"%1 has %2 related origin %3 features, thus violating the %4 relationship rule that "
    u"specifies Max = %5"};
constexpr Message kTooManyDestinationKeys{
    3524,
    u"%1 has %2 related destination %3 features, thus violating the %4 relationship rule that "
    u"specifies Max = %5"};
constexpr Message kTooFewOriginKeys{
    3525,
    u"%1 has %2 related origin %3 features, thus violating the %4 relationship rule that "
    u"specifies Min = %5"};
constexpr Message kTooFewDestinationKeys{
    3526,
    u"%1 has %2 related destination %3 features, thus violating the %4 relationship rule that "
    u"specifies Min = %5"};

// Only messages listed here are passed on for registration, so a new message needs an entry as
// well as its constant.
constexpr std::array kMessages{
    kInvalidSubtype,         kNullSubtype,         kInvalidDomainValues,  kNotUnique,
    kOriginKeyNull,          kDestinationKeyNull,  kOriginKeyOrphan,      kDestinationKeyOrphan,
    kTooManyOrigins,         kTooManyDestinations, kMayNotBeRelated,      kTooManyOriginKeys,
    kTooManyDestinationKeys, kTooFewOriginKeys,    kTooFewDestinationKeys};
// The variable exists for its initializer, which registers the messages during static
// initialization; its value is not read here.
[[maybe_unused]] const bool kMessagesRegistered = VettorUtilities::RegisterMessages(kMessages);

/// The message and error number of each kind of relationship error, in the order of the kinds.
struct KindMessage {
  const Message* message;
  int32_t errorNumber;
};
// The kind's numeric value is the index, so a kind inserted into the enumeration needs a row at
// the same position. The last two kinds share one message and one number.
constexpr std::array<KindMessage, 12> kKindMessages{{
    {&kOriginKeyNull, 279},
    {&kDestinationKeyNull, 280},
    {&kOriginKeyOrphan, 281},
    {&kDestinationKeyOrphan, 282},
    {&kTooManyOrigins, 285},
    {&kTooManyDestinations, 284},
    {&kTooManyOriginKeys, 382},
    {&kTooFewOriginKeys, 380},
    {&kTooManyDestinationKeys, 383},
    {&kTooFewDestinationKeys, 381},
    {&kMayNotBeRelated, 379},
    {&kMayNotBeRelated, 379},
}};

constexpr size_t kLongestMessage = 255;

// Puts the value in place of %0 and returns the text as a String.
String Filled(const Message& message, TextView value) {
  BString text;
  VettorUtilities::FormatIndexedMessage(message.text, {{0, BString(value)}}, &text, nullptr);
  return String(text.View());
}

/// A message of more than 255 characters keeps its first 252 and "...".
void CapLength(String& message) {
  // A text of exactly 255 characters stays whole, while one of 256 is cut to 252 plus three dots,
  // which makes 255 again.
  if (message.size() > kLongestMessage) message = message.substr(0, kLongestMessage - 3) + u"...";
}

}  // namespace

// The error number depends only on the NULL flag, 211 for NULL and 210 otherwise, and replaces
// whatever number the rule itself carries.
String VettorExecuteSQLCheck::FormatSubtypeErrorMessage(bool isNull, const String& subtypeField,
                                                        int32_t& errorNumber) {
  errorNumber = isNull ? 211 : 210;
  return Filled(isNull ? kNullSubtype : kInvalidSubtype, subtypeField);
}

String VettorExecuteSQLCheck::FormatDomainErrorMessage(const String& fieldList) {
  return Filled(kInvalidDomainValues, fieldList);
}

// Joins one "field,value" pair per detail. Details (NAME, x) and (CODE, 7) give "Field value is
// not unique (NAME,x;CODE,7)."
String VettorExecuteSQLCheck::FormatUniqueIdErrorMessage(
    const std::vector<VettorSQLCheckErrorDetail>& details, int32_t& errorNumber) {
  String pairs;
  for (const VettorSQLCheckErrorDetail& detail : details) {
    pairs += detail.key + u"," + detail.valueText + u";";
  }
  // Each pair ends in a semicolon, so the last one found is the final character, even if a value
  // contains semicolons. Without details there is none and the text stays empty.
  if (const size_t last = pairs.rfind(u';'); last != String::npos) pairs.erase(last);
  errorNumber = 277;
  return Filled(kNotUnique, pairs);
}

void VettorExecuteSQLCheck::FormatRelationshipErrorMessage(
    const String& kindName, const VettorSQLCheckRelationshipContext& context,
    const String& valueText, String& message, int32_t& errorNumber) {
  const Kind kind = VettorUtilities::StringToRelationshipRuleErrorType(kindName);
  const auto index = static_cast<size_t>(kind);
  // The cast to an unsigned index lets this one comparison also turn away a negative kind.
  if (index >= kKindMessages.size()) return;
  const KindMessage& entry = kKindMessages[index];
  errorNumber = entry.errorNumber;
  // The four key-count kinds have placeholders to fill. The others use fixed text and ignore the
  // context and the value.
  switch (kind) {
    case Kind::OriginTooManyKeysOnRules:
    case Kind::OriginTooLessKeysOnRules:
    case Kind::DestinationTooManyKeysOnRules:
    case Kind::DestinationTooLessKeysOnRules:
      message = FormatNumbered(entry.message->text, context.datasetName, context.count,
                               context.relatedClassName, context.relationshipClassName, valueText);
      return;
    default:
      message = String(entry.message->text);
  }
}

// Goes through each feature and each rule that applies to it, and records a pass, a failure or
// nothing. A failed step returns at once, and what was recorded before it stays recorded. The
// recorder must exist before the call.
HRESULT VettorExecuteSQLCheck::ReportErrors(DatasetRun& run) {
  const String& dataset = *run.name;
  if (!records_.contains(dataset)) return E_FAIL;
  auto& passes = recorder_->Passed()[dataset];
  passes.reserve(passes.size() + run.features.features.size());
  for (const auto& feature : run.features.features) {
    const auto* ruleIds = RuleIdsOfFeature(run.index, *feature);
    if (!ruleIds) return E_FAIL;
    const auto objectId = static_cast<int64_t>(feature->objectId);
    for (const int32_t ruleId : *ruleIds) {
      const auto byRule = run.details.find(ruleId);
      // When the rule has no details at all, there is no inner map to search, so a default
      // iterator fills the place. The test below checks byRule first and so never compares that
      // iterator.
      const auto details = byRule == run.details.end() ? decltype(byRule->second.end()){}
                                                       : byRule->second.find(objectId);
      if (byRule == run.details.end() || details == byRule->second.end()) {
        // Without a detail, the feature passes only if all queries of the rule ran. For an unsure
        // rule it is recorded neither as passed nor as failed, although details that were found
        // still count as failures.
        if (!run.unsure.contains(ruleId)) {
          VettorCheckRecorder::RecordPassed(passes, feature->globalId, objectId, ruleId);
        }
        continue;
      }
      const VettorSQLCheckRule* record = FindRecord(dataset, ruleId);
      if (!record) return E_FAIL;
      IGeometryPtr geometry;
      // The geometry is made only once a failure is certain, and all failures of this feature
      // under this rule share it.
      RETURN_IF_FAILED(
          MakeFeatureErrorGeometry(*feature, run.features.spatialReference.Get(), geometry));
      const VettorCheckRuleInfo info = record->Info();
      // A composite rule gets one failure without a message, however many details there are.
      if (record->isComposite) {
        recorder_->RecordFailure(dataset, feature->globalId, objectId, info, geometry.Get());
        continue;
      }
      if (record->ruleType == qeltVettorRelationship) {
        // Each detail becomes a failure of its own, because one feature can break a relationship
        // in several ways, each with its own number and text. The other rule types give one
        // failure per feature and rule.
        for (const VettorSQLCheckErrorDetail& detail : details->second) {
          String message;
          int32_t errorNumber = -1;
          FormatRelationshipErrorMessage(detail.key, detail.relationship, detail.valueText, message,
                                         errorNumber);
          VettorCheckRuleInfo kind = info;
          kind.errorNumber = errorNumber;
          recorder_->RecordFailure(dataset, feature->globalId, objectId, kind, geometry.Get(),
                                   message);
        }
        continue;
      }
      int32_t errorNumber = -1;
      String message;
      switch (record->ruleType) {
        case qeltVettorDomain: {
          const auto fields = run.record->m_DomainFieldsByRule.find(ruleId);
          if (fields == run.record->m_DomainFieldsByRule.end()) return E_FAIL;
          // The list names every field that the rule checked, not just those with bad values. If
          // the rule has fields A, B and C, and only A and C have domains, it reads "A,C".
          String list;
          // The fields without a domain were never checked.
          for (const String& field : fields->second) {
            if (run.record->m_DomainCache.contains(field)) {
              list += (list.empty() ? u"" : u",") + field;
            }
          }
          // Only domain rules keep the number set in the rule; subtype and unique-value rules get
          // theirs from the message functions.
          errorNumber = record->errorNumber;
          message = FormatDomainErrorMessage(list);
          break;
        }
        case qeltVettorSubtype:
          // Only the first detail decides between the NULL message and the invalid one, so the
          // list must hold at least one.
          message = FormatSubtypeErrorMessage(details->second.front().isNull,
                                              run.record->m_SubtypeFieldName, errorNumber);
          break;
        case qeltVettorUniqueValue:
          message = FormatUniqueIdErrorMessage(details->second, errorNumber);
          break;
        default:
          break;
      }
      CapLength(message);
      // The number is changed in a copy, so the rest of the rule's information reaches the
      // recorder as it was read.
      VettorCheckRuleInfo kind = info;
      kind.errorNumber = errorNumber;
      recorder_->RecordFailure(dataset, feature->globalId, objectId, kind, geometry.Get(), message);
    }
  }
  return S_OK;
}

}  // namespace morvath
