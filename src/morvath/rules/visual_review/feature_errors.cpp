/*
 * Writes the errors that a visual review found on features into the validation error tables, and
 * marks those features as having errors. A FeatureErrorWriter lives for one call: it first
 * prepares every class named in the input, then reads the features of classes that have a review
 * rule, and only then writes, one error type and class at a time. Each write step collects its
 * errors by global id, brings matching stored rows up to date, inserts what is left and finally
 * refreshes the features it touched. Classes, features and opened error tables are cached in the
 * writer, and the steps pass pointers into these caches, so the order of the steps matters.
 */
#include "morvath/rules/visual_review/feature_errors.h"

#include <algorithm>
#include <array>
#include <optional>
#include <set>
#include <span>
#include <unordered_map>
#include <vector>

#include "morvath/core/cursors/for_each_row.h"
#include "morvath/core/errors/chain_error.h"
#include "morvath/core/queries/filter_makers.h"
#include "morvath/core/queries/where_clauses.h"
#include "morvath/core/values/getters.h"
#include "morvath/core/workspaces/classes_by_id.h"
#include "morvath/model/classes/attribute_rules.h"
#include "morvath/model/classes/feature_class.h"
#include "morvath/model/classes/object_class.h"
#include "morvath/model/classes/table.h"
#include "morvath/model/data_elements/attribute_rule.h"
#include "morvath/model/editing/editor_tracking.h"
#include "morvath/model/errors/attribute_rules.h"
#include "morvath/model/errors/spatial.h"
#include "morvath/model/errors/tables.h"
#include "morvath/model/geometry/geometry.h"
#include "morvath/model/names/validation_names.h"
#include "morvath/model/queries/query_filter.h"
#include "morvath/model/rows/cursor.h"
#include "morvath/model/rows/feature.h"
#include "morvath/model/rows/row.h"
#include "morvath/model/rows/row_internals.h"
#include "morvath/model/rows/selection_set.h"
#include "morvath/model/workspace/feature_workspace.h"
#include "morvath/model/workspace/workspace.h"
#include "morvath/platform/com/guid_text.h"
#include "morvath/platform/com/variant.h"
#include "morvath/platform/framework/text/case_folding.h"
#include "morvath/platform/framework/text/format.h"
#include "morvath/rules/error_geometries.h"
#include "morvath/rules/evaluation/rule_messages.h"
#include "morvath/rules/validation_error_tables.h"
#include "morvath/rules/visual_review/visual_review.h"

namespace morvath::AttributeRuleUtil::VisualReview {
namespace {

/// How many ids one query names.
constexpr size_t kIdsPerQuery = 1000;

// The values of these four kinds also serve as indexes into `tables_` and the insert cursors, both
// sized by this array. They must therefore stay below 4, and a new kind has to be added here as
// well.
constexpr qeltValidationErrorType kErrorTypes[] = {qeltVETObject, qeltVETPoint, qeltVETLine,
                                                   qeltVETPolygon};

/// A feature that errors were given for.
struct ReviewedFeature {
  int64_t objectId = 0;
  // Links an error row to its feature: stored errors are searched and matched by this id, not by
  // the object id.
  GUID globalId{};
  /// Null for a row of a table.
  IFeaturePtr feature;
  /// The error table that fits the shape: the object table for a row without one, none for a
  /// shape that no error table takes.
  std::optional<qeltValidationErrorType> errorType;
};

/// A class that errors were given for.
struct ReviewedClass {
  int32_t classId = -1;
  ITablePtr table;
  /// False for a class without a visual review rule, whose errors are not written.
  bool reviewed = false;
  // Filled only when `reviewed` is true.
  ReviewRule rule;
  // The ids from all error types together, so that the features are read once even if several
  // types name the same one.
  std::set<int64_t> objectIds;
  // Filled before the first write and not changed afterwards, because PendingError points at its
  // elements.
  std::unordered_map<int64_t, ReviewedFeature> features;
};

/// An error still to write, by the global id of its feature.
struct PendingError {
  // Both pointers are borrowed, from the caller's errors and from ReviewedClass::features, and
  // stay valid while WriteErrors runs.
  const FeatureErrorData* record = nullptr;
  const ReviewedFeature* feature = nullptr;
};
using PendingErrors = std::map<GUID, PendingError>;

/// The kind of error table that a feature's shape goes into.
std::optional<qeltValidationErrorType> ErrorTypeOfFeature(IFeature* feature) {
  const IGeometryPtr shape = ObjectOf(feature, &IFeature::get_Shape);
  // A feature without a usable shape can't be drawn in a point, line or polygon table, so its
  // error goes into the object table. The features of one class can thus end up in different error
  // tables.
  if (!shape || FlagOf(shape, &IGeometry::get_IsEmpty)) return qeltVETObject;
  return ValidationErrorTypeOfShape(ValueOf(shape, &IGeometry::get_GeometryType));
}

/// The kind of error table that the rows of a class go into; 0x80040901 for a shape that none
/// takes.
HRESULT ErrorTypeOfClass(ITable& table, qeltValidationErrorType& type) {
  const IFeatureClassPtr features(&table);
  if (!features) {
    type = qeltVETObject;
    return S_OK;
  }
  qeltGeometryType shape = qeltGeometryNull;
  RETURN_IF_FAILED(features->get_ShapeType(&shape));
  const auto kind = ValidationErrorTypeOfShape(shape);
  if (!kind) return FdaCoreUtil::ChainError(kErrorGeometryTypeNotSupported, IAttributeRules::kId);
  type = *kind;
  return S_OK;
}

// Carries out one InsertFeatureErrors call. Run is the only entry, and it expects a new writer,
// since the caches are never cleared.
class FeatureErrorWriter {
 public:
  explicit FeatureErrorWriter(IWorkspace& workspace) : workspace_(workspace) {}

