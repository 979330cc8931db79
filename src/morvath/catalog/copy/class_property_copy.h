#pragma once

// The properties of an object class copied from one workspace to another by class id: its class
// ids, extension properties, subtype field, alias and model name, its editor tracking, and the
// domains of its fields. Each workspace is read or written in its own form of the system tables.
// Nothing is undone after a failure.

#include <cstdint>

#include "morvath/platform/com/interface.h"

namespace morvath {

struct IEnumNameMapping;
struct IPropertySet;
struct IWorkspace;

namespace KivCopyUtil {

/// Writes the CLSID only when `withClassId` is set. S_FALSE when either workspace keeps the older
/// tables, which hold no editor tracking to copy.
HRESULT UpdateObjectClassProperties(IWorkspace* source, IWorkspace* target, int32_t sourceClassId,
                                    int32_t targetClassId, bool withClassId);

/// Copies the editor tracking alone; S_FALSE as above.
HRESULT UpdateTopologyProperties(IWorkspace* source, IWorkspace* target, int32_t sourceClassId,
                                 int32_t targetClassId);

/// Gives the target's fields the domains of the source's, under the names that `mappings` gives
/// them; a domain without a mapping is kErrorDomainNotFound. The target must hold the domains.
HRESULT UpdateFieldDomains(IEnumNameMapping* mappings, IWorkspace* source, IWorkspace* target,
                           int32_t sourceClassId, int32_t targetClassId);

// The catalog form.

/// Any out pointer may be null.
HRESULT ReadObjectClassPropertiesEx(IWorkspace* workspace, int32_t classId, BSTR* classIdText,
                                    BSTR* extensionClassIdText, IPropertySet** properties,
                                    BSTR* subtypeField, BSTR* aliasName, BSTR* modelName);
/// Writes each value that is given, an empty text too; a null text or property set is left alone.
HRESULT WriteObjectClassPropertiesEx(IWorkspace* workspace, int32_t classId, TextView classIdText,
                                     TextView extensionClassIdText, IPropertySet* properties,
                                     TextView subtypeField, TextView aliasName, TextView modelName,
                                     bool withClassId);

}  // namespace KivCopyUtil
}  // namespace morvath
