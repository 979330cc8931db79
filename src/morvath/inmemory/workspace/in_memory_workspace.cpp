/*
 * Keeps the tables and feature classes of an in-memory workspace in one map by name, and drives
 * their edit sessions together. Lookups, listings and creation all go through that map, where a
 * feature class is a table that also answers to the feature class interface. Session calls first
 * check the shared editing and undo flags, then visit the datasets, then update the flags and the
 * operation count, and only then notify listeners. Create must run first, since it sets the names,
 * the factory and the connection properties that the other methods hand out.
 */
#include "morvath/inmemory/workspace/in_memory_workspace.h"
#include "morvath/core/rows/feature_forms.h"

#include <vector>

#include "morvath/core/enumerators/simple_enumerator.h"
#include "morvath/core/fields/field_access.h"
#include "morvath/core/values/getters.h"
#include "morvath/core/values/uids.h"
#include "morvath/inmemory/class/in_memory_class.h"
#include "morvath/model/class_ids/collections.h"
#include "morvath/model/class_ids/names.h"
#include "morvath/model/class_ids/rows.h"
#include "morvath/model/class_ids/workspaces.h"
#include "morvath/model/classes/feature_class.h"
#include "morvath/model/editing/dataset_edit.h"
#include "morvath/model/errors/datasets.h"
#include "morvath/model/naming/dataset_name.h"
#include "morvath/model/naming/name.h"
#include "morvath/model/naming/workspace_name.h"
#include "morvath/model/values/uid.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/platform/framework/errors/not_built_yet.h"
#include "morvath/platform/framework/text/format.h"

