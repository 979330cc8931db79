#pragma once

// What the steps of the write-back share about the rows of the error tables: the batches in which
// they are searched, the table of an error's shape, the category of an error number, and the
// reading of the values of a stored row.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "morvath/model/enums/rule_types.h"
#include "morvath/model/geometry/geometry.h"
#include "morvath/model/rows/row.h"
#include "morvath/platform/com/guid.h"
#include "morvath/platform/framework/text/string.h"

namespace morvath::VettorErrorRows {

/// The most global ids that one search of the error tables lists.
inline constexpr size_t kGlobalIdBatch = 1000;

inline constexpr qeltValidationErrorType kErrorTableKinds[] = {qeltVETObject, qeltVETPoint,
                                                               qeltVETLine, qeltVETPolygon};

// The codes of the error rows.
inline constexpr int32_t kStatusReviewed = 1;
inline constexpr int32_t kStatusAcceptable = 4;
inline constexpr int32_t kPhaseReview = 2;
inline constexpr int32_t kPhaseVerification = 6;
inline constexpr int32_t kVisualReviewCategory = 11;

/// The error table that takes an error of the shape: that of a point, a polyline or line, or a
/// polygon; the object table, without a shape, for a null or any other geometry.
qeltValidationErrorType ErrorTableKindOf(IGeometry* geometry);

/// Whether the error's shape is one that a point, line or polygon table takes.
bool IsUsableGeometry(IGeometry* geometry);

/// 12 for error number 1000, 11 for 1001 to 1006, 9 for any other.
int32_t CategoryOfErrorNumber(int32_t errorNumber);

/// "FeatureGlobalID = '{...}'" for one id, "FeatureGlobalID IN ( '{...}', ... ) " for more.
HRESULT GlobalIdClause(std::span<const GUID> globalIds, String& clause);

/// The value at the position as text; empty for a null value. E_FAIL for a position below 0.
HRESULT ReadText(IRow* row, int32_t index, String& text);
/// The value at the position as a whole number; `missing` for a field that the table lacks or a
/// null value.
HRESULT ReadInteger(IRow* row, int32_t index, int32_t missing, int32_t& value);
/// The global id that the row's text at the position gives; nothing when it is no GUID.
HRESULT ReadGlobalId(IRow* row, int32_t index, String& text, std::optional<GUID>& globalId);

}  // namespace morvath::VettorErrorRows