  HRESULT Run(const FeatureErrors& errors) {
    RETURN_IF_FAILED(PrepareClasses(errors));
    // Reads the features of all classes before any error is written, so a class that can't be read
    // stops the run without leaving rows behind.
    for (auto& [classId, reviewed] : classes_) {
      if (reviewed.reviewed) RETURN_IF_FAILED(ReadFeaturesByObjectIDs(reviewed));
    }
    for (const auto& [type, byClass] : errors) {
      // Types outside the feature range have no error number here. The check comes as each type is
      // reached, so the types before it have been written by then.
      if (type < qeltVisualReviewFirstFeatureError || type > qeltVisualReviewLastFeatureError) {
        return E_INVALIDARG;
      }
      const int32_t errorNumber = kReviewErrorNumberBase + type;
      for (const auto& [classId, records] : byClass) {
        // `at` finds an entry for each class id, because PrepareClasses went through the same
        // input.
        ReviewedClass& reviewed = classes_.at(classId);
        if (reviewed.reviewed) RETURN_IF_FAILED(WriteErrors(errorNumber, reviewed, records));
      }
    }
    return S_OK;
  }

 private:
  /// Opens each class once, finds its rule, and opens the error table of its rows.
  HRESULT PrepareClasses(const FeatureErrors& errors) {
    for (const auto& [type, byClass] : errors) {
      for (const auto& [classId, records] : byClass) {
        // A class listed under several error types is prepared only the first time; its later
        // records just add their object ids.
        auto [entry, isNew] = classes_.try_emplace(classId);
        ReviewedClass& reviewed = entry->second;
        if (isNew) RETURN_IF_FAILED(PrepareClass(classId, reviewed));
        for (const FeatureErrorData& record : records) reviewed.objectIds.insert(record.objectId);
      }
    }
    return S_OK;
  }

