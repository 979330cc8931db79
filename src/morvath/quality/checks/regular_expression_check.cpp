/*
 * Tests the text in a dataset's fields against the patterns of its rules and reports one result
 * for each feature and rule that applies to it. `AddRule` parses and verifies a rule, then files
 * it under the dataset's class id; `Execute` walks those ids, reads the features, and runs
 * `ValidateFieldValues` before `ReportResults`. These two meet in an `ErrorTexts` map, where the
 * mere presence of an entry means failure. The rule index filled by the read tells both of them
 * which rules apply to a row. An exception abandons one dataset, whereas a failed HRESULT ends the
 * whole run.
 */
#include "morvath/quality/checks/regular_expression_check.h"

#include <limits>
#include <stdexcept>

#include "morvath/model/class_ids/collections.h"
#include "morvath/model/classes/table.h"
#include "morvath/model/enums/rule_types.h"
#include "morvath/model/values/value_arrays.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/platform/framework/text/case_folding.h"
#include "morvath/platform/framework/text/format.h"
#include "morvath/platform/framework/time/clock.h"
#include "morvath/quality/engine/check_factory.h"
#include "morvath/quality/manager/data_manager.h"
#include "morvath/quality/utilities/check_logging.h"
#include "morvath/quality/utilities/quality_names.h"
#include "morvath/quality/utilities/rule_parameters.h"

namespace morvath {
namespace {

using VettorLocationReferencing::StringUtils::GenerateRegex;
using VettorLocationReferencing::StringUtils::MatchesRegex;

const VettorCheckRegistration<VettorRegularExpressionCheck> kRegistration{
    {qeltVettorRegularExpression}};

// In UTF-16 units. `AddErrorMessage` lets a text reach this size only by cutting it, so a text
// this long is known to be full.
constexpr size_t kLongestText = 255;

bool IsBlank(char16_t c) {
  return c == u' ' || c == u'\t' || c == u'\n' || c == u'\v' || c == u'\f' || c == u'\r';
}

/// The length of a pattern: leading blanks and a sign, then decimal digits, the rest ignored. A
/// length is a long integer of 32 bits.
int64_t PatternLength(TextView text) {
  size_t i = 0;
  while (i < text.size() && IsBlank(text[i])) ++i;
  bool negative = false;
  // One sign at most is taken: "+-5" leaves the parse at "-", where no digit is found, and is
  // refused.
  if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) negative = text[i++] == u'-';
  const size_t digits = i;
  uint64_t value = 0;
  bool overflow = false;
  for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
    value = value * 10 + static_cast<uint64_t>(text[i] - u'0');
    // The flag stays set once raised, so digits that go on until the 64-bit value wraps can't
    // bring an acceptable number back. 2147483647 passes, 2147483648 raises it.
    if (value > static_cast<uint64_t>(std::numeric_limits<int32_t>::max())) overflow = true;
  }
  // Reached for an empty text too, as two spaces in a row after a field name give. "12ab" has
  // digits and yields 12.
  if (i == digits) throw std::invalid_argument("invalid stol argument");
  // A negative length would move the parse backwards; one beyond a long is no length.
  if (overflow || (negative && value != 0)) throw std::invalid_argument("Invalid searchgoal");
  return static_cast<int64_t>(value);
}

String Trimmed(TextView text) {
  size_t first = 0, last = text.size();
  while (first < last && IsBlank(text[first])) ++first;
  while (last > first && IsBlank(text[last - 1])) --last;
  return String(text.substr(first, last - first));
}

/// Replaces each occurrence; the search goes on behind what was put in.
void ReplaceAll(String& text, TextView placeholder, TextView value) {
  // Resuming behind the inserted value also guarantees an end: a value that contains its own
  // placeholder would otherwise be expanded for ever.
  for (size_t at = text.find(placeholder); at != String::npos;
       at = text.find(placeholder, at + value.size())) {
    text.replace(at, placeholder.size(), value);
  }
}

}  // namespace

