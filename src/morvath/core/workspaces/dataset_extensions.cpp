/*
 * Walks the extensions of a workspace by position and passes on those with the dataset interface.
 */
#include "morvath/core/workspaces/dataset_extensions.h"

#include "morvath/core/values/for_each.h"
#include "morvath/model/workspace/extensions.h"

namespace morvath {

HRESULT ForEachDatasetExtension(IUnknown* workspace,
                                const std::function<HRESULT(IWorkspaceDatasetExtension&)>& visit) {
  const IWorkspaceExtensionManagerImplPtr manager(workspace);
  if (!manager) return S_OK;
  int32_t count = 0;
  RETURN_IF_FAILED(manager->get_ExtensionCountEx(VARIANT_TRUE, VARIANT_TRUE, &count));
  // Count and fetch use the same two flags, so that the positions run over the same selection of
  // extensions.
  return ForEachIndex(count, [&](int32_t position) -> HRESULT {
    IWorkspaceExtensionPtr extension;
    RETURN_IF_FAILED(manager->get_ExtensionEx(position, VARIANT_TRUE, VARIANT_TRUE, &extension));
    const IWorkspaceDatasetExtensionPtr datasets(extension);
    // The reference is backed by a local pointer, so a `visit` that wants to keep the extension
    // must take a reference of its own.
    return datasets ? visit(*datasets) : S_OK;
  });
}

}  // namespace morvath