  // Leaves `reviewed` false, and still succeeds, when the class has no visual review rule. All
  // other failures end the run.
  HRESULT PrepareClass(int32_t classId, ReviewedClass& reviewed) {
    reviewed.classId = classId;
    IObjectClassPtr objectClass;
    RETURN_IF_FAILED(KivCoreUtil::OpenClassByID(&workspace_, classId, &objectClass));
    reviewed.table = ITablePtr(objectClass);
    if (!reviewed.table) return E_NOINTERFACE;
    IGPAttributeRulePtr rule;
    const HRESULT found = FindVisualReviewRule(reviewed.table, qeltVECVisualReviewFeature, &rule);
    // This one code means that the class is not under review, so it must be told apart before the
    // general failure check.
    if (found == kErrorAttributeRuleNotFound) return S_OK;
    RETURN_IF_FAILED(found);
    RETURN_IF_FAILED(reviewed.rule.Read(*rule));
    qeltValidationErrorType type = qeltVETObject;
    // Opens the error table for the class's shape type ahead of time, so that an unsupported shape
    // or a table that won't open is reported before anything is written. A feature with an empty
    // shape may still need the object table later.
    RETURN_IF_FAILED(ErrorTypeOfClass(*reviewed.table, type));
    ReviewErrorTable* errorTable = nullptr;
    RETURN_IF_FAILED(Table(type, errorTable));
    // Set last, so that the flag implies a rule that was read and an error table that was opened.
    reviewed.reviewed = true;
    return S_OK;
  }

  /// The class's features by object id, with their global ids; ids that name none are dropped.
  HRESULT ReadFeaturesByObjectIDs(ReviewedClass& reviewed) {
    ITable& table = *reviewed.table;
    const String globalIdField = TextOf(IClassExPtr(&table), &IClassEx::get_GlobalIDFieldName);
    // Error rows refer to features by global id, so errors for a class without that field could
    // not be found again.
    if (globalIdField.empty()) {
      return FdaCoreUtil::ChainError(kErrorTableNoGlobalIdField, IAttributeRules::kId);
    }
    const String objectIdField = TextOf(&table, &ITable::get_OIDFieldName);
    const IFeatureClassPtr features(&table);
    String subFields = objectIdField + u", " + globalIdField;
    // The shape is needed twice: to choose the error table of the feature, and later to derive the
    // shape of the error.
    if (features) subFields += u", " + TextOf(features, &IFeatureClass::get_ShapeFieldName);
    int32_t objectIdIndex = -1, globalIdIndex = -1;
    RETURN_IF_FAILED(table.FindField(objectIdField, &objectIdIndex));
    RETURN_IF_FAILED(table.FindField(globalIdField, &globalIdIndex));

    // Coming from a set, the ids are distinct and ascending. With 2500 of them the loop runs three
    // queries, for 1000, 1000 and 500 ids.
    const std::vector<int64_t> ids(reviewed.objectIds.begin(), reviewed.objectIds.end());
    for (size_t first = 0; first < ids.size(); first += kIdsPerQuery) {
      const auto batch = std::span(ids).subspan(first, std::min(kIdsPerQuery, ids.size() - first));
      BString clause;
      RETURN_IF_FAILED(KivCoreUtil::GetInClauseWithObjectIDs(objectIdField, batch, &clause));
      const IQueryFilterPtr filter = MakeQueryFilter(clause.View(), subFields);
      if (!filter) return E_OUTOFMEMORY;
      ICursorPtr cursor;
      // ReviewedFeature keeps the row itself until the errors are written, so the cursor has to
      // hand out a separate object for each row.
      RETURN_IF_FAILED(table.Search(filter, VARIANT_FALSE, &cursor));
      RETURN_IF_FAILED(ForEachRow(cursor, [&](IRow* row) -> HRESULT {
        Variant objectId, globalId;
        RETURN_IF_FAILED(row->get_Value(objectIdIndex, &objectId));
        RETURN_IF_FAILED(row->get_Value(globalIdIndex, &globalId));
        ReviewedFeature feature{.objectId = objectId.AsInt64(),
                                .globalId = ParseGuidOrNull(globalId.AsString()),
                                .feature = IFeaturePtr(row),
                                .errorType = qeltVETObject};
        // Each feature is judged by its own shape, not by the class's shape type. Rows of a plain
        // table keep the object kind set above.
        if (features) feature.errorType = ErrorTypeOfFeature(feature.feature);
        reviewed.features.insert_or_assign(feature.objectId, std::move(feature));
        return S_OK;
      }));
    }
    return S_OK;
  }

