// The fourth step of the write-back: the errors of the run, matched with the stored rows of the
// same feature and rule, or inserted as new rows in the table of their shape.

#include <algorithm>

#include "morvath/core/cursors/for_each_row.h"
#include "morvath/core/queries/filter_makers.h"
#include "morvath/core/values/getters.h"
#include "morvath/model/classes/feature_class.h"
#include "morvath/model/classes/table.h"
#include "morvath/model/geometry/geometry_operators.h"
#include "morvath/model/names/validation_names.h"
#include "morvath/model/queries/query_filter.h"
#include "morvath/model/rows/cursor.h"
#include "morvath/model/rows/feature.h"
#include "morvath/model/rows/row_internals.h"
#include "morvath/model/workspace/workspace_services.h"
#include "morvath/platform/com/guid_text.h"
#include "morvath/platform/com/variant.h"
#include "morvath/platform/framework/text/case_folding.h"
#include "morvath/quality/engine/error_rows.h"
#include "morvath/quality/engine/validation_engine.h"
#include "morvath/rules/error_geometries.h"

namespace morvath {
namespace {

using namespace VettorErrorRows;
using FeatureErrors = VettorResultsByGlobalId<VettorErrorEntry>;
using RuleRecord = AttributeRuleUtil::VettorRuleRecord;

// Returns a pointer into the given vector, or null for a rule without a record. The pointer holds
// only while the vector is unchanged, and callers leave an error without a record unwritten.
const RuleRecord* DescriptionOf(const std::vector<RuleRecord>& descriptions, int32_t ruleId) {
  const auto found = std::ranges::find(descriptions, ruleId, &RuleRecord::ruleId);
  return found == descriptions.end() ? nullptr : &*found;
}

/// Sets a value whether or not its field is editable; nothing for a field that the table lacks.
HRESULT SetValue(IRowBufferImpl& row, int32_t index, const Variant& value) {
  return index < 0 ? S_OK : row.put_InternalValue(index, value);
}

/// Takes out of the feature's pending errors every one equal to `error`, and the feature when none
/// is left.
void RemovePending(FeatureErrors& pending, FeatureErrors::iterator feature,
                   const VettorCheckError error) {
  // `error` is taken by value on purpose: a reference into this same vector would change under the
  // erase. After the call the caller must not use `feature` again, since its entry may be gone.
  std::erase(feature->second.errors, error);
  if (feature->second.errors.empty()) pending.erase(feature);
}

/// The writes into one error table of one batch of features.
class ErrorTableWriter {
 public:
  // `features_` is asked for from the table and is null when the table is no feature class, so
  // `Insert` tests it before storing a shape.
  ErrorTableWriter(qeltValidationErrorType kind, ITable* table,
                   const VettorErrorFieldIndexes& fields, int32_t categoryIndex)
      : kind_(kind), table_(table), features_(table), fields_(fields), category_(categoryIndex) {}