// Reads entries of the form name, space, length, space, pattern, with the next name directly
// behind the pattern. In "CODE 5 [A-Z]NAME 2 .+" the first space is at 4 and the second at 6, so
// five characters from 7 give "[A-Z]"; the next entry starts at 12 and yields "NAME" with ".+".
// Counting the characters is what lets a pattern hold spaces and digits of its own.
VettorRegularExpressionRule VettorRegularExpressionCheck::CheckParameters(IGPAttributeRule* rule) {
  const Variant goal = VettorUtilities::GetRuleParameter(rule, u"searchgoal");
  if (goal.vt != VT_BSTR) throw std::invalid_argument("CheckParameters: there is no searchgoal");
  const TextView text = BstrView(goal.bstrVal);
  VettorRegularExpressionRule record;
  size_t start = 0;
  // Text with no space left in it ends the loop, so an empty goal gives a record without patterns.
  // `start` may stand at the very end of the text after the last pattern.
  for (size_t p = text.find(u' ', start); p != TextView::npos;
       p = start < text.size() ? text.find(u' ', start) : TextView::npos) {
    const size_t q = text.find(u' ', p + 1);
    // The second space is required even before a pattern of length 0.
    if (q == TextView::npos) throw std::invalid_argument("Invalid searchgoal");
    const int64_t length = PatternLength(text.substr(p + 1, q - p - 1));
    const size_t available = text.size() - (q + 1);
    // A length beyond the end takes what is left: "CODE 9 ab" gives the pattern "ab". The cast to
    // unsigned relies on `PatternLength` refusing negative values.
    const size_t taken =
        static_cast<uint64_t>(length) < available ? static_cast<size_t>(length) : available;
    // The name runs up to the first space, so trimming can remove only other blanks, such as tabs
    // or line breaks.
    record.fieldPatterns.emplace_back(Trimmed(text.substr(start, p - start)),
                                      String(text.substr(q + 1, taken)));
    start = q + 1 + taken;
  }
  const VettorCheckRuleInfo info = GetRuleInfo(rule);
  record.compositeRuleId = info.compositeRuleId;
  record.isComposite = info.isComposite;
  record.errorMessage = info.errorMessage;
  record.errorNumber = info.errorNumber;
  record.ruleId = info.ruleId;
  return record;
}

bool VettorRegularExpressionCheck::AddRule(const String& datasetName, IGPAttributeRule* rule) {
  if (!rule || datasetName.empty()) return false;
  const int64_t start = SteadyMilliseconds();
  try {
    // Everything that can refuse the rule runs before the tables of this class are touched, so a
    // refused rule leaves no trace in them.
    VettorRegularExpressionRule record = CheckParameters(rule);
    // Without a data manager the dataset counts as not staged.
    const auto staged =
        dataManager_ ? dataManager_->FindDataManagerRecord(BString(datasetName)) : nullptr;
    if (!staged) throw std::invalid_argument("the dataset is not staged");
    IFieldsPtr fields;
    if (const ITablePtr table{staged->m_Dataset}; !table || FAILED(table->get_Fields(&fields))) {
      throw std::invalid_argument("the dataset's fields can't be read");
    }
    // Only the dataset's own fields reach the store, as quoted names.
    for (const auto& [field, pattern] : record.fieldPatterns) {
      if (!VettorUtilities::FieldExists(fields, field)) {
        throw std::invalid_argument("no field " + ToUtf8(field));
      }
    }
    // The fields already staged for this rule; adding them again is avoided below.
    std::vector<String> listed;
    const auto ruleFields = staged->GetRuleFields();
    if (const auto registered = ruleFields.find(record.ruleId); registered != ruleFields.end()) {
      for (const RuleFieldInfo& field : registered->second) listed.push_back(field.name);
    }
    std::vector<String> missing;
    for (const auto& [field, pattern] : record.fieldPatterns) {
      const auto same = [&](const String& name) { return EqualsNoCase(name, field); };
      // Names are compared without regard to case, also among the new ones: a goal that tests
      // "Code" and "CODE" stages one field.
      if (std::ranges::none_of(listed, same) && std::ranges::none_of(missing, same)) {
        missing.push_back(field);
      }
    }
    if (!missing.empty()) staged->AddFieldsForRule(record.ruleId, missing);
    const int32_t classId = staged->getDatasetID();
    // Must come before the next line, whose `operator[]` creates the key. In the other order the
    // id would seem known already, would not enter `classOrder_`, and `Execute` would pass over
    // its rules.
    if (!ruleTable_.contains(classId)) classOrder_.push_back(classId);
    ruleTable_[classId].push_back(std::move(record));
    rules_[datasetName].push_back(rule);
    return true;
  } catch (const std::invalid_argument& error) {
    // Only `std::invalid_argument` is turned into a refusal; other exceptions go on to the caller.
    VettorUtilities::AddLogMessage(
        Format(u"Error parsing Vettor Regular Expression Rule parameters:%s", error.what()), start);
    return false;
  }
}