  // Handles one error type for one class. Updating must come before inserting: it takes out of
  // `pending` each error that a stored row covers already, and inserting would otherwise add a
  // second row for it.
  HRESULT WriteErrors(int32_t errorNumber, ReviewedClass& reviewed,
                      const std::vector<FeatureErrorData>& records) {
    PendingErrors pending;
    for (const FeatureErrorData& record : records) {
      const auto found = reviewed.features.find(record.objectId);
      // The feature no longer exists or was not found, so there is nothing to attach the error to.
      if (found == reviewed.features.end()) continue;
      // Two records of the same type for one feature collapse into one, and the later record wins.
      pending.insert_or_assign(found->second.globalId, PendingError{&record, &found->second});
    }
    if (pending.empty()) return S_OK;
    std::set<int64_t> touched;
    RETURN_IF_FAILED(UpdateExistingFeatureErrors(errorNumber, reviewed, pending, touched));
    RETURN_IF_FAILED(InsertNewFeatureErrors(errorNumber, reviewed, pending, touched));
    return RefreshFeatures(reviewed, touched);
  }

  /// Brings the stored errors of the features up to date, and takes them out of `pending`.
  HRESULT UpdateExistingFeatureErrors(int32_t errorNumber, const ReviewedClass& reviewed,
                                      PendingErrors& pending, std::set<int64_t>& touched) {
    // A copy of the keys, because UpdateErrorRow erases from `pending` while the batches are still
    // being worked through.
    std::vector<GUID> ids;
    for (const auto& [globalId, error] : pending) ids.push_back(globalId);
    for (size_t first = 0; first < ids.size(); first += kIdsPerQuery) {
      const auto batch = std::span(ids).subspan(first, std::min(kIdsPerQuery, ids.size() - first));
      BString inList;
      RETURN_IF_FAILED(KivCoreUtil::GetInClauseWithGlobalIDs(c_fnValidationErrorsFeatureGlobalID,
                                                             batch, &inList));
      // Searches all four tables, not just the one that fits now. The shape may have become empty
      // or been filled since the error was stored, and an exception in another table still has to
      // suppress a new error.
      for (const qeltValidationErrorType type : kErrorTypes) {
        ReviewErrorTable* errorTable = nullptr;
        RETURN_IF_FAILED(Table(type, errorTable));
        String clause = String(inList.View());
        // A negative index means that this error table has no category field. Naming it in the
        // clause would make the query fail, so the rows are then told apart by error number and
        // rule id alone.
        if (errorTable->fields.category >= 0) {
          AppendFormat(clause, u" AND %s=%ld AND %s=%ld AND %s=%ld",
                       c_fnValidationErrorsErrorNumber, errorNumber, c_fnValidationErrorsRuleID,
                       reviewed.rule.id, c_dnValidationErrorCategory,
                       static_cast<int32_t>(qeltVECVisualReviewFeature));
        } else {
          AppendFormat(clause, u" AND %s=%ld AND %s=%ld", c_fnValidationErrorsErrorNumber,
                       errorNumber, c_fnValidationErrorsRuleID, reviewed.rule.id);
        }
        const IQueryFilterPtr filter = MakeQueryFilter(clause);
        if (!filter) return E_OUTOFMEMORY;
        ICursorPtr cursor;
        RETURN_IF_FAILED(errorTable->table->Search(filter, VARIANT_FALSE, &cursor));
        RETURN_IF_FAILED(ForEachRow(cursor, [&](IRow* row) {
          return UpdateErrorRow(type, *errorTable, reviewed.rule, *row, pending, touched);
        }));
      }
    }
    return S_OK;
  }