namespace morvath {
namespace {

/// Whether a dataset is listed among those of a type: tables list feature classes too.
bool Listed(ITable* table, qeltDatasetType type) {
  // One map holds both kinds, so the feature class types are told apart by an interface query. A
  // feature class is listed as a table as well, and types that the map never holds, such as
  // relationship classes, give an empty list and no error.
  switch (type) {
    case qeltDTAny:
    case qeltDTTable:
      return true;
    case qeltDTGeo:
    case qeltDTFeatureClass:
      return IFeatureClassPtr(table) != nullptr;
    default:
      return false;
  }
}

// The constant exists for the effect of its initializer, which registers the class under its id
// while the module's statics are set up.
const auto kRegistered = RegisterClass<InMemoryWorkspace>(kInMemoryWorkspaceClass);

}  // namespace

InMemoryWorkspaceBase::InMemoryWorkspaceBase() {
  // Listeners attach to one of two separate points: the first hears of the edit session through
  // Told, the second of datasets created, renamed, deleted or modified through the Broadcast
  // methods.
  AddConnectionPoint(IWorkspaceEditEvents::kId);
  AddConnectionPoint(IWorkspaceEvents::kId);
}

// Takes the result of a step that has already run and notifies only on exactly S_OK. S_FALSE,
// meaning that nothing was done, passes through silently just as a failure does, so listeners
// never hear of a step that had no effect.
template <class Tell>
HRESULT InMemoryWorkspaceBase::Told(HRESULT step, Tell tell) {
  if (step != S_OK) return step;
  ForEachSink<IWorkspaceEditEvents>([&](IWorkspaceEditEvents& sink) { tell(sink); });
  return step;
}

HRESULT InMemoryWorkspaceBase::Create(TextView uniqueName, TextView name,
                                      IWorkspaceFactory* factory) {
  if (!factory) return E_POINTER;
  // The name must be set before TakeIdentity, which builds the path name and the DATABASE property
  // from it.
  name_ = name;
  // The factory's cache holds the workspace, so a strong reference back would make a cycle that
  // keeps both alive. Get may therefore give null later, and Delete allows for that.
  factory_ = WeakPtr<IWorkspaceFactory>(factory);
  return TakeIdentity(uniqueName, factory);
}

HRESULT InMemoryWorkspaceBase::TakeIdentity(TextView uniqueName, IWorkspaceFactory* factory) {
  uniqueName_ = uniqueName;
  IUIDPtr classId;
  RETURN_IF_FAILED(factory->GetClassID(&classId));
  // Remembers whether a factory other than the in-memory one made this workspace; derived classes
  // read it through ComesFromAnotherFactory.
  foreignFactory_ = GuidOf(classId) != kInMemoryWorkspaceFactoryClass;
  Variant classText;
  if (classId && SUCCEEDED(classId->get_Value(&classText))) factoryClass_ = TextOf(classText);
  // With the name "scratch" and the unique name "A1" this gives "scratch:A1".
  pathName_ = Format(u"%s:%s", name_, uniqueName_);
  const IPropertySetPtr properties = CreateObject<IPropertySet>(kPropertySetClass);
  if (!properties) return E_OUTOFMEMORY;
  // The CLSID entry carries the workspace's unique name and not the class id of the factory, which
  // is kept apart in factoryClass_.
  RETURN_IF_FAILED(properties->SetProperty(u"CLSID", Variant(uniqueName_)));
  RETURN_IF_FAILED(properties->SetProperty(u"DATABASE", Variant(name_)));
  // The member is assigned only once both entries are in, so a failure above leaves the earlier
  // properties in place.
  properties_ = properties;
  return S_OK;
}

// ---- the datasets by name

HRESULT InMemoryWorkspaceBase::RegisterTable(TextView name, ITable* table) {
  if (!table) return E_POINTER;
  // The key is lowered for storage, but the first registration wins and a second one still answers
  // S_OK. A caller that must not share a name has to look it up first, as MakeClass does.
  datasets_.try_emplace(ToLower(name), table);
  return S_OK;
}

HRESULT InMemoryWorkspaceBase::UnregisterTable(TextView name) {
  // The name is not lowered here because the map itself compares without regard to case: a table
  // registered as "Roads" is stored as "roads" and found by "ROADS".
  const auto found = datasets_.find(name);
  if (found == datasets_.end()) return S_FALSE;
  datasets_.erase(found);
  return S_OK;
}

HRESULT InMemoryWorkspaceBase::FindTable(TextView name, ITable** table) {
  RETURN_IF_FAILED(ClearOut(table));
  const auto found = datasets_.find(name);
  return found == datasets_.end() ? S_FALSE : Answer(table, found->second);
}

// Runs a step on the datasets that support editing and stops at the first failure. S_FALSE is not
// a failure, so it neither stops the walk nor shows in the result; a caller that needs to know
// whether anything happened must record it inside the step, as StepEveryDataset does.
template <class Step>
HRESULT InMemoryWorkspaceBase::ForEachDataset(Step step) {
  // A step may register or unregister datasets: walk a copy.
  std::vector<IDatasetEditImplPtr> datasets;
  for (const auto& [name, table] : datasets_) {
    // The copy holds a reference to each dataset, so one that a step unregisters stays alive until
    // the walk ends. Tables without the edit interface are passed over.
    if (IDatasetEditImplPtr edit(table); edit) datasets.push_back(edit);
  }
  for (const IDatasetEditImplPtr& dataset : datasets) RETURN_IF_FAILED(step(*dataset));
  return S_OK;
}

// ---- IWorkspace

HRESULT InMemoryWorkspaceBase::get_ConnectionProperties(IPropertySet** properties) {
  return Answer(properties, properties_);
}
HRESULT InMemoryWorkspaceBase::get_WorkspaceFactory(IWorkspaceFactory** factory) {
  return Answer(factory, factory_.Get());
}

HRESULT InMemoryWorkspaceBase::get_Datasets(qeltDatasetType type, IEnumDataset** datasets) {
  RETURN_IF_FAILED(ClearOut(datasets));
  std::vector<IDatasetPtr> taken;
  for (const auto& [name, table] : datasets_) {
    const IDatasetPtr dataset(table);
    if (dataset && Listed(table, type)) taken.push_back(dataset);
  }
  // The enumerator owns the list gathered above, so datasets registered or removed later do not
  // disturb a walk in progress.
  return Answer(datasets, MakeObject<SimpleEnumerator2<IEnumDataset, IDataset>>(std::move(taken)));
}

HRESULT InMemoryWorkspaceBase::get_DatasetNames(qeltDatasetType type, IEnumDatasetName** names) {
  RETURN_IF_FAILED(ClearOut(names));
  std::vector<IDatasetNamePtr> taken;
  for (const auto& [name, table] : datasets_) {
    const IDatasetPtr dataset(table);
    if (!dataset || !Listed(table, type)) continue;
    INamePtr fullName;
    // A dataset that cannot give its name is left out, so that one bad entry does not cost the
    // caller the whole list.
    if (FAILED(dataset->get_FullName(&fullName))) continue;
    if (const IDatasetNamePtr datasetName(fullName); datasetName) taken.push_back(datasetName);
  }
  return Answer(names,
                MakeObject<SimpleEnumerator2<IEnumDatasetName, IDatasetName>>(std::move(taken)));
}

HRESULT InMemoryWorkspaceBase::get_PathName(BSTR* path) { return Answer(path, pathName_); }
HRESULT InMemoryWorkspaceBase::get_Type(qeltWorkspaceType* type) {
  return Answer(type, qeltFileSystemWorkspace);
}
HRESULT InMemoryWorkspaceBase::IsDirectory(VARIANT_BOOL* isDirectory) {
  return Answer(isDirectory, false);
}
HRESULT InMemoryWorkspaceBase::Exists(VARIANT_BOOL* exists) { return Answer(exists, true); }
HRESULT InMemoryWorkspaceBase::ExecuteSQL(TextView) { return E_NOTIMPL; }

HRESULT InMemoryWorkspaceBase::get_NameExists(qeltDatasetType, TextView name,
                                              VARIANT_BOOL* exists) {
  // The type is ignored because tables and feature classes share one set of names: a table "roads"
  // also blocks a feature class "Roads".
  return Answer(exists, datasets_.contains(name));
}

// ---- IFeatureWorkspace

HRESULT InMemoryWorkspaceBase::OpenTable(TextView name, ITable** table) {
  RETURN_IF_FAILED(ClearOut(table));
  if (name.IsNull()) return E_POINTER;
  RETURN_IF_FAILED(FindTable(name, table));
  // FindTable reports an unknown name as S_FALSE, which is a success code and gets past the check
  // above. The empty pointer is what turns it into an error here.
  return *table ? S_OK : E_FAIL;
}

HRESULT InMemoryWorkspaceBase::OpenFeatureClass(TextView name, IFeatureClass** featureClass) {
  // The lookup is left to OpenTable, so null and unknown names fail in the same way as they do for
  // tables.
  return AsFeatureForm<ITable>(featureClass,
                               [&](ITable** table) { return OpenTable(name, table); });
}

HRESULT InMemoryWorkspaceBase::OpenFeatureDataset(TextView name, IFeatureDataset** dataset) {
  RETURN_IF_FAILED(ClearOut(dataset));
  return name.IsNull() ? E_POINTER : E_NOTIMPL;
}
HRESULT InMemoryWorkspaceBase::CreateFeatureDataset(TextView name, ISpatialReference*,
                                                    IFeatureDataset** dataset) {
  RETURN_IF_FAILED(ClearOut(dataset));
  return name.IsNull() ? E_POINTER : E_NOTIMPL;
}
HRESULT InMemoryWorkspaceBase::CreateQueryDef(IQueryDef** queryDef) {
  return NotImplemented(queryDef);
}
HRESULT InMemoryWorkspaceBase::OpenFeatureQuery(TextView name, IQueryDef* queryDef,
                                                IFeatureDataset** dataset) {
  RETURN_IF_FAILED(ClearOut(dataset));
  return name.IsNull() || !queryDef ? E_POINTER : E_NOTIMPL;
}
HRESULT InMemoryWorkspaceBase::OpenRelationshipClass(TextView,
                                                     IRelationshipClass** relationshipClass) {
  return NotImplemented(relationshipClass);
}
HRESULT InMemoryWorkspaceBase::CreateRelationshipClass(TextView, IObjectClass*, IObjectClass*,
                                                       TextView, TextView, qeltRelCardinality,
                                                       qeltRelNotification, VARIANT_BOOL,
                                                       VARIANT_BOOL, IFields*, TextView, TextView,
                                                       TextView, TextView,
                                                       IRelationshipClass** relationshipClass) {
  return NotImplemented(relationshipClass);
}
HRESULT InMemoryWorkspaceBase::OpenRelationshipQuery(IRelationshipClass*, VARIANT_BOOL,
                                                     IQueryFilter*, ISelectionSet*, TextView,
                                                     ITable** table) {
  return NotImplemented(table);
}
HRESULT InMemoryWorkspaceBase::OpenExtensionDataset(qeltDatasetType, TextView, IDataset** dataset) {
  return NotImplemented(dataset);
}

// ---- IWorkspaceEdit

HRESULT InMemoryWorkspaceBase::StartEditing(VARIANT_BOOL withUndoRedo) {
  // A second start changes nothing and keeps the undo mode of the running session, whatever it
  // asks for.
  if (editing_) return S_FALSE;
  RETURN_IF_FAILED(ForEachDataset(
      [&](IDatasetEditImpl& dataset) { return dataset.StartEditing(withUndoRedo); }));
  // The state changes only after the datasets have accepted the session, and before listeners are
  // told, so a listener that asks IsBeingEdited already gets true.
  undo_ = withUndoRedo == VARIANT_TRUE;
  editing_ = true;
  operationCount_ = 0;
  return Told(S_OK, [&](IWorkspaceEditEvents& sink) { sink.OnStartEditing(withUndoRedo); });
}

HRESULT InMemoryWorkspaceBase::StopEditing(VARIANT_BOOL saveEdits) {
  if (!editing_) return S_FALSE;
  RETURN_IF_FAILED(
      ForEachDataset([&](IDatasetEditImpl& dataset) { return dataset.StopEditing(saveEdits); }));
  // The undo flag and the operation count keep their old values. Readers test the editing flag
  // first, and the next StartEditing sets both again.
  editing_ = false;
  return Told(S_OK, [&](IWorkspaceEditEvents& sink) { sink.OnStopEditing(saveEdits); });
}

HRESULT InMemoryWorkspaceBase::IsBeingEdited(VARIANT_BOOL* editing) {
  return Answer(editing, editing_);
}

HRESULT InMemoryWorkspaceBase::StartEditOperation() {
  // Operations exist only for undo, so without it this succeeds and does nothing: nothing is
  // counted and no listener is told. StopEditOperation answers S_FALSE in the same case.
  if (!editing_ || !undo_) return S_OK;
  RETURN_IF_FAILED(
      ForEachDataset([](IDatasetEditImpl& dataset) { return dataset.StartEditOperation(); }));
  ++operationCount_;
  return Told(S_OK, [](IWorkspaceEditEvents& sink) { sink.OnStartEditOperation(); });
}

HRESULT InMemoryWorkspaceBase::StopEditOperation() {
  if (!editing_ || !undo_) return S_FALSE;
  // The operation count stays as it is, because a finished operation still counts as an edit for
  // HasEdits.
  return Told(ForEachDataset([](IDatasetEditImpl& dataset) { return dataset.StopEditOperation(); }),
              [](IWorkspaceEditEvents& sink) { sink.OnStopEditOperation(); });
}

// Shared by abort, undo and redo, with `change` as the effect on the operation count. The count
// moves once per call and not once per dataset: with a count of 3 and two datasets, of which one
// undoes and the other answers S_FALSE, the count becomes 2 and the result is S_OK.
HRESULT InMemoryWorkspaceBase::StepEveryDataset(HRESULT (IDatasetEditImpl::*step)(),
                                                int32_t change) {
  if (!editing_ || !undo_ || datasets_.empty()) return S_FALSE;
  bool done = false;
  RETURN_IF_FAILED(ForEachDataset([&](IDatasetEditImpl& dataset) {
    const HRESULT result = (dataset.*step)();
    if (result == S_OK) done = true;
    return result;
  }));
  // No dataset had anything to do, so the count must stay, and the S_FALSE keeps Told from
  // notifying listeners.
  if (!done) return S_FALSE;
  operationCount_ += change;
  return S_OK;
}

HRESULT InMemoryWorkspaceBase::AbortEditOperation() {
  return Told(StepEveryDataset(&IDatasetEditImpl::AbortEditOperation, -1),
              [](IWorkspaceEditEvents& sink) { sink.OnAbortEditOperation(); });
}
HRESULT InMemoryWorkspaceBase::UndoEditOperation() {
  return Told(StepEveryDataset(&IDatasetEditImpl::UndoEditOperation, -1),
              [](IWorkspaceEditEvents& sink) { sink.OnUndoEditOperation(); });
}
HRESULT InMemoryWorkspaceBase::RedoEditOperation() {
  return Told(StepEveryDataset(&IDatasetEditImpl::RedoEditOperation, +1),
              [](IWorkspaceEditEvents& sink) { sink.OnRedoEditOperation(); });
}

HRESULT InMemoryWorkspaceBase::TurnUndoRedo(bool on) {
  // Outside a session there is nothing to switch, since StartEditing chooses the mode itself.
  // Asking for the present mode also stops here, which keeps the operation count from being reset
  // for nothing.
  if (!editing_ || undo_ == on) return S_OK;
  RETURN_IF_FAILED(ForEachDataset([&](IDatasetEditImpl& dataset) {
    return on ? dataset.EnableUndoRedo() : dataset.DisableUndoRedo();
  }));
  // Operations counted under the former mode no longer count: after a switch HasEdits gives false
  // until another operation starts.
  operationCount_ = 0;
  undo_ = on;
  return S_OK;
}

HRESULT InMemoryWorkspaceBase::EnableUndoRedo() { return TurnUndoRedo(true); }
HRESULT InMemoryWorkspaceBase::DisableUndoRedo() { return TurnUndoRedo(false); }

HRESULT InMemoryWorkspaceBase::AskEveryDataset(HRESULT (IDatasetEditImpl::*ask)(VARIANT_BOOL*),
                                               VARIANT_BOOL* answer) {
  RETURN_IF_FAILED(ClearOut(answer));
  if (!editing_ || !undo_) return S_OK;
  return ForEachDataset([&](IDatasetEditImpl& dataset) -> HRESULT {
    // One yes is enough. Without this test a later dataset that has nothing to undo could
    // overwrite the yes of an earlier one.
    if (*answer) return S_OK;
    return (dataset.*ask)(answer);
  });
}

HRESULT InMemoryWorkspaceBase::HasUndos(VARIANT_BOOL* hasUndos) {
  return AskEveryDataset(&IDatasetEditImpl::HasUndos, hasUndos);
}
HRESULT InMemoryWorkspaceBase::HasRedos(VARIANT_BOOL* hasRedos) {
  return AskEveryDataset(&IDatasetEditImpl::HasRedos, hasRedos);
}

HRESULT InMemoryWorkspaceBase::get_RunsStatisticsAsQueryDefinitions(
    VARIANT_BOOL* queryDefinitions) {
  return Answer(queryDefinitions, false);
}

HRESULT InMemoryWorkspaceBase::HasEdits(VARIANT_BOOL* hasEdits) {
  // Answered from the count without asking the datasets. Two operations started and both undone
  // give 0 and false; one redo brings the count to 1 and the answer back to true.
  return Answer(hasEdits, editing_ && operationCount_ > 0);
}

// ---- IDataset

HRESULT InMemoryWorkspaceBase::get_Name(BSTR* name) { return Answer(name, name_); }

HRESULT InMemoryWorkspaceBase::get_FullName(IName** name) {
  RETURN_IF_FAILED(ClearOut(name));
  // The name object is built on each call from the connection properties, the factory and the
  // current browse name, so it carries a browse name that was changed in the meantime.
  const IWorkspaceNameInitPtr made = CreateObject<IWorkspaceNameInit>(kWorkspaceNameClass);
  if (!made) return E_FAIL;
  RETURN_IF_FAILED(made->Init(u"", properties_, factory_.Get()));
  const IWorkspaceNamePtr named(made);
  if (!named) return E_NOINTERFACE;
  RETURN_IF_FAILED(named->put_BrowseName(pathName_));
  return Answer(name, made);
}

HRESULT InMemoryWorkspaceBase::get_BrowseName(BSTR* name) { return Answer(name, pathName_); }
HRESULT InMemoryWorkspaceBase::put_BrowseName(TextView name) {
  // Browse name and path name are one field, so get_PathName and later full names change too,
  // while get_Name keeps the original name.
  pathName_ = name;
  return S_OK;
}
HRESULT InMemoryWorkspaceBase::get_Type(qeltDatasetType* type) {
  return Answer(type, qeltDTContainer);
}
HRESULT InMemoryWorkspaceBase::get_Subsets(IEnumDataset** datasets) {
  return get_Datasets(qeltDTAny, datasets);
}
HRESULT InMemoryWorkspaceBase::get_Workspace(IWorkspace** workspace) {
  RETURN_IF_FAILED(ClearOut(workspace));
  // A workspace is the outermost container and lies in no other, so the out pointer is cleared and
  // the call fails.
  return E_FAIL;
}
HRESULT InMemoryWorkspaceBase::get_PropertySet(IPropertySet** properties) {
  return NotImplemented(properties);
}
HRESULT InMemoryWorkspaceBase::CanCopy(VARIANT_BOOL* can) { return Answer(can, false); }
HRESULT InMemoryWorkspaceBase::Copy(TextView, IWorkspace*, IDataset** copy) {
  return NotImplemented(copy);
}
HRESULT InMemoryWorkspaceBase::CanDelete(VARIANT_BOOL* can) { return Answer(can, true); }

HRESULT InMemoryWorkspaceBase::Delete() {
  // Deleting a dataset may take it out of the map, which would invalidate an iterator over it. The
  // references are gathered first and the map is not touched during the second loop.
  std::vector<IDatasetPtr> datasets;
  for (const auto& [name, table] : datasets_) {
    if (IDatasetPtr dataset(table); dataset) datasets.push_back(dataset);
  }
  for (const IDatasetPtr& dataset : datasets) dataset->Delete();  // each goes its own way
  // S_FALSE tells that the datasets were dealt with but there was no cache to leave, because the
  // factory is gone or does not keep one.
  const IWorkspaceFactoryImplPtr cache(factory_.Get());
  return cache ? cache->RemoveFromCache(this) : S_FALSE;
}

HRESULT InMemoryWorkspaceBase::CanRename(VARIANT_BOOL* can) { return Answer(can, false); }
HRESULT InMemoryWorkspaceBase::Rename(TextView) { return E_NOTIMPL; }

// ---- the workspace that the in-memory factory makes

HRESULT InMemoryWorkspace::MakeClass(TextView name, IFields* fields, IUID* classId,
                                     const GUID& defaultRowClass, int32_t shapeFieldIndex,
                                     qeltFeatureType featureType, ITable** table) {
  if (!table) return E_POINTER;
  *table = nullptr;
  if (!fields) return E_POINTER;
  ITablePtr existing;
  RETURN_IF_FAILED(FindTable(name, &existing));
  // This check is what reports a duplicate, since RegisterTable would keep the older dataset and
  // still answer S_OK. It ignores case, so "Roads" is refused when "roads" exists.
  if (existing) return kErrorDatasetAlreadyExists;
  // A missing class id and an empty GUID both lead to the default row class; the second case is
  // caught in the call to Create below.
  const GUID rowClass = classId ? GuidOf(classId) : defaultRowClass;
  const auto made = MakeObject<InMemoryClass>();
  RETURN_IF_FAILED(made->Create(this, name, fields, shapeFieldIndex,
                                rowClass == GUID{} ? defaultRowClass : rowClass, featureType));
  const ITablePtr created(made->AsUnknown());
  RETURN_IF_FAILED(RegisterTable(name, created));
  if (Editing()) {
    // A class made during the session joins it.
    RETURN_IF_FAILED(made->StartEditing(ToVariantBool(UndoOn())));
  }
  return Answer(table, created);
}

HRESULT InMemoryWorkspace::CreateTable(TextView name, IFields* fields, IUID* classId, IUID*,
                                       TextView, ITable** table) {
  // A shape field index of -1 marks a plain table. CreateFeatureClass refuses negative indexes, so
  // the two cases cannot be confused.
  return MakeClass(name, fields, classId, kObjectClass, -1, qeltFTSimple, table);
}

HRESULT InMemoryWorkspace::CreateFeatureClass(TextView name, IFields* fields, IUID* classId, IUID*,
                                              qeltFeatureType featureType, TextView shapeFieldName,
                                              TextView, IFeatureClass** featureClass) {
  RETURN_IF_FAILED(ClearOut(featureClass));
  if (!fields) return E_POINTER;
  // Without a shape field name the first geometry field is used. A name that matches no field, or
  // a field set with no geometry at all, gives a negative index and is refused before anything is
  // created.
  const int32_t shape = shapeFieldName.empty() ? IndexOfFirstField(fields, qeltFieldTypeGeometry)
                                               : IndexOfField(fields, shapeFieldName);
  if (shape < 0) return E_INVALIDARG;
  ITablePtr table;
  RETURN_IF_FAILED(MakeClass(name, fields, classId, kFeatureClass, shape, featureType, &table));
  return Answer(featureClass, table);
}

HRESULT InMemoryWorkspace::BroadcastDatasetCreated(IDataset* dataset) {
  return ForEachSink<IWorkspaceEvents>(
      [&](IWorkspaceEvents& sink) { return sink.OnCreateDataset(dataset); });
}

HRESULT InMemoryWorkspace::BroadcastDatasetRenamed(IDataset* dataset, TextView oldName,
                                                   TextView newName) {
  return ForEachSink<IWorkspaceEvents>(
      [&](IWorkspaceEvents& sink) { return sink.OnRenameDataset(dataset, oldName, newName); });
}

HRESULT InMemoryWorkspace::BroadcastDatasetDeleted(IDataset* dataset) {
  return ForEachSink<IWorkspaceEvents>(
      [&](IWorkspaceEvents& sink) { return sink.OnDeleteDataset(dataset); });
}

HRESULT InMemoryWorkspace::BroadcastDatasetModified(IDataset* dataset) {
  return ForEachSink<IWorkspaceEvents>([&](IWorkspaceEvents& sink) -> HRESULT {
    // The modified event belongs to the newer listener interface. A listener that has only the
    // older one is passed over with S_OK, so that it does not count as a failure.
    const IWorkspaceEvents2Ptr modified(&sink);
    return modified ? modified->OnModifyDataset(dataset) : S_OK;
  });
}

HRESULT InMemoryWorkspace::GetClassID(GUID* classId) {
  return Answer(classId, kInMemoryWorkspaceClass);
}

HRESULT InMemoryWorkspace::get_Category(BSTR* category) {
  return Answer(category, u"In Memory Workspace");
}

}  // namespace morvath