HRESULT VettorRegularExpressionCheck::Execute(VettorErrorResults& errors,
                                              VettorCompositeResults& composites,
                                              VettorPassedResults& passed) {
  const int64_t start = SteadyMilliseconds();
  if (!CreateObject<ILongArray>(kLongArrayClass) || !dataManager_) return E_FAIL;
  VettorCheckRecorder recorder(errors, composites, passed);
  VettorDataManager::RecordMap records;
  dataManager_->GetDataManagerRecords(records);
  for (const int32_t classId : classOrder_) {
    try {
      std::vector<int32_t> ruleIds;
      for (const VettorRegularExpressionRule& rule : ruleTable_.at(classId)) {
        ruleIds.push_back(rule.ruleId);
      }
      String name;
      // Rules are filed by class id but features are read by dataset name, so the name is looked
      // up backwards among the staged records; the first match is taken.
      for (const auto& [datasetName, record] : records) {
        if (record && record->getDatasetID() == classId) {
          name = datasetName;
          break;
        }
      }
      VettorFeatureCollection features;
      VettorRuleIndex index;
      // A failure here leaves `Execute` itself, not just this round: later classes aren't checked,
      // while results already recorded for earlier ones stay.
      RETURN_IF_FAILED(
          ReadRuleFeatures(dataManager_, name, ruleIds, features, index, kVettorPrimaryRole));
      // Made anew for each class, because its keys are bare object ids, which can be the same in
      // two datasets.
      ErrorTexts texts;
      RETURN_IF_FAILED(ValidateFieldValues(name, index, texts));
      RETURN_IF_FAILED(ReportResults(name, features, index, texts, recorder));
    } catch (...) {
      VettorUtilities::AddLogMessage(u"Error executing Vettor Regular Expression Rule", start);
    }
  }
  VettorUtilities::AddLogMessage(u"Vettor Regular Expression Rule Executed.", start);
  return S_OK;
}

HRESULT VettorRegularExpressionCheck::ValidateFieldValues(const String& datasetName,
                                                          const VettorRuleIndex& ruleIndex,
                                                          ErrorTexts& errorTexts) {
  const int32_t classId = dataManager_->GetDatasetClassId(BString(datasetName));
  auto& rules = ruleTable_.at(classId);
  // The object id goes first so that it can be read from column 0 below.
  std::vector<String> columns{u"objectid"};
  for (const VettorRegularExpressionRule& rule : rules) {
    for (const auto& [field, pattern] : rule.fieldPatterns) {
      // Fields shared by several rules are selected once. The comparison is exact, so two
      // spellings of a name take two columns and each is found again in `positions`.
      if (std::ranges::find(columns, field) == columns.end()) columns.push_back(field);
    }
  }
  std::unordered_map<String, int32_t> positions;
  for (size_t i = 0; i < columns.size(); ++i) {
    positions.emplace(columns[i], static_cast<int32_t>(i));
  }
  const BString table = dataManager_->GetSQLiteTableName(BString(datasetName));
  std::shared_ptr<VettorSelectCursor> cursor;
  RETURN_IF_FAILED(dataManager_->SelectRows(table.View(), cursor, {}, columns));
  const auto byClass = ruleIndex.find(classId);
  for (;;) {
    const HRESULT step = cursor->Next();
    // S_FALSE marks the end of the rows. It has to be tested before the general comparison with
    // S_OK, which would return it as the result of the select.
    if (step == S_FALSE) return S_OK;
    if (step != S_OK) return step;
    int64_t objectId = -1;
    cursor->GetInteger64(0, &objectId);
    if (byClass == ruleIndex.end()) continue;
    // The cursor can yield rows that no rule selected; they have no entry in the index and are
    // skipped.
    const auto applying = byClass->second.find(static_cast<uint64_t>(objectId));
    if (applying == byClass->second.end()) continue;
    for (VettorRegularExpressionRule& rule : rules) {
      if (!applying->second.contains(rule.ruleId)) continue;
      // Each pattern is compiled once, when the first row is tested.
      if (rule.compiled.size() != rule.fieldPatterns.size()) {
        rule.compiled.clear();
        for (const auto& [field, pattern] : rule.fieldPatterns) {
          auto [compiled, error] = GenerateRegex(pattern);
          // Ends in the handler of `Execute` and abandons the dataset. As compiling waits for a
          // row that the rule applies to, a bad pattern goes unnoticed when there is none.
          if (!error.empty()) throw std::runtime_error(ToUtf8(error));
          rule.compiled.push_back(std::move(compiled));
        }
      }
      for (size_t k = 0; k < rule.fieldPatterns.size(); ++k) {
        const auto& [field, pattern] = rule.fieldPatterns[k];
        BString value;
        cursor->GetString(positions.at(field), &value);
        // A mismatch doesn't end the loop either, so the text comes to name the row's other
        // failing fields as well.
        if (MatchesRegex(rule.compiled[k], String(value.View()))) continue;
        AddErrorMessage(errorTexts, objectId, rule.ruleId, rule.errorMessage, field, pattern);
      }
    }
  }
}