  /// Brings the stored row in line with the first pending error of its feature and rule.
  HRESULT Match(IRow* row, const String& datasetName, const std::vector<RuleRecord>& descriptions,
                FeatureErrors& pending, VettorExceptionResults& exceptions) {
    String globalIdText;
    std::optional<GUID> globalId;
    RETURN_IF_FAILED(ReadGlobalId(row, fields_.featureGlobalId, globalIdText, globalId));
    if (!globalId) return S_OK;
    const auto feature = pending.find(*globalId);
    // A feature leaves `pending` once its errors are dealt with, so further stored rows of it are
    // left as they are.
    if (feature == pending.end()) return S_OK;
    int32_t ruleId = -1;
    RETURN_IF_FAILED(ReadInteger(row, fields_.ruleId, -1, ruleId));
    const auto& errors = feature->second.errors;
    // A point, line or polygon row takes only an error of its own shape, or one without any.
    const auto error = std::ranges::find_if(errors, [&](const VettorCheckError& candidate) {
      // In the point table, for instance, a candidate with a polygon is refused and one without a
      // shape is accepted; the object table accepts a candidate whatever its shape.
      return candidate.ruleId == ruleId &&
             (kind_ == qeltVETObject || !IsUsableGeometry(candidate.geometry) ||
              ErrorTableKindOf(candidate.geometry) == kind_);
    });
    if (error == errors.end()) return S_OK;
    const RuleRecord* description = DescriptionOf(descriptions, ruleId);
    // Without the rule's record the row can't be brought up to date, so both the row and the
    // pending error are left alone.
    if (!description) return S_OK;
    // Copied because the error is removed from the list further down, while its values are still
    // needed until then.
    const VettorCheckError found = *error;
    const bool withShape = kind_ != qeltVETObject && IsUsableGeometry(found.geometry);
    if (withShape) {
      // The geometry is adapted to the z and m of the feature class before it is compared or
      // stored, so that both uses see the same form.
      RETURN_IF_FAILED(AttributeRuleUtil::MakeGeometryZAndMAware(features_, found.geometry));
    }

    bool unchanged = false;
    RETURN_IF_FAILED(IsUnchanged(row, found, *description, unchanged));
    // Shapes are compared only if the fields already agree, which saves reading the geometry of a
    // row that will be rewritten anyway.
    if (unchanged && withShape) RETURN_IF_FAILED(HasSameShape(row, found.geometry, unchanged));
    if (unchanged) {
      // The error is already on file as it stands. Taking it off the list without a store avoids a
      // needless write and keeps `InsertRemaining` from adding a second row.
      RemovePending(pending, feature, found);
      return S_OK;
    }
    int32_t isException = 0;
    RETURN_IF_FAILED(ReadInteger(row, fields_.isException, 0, isException));
    RETURN_IF_FAILED(Rewrite(row, found, *description, withShape, isException != 0));
    if (isException != 0) {
      // Records the rule as a stored exception of this feature; `UpdateValidationStatus` uses the
      // entry to decide whether the feature is flagged as having errors.
      VettorExceptionEntry& entry = exceptions[datasetName][*globalId];
      entry.objectId = feature->second.objectId;
      entry.ruleIds.insert(ruleId);
    }
    RETURN_IF_FAILED(row->Store());
    // Removal after the store means that a second stored row of the same feature and rule is
    // matched with the next differing error, not with this one again.
    RemovePending(pending, feature, found);
    return S_OK;
  }

  /// Inserts each pending error of this table's shape as a new row. Those inserted leave the
  /// pending list, so that no later table takes them for one of its rows.
  HRESULT InsertRemaining(const std::vector<RuleRecord>& descriptions, int32_t classId,
                          FeatureErrors& pending) {
    // Neither loop header advances its iterator, because entries are erased on the way; each
    // branch must move on itself or take the iterator that `erase` returns.
    for (auto feature = pending.begin(); feature != pending.end();) {
      auto& errors = feature->second.errors;
      for (auto error = errors.begin(); error != errors.end();) {
        const RuleRecord* description = DescriptionOf(descriptions, error->ruleId);
        // An error of another shape stays pending for the table of its kind, and one without a
        // rule record is written to none.
        if (!description || ErrorTableKindOf(error->geometry) != kind_) {
          ++error;
          continue;
        }
        RETURN_IF_FAILED(
            Insert(*error, *description, classId, feature->first, feature->second.objectId));
        error = errors.erase(error);
      }
      // A feature with errors left over is kept for the tables that follow.
      feature = errors.empty() ? pending.erase(feature) : std::next(feature);
    }
    return S_OK;
  }

 private:
  HRESULT IsUnchanged(IRow* row, const VettorCheckError& error, const RuleRecord& description,
                      bool& unchanged) {
    // Null status and phase count as reviewed (1) and review (2), the open state, so such a row is
    // not rewritten just to fill them in.
    int32_t number = -1, status = kStatusReviewed, phase = kPhaseReview;
    String message, storedDescription;
    RETURN_IF_FAILED(ReadInteger(row, fields_.errorNumber, -1, number));
    RETURN_IF_FAILED(ReadText(row, fields_.errorMessage, message));
    RETURN_IF_FAILED(ReadText(row, fields_.ruleDescription, storedDescription));
    RETURN_IF_FAILED(ReadInteger(row, fields_.errorStatus, kStatusReviewed, status));
    RETURN_IF_FAILED(ReadInteger(row, fields_.errorPhase, kPhaseReview, phase));
    // Texts that differ only in letter case count as equal. A row closed earlier, with status 4
    // and phase 6, never counts as unchanged, so an error that comes back is rewritten and opened
    // again.
    unchanged = number == error.errorNumber && CompareNoCase(message, error.message) == 0 &&
                CompareNoCase(storedDescription, description.description) == 0 &&
                status == kStatusReviewed && phase == kPhaseReview;
    return S_OK;
  }

