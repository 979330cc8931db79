#pragma once

// The four tables, one for each kind of shape, in which a workspace keeps the errors that the batch
// rules of all its classes found.

#include <optional>

#include "morvath/model/enums/geometry_types.h"
#include "morvath/model/enums/rule_types.h"
#include "morvath/platform/com/interface.h"
#include "morvath/platform/framework/text/string.h"

namespace morvath {

struct IClass;
struct IFeatureWorkspace;
struct IGPAttributeRule;
struct ITable;
struct IWorkspace;

namespace AttributeRuleUtil {

/// Whether the rule writes its findings to the error tables: a validation rule, or a calculation
/// rule that runs in batch. False for null.
bool ProducesValidationErrors(IGPAttributeRule* rule);

/// The name comes qualified. `aliasName` may be null.
HRESULT GetValidationErrorTableName(IWorkspace* workspace, qeltValidationErrorType type,
                                    BSTR* tableName, BSTR* aliasName);

/// The error table that takes the errors of features of the shape type: none for a shape other
/// than point, line and polygon.
std::optional<qeltValidationErrorType> ValidationErrorTypeOfShape(qeltGeometryType shape);

/// The workspace's error table of the kind, opened by its name.
HRESULT OpenValidationErrorTable(IWorkspace* workspace, qeltValidationErrorType type,
                                 ITable** table);

/// Whether the table of that name is one of the four, compared without regard to case.
bool IsValidationErrorTable(IWorkspace* workspace, TextView tableName);

/// Makes the tables that the workspace lacks, and gives those it has the domains they lack. The
/// visual-review fields are added when asked for.
HRESULT CreateValidationErrorTables(IFeatureWorkspace* workspace, bool withVisualReviewFields);

/// Adds the visual-review fields that the table lacks.
HRESULT AddVisualReviewFieldsIfNotExist(IWorkspace* workspace, TextView tableName);

/// Takes the validation schema away again after a failed addition of `ruleName` (which goes too,
/// when named): the four tables, the class's status field and the six domains, as far as no
/// remaining rule needs them and no table holds errors. Failures are passed over.
void CleanupValidationSchemas(IWorkspace* workspace, IClass* table, TextView ruleName);

/// The alias of a field of the error tables; empty for any other name.
String GetValidationErrorFieldAlias(TextView fieldName);

}  // namespace AttributeRuleUtil
}  // namespace morvath
