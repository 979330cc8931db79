#pragma once

// The item that holds a workspace's release, and the client versions that datasets demand.

#include <cstdint>

#include "morvath/platform/com/interface.h"

namespace morvath {

struct IPropertySet;
struct IWorkspace;

namespace KivCatalogUtil {

inline constexpr char16_t kWorkspaceItemName[] = u"Workspace";
inline constexpr char16_t c_requiredKivVersion[] = u"requiredVornastClientVersion";

/// `properties`, which may be null, become the item's documentation.
HRESULT CreateReleaseInfo(IWorkspace* workspace, int32_t major, int32_t minor, int32_t bugfix,
                          IPropertySet* properties);
HRESULT UpdateReleaseInfo(IWorkspace* workspace, int32_t major, int32_t minor, int32_t bugfix);

/// S_FALSE when the item has no definition.
HRESULT GetDefinitionXML(IWorkspace* workspace, const GUID& itemType, TextView name, BSTR* xml);

/// S_FALSE when there is no such item; kErrorIncompatibleClientVersion when it is too new.
HRESULT IsClientCompatibleWithDatasetVersion(IWorkspace* workspace, const GUID& itemType,
                                             TextView name, VARIANT_BOOL* isCompatible);

/// S_FALSE when the dataset demands a newer client. It needs no more than well-formed XML; a demand
/// that is no version text gives the comparison's failure.
HRESULT IsSupportedDatasetVersion(IWorkspace* workspace, const GUID& itemType, TextView name);

}  // namespace KivCatalogUtil
}  // namespace morvath
