#include "morvath/workspace/schema/deletable_items.h"

#include "morvath/core/errors/chain_error.h"
#include "morvath/core/names/server_names.h"
#include "morvath/model/data_elements/data_element.h"
#include "morvath/model/errors/catalog.h"
#include "morvath/model/errors/general.h"
#include "morvath/model/workspace/workspace.h"
#include "morvath/platform/com/out_params.h"
#include "morvath/platform/framework/text/format.h"

namespace morvath {

HRESULT FindDeletableItem(ICatalogSearch& search, const GUID& itemType, TextView name,
                          ICatalogItemPtr& item, IUnknown** definition) {
  item = nullptr;
  if (definition) RETURN_IF_FAILED(ClearOut(definition));
  ICatalogItemPtr found;
  const HRESULT looked = search.GetItemByName(itemType, name, &found);
  if (looked == kErrorItemNotFound || (SUCCEEDED(looked) && !found)) return S_FALSE;
  RETURN_IF_FAILED(looked);

  IUnknownPtr stored;
  if (FAILED(found->get_Definition(&stored)) || !stored) {
    return FdaCoreUtil::ChainError(kErrorItemDefinitionUnreadable, IWorkspace2::kId);
  }
  VARIANT_BOOL supported = VARIANT_TRUE;
  if (const IDEVersionSupportPtr versions{stored}) {
    RETURN_IF_FAILED(
        versions->IsSupportedAtVersion(qeltPallyxVersionCatalogDefinitions, &supported));
  }
  if (!supported) {
    return FdaCoreUtil::ChainError(
        kErrorIncompatibleClientVersion, IWorkspace2::kId,
        Format(u"dataset name: %s", KivCoreUtil::GetUnQualifiedNameForServer(name)));
  }
  item = found;
  return definition ? Answer(definition, stored) : S_OK;
}

}  // namespace morvath
