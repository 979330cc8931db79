/*
 * Finds an object class in a workspace by its id. OpenClassByID takes the short way, from id to
 * name to table, and falls back on GetClassFromID, which walks the datasets type by type and stops
 * at the first match.
 */
#include "morvath/core/workspaces/classes_by_id.h"

#include "morvath/core/values/for_each.h"
#include "morvath/model/classes/feature_class.h"
#include "morvath/model/classes/object_class.h"
#include "morvath/model/classes/table.h"
#include "morvath/model/datasets/class_containers.h"
#include "morvath/model/workspace/dataset.h"
#include "morvath/model/workspace/feature_workspace.h"
#include "morvath/model/workspace/workspace.h"

namespace morvath::KivCoreUtil {
namespace {

/// The dataset itself or a class inside it; null when neither has the id.
IObjectClassPtr ClassWithId(IDataset* dataset, int32_t classId) {
  // A dataset that is itself a class is judged by its own id alone; only one that isn't, such as a
  // feature dataset, is asked for a member.
  if (const IObjectClassPtr objectClass{dataset}) {
    int32_t id = -1;
    const bool matches = SUCCEEDED(objectClass->get_ObjectClassID(&id)) && id == classId;
    return matches ? objectClass : nullptr;
  }
  const IFeatureClassContainerPtr container(dataset);
  IFeatureClassPtr member;
  // The test is for S_OK rather than SUCCEEDED, so a success code such as S_FALSE counts as not
  // found.
  if (!container || container->get_ClassByID(classId, &member) != S_OK) return nullptr;
  return IObjectClassPtr(member);
}

}  // namespace

HRESULT GetClassFromID(IWorkspace* workspace, int32_t classId, IObjectClass** objectClass) {
  RETURN_IF_FAILED(ClearOut(objectClass));
  if (!workspace) return E_POINTER;

  // Feature datasets come last, and their classes are reached through the container in
  // ClassWithId. A failure to list one type ends the search, even if a later type would hold the
  // class.
  for (const qeltDatasetType type : {qeltDTTable, qeltDTFeatureClass, qeltDTFeatureDataset}) {
    IEnumDatasetPtr datasets;
    RETURN_IF_FAILED(workspace->get_Datasets(type, &datasets));
    IObjectClassPtr found;
    RETURN_IF_FAILED(ForEach(datasets, [&](IDataset* dataset) {
      found = ClassWithId(dataset, classId);
      // kStopLoop makes ForEach answer S_OK, the same as when the items run out, so `found` has to
      // tell the two apart after the loop.
      return found ? kStopLoop : S_OK;
    }));
    if (found) return Answer(objectClass, found);
  }
  return E_FAIL;
}

HRESULT OpenClassByID(IWorkspace* workspace, int32_t classId, IObjectClass** objectClass) {
  RETURN_IF_FAILED(ClearOut(objectClass));

  const IFeatureWorkspaceManage3Ptr names(workspace);
  const IFeatureWorkspacePtr tables(workspace);
  // A null workspace gives two null pointers here and ends in GetClassFromID, which answers
  // E_POINTER.
  if (names && tables) {
    BString name;
    // A failed lookup or opening is returned as it is. The search below runs only if an interface
    // is missing or the opened table is not an object class.
    RETURN_IF_FAILED(names->GetObjectClassNameByID(classId, &name));
    ITablePtr table;
    RETURN_IF_FAILED(tables->OpenTable(name, &table));
    if (Supports<IObjectClass>(table)) return Answer(objectClass, table);
  }
  return GetClassFromID(workspace, classId, objectClass);
}

}  // namespace morvath::KivCoreUtil