  HRESULT HasSameShape(IRow* row, IGeometry* geometry, bool& same) {
    const IFeaturePtr feature(row);
    if (!feature) return E_NOINTERFACE;
    IGeometryPtr stored;
    RETURN_IF_FAILED(feature->get_Shape(&stored));
    // A row whose shape was taken away is not the error's: it is given the shape again.
    same = false;
    if (!stored) return S_OK;
    // The comparison is made by the new geometry, which `Match` has already adapted to the feature
    // class.
    const IRelationalOperatorPtr relation(geometry);
    if (!relation) return E_NOINTERFACE;
    VARIANT_BOOL equal = VARIANT_FALSE;
    RETURN_IF_FAILED(relation->Equals(stored, &equal));
    same = equal != VARIANT_FALSE;
    return S_OK;
  }

  /// An exception keeps its status and phase; any other row is open again.
  HRESULT Rewrite(IRow* row, const VettorCheckError& error, const RuleRecord& description,
                  bool withShape, bool isException) {
    // Values go through the internal interface because `SetValue` must also reach fields that are
    // not editable.
    const IRowBufferImplPtr values(row);
    if (!values) return E_NOINTERFACE;
    RETURN_IF_FAILED(SetValue(*values, fields_.errorNumber, Variant(error.errorNumber)));
    RETURN_IF_FAILED(SetValue(*values, fields_.errorMessage, Variant(error.message)));
    RETURN_IF_FAILED(SetValue(*values, fields_.ruleDescription, Variant(description.description)));
    RETURN_IF_FAILED(
        SetValue(*values, category_, Variant(CategoryOfErrorNumber(error.errorNumber))));
    // Reopening an exception would undo the decision stored in the row, so only its number, texts
    // and category follow the new error.
    if (!isException) {
      RETURN_IF_FAILED(SetValue(*values, fields_.errorStatus, Variant(kStatusReviewed)));
      RETURN_IF_FAILED(SetValue(*values, fields_.errorPhase, Variant(kPhaseReview)));
    }
    // Without a usable shape the row keeps the geometry it has.
    if (!withShape) return S_OK;
    const IFeatureBufferInternalPtr shape(row);
    if (!shape) return E_NOINTERFACE;
    return shape->putref_InternalShape(error.geometry);
  }

  // Adds one row, through a feature cursor when the error has a usable shape and a plain row
  // cursor otherwise. Just one of `features` and `rows` is set, and the same `withShape` test must
  // pick it again at the end.
  HRESULT Insert(const VettorCheckError& error, const RuleRecord& description, int32_t classId,
                 const GUID& globalId, int64_t objectId) {
    IRowBufferPtr buffer;
    ICursorPtr rows;
    IFeatureCursorPtr features;
    const bool withShape = IsUsableGeometry(error.geometry);
    if (withShape) {
      if (!features_) return E_NOINTERFACE;
      RETURN_IF_FAILED(AttributeRuleUtil::MakeGeometryZAndMAware(features_, error.geometry));
      RETURN_IF_FAILED(features_->Insert(VARIANT_FALSE, &features));
      IFeatureBufferPtr feature;
      RETURN_IF_FAILED(features_->CreateFeatureBuffer(&feature));
      const IFeatureBufferInternalPtr shape(feature);
      if (!shape) return E_NOINTERFACE;
      RETURN_IF_FAILED(shape->putref_InternalShape(error.geometry));
      // `buffer` and `feature` are the same object, so the values set below land in the row that
      // already holds the shape.
      buffer = feature;
    } else {
      RETURN_IF_FAILED(table_->Insert(VARIANT_FALSE, &rows));
      RETURN_IF_FAILED(table_->CreateRowBuffer(&buffer));
    }
    if (!buffer) return E_POINTER;
    // Defaults go in before the error's own values; set afterwards, they could overwrite them.
    if (const IRowSubtypesPtr defaults{buffer}) RETURN_IF_FAILED(defaults->InitDefaultValues());
    const IRowBufferImplPtr values(buffer);
    if (!values) return E_NOINTERFACE;
    // Status and phase are not in this list, so they keep what the defaults gave them; a later run
    // reads a null there as the open state.
    const std::pair<int32_t, Variant> written[] = {
        {fields_.featureClassId, Variant(classId)},
        {fields_.featureObjectId, Variant(static_cast<int32_t>(static_cast<uint32_t>(objectId)))},
        {fields_.featureGlobalId, Variant(GuidToText(globalId))},
        {fields_.errorNumber, Variant(error.errorNumber)},
        {fields_.errorMessage, Variant(error.message)},
        {fields_.ruleId, Variant(error.ruleId)},
        {fields_.ruleType, Variant(static_cast<int32_t>(description.ruleType))},
        {fields_.ruleName, Variant(description.ruleName)},
        {fields_.ruleDescription, Variant(description.description)},
        {fields_.severity, Variant(description.severity)},
        {fields_.isException, Variant(0)},
        {category_, Variant(CategoryOfErrorNumber(error.errorNumber))},
    };
    // `SetValue` skips an index below 0, so a table without the category field, for example, still
    // gets its other values.
    for (const auto& [index, value] : written) RETURN_IF_FAILED(SetValue(*values, index, value));
    Variant id;
    // The new row's id is required by the call but not used.
    if (withShape) return features->InsertFeature(IFeatureBufferPtr(buffer), &id);
    return rows->InsertRow(buffer, &id);
  }