  // Decides what one stored row means for the pending error of its feature. An exception settles
  // it without a write, a row in a table of another kind leaves it pending, and a row in the
  // fitting table is updated if it differs and settles it either way.
  HRESULT UpdateErrorRow(qeltValidationErrorType type, const ReviewErrorTable& errorTable,
                         const ReviewRule& rule, IRow& row, PendingErrors& pending,
                         std::set<int64_t>& touched) {
    const ErrorTableFieldIndexes& fields = errorTable.fields;
    const auto read = [&](int32_t index) {
      Variant value;
      row.get_Value(index, &value);
      return value;
    };
    // An earlier row of the same feature has dealt with its error already.
    const auto found = pending.find(ParseGuidOrNull(read(fields.featureGlobalId).AsString()));
    if (found == pending.end()) return S_OK;
    const auto [record, feature] = found->second;
    // The exception flag's domain stores true as 1, older rows hold -1: any other value than 0 is
    // an exception, which a reviewer accepted, so the row stays as it is and no other is added.
    if (read(fields.isException).AsInt32() != 0) {
      pending.erase(found);
      return S_OK;
    }
    // Stays pending, so InsertNewFeatureErrors adds a row to the fitting table. A feature without
    // an error type matches no table and ends up here too. The check has to follow the exception
    // check, which counts in every table.
    if (feature->errorType != type) return S_OK;

    // Texts are compared without regard to case: a stored "Gap at edge" and a new "gap at edge"
    // count as the same, and the row keeps its spelling.
    const bool same = EqualsNoCase(read(fields.ruleDescription).AsString(), record->errorText) &&
                      EqualsNoCase(read(fields.errorMessage).AsString(), rule.errorMessage) &&
                      ToInt32(read(fields.severity)) == record->severity &&
                      ToInt32(read(fields.errorStatus)) == kErrorStatusReviewed &&
                      ToInt32(read(fields.errorPhase)) == kErrorPhaseReview;
    // An unchanged row is neither stored nor added to `touched`, so repeating a review with the
    // same result doesn't alter the feature's editor name or time.
    if (!same) {
      RETURN_IF_FAILED(row.put_Value(fields.ruleDescription, Variant(record->errorText)));
      RETURN_IF_FAILED(row.put_Value(fields.errorMessage, Variant(rule.errorMessage)));
      RETURN_IF_FAILED(row.put_Value(fields.severity, Variant(record->severity)));
      RETURN_IF_FAILED(row.put_Value(fields.errorPhase, Variant(kErrorPhaseReview)));
      RETURN_IF_FAILED(row.put_Value(fields.errorStatus, Variant(kErrorStatusReviewed)));
      if (errorTable.isFeatureClass && feature->feature) {
        IGeometryPtr shape;
        RETURN_IF_FAILED(
            GetValidationErrorShape(IFeatureClassPtr(errorTable.table), feature->feature, &shape));
        // Without a derived shape the row keeps the one it has.
        if (shape) RETURN_IF_FAILED(IFeaturePtr(&row)->putref_Shape(shape));
      }
      // The row is back in the reviewed state, so dates from an earlier correction or verification
      // no longer apply. Some error tables lack these fields, hence the check.
      if (fields.HasDates()) {
        RETURN_IF_FAILED(row.put_Value(fields.correctionDate, Variant::Null()));
        RETURN_IF_FAILED(row.put_Value(fields.verificationDate, Variant::Null()));
      }
      RETURN_IF_FAILED(row.Store());
      // Only after the row was stored, so that RefreshFeatures sees just the features whose errors
      // were really changed.
      touched.insert(feature->objectId);
    }
    // Also reached when nothing differed: the error is stored already and must not be inserted
    // again.
    pending.erase(found);
    return S_OK;
  }

  /// Writes each error still pending as a new row of the error table that fits its feature.
  HRESULT InsertNewFeatureErrors(int32_t errorNumber, const ReviewedClass& reviewed,
                                 const PendingErrors& pending, std::set<int64_t>& touched) {
    // One insert cursor per error table, indexed by kind and opened when the first feature needs
    // it. Errors of a class with both empty and filled shapes use two of them.
    std::array<ICursorPtr, std::size(kErrorTypes)> inserters;
    for (const auto& [globalId, error] : pending) {
      const ReviewedFeature& feature = *error.feature;
      // No error table takes this shape, so the error is left out and the feature is not marked.
      if (!feature.errorType) continue;
      ReviewErrorTable* errorTable = nullptr;
      RETURN_IF_FAILED(Table(*feature.errorType, errorTable));
      ICursorPtr& inserter = inserters[*feature.errorType];
      if (!inserter) RETURN_IF_FAILED(errorTable->table->Insert(VARIANT_FALSE, &inserter));

      IRowBufferPtr buffer;
      RETURN_IF_FAILED(errorTable->table->CreateRowBuffer(&buffer));
      if (errorTable->isFeatureClass && feature.feature) {
        IGeometryPtr shape;
        RETURN_IF_FAILED(
            GetValidationErrorShape(IFeatureClassPtr(errorTable->table), feature.feature, &shape));
        RETURN_IF_FAILED(IFeatureBufferPtr(buffer)->putref_Shape(shape));
      }
      const NewReviewError values{.classId = reviewed.classId,
                                  .objectId = feature.objectId,
                                  .globalId = globalId,
                                  .errorNumber = errorNumber,
                                  .errorText = error.record->errorText,
                                  .severity = error.record->severity};
      RETURN_IF_FAILED(WriteNewReviewError(*buffer, errorTable->fields, reviewed.rule, values));
      Variant newId;
      RETURN_IF_FAILED(inserter->InsertRow(buffer, &newId));
      touched.insert(feature.objectId);
    }
    // The flush completes the inserts, and a failure in it ends the run before the features are
    // marked as having errors.
    for (const ICursorPtr& inserter : inserters) {
      if (inserter) RETURN_IF_FAILED(inserter->Flush());
    }
    return S_OK;
  }

