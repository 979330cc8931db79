#pragma once

// The rows of KIV_FieldInfo. A row holds what a database column can't say about its field: the
// alias, the model name, the domain, the default value and three flags. A field that has nothing of
// the kind needs none.

#include "morvath/platform/com/interface.h"

namespace morvath {

struct IField;
struct IObjectClass;
struct IWorkspace;

namespace KivCoreUtil {

/// Never for the class id -1, which a table has that is not registered.
HRESULT FieldInfoRecordNecessary(IWorkspace* workspace, int32_t classId, IField* field,
                                 VARIANT_BOOL* necessary);

/// The two values, whose pointers may be null, are VT_NULL when there is no row.
HRESULT FieldInfoRecordExists(IWorkspace* workspace, int32_t classId, TextView fieldName,
                              VARIANT_BOOL* exists, VARIANT* defaultDomain, VARIANT* defaultValue);

/// Writes the row of `newField` in the place, and under the name, of the row of `oldField`. Without
/// an old field there must be no row yet (E_FAIL). `objectClass` may be null.
HRESULT WriteFieldInfoRecord(IWorkspace* workspace, IObjectClass* objectClass, int32_t classId,
                             IField* oldField, IField* newField, bool onlyIfNecessary);

/// kErrorFieldInvalid when the row doesn't describe the field. `objectClass` may be null.
HRESULT DeleteFieldInfo(IWorkspace* workspace, IObjectClass* objectClass, int32_t classId,
                        IField* field);
HRESULT DeleteFieldInfo(IWorkspace* workspace, int32_t classId, TextView fieldName);

/// S_OK when the field's row describes it, S_FALSE when it doesn't, E_FAIL when there is no row.
/// `objectClass` may be null.
HRESULT VerifyExistingField(IWorkspace* workspace, IObjectClass* objectClass, int32_t classId,
                            IField* field);

/// Splits a default value between a text column and a number column. The one that is not used gets
/// null, or, unless `nullable`, the empty text or zero.
HRESULT ConvertToHomogeneousVariants(const VARIANT& value, VARIANT_BOOL nullable, VARIANT* text,
                                     VARIANT* number);

}  // namespace KivCoreUtil
}  // namespace morvath
