/*
 * Answers membership and lists ids from sets and selections, reading the bits of a `FIDSet`
 * directly and going through an enumerator for anything else.
 */
#include "morvath/core/idsets/id_lists.h"

#include "morvath/core/idsets/fid_set.h"
#include "morvath/core/values/for_each.h"
#include "morvath/model/rows/selection_set.h"

namespace morvath {

bool Holds(IFIDSet* set, int64_t id) {
  VARIANT_BOOL found = VARIANT_FALSE;
  return set && SUCCEEDED(set->Find(id, &found)) && found;
}

// Ids already in the vector stay there, and a failure midway doesn't take back those appended so
// far.
HRESULT ReadAll(IFIDSet* set, std::vector<int64_t>& ids) {
  const auto append = [&](int64_t id) {
    ids.push_back(id);
    return S_OK;
  };
  if (const FIDSet* ours = ImplementationOf<FIDSet>(set)) return ours->Members().ForEachSet(append);

  IEnumIDsPtr members;
  if (set) RETURN_IF_FAILED(set->get_IDs(&members));
  return ForEach(members, append);
}

HRESULT ReadAll(ISelectionSet* selection, std::vector<int64_t>& ids) {
  IEnumIDsPtr members;
  if (selection) RETURN_IF_FAILED(selection->get_IDs(&members));
  return ForEach(members, [&](int64_t id) { ids.push_back(id); });
}

}  // namespace morvath