  /// Marks the features as having errors, with the editor's name and the time.
  HRESULT RefreshFeatures(const ReviewedClass& reviewed, const std::set<int64_t>& touched) {
    if (touched.empty()) return S_OK;
    ISelectionSetPtr selection;
    // Starts from an empty selection and adds the ids directly, which needs no IN clause and so no
    // batches.
    RETURN_IF_FAILED(reviewed.table->Select(nullptr, qeltSelectionTypeIDSet,
                                            qeltSelectionOptionEmpty, nullptr, &selection));
    const std::vector<int64_t> ids(touched.begin(), touched.end());
    RETURN_IF_FAILED(selection->AddList(std::ssize(ids), ids.data()));
    ICursorPtr cursor;
    RETURN_IF_FAILED(selection->Search(nullptr, VARIANT_FALSE, &cursor));
    // Null for a table without editor tracking; its rows then get only the error mark.
    const IEditorTrackingImplPtr tracking(reviewed.table);
    return ForEachRow(cursor, [&](IRow* row) -> HRESULT {
      const IRowInternalPtr status(row);
      if (!status) return E_NOINTERFACE;
      // The flag and the editor values are both set on the row first, so that the single store
      // below saves them together.
      RETURN_IF_FAILED(status->put_HasValidationErrors(VARIANT_TRUE));
      if (tracking) RETURN_IF_FAILED(tracking->SetCachedEditorTrackingValues(row, VARIANT_FALSE));
      return status->StoreInternal(VARIANT_TRUE);
    });
  }

  /// The error table of the kind, opened on first use.
  HRESULT Table(qeltValidationErrorType type, ReviewErrorTable*& errorTable) {
    // The slot is filled only after the table has opened completely. A failed open leaves it
    // empty, so no caller can get a half-opened table.
    std::optional<ReviewErrorTable>& slot = tables_[type];
    if (!slot) {
      ReviewErrorTable opened;
      RETURN_IF_FAILED(opened.Open(workspace_, type));
      slot = std::move(opened);
    }
    // Points into a member array of fixed size, so the pointer stays valid for the life of the
    // writer, even when other tables are opened later.
    errorTable = &*slot;
    return S_OK;
  }

  // Borrowed from the caller, who has to keep the workspace alive while the writer runs.
  IWorkspace& workspace_;
  // By class id. Opening further classes doesn't move the entries, so references to a
  // ReviewedClass stay valid.
  std::map<int32_t, ReviewedClass> classes_;
  std::array<std::optional<ReviewErrorTable>, std::size(kErrorTypes)> tables_;
};

}  // namespace

// Checks the workspace and hands over to a writer made for this call, so nothing cached is carried
// from one call to the next. The first failure is returned as it is; rows stored before it are not
// undone here, so a caller that needs all or nothing has to provide for that.
HRESULT InsertFeatureErrors(IWorkspace* workspace, const FeatureErrors& errors) {
  if (!workspace) return E_INVALIDARG;
  // The error tables open through the workspace's feature classes.
  if (!Supports<IFeatureWorkspace>(workspace)) return E_POINTER;
  return FeatureErrorWriter(*workspace).Run(errors);
}

}  // namespace morvath::AttributeRuleUtil::VisualReview
