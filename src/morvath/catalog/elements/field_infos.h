#pragma once

#include "morvath/model/data_elements/field_descriptions.h"
#include "morvath/model/schema/field.h"

namespace morvath {

struct IWorkspaceDomains;

namespace KivCoreUtil {

/// A record of what a field has beyond its name and type; null when it has nothing more. A field
/// called `globalIdFieldName`, which may be empty, is recorded as a GlobalID field.
HRESULT FieldInfoFromField(IField* field, TextView globalIdFieldName, IGPFieldInfoEx** info);

/// Applies a record to a field. Without `domains` the field's domain is not set; when the domain
/// is not found, that failure is returned and the field has only its alias and model name.
HRESULT AugmentField(IFieldEdit* field, IGPFieldInfoEx* info, IWorkspaceDomains* domains);

}  // namespace KivCoreUtil
}  // namespace morvath
