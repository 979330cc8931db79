#pragma once

// Errors that a person found by looking at the data, written into the validation-error tables as
// errors of a class's visual review rule: a validation rule of category 11 for errors on existing
// features, of category 12 for features that are missing.

#include <cstdint>
#include <optional>

#include "morvath/model/classes/table.h"
#include "morvath/model/enums/rule_types.h"
#include "morvath/platform/com/guid.h"
#include "morvath/platform/com/interface.h"
#include "morvath/platform/framework/text/string.h"

namespace morvath {

struct IArray;
struct IGPAttributeRule;
struct IRowBuffer;
struct IWorkspace;

namespace AttributeRuleUtil::VisualReview {

/// Category 11 takes errors on existing features, 12 errors of missing ones; any other is
/// E_INVALIDARG. Parameters that don't parse write nothing; otherwise the first failure ends the
/// writing, and the rows written before it stay.
HRESULT InsertVisualReviewErrors(IWorkspace* workspace, qeltValidationErrorCategory category,
                                 IArray* parameters);

/// The class's first enabled validation rule of the category, in the order the class gives its
/// rules. kErrorAttributeRuleNotFound when it has none.
HRESULT FindVisualReviewRule(ITable* table, qeltValidationErrorCategory category,
                             IGPAttributeRule** rule);

/// The fields of one error table that visual review writes. The last three are -1 in a table that
/// lacks them.
struct ErrorTableFieldIndexes {
  int32_t featureGlobalId = -1;
  int32_t ruleId = -1;
  int32_t featureClassId = -1;
  int32_t featureObjectId = -1;
  int32_t errorNumber = -1;
  int32_t errorMessage = -1;
  int32_t ruleDescription = -1;
  int32_t errorStatus = -1;
  int32_t errorPhase = -1;
  int32_t isException = -1;
  int32_t ruleType = -1;
  int32_t ruleName = -1;
  int32_t severity = -1;
  int32_t category = -1;
  int32_t correctionDate = -1;
  int32_t verificationDate = -1;

  /// Looks the fields up by name; a missing one of the first thirteen fails with
  /// kErrorFieldNotFound.
  HRESULT LookUp(ITable& errorTable);
  bool HasDates() const { return correctionDate >= 0 && verificationDate >= 0; }
};

/// The workspace's error table of a kind, with its fields.
struct ReviewErrorTable {
  ITablePtr table;
  ErrorTableFieldIndexes fields;
  /// Whether the table keeps shapes, as all but the object table do.
  bool isFeatureClass = false;

  HRESULT Open(IWorkspace& workspace, qeltValidationErrorType type);
};

/// What the error rows of a visual review rule take from it.
struct ReviewRule {
  int32_t id = -1;
  String name;
  String errorMessage;
  qeltValidationErrorCategory category = qeltVECVisualReviewFeature;

  HRESULT Read(IGPAttributeRule& rule);
};

/// One error to write as a new row.
struct NewReviewError {
  int32_t classId = -1;
  /// 0 for a missing feature.
  int64_t objectId = 0;
  /// None for a missing feature.
  std::optional<GUID> globalId;
  int32_t errorNumber = 0;
  String errorText;
  int32_t severity = 0;
};

/// The error number of a missing feature; an error on an existing feature adds its type.
inline constexpr int32_t kReviewErrorNumberBase = 1000;
/// "Reviewed" of the error status domain, and "Review" of the phase domain.
inline constexpr int32_t kErrorStatusReviewed = 1;
inline constexpr int32_t kErrorPhaseReview = 2;

/// Writes every field of a new error row but the shape: reviewed, in the review phase, no
/// exception. kErrorObjectIdOverflow for an object id that the error table can't hold.
HRESULT WriteNewReviewError(IRowBuffer& buffer, const ErrorTableFieldIndexes& fields,
                            const ReviewRule& rule, const NewReviewError& error);

}  // namespace AttributeRuleUtil::VisualReview
}  // namespace morvath
