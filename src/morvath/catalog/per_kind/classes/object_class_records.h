#pragma once

// The rows of KIV_ObjectClasses: one for each registered table or feature class. A feature dataset
// id of -1 stands for none.

#include <cstdint>

#include "morvath/platform/com/interface.h"
#include "morvath/platform/com/variant.h"

namespace morvath {

struct IPropertySet;
struct IUID;
struct IWorkspace;

namespace KivCoreUtil {

/// The extension may be null, and its properties are stored only with it.
HRESULT WriteObjectClassesRecord(IWorkspace* workspace, TextView name, IUID* classId,
                                 IUID* extensionClassId, IPropertySet* extensionProperties,
                                 int32_t datasetId, int32_t* id);

/// Every out pointer may be null. The class ids come as text and the properties as the stored blob,
/// or as VT_NULL. S_FALSE when there is no row, E_FAIL when there are several.
HRESULT ReadObjectClassesRecord(IWorkspace* workspace, int32_t id, BSTR* name, VARIANT* classId,
                                VARIANT* extensionClassId, VARIANT* extensionProperties,
                                BSTR* subtypeField, BSTR* aliasName, BSTR* modelName,
                                int32_t* datasetId);
/// The same by name, without regard to case.
HRESULT ReadObjectClassesRecord(IWorkspace* workspace, TextView name, int32_t* id, VARIANT* classId,
                                VARIANT* extensionClassId, VARIANT* extensionProperties,
                                BSTR* subtypeField, BSTR* aliasName, BSTR* modelName,
                                int32_t* datasetId);

/// The extension properties as a stream in the form that the workspace stores in EXTPROPS.
HRESULT PersistExtensionProperties(IWorkspace* workspace, IPropertySet* properties,
                                   Variant& stored);

/// Copies what describes a class onto the row of another. It never clears a value of the target.
/// E_FAIL when either row is missing.
HRESULT UpdateObjectClassInfo(IWorkspace* source, IWorkspace* target, int32_t sourceId,
                              int32_t targetId);

// The class that an id names must be one that can be made. A form by name answers S_FALSE when no
// class has the name.

/// Also removes the class's extension.
HRESULT AlterObjectClassesRecord_CLSID(IWorkspace* workspace, int32_t id, IUID* classId);
HRESULT AlterObjectClassesRecord_CLSID(IWorkspace* workspace, TextView name, IUID* classId);
/// A null or all-zero id removes the extension and its properties. S_FALSE when there is no row.
HRESULT AlterObjectClassesRecord_EXTCLSID(IWorkspace* workspace, int32_t id, IUID* extensionClassId,
                                          IPropertySet* properties);
HRESULT AlterObjectClassesRecord_EXTCLSID(IWorkspace* workspace, TextView name,
                                          IUID* extensionClassId, IPropertySet* properties);

HRESULT AlterObjectClassesRecord_DatasetID(IWorkspace* workspace, int32_t id, int32_t datasetId);
/// `newName` is stored whole, so it must not be qualified.
HRESULT RenameObjectClassesRecord(IWorkspace* workspace, TextView newName, int32_t id);
/// Only this table's row goes.
HRESULT DeleteObjectClassesRecord(IWorkspace* workspace, int32_t id);

/// Renames a row of KIV_Networks; with `mustBeFree`, unless some network has the name.
HRESULT RenameLogicalNetworksRecord(IWorkspace* workspace, TextView newName, int32_t id,
                                    VARIANT_BOOL mustBeFree);

}  // namespace KivCoreUtil

}  // namespace morvath
