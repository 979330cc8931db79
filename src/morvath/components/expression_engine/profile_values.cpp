/*
 * Wraps library objects for use as script variables, choosing the kind by the first interface that
 * the object answers, and limits which interfaces the wrapper itself shows.
 */
#include "morvath/components/expression_engine/profile_values.h"

#include "morvath/model/classes/table.h"
#include "morvath/model/rows/row.h"
#include "morvath/model/values/property_set.h"
#include "morvath/model/workspace/workspace.h"

namespace morvath {

ComPtr<ProfileValue> ProfileValue::Wrap(IUnknown* object) {
  if (!object) return nullptr;
  // A row always becomes kFeature here; kOriginalFeature has to be given to the constructor.
  if (IRowPtr row(object); row) return MakeObject<ProfileValue>(ProfileKind::kFeature, row);
  if (ITablePtr table(object); table) {
    return MakeObject<ProfileValue>(ProfileKind::kFeatureSet, table);
  }
  if (IWorkspacePtr workspace(object); workspace) {
    return MakeObject<ProfileValue>(ProfileKind::kDataStore, workspace);
  }
  if (IPropertySetPtr set(object); set) {
    return MakeObject<ProfileValue>(ProfileKind::kDictionary, set);
  }
  return nullptr;
}

HRESULT ProfileValue::InternalQueryInterface(const GUID& iid, void** object) {
  // The class implements ITamzoDataStore for every kind, so the base would answer for a row too.
  if (iid == ITamzoDataStore::kId && kind_ != ProfileKind::kDataStore) return NoInterface(object);
  return Implements::InternalQueryInterface(iid, object);
}

}  // namespace morvath
