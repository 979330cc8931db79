#include "morvath/model/classes/table.h"
#include "morvath/platform/framework/errors/not_built_yet.h"
#include "morvath/quality/manager/data_manager.h"
#include "morvath/quality/utilities/check_logging.h"

namespace morvath {

HRESULT VettorDataManager::RegisterRulesOfDataset(IDataset* dataset, IArray* /*selectionSets*/) {
  IArrayPtr rules;
  if (FAILED(VettorUtilities::GetEnabledVettorRules(ITablePtr(dataset), &rules)) || !rules) {
    return E_FAIL;
  }
  int32_t count = 0;
  if (FAILED(rules->get_Count(&count))) return E_FAIL;
  if (count == 0) return S_OK;
  return NotBuiltYet(u"registration of data-quality rules");
}

}  // namespace morvath
