// The run of the SQL checks: each dataset's queries over its staged table, the rows they return
// gathered as error details, and the details reported.

#include <algorithm>

#include "morvath/model/class_ids/collections.h"
#include "morvath/model/enums/rule_types.h"
#include "morvath/model/values/value_arrays.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/platform/framework/text/case_folding.h"
#include "morvath/platform/framework/text/format.h"
#include "morvath/platform/framework/time/clock.h"
#include "morvath/quality/checks/sql_check.h"
#include "morvath/quality/utilities/check_logging.h"
#include "morvath/quality/utilities/quality_names.h"
#include "morvath/quality/utilities/relationship_rules.h"

namespace morvath {
namespace {

using Kind = VettorRelationshipRuleValidationErrorType;

/// A failure that abandons the dataset being checked.
struct DatasetFailure {};

// A failed result becomes a DatasetFailure, which Execute catches and logs before it goes on with
// the next dataset. S_FALSE passes, because FAILED is true for negative codes alone.
void ThrowIfFailed(HRESULT result) {
  if (FAILED(result)) throw DatasetFailure{};
}

// Statements of these four kinds return a count in column 0 and the object id in column 1; other
// relationship statements have the object id in column 0. RunQuery chooses how to read a row by
// this answer.
bool IsKeyCountKind(const String& key) {
  const Kind kind = VettorUtilities::StringToRelationshipRuleErrorType(key);
  return kind == Kind::OriginTooManyKeysOnRules || kind == Kind::OriginTooLessKeysOnRules ||
         kind == Kind::DestinationTooManyKeysOnRules || kind == Kind::DestinationTooLessKeysOnRules;
}

/// The limit in the statement's text: what lies between its last mark ("<" for the minimum
/// kinds, ">" for the maximum kinds) and its last ")", without blanks; empty without the mark.
String LimitInStatement(const String& statement, const String& key) {
  const Kind kind = VettorUtilities::StringToRelationshipRuleErrorType(key);
  const bool minimum =
      kind == Kind::OriginTooLessKeysOnRules || kind == Kind::DestinationTooLessKeysOnRules;
  const size_t mark = statement.rfind(minimum ? u'<' : u'>');
  const size_t close = statement.rfind(u')');
  // For a minimum kind, "(n < 2)" gives "2". In "COUNT(n) < 2" the last bracket closes before the
  // mark, so the result is empty; without this test the length handed to substr would wrap round.
  if (mark == String::npos || close == String::npos || close <= mark) return String();
  String limit = statement.substr(mark + 1, close - mark - 1);
  std::erase_if(limit,
                [](char16_t c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r'; });
  return limit;
}

}  // namespace

// Gives each dataset a DatasetRun of its own. CheckDataset reports as its last step, so a dataset
// abandoned before that loses the details gathered so far, and the next one starts with an empty
// DatasetRun. An HRESULT thrown from below ends the whole run instead.
HRESULT VettorExecuteSQLCheck::Execute(VettorErrorResults& errors,
                                       VettorCompositeResults& composites,
                                       VettorPassedResults& passed) {
  startMilliseconds_ = SteadyMilliseconds();
  if (!CreateObject<ILongArray>(kLongArrayClass)) return E_FAIL;
  // Built on the caller's three result objects, so it lives for this run alone: it is reset after
  // the loop, ahead of both the failing and the normal return.
  recorder_.emplace(errors, composites, passed);
  // Cleared here so that a second Execute reads the related classes again.
  relatedClassesRead_ = false;
  HRESULT result = S_OK;
  for (const String& name : datasetOrder_) {
    const auto found = queries_.find(name);
    if (found == queries_.end() || found->second.empty()) continue;
    DatasetRun run;
    // Points at the element of datasetOrder_, so that list must not change while the dataset is
    // being checked.
    run.name = &name;
    try {
      CheckDataset(name, run);
    } catch (const DatasetFailure&) {
      VettorUtilities::AddLogMessage(
          Format(u"Failed executing Domain/Subtype Checks for Feature Class %s.", name),
          startMilliseconds_);
    } catch (const std::exception&) {
      VettorUtilities::AddLogMessage(
          Format(u"Failed executing Domain/Subtype Checks for Feature Class %s.", name),
          startMilliseconds_);
    } catch (HRESULT code) {
      // The staged table's columns could not be read: the run ends here.
      result = code;
      // Leaves the loop over the datasets, not just the handler: those still waiting are not
      // checked, and the closing message is not logged.
      break;
    }
  }
  recorder_.reset();
  if (FAILED(result)) return result;
  VettorUtilities::AddLogMessage(Format(u"%s Checks Executed.", kinds_), startMilliseconds_);
  return S_OK;
}

// Gathers what the dataset's queries share, runs them in order and reports once at the end, when
// the details of a rule with several queries lie together. A DatasetFailure gives up this dataset;
// an HRESULT stops the run.
void VettorExecuteSQLCheck::CheckDataset(const String& name, DatasetRun& run) {
  const auto& queries = queries_.at(name);
  std::vector<int32_t> ruleIds;
  for (const VettorSQLCheckQuery& query : queries) {
    int32_t id = -1;
    query.rule->get_ID(&id);
    // One id per query, so a rule with two queries is listed twice.
    ruleIds.push_back(id);
  }
  ThrowIfFailed(
      ReadRuleFeatures(dataManager_, name, ruleIds, run.features, run.index, kVettorPrimaryRole));
  run.table = String(dataManager_->GetSQLiteTableName(BString(name)).View());
  // The cast fixes the thrown type: a handler for HRESULT does not catch an integer of another
  // type, and Execute depends on that handler to end the run.
  if (FAILED(dataManager_->GetTableInfo(run.table, run.columns))) throw HRESULT(E_FAIL);
  run.record = dataManager_->FindDataManagerRecord(BString(name));
  if (!run.record) throw DatasetFailure{};
  if (!records_.contains(name)) throw DatasetFailure{};
  for (const VettorSQLCheckQuery& query : queries) RunQuery(run, query);
  ThrowIfFailed(ReportErrors(run));
}

// Runs one query and files a detail for its rows under rule id and object id in run.details.
// Relationship statements are run as they stand; for the other types the query's text goes to
// SelectRows with the staged table and a select list built here.
void VettorExecuteSQLCheck::RunQuery(DatasetRun& run, const VettorSQLCheckQuery& query) {
  int32_t ruleId = -1;
  query.rule->get_ID(&ruleId);
  const VettorSQLCheckRule* record = FindRecord(*run.name, ruleId);
  if (!record) throw DatasetFailure{};
  const int32_t type = record->ruleType;

  // Rows are read by position, so the order of this list matters. The object id is at 0 and the
  // subtype code or Global ID at 1. With two attributes in a unique-value rule, the second lies at
  // 9 for a feature class, after the six shape columns, and at 3 for a plain table.
  std::vector<String> selected{u"objectid"};
  if (type == qeltVettorSubtype) {
    selected.push_back(run.record->m_SubtypeFieldName);
  } else if (type == qeltVettorUniqueValue) {
    // The staged Global ID column bears the name of the dataset's Global ID field.
    selected.push_back(run.record->m_GlobalIDFieldName);
    if (run.record->m_IsFeatureClass) {
      for (const char16_t* column :
           {u"minx", u"maxx", u"miny", u"maxy", u"geometry", u"geometrytype"}) {
        selected.push_back(column);
      }
    }
    for (const String& field : VettorUtilities::SplitNameList(record->attributes)) {
      selected.push_back(ToLower(field));
    }
  }

  std::shared_ptr<VettorSelectCursor> cursor;
  if (type == qeltVettorRelationship) {
    ReadRelatedClasses();
    VettorUtilities::AddLogMessage(u"Query expression ... " + query.sql, startMilliseconds_);
    // Returns before run.details is touched, so an empty statement leaves no entry for the rule.
    if (query.sql.empty()) return;
    if (FAILED(dataManager_->Select(BString(query.sql), cursor)) || !cursor) {
      VettorUtilities::AddLogMessage(
          Format(u"Failed to run the %s query of relationship rule Id %d. Rule will be skipped",
                 query.key, ruleId),
          startMilliseconds_);
      // Marks the rule and returns instead of throwing, so the dataset's other queries still run.
      // A failing SelectRows below gives up the dataset.
      run.unsure.insert(ruleId);
      return;
    }
  } else {
    VettorUtilities::AddLogMessage(u"Query expression ... " + query.sql, startMilliseconds_);
    ThrowIfFailed(dataManager_->SelectRows(run.table, cursor, query.sql, selected));
  }

  // Where the value of a unique-value rule's field lies in the select list, and how the staged
  // table declares it.
  int32_t valuePosition = -1;
  String valueType;
  if (type == qeltVettorUniqueValue) {
    const auto column = std::ranges::find_if(run.columns, [&](const VettorColumnDescription& c) {
      return EqualsNoCase(std::get<1>(c).View(), query.key);
    });
    // A key that names no column of the staged table leaves the position at -1, and the details
    // then carry an empty value. A column that exists but was not selected is a failure.
    if (column != run.columns.end()) {
      const auto position = std::ranges::find_if(selected, [&](const String& name) {
        return EqualsNoCase(name, std::get<1>(*column).View());
      });
      if (position == selected.end()) throw DatasetFailure{};
      valuePosition = static_cast<int32_t>(position - selected.begin());
      valueType = String(std::get<2>(*column).View());
    }
  }
  // A key-count statement tags each of its parts with the limit of the rule that it tests.
  int32_t limitPosition = -1;
  const bool keyCount = type == qeltVettorRelationship && IsKeyCountKind(query.key);
  if (keyCount) {
    std::vector<String> names;
    cursor->GetColumnNames(names);
    for (size_t i = 0; i < names.size(); ++i) {
      if (EqualsNoCase(names[i], kVettorRelationshipLimitColumn))
        limitPosition = static_cast<int32_t>(i);
    }
  }
  // Used when a row brings no readable limit column. A statement of several parts may test several
  // limits, and its text yields just the last, so the row's own tag takes precedence below.
  const String statementLimit = keyCount ? LimitInStatement(query.sql, query.key) : String();

  // Indexing creates the rule's entry even if no row follows, so a query that ran without
  // offenders leaves an empty entry.
  auto& byObject = run.details[ruleId];
  uint32_t rowCount = 0;
  for (;;) {
    const HRESULT step = cursor->Next();
    if (step == S_FALSE) break;
    // Only the end of the rows ends them: a failing step leaves offenders unread.
    if (step != S_OK) throw DatasetFailure{};
    ++rowCount;
    int64_t objectId = -1;
    bool isNull = false;
    if (type == qeltVettorRelationship) {
      VettorSQLCheckErrorDetail detail;
      detail.key = query.key;
      detail.relationship = {rowCount, record->relationshipClass, *run.name,
                             record->relatedClassName};
      if (keyCount) {
        // Starts from the row number, counted from 1, before column 0 is read into it.
        int32_t count = static_cast<int32_t>(rowCount);
        cursor->GetInteger(0, &count);
        detail.relationship.count = static_cast<uint32_t>(count);
        cursor->GetInteger64(1, &objectId);
        detail.valueText = statementLimit;
        int32_t limit = 0;
        if (limitPosition >= 0 && SUCCEEDED(cursor->GetInteger(limitPosition, &limit))) {
          detail.valueText = Format(u"%d", limit);
        }
      } else {
        cursor->GetInteger64(0, &objectId);
      }
      // Appended without a test for duplicates: an object returned by two rows gets two details.
      byObject[objectId].push_back(std::move(detail));
      continue;
    }
    if (type == qeltVettorSubtype) {
      if (cursor->ColumnCount() > 0) cursor->GetInteger64(0, &objectId);
      int32_t code = -1;
      // SQLite gives 0 when a NULL is read as an integer. The stored type is therefore asked for
      // when the code is 0, to tell a missing subtype from a real subtype 0.
      if (cursor->ColumnCount() > 1 && SUCCEEDED(cursor->GetInteger(1, &code)) && code == 0) {
        VettorColumnType stored = VettorColumnType::kNull;
        isNull = SUCCEEDED(cursor->GetColumnType(1, &stored)) && stored == VettorColumnType::kNull;
      }
    } else if (type == qeltVettorUniqueValue) {
      cursor->GetInteger64(0, &objectId);
      String value;
      if (valuePosition >= 0) {
        const bool inRow = valuePosition < cursor->ColumnCount();
        // The declared column type selects the reader. A type other than these four leaves the
        // value empty.
        if (EqualsNoCase(valueType, u"SMALLINT") || EqualsNoCase(valueType, u"INTEGER")) {
          int32_t number = -1;
          if (inRow) cursor->GetInteger(valuePosition, &number);
          value = Format(u"%d", number);
        } else if (EqualsNoCase(valueType, u"REAL")) {
          double number = 0;
          if (inRow) cursor->GetDouble(valuePosition, &number);
          value = Format(u"%f", number);
        } else if (EqualsNoCase(valueType, u"TEXT") && inRow) {
          BString text;
          cursor->GetString(valuePosition, &text);
          value = String(text.View());
        }
      }
      byObject[objectId].push_back({{}, isNull, std::move(value), query.key});
    }
    cursor->GetInteger64(0, &objectId);
    auto& details = byObject[objectId];
    // A unique-value row has already added its detail, so this does nothing for it. For the
    // remaining types it adds one detail without a key, and further rows of the same object add no
    // more.
    if (details.empty()) details.push_back({{}, isNull, String(), String()});
  }
}

void VettorExecuteSQLCheck::ReadRelatedClasses() {
  // Each related class is read once in a run, before the first relationship statement.
  if (relatedClassesRead_) return;
  // Set before the reading starts, so a failure below is not followed by another attempt in this
  // run.
  relatedClassesRead_ = true;
  const auto ruleIds = CreateObject<ILongArray>(kLongArrayClass);
  if (!ruleIds) throw DatasetFailure{};
  for (const auto& [dataset, classes] : relationshipRules_) {
    for (const auto& [className, rules] : classes) {
      for (IGPAttributeRule* rule : rules) {
        int32_t id = -1;
        rule->get_ID(&id);
        ruleIds->Add(id);
      }
    }
    for (const auto& [className, rules] : classes) {
      const int64_t start = SteadyMilliseconds();
      try {
        VettorUtilities::AddLogMessage(u"Read reference features for " + className, start);
        // Both results are dropped after each class; the call is made for the read itself.
        VettorFeatureCollection scratch;
        VettorRuleIndex index;
        if (FAILED(dataManager_->ReadFeatures(className.c_str(), ruleIds.Get(), scratch, index,
                                              BString(kVettorSecondaryRole)))) {
          VettorUtilities::AddLogMessage(
              u"Failed to read reference features. skipping.. " + className, start);
          // DatasetFailure does not derive from std::exception, so the catch (...) below takes it.
          // A second message is logged and the next class is read; the dataset being checked is
          // not abandoned.
          throw DatasetFailure{};
        }
      } catch (const std::runtime_error& error) {
        // This handler must stand before the one for std::exception, its base class, which would
        // otherwise take these errors too.
        VettorUtilities::AddLogMessage(
            u"Error executing Relationship check for : " + className + FromUtf8(error.what()),
            start);
      } catch (const std::exception& error) {
        VettorUtilities::AddLogMessage(u"Error executing Relationship check for : " + className +
                                           u" : " + FromUtf8(error.what()),
                                       start);
      } catch (...) {
        VettorUtilities::AddLogMessage(
            u"Error executing Relationship check for : " + className + u": Unknown Failure", start);
      }
    }
  }
}

}  // namespace morvath
