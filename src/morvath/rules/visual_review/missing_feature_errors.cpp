/*
 * Turns a reviewer's missing-feature records into rows of the point error table.
 * InsertMissingFeatureErrors opens the table once; then, class by class, it finds the enabled
 * review rule, reads the rows already stored for that rule and class, and inserts the records that
 * no stored row covers. ErrorShapeOf prepares the shape, and WriteNewReviewError fills the
 * columns. A class without a rule is skipped, while a failure to open a class or write a row ends
 * the call.
 */
#include "morvath/rules/visual_review/missing_feature_errors.h"

#include <vector>

#include "morvath/core/cursors/for_each_row.h"
#include "morvath/core/queries/filter_makers.h"
#include "morvath/core/values/cloning.h"
#include "morvath/core/values/getters.h"
#include "morvath/core/workspaces/classes_by_id.h"
#include "morvath/model/classes/feature_class.h"
#include "morvath/model/classes/object_class.h"
#include "morvath/model/classes/table.h"
#include "morvath/model/data_elements/attribute_rule.h"
#include "morvath/model/errors/attribute_rules.h"
#include "morvath/model/geometry/geometry.h"
#include "morvath/model/geometry/geometry_operators.h"
#include "morvath/model/names/validation_names.h"
#include "morvath/model/queries/query_filter.h"
#include "morvath/model/rows/cursor.h"
#include "morvath/model/rows/feature.h"
#include "morvath/model/rows/row.h"
#include "morvath/model/workspace/workspace.h"
#include "morvath/platform/com/variant.h"
#include "morvath/platform/framework/text/case_folding.h"
#include "morvath/platform/framework/text/format.h"
#include "morvath/rules/error_geometries.h"
#include "morvath/rules/visual_review/visual_review.h"

namespace morvath::AttributeRuleUtil::VisualReview {
namespace {

/// A missing-feature error stored before this call.
struct StoredMissingFeatureError {
  IGeometryPtr shape;
  String errorText;
};

/// The stored missing-feature errors of the rule and class.
HRESULT ReadExistingMissingFeatureErrors(const ReviewErrorTable& points, const ReviewRule& rule,
                                         int32_t classId,
                                         std::vector<StoredMissingFeatureError>& stored) {
  // These three values are the ones WriteNewReviewError stores for a missing feature, so a change
  // to what is written there has to be made here too. Status and exception flag are not tested: an
  // error accepted as an exception still counts as stored.
  const IQueryFilterPtr filter = MakeQueryFilter(Format(
      u"%s=%ld AND %s=%ld AND %s=%ld", c_fnValidationErrorsErrorNumber, kReviewErrorNumberBase,
      c_fnValidationErrorsRuleID, rule.id, c_fnValidationErrorsFeatureClassID, classId));
  if (!filter) return E_OUTOFMEMORY;
  ICursorPtr cursor;
  RETURN_IF_FAILED(points.table->Search(filter, VARIANT_FALSE, &cursor));
  return ForEachRow(cursor, [&](IRow* row) -> HRESULT {
    Variant description;
    // The reviewer's text is kept in the rule description column; the error message column holds
    // the rule's own message.
    RETURN_IF_FAILED(row->get_Value(points.fields.ruleDescription, &description));
    IGeometryPtr shape;
    RETURN_IF_FAILED(IFeaturePtr(row)->get_Shape(&shape));
    stored.push_back({shape, description.AsString()});
    return S_OK;
  });
}

/// Whether a stored error covers the new one: its point holds the new point, and its text is the
/// same.
bool IsDuplicate(const std::vector<StoredMissingFeatureError>& stored,
                 const MissingFeatureErrorData& record) {
  for (const StoredMissingFeatureError& error : stored) {
    // A stored row whose shape is null or cannot be compared is no match, so a doubtful case gives
    // a second row rather than a lost error. Case is ignored in the text: "Missing pole" matches
    // "missing POLE" at the same point.
    const IRelationalOperatorPtr relation(error.shape);
    VARIANT_BOOL contains = VARIANT_FALSE;
    if (relation && SUCCEEDED(relation->Contains(record.geometry, &contains)) && contains &&
        EqualsNoCase(error.errorText, record.errorText)) {
      return true;
    }
  }
  return false;
}

/// A copy of the reviewer's point as the point error table keeps it, aware of Z and M.
HRESULT ErrorShapeOf(IFeatureClass& points, IGeometry* geometry, IGeometryPtr& shape) {
  if (!geometry || ValueOf(geometry, &IGeometry::get_GeometryType) != qeltGeometryPoint) {
    return E_INVALIDARG;
  }
  // Z and M awareness is set on the copy, which leaves the caller's geometry as it was.
  RETURN_IF_FAILED(CloneObject(geometry, &shape));
  return MakeGeometryZAndMAware(&points, shape);
}

}  // namespace

HRESULT InsertMissingFeatureErrors(IWorkspace* workspace, const MissingFeatureErrors& errors) {
  if (!workspace) return E_INVALIDARG;
  ReviewErrorTable points;
  RETURN_IF_FAILED(points.Open(*workspace, qeltVETPoint));
  const IFeatureClassPtr pointClass(points.table);
  if (!pointClass) return E_FAIL;
  ICursorPtr inserter;
  RETURN_IF_FAILED(points.table->Insert(VARIANT_FALSE, &inserter));

  // The map is searched only after the table is open, so a table that cannot be opened fails the
  // call even when there is nothing to insert.
  const auto missing = errors.find(qeltVisualReviewMissingFeature);
  if (missing == errors.end()) return S_OK;
  for (const auto& [classId, records] : missing->second) {
    IObjectClassPtr objectClass;
    RETURN_IF_FAILED(KivCoreUtil::OpenClassByID(workspace, classId, &objectClass));
    IGPAttributeRulePtr found;
    const HRESULT search =
        FindVisualReviewRule(ITablePtr(objectClass), qeltVECVisualReviewMissingFeature, &found);
    // Tested apart from other failures, so that one class without a rule does not stop the classes
    // after it.
    if (search == kErrorAttributeRuleNotFound) continue;
    RETURN_IF_FAILED(search);
    ReviewRule rule;
    RETURN_IF_FAILED(rule.Read(*found));
    // New errors are compared only with those stored before: two alike in one call both go in.
    std::vector<StoredMissingFeatureError> stored;
    RETURN_IF_FAILED(ReadExistingMissingFeatureErrors(points, rule, classId, stored));

    for (const MissingFeatureErrorData& record : records) {
      if (IsDuplicate(stored, record)) continue;
      IGeometryPtr shape;
      RETURN_IF_FAILED(ErrorShapeOf(*pointClass, record.geometry, shape));
      IFeatureBufferPtr buffer;
      RETURN_IF_FAILED(pointClass->CreateFeatureBuffer(&buffer));
      // Defaults go in first so that the shape and review values written next replace them; in the
      // reverse order a default could overwrite a review value.
      if (const IRowSubtypesPtr defaults{buffer}) RETURN_IF_FAILED(defaults->InitDefaultValues());
      RETURN_IF_FAILED(buffer->putref_Shape(shape));
      const NewReviewError values{.classId = classId,
                                  .errorNumber = kReviewErrorNumberBase,
                                  .errorText = record.errorText,
                                  .severity = record.severity};
      RETURN_IF_FAILED(WriteNewReviewError(*buffer, points.fields, rule, values));
      Variant newId;
      RETURN_IF_FAILED(inserter->InsertRow(buffer, &newId));
    }
  }
  return inserter->Flush();
}

}  // namespace morvath::AttributeRuleUtil::VisualReview
