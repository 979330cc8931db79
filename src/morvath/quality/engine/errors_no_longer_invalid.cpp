// The first three steps of the write-back: the stored errors that the run found no longer to hold,
// the errors of composite rules whose members all failed, and the closing of the former.

#include <algorithm>
#include <stdexcept>

#include "morvath/core/cursors/for_each_row.h"
#include "morvath/core/queries/filter_makers.h"
#include "morvath/core/workspaces/editor_tracking.h"
#include "morvath/model/classes/table.h"
#include "morvath/model/names/validation_names.h"
#include "morvath/model/queries/query_filter.h"
#include "morvath/model/workspace/feature_workspace_impl.h"
#include "morvath/model/workspace/workspace_services.h"
#include "morvath/platform/com/variant.h"
#include "morvath/platform/framework/text/format.h"
#include "morvath/quality/engine/error_rows.h"
#include "morvath/quality/engine/validation_engine.h"
#include "morvath/quality/utilities/messages.h"
#include "morvath/rules/validation_error_tables.h"

namespace morvath {
namespace {

using namespace VettorErrorRows;

constexpr Message kAutoResolved{3457, u"Auto-Resolved"};
constexpr Message kAutoVerified{3458, u"Auto-Verified"};
constexpr Message kMessages[] = {kAutoResolved, kAutoVerified};
// Initializing this constant registers the messages as the library loads, before `MessageText`
// asks for them.
const bool kRegistered = VettorUtilities::RegisterMessages(kMessages);

/// SQLite refuses an expression tree much deeper than this, and each pair adds two levels.
constexpr size_t kResolvedPairBatch = 500;

// Uses the loaded string resource when there is one, and otherwise the text built into the
// message, so the notes are not left blank for lack of a resource.
String MessageText(const Message& message) {
  BString text;
  VettorUtilities::LoadStringResource(static_cast<uint32_t>(message.id), &text);
  return text.IsNull() ? String(message.text) : String(text.View());
}

/// Where the run found the feature of a global id first: its dataset's name and its passes.
struct PassedFeature {
  // Both pointers refer into the run's passed results and own nothing; those results must stay
  // unchanged while this record is in use.
  const String* datasetName = nullptr;
  const VettorPassedEntry* entry = nullptr;
};

/// The subfields of the search for stored errors: those that the table has of the ones read.
String CollectedSubfields(const VettorErrorFieldIndexes& fields, int32_t categoryIndex) {
  String subfields =
      Format(u"%s, %s", c_fnValidationErrorsFeatureGlobalID, c_fnValidationErrorsRuleID);
  // Without a category field the exception flag and the status are never read, so they are left
  // out of the search. This has to agree with the row reading in `CollectErrorsNoLongerInvalid`: a
  // field read there must be listed here.
  if (categoryIndex < 0) return subfields;
  if (fields.isException >= 0) subfields += Format(u", %s", c_fnValidationErrorsIsException);
  if (fields.errorStatus >= 0) subfields += Format(u", %s", c_fnValidationErrorsErrorStatus);
  return subfields + Format(u", %s", c_dnValidationErrorCategory);
}

HRESULT FindFieldOrNone(ITable* table, TextView name, int32_t& index) {
  index = -1;
  // A field that is not found is a normal outcome, given as -1 with S_OK. `PutValue` and the
  // category tests rely on that negative index to skip the field.
  if (FAILED(table->FindField(name, &index))) index = -1;
  return S_OK;
}

HRESULT PutValue(IRow* row, int32_t index, const Variant& value) {
  return index < 0 ? S_OK : row->put_Value(index, value);
}

}  // namespace

// Searches the four error tables for rows of features that passed something. A row whose rule now
// passes is listed for closing under its table kind, and a feature with an open visual review row
// is noted separately, whatever rule that row is of.
HRESULT VettorValidationEngine::CollectErrorsNoLongerInvalid(
    IWorkspace* workspace, const VettorPassedResults& passed,
    ErrorsNoLongerInvalid& noLongerInvalid, std::vector<GUID>& openReviewFeatures) {
  if (!workspace) return E_INVALIDARG;
  std::vector<GUID> globalIds;
  VettorResultsByGlobalId<PassedFeature> firstPass;
  for (const auto& [name, features] : passed) {
    for (const auto& [globalId, entry] : features) {
      globalIds.push_back(globalId);
      // An id that occurs in several datasets keeps its first entry only; `try_emplace` ignores
      // the later ones, so their passed rules do not count in the test below.
      firstPass.try_emplace(globalId, PassedFeature{&name, &entry});
    }
  }
  if (globalIds.empty()) return S_OK;
  const IWorkspaceValidationPtr validation(workspace);
  const IWorkspaceSchemaImplPtr schema(workspace);
  if (!validation) return E_POINTER;

  // The ids are searched in batches to bound the length of the clause: 2500 ids give searches of
  // 1000, 1000 and 500.
  for (size_t first = 0; first < globalIds.size(); first += kGlobalIdBatch) {
    const size_t count = std::min(kGlobalIdBatch, globalIds.size() - first);
    String clause;
    RETURN_IF_FAILED(GlobalIdClause(std::span(globalIds).subspan(first, count), clause));
    for (const qeltValidationErrorType kind : kErrorTableKinds) {
      BString tableName;
      RETURN_IF_FAILED(
          AttributeRuleUtil::GetValidationErrorTableName(workspace, kind, &tableName, nullptr));
      if (schema) {
        VARIANT_BOOL exists = VARIANT_FALSE;
        RETURN_IF_FAILED(schema->HasTable(tableName.View(), &exists));
      }
      ITablePtr table;
      RETURN_IF_FAILED(validation->get_ErrorTable(kind, &table));
      if (!table) return E_POINTER;
      int32_t categoryIndex = -1;
      // The category matters only if a visual review rule was seen. Otherwise the index stays -1,
      // the review test is skipped, and `openReviewFeatures` gets nothing.
      if (visualReviewRuleSeen_) {
        RETURN_IF_FAILED(FindFieldOrNone(table, c_dnValidationErrorCategory, categoryIndex));
      }
      const IQueryFilterPtr filter =
          MakeQueryFilter(clause, CollectedSubfields(fields_, categoryIndex));
      if (!filter) return E_OUTOFMEMORY;
      ICursorPtr cursor;
      RETURN_IF_FAILED(table->Search(filter, VARIANT_FALSE, &cursor));
      std::vector<VettorResolvedError> collected;
      RETURN_IF_FAILED(ForEachRow(cursor, [&](IRow* row) -> HRESULT {
        String globalIdText;
        std::optional<GUID> globalId;
        RETURN_IF_FAILED(ReadGlobalId(row, fields_.featureGlobalId, globalIdText, globalId));
        int32_t ruleId = -1;
        RETURN_IF_FAILED(ReadInteger(row, fields_.ruleId, -1, ruleId));
        // A row whose global id can't be parsed belongs to no feature of the run and is passed
        // over.
        if (!globalId) return S_OK;
        if (categoryIndex >= 0) {
          int32_t category = -1;
          RETURN_IF_FAILED(ReadInteger(row, categoryIndex, -1, category));
          if (category == kVisualReviewCategory) {
            // The starting values are also those taken for null or absent fields, so a review row
            // without a status counts as open.
            int32_t isException = 0, status = kStatusReviewed;
            RETURN_IF_FAILED(ReadInteger(row, fields_.isException, 0, isException));
            RETURN_IF_FAILED(ReadInteger(row, fields_.errorStatus, kStatusReviewed, status));
            // Open means neither an exception nor acceptable (4). This is decided before the
            // passed rules are looked at, so it holds even if the row is not being closed.
            if (isException == 0 && status != kStatusAcceptable) {
              openReviewFeatures.push_back(*globalId);
            }
          }
        }
        const auto found = firstPass.find(*globalId);
        if (found == firstPass.end()) return S_OK;
        const auto& passedRules = found->second.entry->ruleIds;
        bool resolved = passedRules.contains(ruleId);
        if (const auto dataset = compositeRules_.find(*found->second.datasetName);
            dataset != compositeRules_.end()) {
          if (const auto composite = dataset->second.find(ruleId);
              composite != dataset->second.end()) {
            // For a composite rule this answer replaces the plain one. The composite fails only
            // when its members all fail, so one passed member resolves it: with members 11 and 12,
            // a pass of 12 alone closes the stored composite error.
            resolved = std::ranges::any_of(
                composite->second, [&](int32_t member) { return passedRules.contains(member); });
          }
        }
        // The id is kept as the text stored in the row, not reformatted, so that the later search
        // compares it with exactly what the table holds.
        if (resolved) collected.push_back({ruleId, globalIdText});
        return S_OK;
      }));
      if (!collected.empty()) {
        auto& list = noLongerInvalid[kind];
        list.insert(list.end(), collected.begin(), collected.end());
      }
    }
  }
  return S_OK;
}

HRESULT VettorValidationEngine::AddCompositeErrors(VettorErrorResults& errors,
                                                   VettorCompositeResults& composites) {
  for (auto& [name, features] : composites) {
    for (auto& [globalId, entry] : features) {
      for (VettorCompositeFailure& failure : entry.failures) {
        const auto dataset = compositeRules_.find(name);
        if (dataset == compositeRules_.end()) {
          // `RunChecks` catches this type and turns it into E_UNEXPECTED; another exception type
          // would pass through its handler.
          throw std::out_of_range("invalid unordered_map<K, T> key");
        }
        const auto composite = dataset->second.find(failure.compositeRuleId);
        if (composite == dataset->second.end()) {
          throw std::out_of_range("invalid unordered_map<K, T> key");
        }
        std::vector<int32_t>& members = composite->second;
        // `std::ranges::includes` needs both ranges sorted, so the rule list and the failure list
        // are sorted in place; their former order is lost.
        std::ranges::sort(members);
        std::ranges::sort(failure.failedRuleIds);
        // The error is added only if every member is among the failed rules. Members 11 and 12
        // with failures 11, 12 and 15 give an error; failures 11 and 15 do not.
        if (!std::ranges::includes(failure.failedRuleIds, members)) continue;
        // Creates the dataset and feature entries when the feature had no plain error, which is
        // why the object id is set each time.
        VettorErrorEntry& target = errors[name][globalId];
        target.objectId = entry.objectId;
        AppendCheckError(target.errors, failure.compositeRuleId, failure.errorNumber,
                         failure.errorMessage, entry.geometry.Get());
      }
    }
  }
  return S_OK;
}

// Closes the listed rows by setting status, phase, notes and technicians, then storing each row.
// It looks rows up again by rule and feature, in the table kind they were collected from.
HRESULT VettorValidationEngine::UpdateErrorPhaseNoLongerInvalid(
    IWorkspace* workspace, const ErrorsNoLongerInvalid& noLongerInvalid) {
  if (!workspace) return E_INVALIDARG;
  const String resolvedNote = MessageText(kAutoResolved);
  const String verifiedNote = MessageText(kAutoVerified);
  const Variant technician(userName_.View());
  for (const qeltValidationErrorType kind : kErrorTableKinds) {
    const auto listed = noLongerInvalid.find(kind);
    if (listed == noLongerInvalid.end()) continue;
    const IWorkspaceValidationPtr validation(workspace);
    if (!validation) return E_POINTER;
    ITablePtr table;
    RETURN_IF_FAILED(validation->get_ErrorTable(kind, &table));
    if (!table) return E_POINTER;
    int32_t correctionDate = -1, verificationDate = -1;
    RETURN_IF_FAILED(FindFieldOrNone(table, c_dnValidationErrorCorrectionDate, correctionDate));
    RETURN_IF_FAILED(FindFieldOrNone(table, c_dnValidationErrorVerificationDate, verificationDate));
    // The two dates are written together or not at all: a table with just one of the fields gets
    // neither.
    const bool writesDates = correctionDate >= 0 && verificationDate >= 0;

    const std::vector<VettorResolvedError>& pairs = listed->second;
    // Each pair adds to the depth of the expression, so 1200 pairs are searched as 500, 500 and
    // 200.
    for (size_t first = 0; first < pairs.size(); first += kResolvedPairBatch) {
      const size_t last = std::min(pairs.size(), first + kResolvedPairBatch);
      String clause;
      clause.reserve(78 * (last - first));
      for (size_t i = first; i < last; ++i) {
        if (i > first) clause += u" OR ";
        // Rule and feature are tied together in each pair. With separate lists, the pairs (7, A)
        // and (8, B) would also match rule 8 on feature A and close an error that was never
        // resolved.
        AppendFormat(clause, u"(%s = %d AND %s = '%s')", c_fnValidationErrorsRuleID,
                     pairs[i].ruleId, c_fnValidationErrorsFeatureGlobalID, pairs[i].globalId);
      }
      if (clause.empty()) continue;
      const IQueryFilterPtr filter = MakeQueryFilter(clause);
      if (!filter) return E_OUTOFMEMORY;
      ICursorPtr cursor;
      RETURN_IF_FAILED(table->Search(filter, VARIANT_FALSE, &cursor));
      if (!cursor) return S_OK;
      RETURN_IF_FAILED(ForEachRow(cursor, [&](IRow* row) -> HRESULT {
        RETURN_IF_FAILED(PutValue(row, fields_.errorStatus, Variant(kStatusAcceptable)));
        RETURN_IF_FAILED(PutValue(row, fields_.errorPhase, Variant(kPhaseVerification)));
        // Exceptions are collected like other rows, so a row that was one loses that mark when its
        // rule passes.
        RETURN_IF_FAILED(PutValue(row, fields_.isException, Variant(0)));
        RETURN_IF_FAILED(PutValue(row, fields_.correctionNotes, Variant(resolvedNote)));
        RETURN_IF_FAILED(PutValue(row, fields_.verificationNotes, Variant(verifiedNote)));
        RETURN_IF_FAILED(PutValue(row, fields_.correctionTechnician, technician));
        RETURN_IF_FAILED(PutValue(row, fields_.verificationTechnician, technician));
        if (writesDates) {
          // One value is fetched for each row and used for both dates, so they are equal.
          Variant now;
          RETURN_IF_FAILED(KivCoreUtil::GetEditorTrackingDateTime(table, &now));
          RETURN_IF_FAILED(row->put_Value(correctionDate, now));
          RETURN_IF_FAILED(row->put_Value(verificationDate, now));
        }
        // A failed store ends the step with E_FAIL, whatever the code was; the rows before it are
        // already stored.
        return FAILED(row->Store()) ? E_FAIL : S_OK;
      }));
    }
  }
  return S_OK;
}

}  // namespace morvath
