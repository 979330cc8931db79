#pragma once

// The coded-value domains that name the rule type, the exception flag, the status, the phase and
// the category of the rows of the validation-error tables.

#include "morvath/platform/com/interface.h"

namespace morvath {

struct IFeatureWorkspace;
struct IFieldEdit;
struct IWorkspace;

namespace AttributeRuleUtil {

/// Gives a field of a new error table the domain that its name calls for, making the domain when
/// the workspace lacks it. Other fields are left alone.
HRESULT SetupValidationErrorTableFieldDomain(IFeatureWorkspace* workspace, IFieldEdit* field);

bool HasErrorStatusPhaseDomains(IWorkspace* workspace, TextView tableName);
/// Puts the status and phase domains on an existing error table.
HRESULT AddErrorStatusPhaseDomains(IWorkspace* workspace, TextView tableName);
bool HasCategoryDomain(IWorkspace* workspace, TextView tableName);
HRESULT AddCategoryDomain(IWorkspace* workspace, TextView tableName);

}  // namespace AttributeRuleUtil
}  // namespace morvath
