#include "morvath/catalog/per_kind/toolbox_records.h"

#include "morvath/catalog/per_kind/system_table.h"

namespace morvath::KivCoreUtil {

HRESULT GetToolBoxID(IWorkspace* workspace, TextView name, int32_t* id) {
  RETURN_IF_FAILED(Answer(id, -1));
  SystemTable toolboxes(workspace, c_tnToolboxes);
  const String where = toolboxes.HasNameParts(name, NameMatch::kExact, MissingPart::kAnything);
  SystemRow row;
  const HRESULT found = toolboxes.SelectFirst({{c_fnToolboxesID}, where}, row);
  return found == S_OK ? Answer(id, row.Int(c_fnToolboxesID)) : found;
}

}  // namespace morvath::KivCoreUtil
