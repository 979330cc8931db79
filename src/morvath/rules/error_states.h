#pragma once

// Marking a validation error as an exception or as resolved, and taking that back: what the
// change means for the row in error, and, for an error of a data-quality rule, for the life-cycle
// fields of the error row. S_FALSE means that there was nothing to do.

#include <cstdint>
#include <utility>
#include <vector>

#include "morvath/core/names/name_maps.h"
#include "morvath/platform/com/interface.h"
#include "morvath/platform/com/variant.h"
#include "morvath/platform/framework/text/string.h"

namespace morvath {

struct IRow;
struct ITable;
struct IWorkspace;

namespace AttributeRuleUtil {

/// The fields and values that a client asked to write into one error row, in its order.
using ErrorFieldValues = std::vector<std::pair<String, Variant>>;
/// The error table's field indexes by name, compared without regard to case.
using ErrorFieldIndexes = SortedNameMap<int32_t>;

/// An error that becomes an exception no longer counts for the row in error: the row loses its
/// has-error mark once no other open error is left. Taking the exception back sets the mark again.
/// `allErrorTables` looks for open errors of the row in the other three tables too.
HRESULT UpdateValidationStatusIsException(IWorkspace* workspace, IRow* errorRow,
                                          int16_t isException, bool allErrorTables);
HRESULT UpdateValidationStatusIsExceptionImpl(IWorkspace* workspace, IRow* errorRow,
                                              int16_t isException, bool allErrorTables);
/// The same for an error that is resolved, or no longer.
HRESULT UpdateValidationStatusIsResolved(IWorkspace* workspace, IRow* errorRow, int16_t isResolved,
                                         bool allErrorTables);
HRESULT UpdateValidationStatusIsResolvedImpl(IWorkspace* workspace, IRow* errorRow,
                                             int16_t isResolved, bool allErrorTables);

/// Whether the row with `objectId` of the class `classId` has open errors besides the error row
/// `errorObjectId` of `errorTable`: errors that are neither exceptions nor accepted. The row's
/// global id, as that error row names it, finds its errors through the index of the error tables;
/// without one, or with the null GUID, they are searched by the object id alone.
HRESULT HasOtherOpenErrors(ITable* errorTable, int64_t errorObjectId, int32_t classId,
                           int64_t objectId, TextView featureGlobalId, bool allErrorTables,
                           bool& hasOthers);

/// Fills the status, phase, notes, technicians and dates of a data-quality error that becomes an
/// exception (or no longer is); fields that `values` sets are left to the caller.
HRESULT UpdateDataVettorErrorIsException(IRow* errorRow, const ErrorFieldValues& values,
                                         const ErrorFieldIndexes& fieldIndexes, bool isException);
/// The same for a data-quality error that is resolved, or no longer.
HRESULT UpdateDataVettorErrorIsResolved(IRow* errorRow, const ErrorFieldValues& values,
                                        const ErrorFieldIndexes& fieldIndexes, bool isResolved);
HRESULT UpdateDataVettorErrorField(IRow* errorRow, const ErrorFieldValues& values,
                                   const ErrorFieldIndexes& fieldIndexes, bool flag, int32_t status,
                                   int32_t correctionNoteId, int32_t verificationNoteId);

}  // namespace AttributeRuleUtil
}  // namespace morvath