void VettorRegularExpressionCheck::AddErrorMessage(ErrorTexts& errorTexts, int64_t objectId,
                                                   int32_t ruleId, const String& messageTemplate,
                                                   const String& fieldName, const String& pattern) {
  // `operator[]` creates the entry even if the message turns out empty, and `ReportResults` goes
  // by the entry. A rule with an empty template thus still reports its failures.
  String& current = errorTexts[objectId][ruleId];
  if (current.size() >= kLongestText) return;
  String filled = messageTemplate;
  ReplaceAll(filled, u"<Field name>", fieldName);
  // Put in last, so that a pattern containing "<Field name>" is shown as written.
  ReplaceAll(filled, u"<Regular Expression>", pattern);
  String text = current.empty() ? filled : current + u", " + filled;
  // Up to 254 characters stay whole. A text of 200 joined by one of 100 makes 302 and is cut to
  // 251 plus the four of " ...", which is 255; the next call for this row and rule then returns at
  // the top.
  if (text.size() > kLongestText - 1) text = text.substr(0, kLongestText - 4) + u" ...";
  current = std::move(text);
}

HRESULT VettorRegularExpressionCheck::ReportResults(const String& datasetName,
                                                    VettorFeatureCollection& features,
                                                    const VettorRuleIndex& ruleIndex,
                                                    const ErrorTexts& errorTexts,
                                                    VettorCheckRecorder& recorder) {
  const int32_t classId = dataManager_->GetDatasetClassId(BString(datasetName));
  const auto& rules = ruleTable_.at(classId);
  for (const auto& feature : features.features) {
    const auto* applying = RuleIdsOfFeature(ruleIndex, *feature);
    // The features and the index come from the same read, so this means that the two don't belong
    // together. The throw abandons the dataset.
    if (!applying) throw std::out_of_range("a feature that no rule selected");
    const auto objectId = static_cast<int64_t>(feature->objectId);
    const auto texts = errorTexts.find(objectId);
    for (const VettorRegularExpressionRule& rule : rules) {
      if (!applying->contains(rule.ruleId)) continue;
      const String* text = nullptr;
      if (texts != errorTexts.end()) {
        if (const auto found = texts->second.find(rule.ruleId); found != texts->second.end()) {
          text = &found->second;
        }
      }
      // No entry means that all the fields tested matched, or that the rule has no patterns.
      if (!text) {
        recorder.RecordPassed(datasetName, feature->globalId, objectId, rule.ruleId);
        continue;
      }
      IGeometryPtr geometry;
      if (FAILED(MakeFeatureErrorGeometry(*feature, features.spatialReference.Get(), geometry))) {
        // Returned, not thrown, so that `Execute` stops altogether instead of going on to the next
        // class.
        return E_FAIL;
      }
      // The error, and a composite entry that this rule starts, carry the row's own text.
      recorder.RecordFailure(
          datasetName, feature->globalId, objectId,
          {rule.compositeRuleId, rule.isComposite, *text, rule.errorNumber, rule.ruleId},
          geometry.Get());
    }
  }
  return S_OK;
}

}  // namespace morvath