  const qeltValidationErrorType kind_;
  // Borrowed: the caller's smart pointer must outlive the writer.
  ITable* const table_;
  const IFeatureClassPtr features_;
  // A reference to the engine's field positions, which must not change while the writer is at
  // work.
  const VettorErrorFieldIndexes& fields_;
  const int32_t category_;
};

}  // namespace

void VettorValidationEngine::SelectFeatureErrors(
    VettorResultsByGlobalId<VettorErrorEntry>& selected,
    const VettorResultsByGlobalId<VettorErrorEntry>& errors, std::span<const GUID> globalIds) {
  // The entries are copied, not moved. The writer empties its pending list as it goes, while the
  // full results are still needed afterwards for the error count, the flags and the evaluated
  // features.
  for (const GUID& globalId : globalIds) {
    if (const auto found = errors.find(globalId); found != errors.end()) {
      selected.insert_or_assign(globalId, found->second);
    }
  }
}

// For each dataset and batch of features, goes through the error tables in turn: first the stored
// rows are matched with the pending errors, then what remains of that table's shape is inserted.
// The pending list is shared by the four tables, so an error settled in one is not seen by the
// next.
HRESULT VettorValidationEngine::WriteFeatureErrors(IWorkspace* workspace,
                                                   const RuleDescriptions& descriptions,
                                                   const VettorErrorResults& errors,
                                                   VettorExceptionResults& exceptions) {
  if (!workspace) return E_INVALIDARG;
  for (const auto& [name, features] : errors) {
    const auto described = descriptions.find(name);
    // A dataset without descriptions gets an empty list, and with no rule record found none of its
    // errors is written.
    const std::vector<RuleRecord> rules =
        described == descriptions.end() ? std::vector<RuleRecord>{} : described->second;
    // A dataset that was not staged has no class id; its rows get none either.
    const int32_t staged = dataManager_.GetDatasetClassId(BString(name));
    // Every negative answer becomes -1, so the rows carry one single value for "no class".
    const int32_t classId = staged < 0 ? -1 : staged;
    std::vector<GUID> globalIds;
    globalIds.reserve(features.size());
    for (const auto& [globalId, entry] : features) globalIds.push_back(globalId);

    for (size_t first = 0; first < globalIds.size(); first += kGlobalIdBatch) {
      const auto batch =
          std::span(globalIds).subspan(first, std::min(kGlobalIdBatch, globalIds.size() - first));
      String clause;
      RETURN_IF_FAILED(GlobalIdClause(batch, clause));
      FeatureErrors pending;
      SelectFeatureErrors(pending, features, batch);
      // Nothing selected means nothing to match or insert, so the tables are not searched.
      if (pending.empty()) continue;
      const IWorkspaceValidationPtr validation(workspace);
      if (!validation) return E_POINTER;
      const IQueryFilterPtr filter = MakeQueryFilter(clause);
      if (!filter) return E_OUTOFMEMORY;
      // The order is object, point, line, polygon. A table that can't be opened ends the whole
      // step, with the rows written before it kept.
      for (const qeltValidationErrorType kind : kErrorTableKinds) {
        ITablePtr table;
        RETURN_IF_FAILED(validation->get_ErrorTable(kind, &table));
        if (!table) return E_POINTER;
        int32_t categoryIndex = -1;
        // A table without the category field is still written to; -1 makes the writer leave that
        // value out.
        if (FAILED(table->FindField(c_dnValidationErrorCategory, &categoryIndex))) {
          categoryIndex = -1;
        }
        ErrorTableWriter writer(kind, table, fields_, categoryIndex);
        ICursorPtr cursor;
        RETURN_IF_FAILED(table->Search(filter, VARIANT_FALSE, &cursor));
        // The search has to run to its end before anything is inserted. Inserting first would add
        // a new row for an error that already has a stored one.
        RETURN_IF_FAILED(ForEachRow(cursor, [&](IRow* row) {
          return writer.Match(row, name, rules, pending, exceptions);
        }));
        RETURN_IF_FAILED(writer.InsertRemaining(rules, classId, pending));
      }
    }
  }
  return S_OK;
}

}  // namespace morvath
